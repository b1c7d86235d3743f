// Whole runs and single record passes against scratch trees, with the window recorded: output
// lines, the disk afterwards, and the refusals that must leave the tree as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ctime>
#include <sys/stat.h>

#include "apply/record_pass.h"
#include "container/abort.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "platform/platform.h"
#include "shell/run_starter.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/delta_fixtures.h"
#include "tests/support/recording_window.h"
#include "tests/support/scratch.h"
#include "texts/fixed_texts.h"
#include "texts/message_catalogue.h"

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>; // relative path ("/" separated) -> content

const std::string V1 = "version one of the file\n";
const std::string V2 = "version two, a little longer\n";
const std::string V3 = "version three: the newest of them all\n";

class PatchRun : public ::testing::Test {
protected:
    std::string Folder;
    std::string Target;
    std::string Temp;

    void SetUp() override
    {
        ResetApplierState();
        ResetRecorder();
        Folder = MakeScratch("run");
        Target = Folder + "/app";
        Temp = Folder + "/tmp";
        fs::create_directories(Target);
        fs::create_directories(Temp);
        setenv("TMPDIR", Temp.c_str(), 1);
        State.PatchPath = Folder + "/p.pat";
        State.TargetPath = Target;
    }
    void TearDown() override
    {
        Cleanup();
        unsetenv("TMPDIR");
        RemoveScratch(Folder);
    }

    void Plant(const Tree& Files, const std::string& Root)
    {
        for (const auto& [Name, Content] : Files)
            WriteBytes(Root + "/" + Name, Bytes(Content));
    }

    Tree Read(const std::string& Root)
    {
        Tree Files;
        for (const auto& Entry : fs::recursive_directory_iterator(Root))
            if (Entry.is_regular_file())
                Files[fs::relative(Entry.path(), Root).generic_string()] =
                    std::string((const char*)ReadBytes(Entry.path().string()).data(), fs::file_size(Entry.path()));
        return Files;
    }

    // One run as a front end starts it; the error it showed, "" after success.
    std::string Run()
    {
        if (StartRun() == 0)
            return "";
        const RecordedBox& Shown = Recorder.Boxes.back();
        EXPECT_STREQ(Shown.Caption.c_str(), RunErrorCaption);
        return Shown.Text.substr(0, Shown.Text.size() - 1); // the box adds a blank to the text
    }

    bool Pass(PassKind Kind)
    {
        State.TargetBase = State.TargetPath;
        InitTempDir();
        ReadPatchBlock();
        Recorder.Lines.clear();
        return RecordPass(Kind);
    }

    std::string Line(Msg::Id N) { return FormatCatalogueMessage(N); }
};

PatchSpec MultiPatch(std::vector<RecordSpec> Records)
{
    PatchSpec Layout;
    Layout.BackupDirName = "backup";
    Layout.Records = std::move(Records);
    return Layout;
}

RecordSpec Optional(RecordSpec Record)
{
    Record.Patched.Optional = true;
    return Record;
}

RecordSpec EmbeddedRecord(const std::string& Name, const std::string& Content, uint32_t Time = 0x2A210000)
{
    RecordSpec R;
    R.Kind = RecordKind::Embedded;
    R.Embedded.Name = Name;
    R.Embedded.Content = Bytes(Content);
    R.Embedded.Time = Time;
    return R;
}

