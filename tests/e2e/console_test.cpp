// The console applier as a user meets it: its streams, its questions and its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/support/delta_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string Old = "the old content\n";
const std::string New = "the new content, a bit longer\n";

class Console : public ::testing::Test {
protected:
    std::string Folder;
    std::string Temp;
    std::string Patch;
    std::string Target;

    void SetUp() override
    {
        Folder = MakeScratch("console");
        Temp = Folder + "/tmp";
        Patch = Folder + "/update.pat";
        Target = Folder + "/app";
        fs::create_directories(Temp);
        WriteBytes(Target + "/a.txt", Bytes(Old));
    }
    void TearDown() override { RemoveScratch(Folder); }

    ProgramResult Tarnwel(const std::vector<std::string>& Arguments, const std::string& Input = "")
    {
        return RunProgram(TARNWEL_BINARY, Arguments, Input, {{"TMPDIR", Temp}});
    }

    PatchSpec Layout()
    {
        PatchSpec S;
        S.BackupDirName = "backup";
        S.Description = Bytes("Update to 2.0 \x82t\x82");
        S.Records = {ChainRecord("a.txt", {Bytes(Old), Bytes(New)})};
        return S;
    }
};

TEST_F(Console, UsageGoesToStderrWithExitCodeOne)
{
    WritePatch(Layout(), Patch);
    for (const std::vector<std::string>& Arguments :
         std::vector<std::vector<std::string>>{{}, {"-h"}, {Patch, Target, "third"}, {Patch, "-h"}, {"", ""}}) {
        ProgramResult R = Tarnwel(Arguments);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, "Commandline usage:\nUsage: Patchname [old] \n\nold: path to older data\n\n");
    }
}

TEST_F(Console, BadPatchesExitWith255)
{
    ProgramResult Missing = Tarnwel({Patch, Target});
    EXPECT_EQ(Missing.ExitCode, 255);
    EXPECT_EQ(Missing.Out, "");
    EXPECT_EQ(Missing.Err, "Patch Error:\n\nError, cannot open patchfile \"" + Patch + "\" for reading! \n");

    WriteBytes(Patch, Bytes("this is no patch at all"));
    ProgramResult Damaged = Tarnwel({Patch, Target});
    EXPECT_EQ(Damaged.ExitCode, 255);
    EXPECT_EQ(Damaged.Err, "Patch Error:\n\nError, \"" + Patch + "\" unreadable or not a patchfile. \n");
    EXPECT_TRUE(ListFolder(Temp).empty());
}

TEST_F(Console, SuccessfulRunPrintsFinalLinesOnly)
{
    WritePatch(Layout(), Patch);
    ProgramResult R = Tarnwel({Patch, Target});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, "檢查是否這升級程式能夠套用到 \"" + Target +
                         "\" ...\n\nTests Ok. Now applying the patch.\n\nPatching file \"a.txt\": (ok)\n\nOk, patch "
                         "applied successfully.\n");
    // The description is shown in the character set the window uses, as UTF-8.
    EXPECT_NE(R.Err.find("Update to 2.0 été"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadBytes(Target + "/a.txt"), Bytes(New));
    EXPECT_EQ(ReadBytes(Target + "/backup/a.txt"), Bytes(Old));
    EXPECT_TRUE(ListFolder(Temp).empty());
}

TEST_F(Console, SearchAsksOnStderrAndReadsTheAnswer)
{
    WritePatch(Layout(), Patch);
    fs::rename(Target + "/a.txt", Folder + "/a.txt");
    WriteBytes(Target + "/found/a.txt", Bytes(Old));
    for (const char* Answer : {"n\n", "", "maybe\n"}) {
        ProgramResult No = Tarnwel({Patch, Target}, Answer);
        EXPECT_EQ(No.ExitCode, 2);
        EXPECT_NE(No.Err.find("找到升級程式目標:\n這升級程式能被套用到 \"" + Target + "\\found\". 你要套用升級程式嗎?"),
                  std::string::npos)
            << No.Err;
        EXPECT_NE(No.Out.find("這升級程式無法套用或你已拒絕作升級的要求."), std::string::npos) << No.Out;
        EXPECT_NE(No.Err.find("錯誤 :"), std::string::npos) << No.Err;
        EXPECT_EQ(ReadBytes(Target + "/found/a.txt"), Bytes(Old));
    }
    ProgramResult Yes = Tarnwel({Patch, Target}, "YES\n");
    EXPECT_EQ(Yes.ExitCode, 0) << Yes.Err;
    EXPECT_EQ(ReadBytes(Target + "/found/a.txt"), Bytes(New));
    EXPECT_TRUE(ListFolder(Temp).empty());
}

