// Replays the fuzz targets' regression corpus: the inputs that once failed and a few seeds, each
// through the same entry the fuzzer runs, built with the ordinary compiler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/applier_state.h"
#include "tests/fuzz/fuzz_entries.h"
#include "tests/support/recording_window.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Each parameter gets its own scratch folder named after its target, and PrepareFuzzing points the
// shared fuzz folders there before any input runs.
class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget> {
protected:
    void SetUp() override
    {
        ResetRecorder();
        Scratch = MakeScratch(std::string("fuzz-") + FuzzTargetName(GetParam()));
        PrepareFuzzing(Scratch);
    }
    void TearDown() override
    {
        // The applier state is reset so that later tests do not find it pointing into the removed
        // scratch folder.
        ResetApplierState();
        RemoveScratch(Scratch);
    }
    std::string Scratch;
};

TEST_P(FuzzCorpus, EveryInputEndsCleanly)
{
    fs::path Folder = fs::path(TARNWEL_SOURCE_DIR) / "tests" / "fuzz_corpus" / FuzzTargetName(GetParam());
    std::vector<fs::path> Inputs;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Inputs.push_back(Entry.path());
    // An empty or unread corpus folder fails the test instead of passing with nothing run. Each
    // input that fails is named by its file, and the loop goes on.
    ASSERT_FALSE(Inputs.empty()) << Folder;
    for (const fs::path& Input : Inputs) {
        std::ifstream In(Input, std::ios::binary);
        std::vector<uint8_t> Bytes(std::istreambuf_iterator<char>(In), {});
        EXPECT_EQ(RunFuzzInput(GetParam(), Bytes.data(), Bytes.size()), "") << Input.filename();
    }
}

// The generator names each instance after its target, such as record_walk.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(FuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& Info) { return FuzzTargetName(Info.param); });

} // namespace