// Every outcome of one patched file, in both passes and both modes, with its exact lines.
TEST_F(PatchRun, OutcomesAndTheirLines)
{
    struct Case {
        const char* Name;
        bool Multi;
        PassKind Kind; // Check or Apply
        bool Optional;
        const char* OnDisk; // content of the file before the pass, nullptr for none
        bool Result;
        std::vector<std::string> Lines;
    };
    const std::string F = "\"a.txt\": ";
    const Case Cases[] = {
        {"multi check rebuilt", true, PassKind::Check, false, "v1", true, {"Checking patchinfo for file " + F + "(ok)"}},
        {"multi check already", true, PassKind::Check, false, "v2", true,
         {"Checking patchinfo for file " + F + "(ok, already updated)"}},
        {"multi check missing", true, PassKind::Check, false, nullptr, false,
         {"Checking patchinfo for file " + F + "(no matching source)",
          "Error, cannot create new file, but patched software won't work without it."}},
        {"multi check optional", true, PassKind::Check, true, nullptr, true,
         {"Checking patchinfo for file " + F + "(no matching source)",
          "Warning, cannot create new file, but patched software will work without it."}},
        {"multi apply rebuilt", true, PassKind::Apply, false, "v1", true, {"Patching file " + F + "(ok)"}},
        {"multi apply already", true, PassKind::Apply, false, "v2", true, {"Patching file " + F + "(ok, already updated)"}},
        {"multi apply missing", true, PassKind::Apply, false, nullptr, false,
         {"Patching file " + F + "(no matching source)",
          "Error, cannot create new file, but patched software won't work without it."}},
        {"single check rebuilt", false, PassKind::Check, false, "v1", true, {}},
        {"single check already", false, PassKind::Check, false, "v2", true, {}},
        {"single check missing", false, PassKind::Check, false, nullptr, false, {}},
        {"single check optional", false, PassKind::Check, true, nullptr, true,
         {"(no matching source)", "Warning, cannot create new file, but patched software will work without it."}},
        {"single apply rebuilt", false, PassKind::Apply, false, "v1", true, {"Patching file \"X\": (ok)"}},
        {"single apply missing", false, PassKind::Apply, false, nullptr, false, {"Patching file \"X\": "}},
    };
    for (const Case& C : Cases) {
        SetUp();
        RecordSpec Record = ChainRecord(C.Multi ? "a.txt" : "", {Bytes("v1"), Bytes("v2")});
        Record.Patched.Optional = C.Optional;
        PatchSpec Layout = MultiPatch({Record});
        if (!C.Multi)
            Layout.Mode = PatchModeSingleFile;
        WritePatch(Layout, State.PatchPath);
        std::string File = C.Multi ? Target + "/a.txt" : Target + "/X";
        if (!C.Multi)
            State.TargetPath = File;
        if (C.OnDisk)
            WriteBytes(File, Bytes(C.OnDisk));
        if (!C.Multi && !C.OnDisk)
            State.TargetPath = File;
        std::vector<std::string> Expected = C.Lines;
        for (std::string& L : Expected) {
            size_t At = L.find("\"X\"");
            if (At != std::string::npos)
                L.replace(At, 3, "\"" + File + "\"");
        }
        EXPECT_EQ(Pass(C.Kind), C.Result) << C.Name;
        EXPECT_EQ(Recorder.Lines, Expected) << C.Name;
        std::string After = std::string((const char*)ReadBytes(File).data(), ReadBytes(File).size());
        bool Replaced = C.Kind == PassKind::Apply && C.OnDisk && std::string(C.OnDisk) == "v1";
        EXPECT_EQ(After, Replaced ? "v2" : (C.OnDisk ? C.OnDisk : "")) << C.Name;
        Cleanup(); // the payload copy; the pass itself leaves nothing behind
        EXPECT_TRUE(ListFolder(Temp).empty()) << C.Name;
        TearDown();
    }
}

TEST_F(PatchRun, QuietPassesSayNothing)
{
    WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)}), Optional(ChainRecord("o", {Bytes(V1), Bytes(V2)}))}),
               State.PatchPath);
    Plant({{"a.txt", V1}}, Target);
    EXPECT_TRUE(Pass(PassKind::Probe));
    EXPECT_TRUE(Recorder.Lines.empty());
    fs::remove(Target + "/a.txt");
    EXPECT_FALSE(Pass(PassKind::Probe));
    EXPECT_TRUE(Recorder.Lines.empty());
}