TEST_F(Console, SelfApplyingExecutableTakesOnlyATarget)
{
    std::vector<uint8_t> Block;
    std::string Error;
    ASSERT_TRUE(SerialisePatch(Layout(), Block, Error)) << Error;
    std::string Exe = Folder + "/update";
    ASSERT_TRUE(AppendPatchToExecutable(Block, TARNWEL_BINARY, Exe, Error)) << Error;
    fs::permissions(Exe, fs::perms::owner_all);
    ProgramResult TooMany = RunProgram(Exe, {Patch, Target}, "", {{"TMPDIR", Temp}});
    EXPECT_EQ(TooMany.ExitCode, 1);
    ProgramResult R = RunProgram(Exe, {Target}, "", {{"TMPDIR", Temp}});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(ReadBytes(Target + "/a.txt"), Bytes(New));
}

// What another run or someone else left at the temporary names is passed over and kept as it is:
// a file is not overwritten, and a link leads the run nowhere.
TEST_F(Console, PlantedTemporaryNamesAreLeftAlone)
{
    WritePatch(Layout(), Patch);
    WriteBytes(Temp + "/TWQ0.tmp", Bytes("someone else's"));
    fs::create_symlink(Folder + "/escaped.bin", Temp + "/TWQ1.tmp");
    ProgramResult R = Tarnwel({Patch, Target});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(ReadBytes(Target + "/a.txt"), Bytes(New));
    EXPECT_EQ(ReadBytes(Temp + "/TWQ0.tmp"), Bytes("someone else's"));
    EXPECT_FALSE(Exists(Folder + "/escaped.bin"));
    EXPECT_EQ(ListFolder(Temp), (std::vector<std::string>{"TWQ0.tmp", "TWQ1.tmp"}));
}

// Two runs on two targets share the temporary folder (the default): neither may take a file of
// the other's. A few pairs, each started at the same moment; files large enough that the runs overlap.
TEST_F(Console, RunsSharingTheTemporaryFolderKeepToTheirOwnFiles)
{
    std::string Large(1 << 20, 'x');
    for (size_t I = 0; I < Large.size(); I++)
        Large[I] = (char)('a' + I * 7919 % 26);
    std::string Larger = Large + "the new end";
    PatchSpec S = Layout();
    S.Records = {ChainRecord("big.bin", {Bytes(Large), Bytes(Larger)}), ChainRecord("a.txt", {Bytes(Old), Bytes(New)})};
    WritePatch(S, Patch);
    for (int Pair = 0; Pair < 5; Pair++) {
        SCOPED_TRACE("pair " + std::to_string(Pair));
        std::vector<ProgramCall> Calls;
        for (const char* Name : {"/one", "/two"}) {
            fs::remove_all(Folder + Name);
            WriteBytes(Folder + Name + "/big.bin", Bytes(Large));
            WriteBytes(Folder + Name + "/a.txt", Bytes(Old));
            Calls.push_back({TARNWEL_BINARY, {Patch, Folder + Name}, "", {{"TMPDIR", Temp}}});
        }
        std::vector<ProgramResult> Results = RunTogether(Calls);
        for (size_t Run = 0; Run < Calls.size(); Run++) {
            const std::string& Target = Calls[Run].Arguments[1];
            EXPECT_EQ(Results[Run].ExitCode, 0) << Results[Run].Out;
            EXPECT_TRUE(ReadBytes(Target + "/big.bin") == Bytes(Larger)) << Target;
            EXPECT_TRUE(ReadBytes(Target + "/a.txt") == Bytes(New)) << Target;
        }
        EXPECT_TRUE(ListFolder(Temp).empty());
    }
}

