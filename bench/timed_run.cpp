// Runs a command as a whole process and writes "NANOSECONDS PEAK-KB" to a file: the wall time
// from just before the process is made until it has been reaped, its start included, on the
// monotonic clock, and the peak resident memory the system reports for it. Exits with the
// command's exit code (127 when it could not be started). Usage: timed_run RESULT COMMAND [ARG...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

static int64_t Now()
{
    timespec Clock;
    clock_gettime(CLOCK_MONOTONIC, &Clock);
    return (int64_t)Clock.tv_sec * 1000000000 + Clock.tv_nsec;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: timed_run RESULT COMMAND [ARG...]\n");
        return 2;
    }
    const int64_t Start = Now();
    pid_t Child = fork();
    if (Child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int Status = 0;
    rusage Usage = {};
    if (Child < 0 || wait4(Child, &Status, 0, &Usage) != Child) {
        std::perror("timed_run");
        return 2;
    }
    const int64_t Elapsed = Now() - Start;
    FILE* Result = std::fopen(argv[1], "w");
    if (Result == nullptr || std::fprintf(Result, "%lld %ld\n", (long long)Elapsed, Usage.ru_maxrss) < 0 ||
        std::fclose(Result) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}