TEST_F(PatchRun, ChainStartsAtTheVariantThatMatches)
{
    RecordSpec Record = ChainRecord("a.txt", {Bytes("zero"), Bytes(V1), Bytes(V2), Bytes(V3)});
    WritePatch(MultiPatch({Record}), State.PatchPath);
    Plant({{"a.txt", V1}}, Target);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Read(Target), (Tree{{"a.txt", V3}, {"backup/a.txt", V1}}));
    EXPECT_TRUE(ListFolder(Temp).empty());
}

TEST_F(PatchRun, WholeRunLinesAndRerun)
{
    WritePatch(MultiPatch({ChainRecord("bin\\a.dll", {Bytes(V1), Bytes(V2)}), EmbeddedRecord("docs\\new.txt", "new")}),
               State.PatchPath);
    Plant({{"bin/a.dll", V1}}, Target);
    ASSERT_EQ(Run(), "");
    std::string T = "\"" + Target + "\"";
    std::vector<std::string> Expected = {
        Line(Msg::CheckingTarget).substr(0, Line(Msg::CheckingTarget).size() - 2),
        "Checking patchinfo for file \"bin\\a.dll\": (ok)",
        "Skipping embedded file \"docs\\new.txt\".",
        "",
        "Tests Ok. Now applying the patch.",
        "",
        "Patching file \"bin\\a.dll\": (ok)",
        "Writing embedded file \"docs\\new.txt\".",
        "",
        "Ok, patch applied successfully.",
    };
    EXPECT_EQ(Recorder.Lines, Expected);
    EXPECT_EQ(Recorder.UiStates, (std::vector<UiState>{UiState::Busy, UiState::Idle}));
    EXPECT_EQ(Read(Target), (Tree{{"bin/a.dll", V2}, {"backup/bin/a.dll", V1}, {"docs/new.txt", "new"}}));

    ResetRecorder();
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Recorder.Lines[1], "Checking patchinfo for file \"bin\\a.dll\": (ok, already updated)");
    EXPECT_EQ(Read(Target), (Tree{{"bin/a.dll", V2}, {"backup/bin/a.dll", V1}, {"docs/new.txt", "new"}, {"backup/docs/new.txt", "new"}}));
    EXPECT_TRUE(ListFolder(Temp).empty());
}

// The old version is found in the backup folder: left there by an earlier run, or moved there
// by an earlier record of the same pass.
TEST_F(PatchRun, BackupRetry)
{
    RecordSpec First = ChainRecord("a.txt", {Bytes(V1), Bytes(V2)});
    RecordSpec Second = ChainRecord("b.txt", {Bytes(V1), Bytes(V3)});
    Second.Patched.Variants[0].Name = "a.txt";
    WritePatch(MultiPatch({First, Second}), State.PatchPath);
    Plant({{"a.txt", V1}}, Target);
    // The check pass finds b.txt's source at a.txt; the apply pass, after a.txt has been
    // replaced, finds it in the backup folder.
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Read(Target), (Tree{{"a.txt", V2}, {"b.txt", V3}, {"backup/a.txt", V1}}));

    fs::remove_all(Target);
    Plant({{"backup/a.txt", V1}}, Target);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Read(Target), (Tree{{"a.txt", V2}, {"b.txt", V3}, {"backup/a.txt", V1}}));
}

TEST_F(PatchRun, EmbeddedFilesGetTheirTimes)
{
    // 2001-01-01 00:00:00 and 2010-06-15 12:30:20, local time.
    WritePatch(MultiPatch({EmbeddedRecord("sub\\deep\\e.bin", "payload", 0x2A210000), EmbeddedRecord("empty", "", 0x3CCF63CA)}),
               State.PatchPath);
    Plant({{"empty", "old content"}}, Target);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Read(Target), (Tree{{"sub/deep/e.bin", "payload"}, {"empty", ""}, {"backup/empty", "old content"}}));
    struct tm Expected1 = {};
    Expected1.tm_year = 101, Expected1.tm_mon = 0, Expected1.tm_mday = 1, Expected1.tm_isdst = -1;
    struct tm Expected2 = {};
    Expected2.tm_year = 110, Expected2.tm_mon = 5, Expected2.tm_mday = 15, Expected2.tm_hour = 12, Expected2.tm_min = 30,
    Expected2.tm_sec = 20, Expected2.tm_isdst = -1;
    auto MTime = [](const std::string& P) {
        struct stat S;
        stat(P.c_str(), &S);
        return S.st_mtime;
    };
    EXPECT_EQ(MTime(Target + "/sub/deep/e.bin"), mktime(&Expected1));
    EXPECT_EQ(MTime(Target + "/empty"), mktime(&Expected2));
}