// The names under Folder, "/" separated, with their contents.
std::map<std::string, std::string> TreeOf(const std::string& Folder)
{
    std::map<std::string, std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
        if (!Entry.is_directory()) {
            std::vector<uint8_t> Content = ReadBytes(Entry.path().string());
            Files[fs::relative(Entry.path(), Folder).generic_string()] = std::string(Content.begin(), Content.end());
        }
    return Files;
}

// A run killed (as kill -9 does) at many points, and run again:
// the second run completes, every file is new, the backup folder holds each replaced file's old
// version, and no file that a killed run was placing is left. What the killed run left in the
// temporary folder may stay there; the second run adds nothing to it.
TEST_F(Console, RunKilledAtAnyPointIsCompletedByTheNext)
{
    const std::string V1 = "version one\n", V2 = "version two, longer\n", V3 = "version three, the newest\n";
    PatchSpec S = Layout();
    S.Records = {ChainRecord("bin\\a.dll", {Bytes(V1), Bytes(V2), Bytes(V3)}), ChainRecord("b.txt", {Bytes(V2), Bytes(V3)})};
    RecordSpec Embedded;
    Embedded.Kind = RecordKind::Embedded;
    Embedded.Embedded.Name = "docs\\new.txt";
    Embedded.Embedded.Content = Bytes("a new document\n");
    S.Records.push_back(Embedded);
    WritePatch(S, Patch);
    const std::map<std::string, std::string> Before = {{"bin/a.dll", V1}, {"b.txt", V2}};
    const std::map<std::string, std::string> After = {{"bin/a.dll", V3},        {"b.txt", V3},
                                                      {"docs/new.txt", "a new document\n"},
                                                      {"backup/bin/a.dll", V1}, {"backup/b.txt", V2}};
    int Killed = 0;
    // The check pass changes nothing, so a few points in it stand for all; in the apply pass, which
    // the output shows to have begun, the run is killed in every stretch of three operations.
    int Step = 25;
    for (int N = 1; N < 2000; N += Step) {
        fs::remove_all(Target);
        fs::remove_all(Temp);
        fs::create_directories(Temp);
        for (const auto& [Name, Content] : Before)
            WriteBytes(Target + "/" + Name, Bytes(Content));
        ProgramResult First = RunProgram(TARNWEL_BINARY, {Patch, Target}, "",
                                         {{"TMPDIR", Temp}, {"TARNWEL_TEST_KILL_AFTER", std::to_string(N)}});
        if (First.ExitCode == 0)
            break; // the run needs fewer operations than N
        ASSERT_EQ(First.ExitCode, 137) << "killed at " << N << ": " << First.Out;
        Killed++;
        if (First.Out.find("Tests Ok") != std::string::npos)
            Step = 3;
        std::vector<std::string> LeftInTemp = ListFolder(Temp);
        ProgramResult Second = Tarnwel({Patch, Target});
        ASSERT_EQ(Second.ExitCode, 0) << "killed at " << N << ": " << Second.Out;
        // A new file the killed run had already written is backed up by the next run, as every
        // file at an embedded file's place is.
        std::map<std::string, std::string> Expected = After;
        if (Exists(Target + "/backup/docs/new.txt"))
            Expected["backup/docs/new.txt"] = After.at("docs/new.txt");
        EXPECT_TRUE(TreeOf(Target) == Expected) << "killed at " << N;
        EXPECT_EQ(ListFolder(Temp), LeftInTemp) << "killed at " << N;
    }
    EXPECT_GT(Killed, 50); // a run takes many file operations
}

TEST_F(Console, AbortedRunExitsWithTwo)
{
    PatchSpec S = Layout();
    S.Records[0].Patched.Variants[0].Streams[2].clear(); // sign bits missing: a damaged delta
    WritePatch(S, Patch);
    ProgramResult R = Tarnwel({Patch, Target});
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_NE(R.Out.find("\n錯誤, 升級程式已毀損!\n"), std::string::npos) << R.Out;
    EXPECT_NE(R.Err.find("錯誤 :\n錯誤, 升級程式已毀損! \n"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadBytes(Target + "/a.txt"), Bytes(Old));
    EXPECT_TRUE(ListFolder(Temp).empty());
}

} // namespace
