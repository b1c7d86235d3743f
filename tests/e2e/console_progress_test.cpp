// The console applier's progress line: on a terminal stderr it shows each rebuild's progress in
// place and blanks it out before the next text; stdout and redirected stderr never carry it.
// The terminal is a pseudo-terminal in raw mode, so that it passes the bytes on as written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/delta_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

const char Draw[] = "\rRebuilding \"big.bin\": ";

struct TerminalRun {
    int ExitCode = -1;
    std::string Terminal; // what reached the terminal
    std::string Out;      // stdout, when it went to a file
};

std::string ReadText(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class ConsoleProgress : public ::testing::Test {
protected:
    std::string Folder;
    std::string Temp;
    std::string Patch;
    std::vector<uint8_t> Old;
    std::vector<uint8_t> New;
    int Runs = 0;

    // A file of 1.5 MB, rebuilt in some 27 writes of the decoder.
    void SetUp() override
    {
        Folder = MakeScratch("console-progress");
        Temp = Folder + "/tmp";
        Patch = Folder + "/update.pat";
        fs::create_directories(Temp);
        for (size_t I = 0; I < (size_t)1 << 20; I++)
            Old.push_back((uint8_t)((I * 2654435761u) >> 11));
        New = Old;
        New.insert(New.end(), Old.begin(), Old.begin() + (1 << 19));
        PatchSpec Layout;
        Layout.BackupDirName = "backup";
        Layout.Records = {ChainRecord("big.bin", {Old, New})};
        WritePatch(Layout, Patch);
    }
    void TearDown() override { RemoveScratch(Folder); }

    // The old release afresh, in the same place for every run, so that the runs' texts compare.
    std::string FreshTarget()
    {
        std::string Target = Folder + "/app";
        fs::remove_all(Target);
        WriteBytes(Target + "/big.bin", Old);
        Runs++;
        return Target;
    }

    // Runs the applier with stdin at its end, stderr on a terminal, and stdout on the same
    // terminal or into a file.
    TerminalRun OnTerminal(const std::string& Target, bool StdoutOnTerminal)
    {
        TerminalRun Run;
        int Master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(Master, 0);
        EXPECT_EQ(grantpt(Master), 0);
        EXPECT_EQ(unlockpt(Master), 0);
        int Terminal = open(ptsname(Master), O_RDWR | O_NOCTTY);
        EXPECT_GE(Terminal, 0);
        termios Mode{};
        tcgetattr(Terminal, &Mode);
        cfmakeraw(&Mode);
        tcsetattr(Terminal, TCSANOW, &Mode);
        std::string OutPath = Folder + "/out" + std::to_string(Runs);
        pid_t Child = fork();
        if (Child == 0) {
            int Input = open("/dev/null", O_RDONLY);
            int Out = StdoutOnTerminal ? Terminal : open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(Input, 0);
            dup2(Out, 1);
            dup2(Terminal, 2);
            setenv("TMPDIR", Temp.c_str(), 1);
            execl(TARNWEL_BINARY, TARNWEL_BINARY, Patch.c_str(), Target.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(Terminal);
        // The terminal reads as ended (EIO) once the program and its copies of it are gone.
        char Buffer[4096];
        for (;;) {
            ssize_t Count = read(Master, Buffer, sizeof Buffer);
            if (Count > 0)
                Run.Terminal.append(Buffer, (size_t)Count);
            else if (Count < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        close(Master);
        int Status = 0;
        waitpid(Child, &Status, 0);
        Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        if (!StdoutOnTerminal)
            Run.Out = ReadText(OutPath);
        return Run;
    }

    // stdout and stderr of a run into one file, as a redirected run leaves them.
    std::string Redirected(const std::string& Target)
    {
        std::string Both = Folder + "/both";
        std::string Command = "TMPDIR='" + Temp + "' '" + TARNWEL_BINARY + "' '" + Patch + "' '" + Target + "' >'" +
                              Both + "' 2>&1 </dev/null";
        EXPECT_EQ(std::system(Command.c_str()), 0);
        return ReadText(Both);
    }
};

// Removes each drawn progress line and the blanking that must follow it before any other text;
// fails the test when a drawn line is left standing.
std::string WithoutProgress(const std::string& Terminal, int& Draws)
{
    std::string Text;
    Draws = 0;
    size_t At = 0;
    for (size_t Found; (Found = Terminal.find(Draw, At)) != std::string::npos;) {
        Text += Terminal.substr(At, Found - At);
        size_t End = Terminal.find('\r', Found + 1);
        EXPECT_NE(End, std::string::npos) << "the last progress line is never blanked out";
        if (End == std::string::npos)
            return Text;
        Draws++;
        At = End;
        if (Terminal.compare(At, sizeof Draw - 1, Draw) == 0)
            continue; // redrawn in place
        size_t Blank = Terminal.find_first_not_of(' ', At + 1);
        EXPECT_TRUE(Blank != std::string::npos && Terminal[Blank] == '\r' && Blank - At - 1 >= End - Found - 1)
            << "the progress line is not blanked out whole: " << Terminal.substr(Found, 200);
        At = Blank == std::string::npos ? Terminal.size() : Blank + 1;
    }
    return Text + Terminal.substr(At);
}

TEST_F(ConsoleProgress, ShowsOnATerminalStderrOnly)
{
    std::string Target = FreshTarget();
    TerminalRun Run = OnTerminal(Target, false);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Terminal;
    // The first write of the check pass's rebuild, and of the apply pass's.
    std::string First = std::string(Draw) + "56.0 KB of 1.5 MB";
    size_t Shown = Run.Terminal.find(First);
    ASSERT_NE(Shown, std::string::npos) << Run.Terminal;
    EXPECT_NE(Run.Terminal.find(First, Shown + 1), std::string::npos) << Run.Terminal;
    EXPECT_EQ(Run.Out.find("Rebuilding"), std::string::npos) << Run.Out;
    EXPECT_EQ(Run.Out.find('\r'), std::string::npos) << Run.Out;
    EXPECT_NE(Run.Out.find("Patching file \"big.bin\": (ok)\n"), std::string::npos) << Run.Out;
    EXPECT_EQ(ReadBytes(Target + "/big.bin"), New);
}

TEST_F(ConsoleProgress, IsBlankedOutBeforeEveryOtherText)
{
    TerminalRun Run = OnTerminal(FreshTarget(), true);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Terminal;
    int Draws = 0;
    std::string Text = WithoutProgress(Run.Terminal, Draws);
    EXPECT_GE(Draws, 2);
    // Without its progress lines the terminal shows just what a redirected run writes.
    EXPECT_EQ(Text, Redirected(FreshTarget()));
}

TEST_F(ConsoleProgress, NeverInRedirectedOutput)
{
    ProgramResult Result = RunProgram(TARNWEL_BINARY, {Patch, FreshTarget()}, "", {{"TMPDIR", Temp}});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    for (const std::string& Stream : {Result.Out, Result.Err}) {
        EXPECT_EQ(Stream.find("Rebuilding"), std::string::npos) << Stream;
        EXPECT_EQ(Stream.find('\r'), std::string::npos) << Stream;
    }
}

} // namespace