TEST_F(PatchRun, RebuiltFilesGetTheRecordTime)
{
    WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)}, 0x3CCF63CA)}), State.PatchPath);
    Plant({{"a.txt", V1}}, Target);
    ASSERT_EQ(Run(), "");
    struct tm Expected = {};
    Expected.tm_year = 110, Expected.tm_mon = 5, Expected.tm_mday = 15, Expected.tm_hour = 12, Expected.tm_min = 30,
    Expected.tm_sec = 20, Expected.tm_isdst = -1;
    struct stat S;
    stat((Target + "/a.txt").c_str(), &S);
    EXPECT_EQ(S.st_mtime, mktime(&Expected));
}

TEST_F(PatchRun, NotApplicableOutsideSearchMode)
{
    WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)})}), State.PatchPath);
    Plant({{"a.txt", "something else"}}, Target);
    const std::string Error = "Error, patch is not applicable to \"" + Target + "\".";
    EXPECT_EQ(Run(), Error);
    // The check pass's own line, then the run's error, which is shown in the list as well.
    ASSERT_GE(Recorder.Lines.size(), 2u);
    EXPECT_EQ(Recorder.Lines[Recorder.Lines.size() - 2],
              "Error, cannot create new file, but patched software won't work without it.");
    EXPECT_EQ(Recorder.Lines.back(), Error);
    EXPECT_EQ(Recorder.UiStates, (std::vector<UiState>{UiState::Busy, UiState::Idle}));
    EXPECT_EQ(Read(Target), (Tree{{"a.txt", "something else"}}));
    EXPECT_TRUE(ListFolder(Temp).empty());
}

TEST_F(PatchRun, RegistryValueReplacesOnlyWhereOldVersionsAreLooked)
{
    std::string Installed = Folder + "/installed";
    Plant({{"a.txt", V1}}, Installed);
    std::string Registry = Folder + "/registry.txt";
    WriteBytes(Registry, Bytes("software\\vendor\\app\tinstalldir\t" + Installed + "\n"));
    setenv("TARNWEL_REGISTRY", Registry.c_str(), 1);
    PatchSpec Layout = MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)})});
    Layout.HasRegistry = true;
    Layout.RegistryKeyPath = "SOFTWARE\\Vendor\\App";
    Layout.RegistryValueName = "InstallDir";
    WritePatch(Layout, State.PatchPath);
    std::string Text = Run();
    unsetenv("TARNWEL_REGISTRY");
    ASSERT_EQ(Text, "");
    EXPECT_EQ(State.TargetPath, Installed);
    EXPECT_EQ(State.TargetBase, Target);
    EXPECT_EQ(Read(Target), (Tree{{"a.txt", V2}}));
    EXPECT_EQ(Read(Installed), (Tree{{"a.txt", V1}}));
}

