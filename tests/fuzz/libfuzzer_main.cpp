// The libFuzzer program of one fuzz target (TARNWEL_FUZZ_TARGET, set by the build). A sanitizer's
// finding, or an input that left something behind, ends the program with that input saved.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/fuzz_entries.h"

namespace {

std::string Scratch;

void RemoveScratch()
{
    std::error_code Ignored;
    std::filesystem::remove_all(Scratch, Ignored);
}

} // namespace

// A file the program writes stops growing at this size, as on a full disk: a patch may make a
// rebuild write up to 2 GiB, which would fill the disk long before it ends.
constexpr rlim_t LargestFile = 64 << 20;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string Template = (std::filesystem::temp_directory_path() / "tarnwel-fuzz-XXXXXX").string();
    if (!mkdtemp(Template.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    Scratch = Template;
    std::atexit(RemoveScratch);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limit = {LargestFile, LargestFile};
    setrlimit(RLIMIT_FSIZE, &Limit);
    PrepareFuzzing(Scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string Fault = RunFuzzInput(TARNWEL_FUZZ_TARGET, Data, Size);
    if (!Fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", FuzzTargetName(TARNWEL_FUZZ_TARGET), Fault.c_str());
        std::abort();
    }
    return 0;
}