// A file given as the target of a multi-file patch stands for its folder, whichever separator
// names it; a search starts in that folder, and its question names the folder it found there.
TEST_F(PatchRun, FileGivenAsTargetStandsForItsFolder)
{
    WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)})}), State.PatchPath);
    for (const std::string Separator : {"\\", "/"}) {
        SCOPED_TRACE(Separator);
        Plant({{"a.txt", V1}, {"other.exe", "x"}}, Target);
        State.TargetPath = Target + Separator + "other.exe";
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(State.TargetPath, Target + Separator);
        EXPECT_EQ(Read(Target)["a.txt"], V2);

        fs::remove_all(Target);
        Plant({{"inner/a.txt", V1}, {"other.exe", "x"}}, Target);
        ResetRecorder();
        State.SearchMode = true;
        Recorder.Answers = {true};
        State.TargetPath = Target + Separator + "other.exe";
        ASSERT_EQ(Run(), "");
        ASSERT_EQ(Recorder.Boxes.size(), 1u);
        EXPECT_NE(Recorder.Boxes[0].Text.find("\"" + Target + Separator + "inner\""), std::string::npos)
            << Recorder.Boxes[0].Text;
        EXPECT_EQ(Read(Target)["inner/a.txt"], V2);
        State.SearchMode = false;
        fs::remove_all(Target);
    }
}

TEST_F(PatchRun, SearchAsksAndAppliesOrDeclines)
{
    WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)})}), State.PatchPath);
    Plant({{"one/a.txt", "no"}, {"two/a.txt", V1}, {"three/a.txt", V1}}, Target);
    State.SearchMode = true;
    Recorder.Answers = {false, true}; // "three" comes first by name and is declined
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Recorder.Boxes.size(), 2u);
    EXPECT_EQ(State.TargetPath, Target + "\\two");
    EXPECT_EQ(Read(Target)["two/a.txt"], V2);
    EXPECT_EQ(Read(Target)["three/a.txt"], V1);

    ResetRecorder();
    State.TargetPath = Target;
    Recorder.Answers = {false};
    EXPECT_EQ(Run(), Line(Msg::NotAppliedChooseTarget));
    EXPECT_EQ(State.TargetPath, Target);
    EXPECT_EQ(Read(Target)["three/a.txt"], V1);
}

// Names that would leave the target are refused before anything on disk changes.
TEST_F(PatchRun, RefusedNamesLeaveTheTreeUnchanged)
{
    const std::vector<RecordSpec> Bad = {
        ChainRecord("..\\escape.txt", {Bytes(V1), Bytes(V2)}),
        EmbeddedRecord("sub\\..\\..\\escape.txt", "x"),
        EmbeddedRecord("CON", "x"),
        EmbeddedRecord("C:\\escape.txt", "x"),
    };
    for (const RecordSpec& Record : Bad) {
        WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)}), EmbeddedRecord("fine.txt", "ok"), Record}),
                   State.PatchPath);
        fs::remove_all(Target);
        Plant({{"a.txt", V1}}, Target);
        EXPECT_EQ(Run(), Line(Msg::PatchDamaged));
        EXPECT_EQ(Read(Target), (Tree{{"a.txt", V1}}));
        EXPECT_FALSE(Exists(Folder + "/escape.txt"));
    }
}

// Two records that name one file (as Windows compares names: any case, either separator) would
// let the second rebuild from the backup of the first and then replace that backup: the original
// would be gone. The check pass refuses such a patch before anything changes. Names that merely
// share a hash of their folded form, COUQYRPK.DLL and 8IF4E297.DLL, are two files and go through.
TEST_F(PatchRun, RecordsNamingOneFileTwiceAreRefused)
{
    struct Case {
        const char* Name;
        std::vector<RecordSpec> Records;
        bool Refused;
    };
    const Case Cases[] = {
        {"other case", {ChainRecord("sub\\a.txt", {Bytes(V1), Bytes(V2)}), ChainRecord("SUB\\A.TXT", {Bytes(V1), Bytes(V3)})}, true},
        {"other separator", {ChainRecord("sub\\a.txt", {Bytes(V1), Bytes(V2)}), ChainRecord("sub/a.txt", {Bytes(V1), Bytes(V3)})}, true},
        {"embedded after patched", {ChainRecord("sub\\a.txt", {Bytes(V1), Bytes(V2)}), EmbeddedRecord("Sub/A.txt", "x")}, true},
        {"patched after embedded", {EmbeddedRecord("new.txt", "x"), ChainRecord("sub\\a.txt", {Bytes(V1), Bytes(V2)}),
                                    EmbeddedRecord("NEW.TXT", "y")}, true},
        {"a longer name", {ChainRecord("sub\\a.txt", {Bytes(V1), Bytes(V2)}), EmbeddedRecord("sub\\a.txt2", "x")}, false},
        {"names that share a hash",
         {ChainRecord("COUQYRPK.DLL", {Bytes(V1), Bytes(V2)}), ChainRecord("8IF4E297.DLL", {Bytes(V1), Bytes(V3)})}, false},
    };
    const Tree Before = {{"sub/a.txt", V1}, {"COUQYRPK.DLL", V1}, {"8IF4E297.DLL", V1}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WritePatch(MultiPatch(C.Records), State.PatchPath);
        fs::remove_all(Target);
        Plant(Before, Target);
        EXPECT_EQ(Run(), C.Refused ? Line(Msg::PatchDamaged) : "");
        if (C.Refused) {
            EXPECT_TRUE(Read(Target) == Before);
        } else {
            EXPECT_TRUE(Read(Target) != Before);
        }
        EXPECT_TRUE(ListFolder(Temp).empty());
    }
}

// A folder link inside the target that leads out of it would take the run's files, backups and
// folders with it: refused before anything changes. A link that stays inside is followed, and a
// link planted at a name the run creates leads it nowhere.
TEST_F(PatchRun, LinksLeadingOutOfTheTargetAreRefused)
{
    struct Case {
        const char* Name;
        const char* LinkAt;   // under the target
        const char* LinkTo;   // under the scratch folder
        bool Refused;
    };
    const Case Cases[] = {
        {"record folder leads out", "bin", "outside", true},
        {"record folder leads nowhere", "bin", "missing", true},
        {"backup folder leads out", "backup", "outside", true},
        {"backup subfolder leads out", "backup/bin", "outside", true},
        {"record folder leads inside", "bin", "app/real-bin", false},
        {"placing name leads out", "a.txt.~tw0", "outside/victim.txt", false},
        {"temporary name leads out", "", "outside/victim.tmp", false},
    };
    WritePatch(MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)}), ChainRecord("bin\\a.dll", {Bytes(V1), Bytes(V3)})}),
               State.PatchPath);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Target);
        fs::remove_all(Folder + "/outside");
        fs::remove_all(Temp);
        fs::create_directories(Temp);
        Plant({{"a.txt", V1}, {"real-bin/a.dll", V1}}, Target);
        if (std::string(C.LinkAt) != "bin")
            Plant({{"bin/a.dll", V1}}, Target);
        Plant({{"a.dll", V1}}, Folder + "/outside");
        if (*C.LinkAt) {
            fs::create_directories(fs::path(Target + "/" + C.LinkAt).parent_path());
            fs::create_symlink(Folder + "/" + C.LinkTo, Target + "/" + C.LinkAt);
        } else {
            fs::create_symlink(Folder + "/" + C.LinkTo, Temp + "/TWQ0.tmp");
        }
        if (C.Refused) {
            EXPECT_EQ(Run(), Line(Msg::PatchDamaged));
            EXPECT_TRUE(ReadBytes(Target + "/a.txt") == Bytes(V1));
            EXPECT_FALSE(Exists(Target + "/backup/a.txt"));
        } else {
            EXPECT_EQ(Run(), "");
            EXPECT_TRUE(ReadBytes(Target + "/a.txt") == Bytes(V2));
            EXPECT_TRUE(ReadBytes(Target + "/bin/a.dll") == Bytes(V3));
        }
        EXPECT_EQ(Read(Folder + "/outside"), (Tree{{"a.dll", V1}}));
    }
}

TEST_F(PatchRun, BackupFolderThatIsTheTargetNeverDeletesTheFile)
{
    for (const char* Name : {"", "."}) {
        PatchSpec Layout = MultiPatch({ChainRecord("a.txt", {Bytes(V1), Bytes(V2)})});
        Layout.BackupDirName = Name;
        WritePatch(Layout, State.PatchPath);
        fs::remove_all(Target);
        Plant({{"a.txt", V1}}, Target);
        EXPECT_EQ(Run(), Line(Msg::BackupMoveDenied)) << "'" << Name << "'";
        EXPECT_EQ(Read(Target), (Tree{{"a.txt", V1}}));
    }
}

// A patch of a few hundred bytes whose delta would rebuild a 2 GiB file, and a chain whose first
// delta makes a larger version than the next one accepts: each rebuild stops as soon as it would
// pass the size its result must have, the run ends as the checksum mismatch of the finished file
// would have ended it, and nothing is left in the temporary folder.
TEST_F(PatchRun, OversizedRebuildsAreRefusedWithNothingLeft)
{
    // Numbers of four bytes, and so copies of 2 GiB, need an old file above 16 MiB.
    const std::vector<uint8_t> Large(16 * 1024 * 1024 + 1, 'o');
    const std::vector<uint8_t> New = Bytes(V3);
    RecordSpec Bomb = ChainRecord("big.bin", {Large, New});
    Bomb.Patched.Variants[0] = CommandVariant("", Large, {PlainLiteral(Bytes("x"), 255), Copy(0x7FFF0000, (int32_t)Large.size())},
                                              (int32_t)New.size());
    RecordSpec Chain = ChainRecord("a.txt", {Bytes(V1), Bytes(V2), New});
    Chain.Patched.Variants[0] = LiteralVariant("", Bytes(V1), Bytes(V2 + "and more than the next variant takes"));
    struct Case {
        const char* Name;
        RecordSpec Record;
        Tree Files;
    };
    const Case Cases[] = {
        {"a 2 GiB rebuild", Bomb, {{"big.bin", std::string(Large.begin(), Large.end())}}},
        {"an intermediate version too large", Chain, {{"a.txt", V1}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WritePatch(MultiPatch({C.Record}), State.PatchPath);
        fs::remove_all(Target);
        Plant(C.Files, Target);
        EXPECT_FALSE(Pass(PassKind::Probe));
        Cleanup();
        EXPECT_TRUE(ListFolder(Temp).empty());
        EXPECT_EQ(Run(), Line(Msg::ChecksumMismatch));
        EXPECT_TRUE(Read(Target) == C.Files);
        EXPECT_TRUE(ListFolder(Temp).empty());
    }
}

// An embedded size whose content does not lie within the payload: negative, running past its end,
// or so large that position and size pass the largest position. The content is one byte that
// reads as the end record, so a pass that stepped nowhere would find a well-formed stream behind
// it. Every pass refuses the record with message 0; the apply pass leaves the file at the
// record's name where it is.
TEST_F(PatchRun, EmbeddedSizesOutsideThePayloadAreRefusedInEveryPass)
{
    for (int32_t Size : {-20, 1000, INT32_MAX}) {
        SCOPED_TRACE(Size);
        RecordSpec Record = EmbeddedRecord("e", std::string(1, '\0'));
        Record.Embedded.OverrideSize = true;
        Record.Embedded.Size = Size;
        WritePatch(MultiPatch({Record}), State.PatchPath);
        fs::remove_all(Target);
        Plant({{"e", "the file before"}}, Target);
        for (PassKind Kind : {PassKind::Probe, PassKind::Check, PassKind::Apply}) {
            int Message = -1;
            try {
                Pass(Kind);
            } catch (const PatchAbort& Abort) {
                Message = Abort.Message;
            }
            EXPECT_EQ(Message, Msg::PatchDamaged) << "pass " << (int)Kind;
        }
        EXPECT_EQ(Run(), Line(Msg::PatchDamaged));
        EXPECT_TRUE(Read(Target) == (Tree{{"e", "the file before"}}));
        EXPECT_TRUE(ListFolder(Temp).empty());
    }
}

} // namespace

namespace {

// A patch, the tree it meets, and the tree it leaves. Single-file scenes name their one file
// (TargetFile); multi-file scenes leave it empty and are applied to the whole folder.
struct FaultScene {
    const char* Name;
    PatchSpec Layout;
    Tree Before;
    Tree After;
    std::string TargetFile;
};

PatchSpec SinglePatch(const std::vector<std::vector<uint8_t>>& Versions)
{
    PatchSpec Layout = MultiPatch({ChainRecord("", Versions)});
    Layout.Mode = PatchModeSingleFile;
    return Layout;
}

std::vector<FaultScene> FaultScenes()
{
    // With ".~tw0" behind it the longest name no longer fits the file system.
    const std::string Long(PlatformNameLimit - 2, 'n');
    return {
        {"multi-file",
         MultiPatch({ChainRecord("bin\\a.dll", {Bytes(V1), Bytes(V2), Bytes(V3)}), ChainRecord("b.txt", {Bytes(V2), Bytes(V3)}),
                     EmbeddedRecord("docs\\new.txt", "new")}),
         {{"bin/a.dll", V1}, {"b.txt", V2}},
         {{"bin/a.dll", V3}, {"b.txt", V3}, {"docs/new.txt", "new"}},
         ""},
        {"single-file", SinglePatch({Bytes(V1), Bytes(V2)}), {{"app.exe", V1}}, {{"app.exe", V2}}, "app.exe"},
        {"single-file, longest name", SinglePatch({Bytes(V1), Bytes(V2)}), {{Long, V1}}, {{Long, V2}}, Long},
    };
}

// Every file operation of a run, made to fail in turn: each file is whole (its old or its new
// version, or the old one in the backup folder) whether the run ended or went on, nothing
// temporary is left, and a later run completes.
TEST_F(PatchRun, EveryFailingFileOperationLosesNothing)
{
    for (const FaultScene& Scene : FaultScenes()) {
        SCOPED_TRACE(Scene.Name);
        WritePatch(Scene.Layout, State.PatchPath);
        bool Fired = true;
        int32_t N = 1;
        for (; Fired && N < 2000; N++) {
            fs::remove_all(Target);
            fs::remove_all(Temp);
            fs::create_directories(Temp);
            Plant(Scene.Before, Target);
            ResetApplierState();
            State.PatchPath = Folder + "/p.pat";
            State.TargetPath = Scene.TargetFile.empty() ? Target : Target + "/" + Scene.TargetFile;
            PlatformFailAfter(N);
            std::string Text = Run();
            Fired = PlatformFailAfter(0) == 0;
            bool Completed = Text.empty();
            for (const auto& [Name, Content] : Read(Target)) {
                bool Whole = (Scene.Before.count(Name) && Scene.Before.at(Name) == Content) ||
                             (Scene.After.count(Name) && Scene.After.at(Name) == Content) ||
                             (Name.rfind("backup/", 0) == 0 && Scene.Before.count(Name.substr(7)) &&
                              Scene.Before.at(Name.substr(7)) == Content);
                EXPECT_TRUE(Whole) << "failure " << N << ": " << Name << " holds \"" << Content << "\"";
            }
            // A single-file run keeps no backup: its one file stays at its place, whatever failed.
            if (!Scene.TargetFile.empty()) {
                EXPECT_EQ(Read(Target).size(), 1u) << "failure " << N << ": " << Text;
            }
            // The hook fires once: after an abort the cleanup's own deletions all work. A run that
            // went on past the failure may only have been refused the deletion of one temporary file.
            EXPECT_LE(ListFolder(Temp).size(), Completed ? 1u : 0u) << "failure " << N << ": " << Text;
            if (!Completed) {
                ASSERT_EQ(Run(), "") << "rerun after failure " << N;
                Tree Result = Read(Target);
                for (const auto& [Name, Content] : Scene.After)
                    EXPECT_EQ(Result[Name], Content) << "rerun after failure " << N;
            }
        }
        EXPECT_FALSE(Fired);
        EXPECT_GT(N, 50); // a run takes many file operations; each of them was made to fail once
    }
}

} // namespace
