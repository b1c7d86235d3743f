// tarnwel-build list against patches made by the writer: the summary for a person, the full
// listing of every field, the JSON form, and one clear error line with a non-zero exit for every
// kind of damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/json_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"
#include "tools/writer/patch_writer.h"

namespace {

namespace fs = std::filesystem;

class BuilderList : public ::testing::Test {
protected:
    std::string Folder;
    std::string Temp;

    void SetUp() override
    {
        Folder = MakeScratch("builder-list");
        Temp = Folder + "/tmp";
        fs::create_directories(Temp);
    }
    void TearDown() override
    {
        RemoveScratch(Folder);
    }

    // Runs the list command with its own temporary directory, which must be empty afterwards.
    ProgramResult List(const std::vector<std::string>& Arguments)
    {
        ProgramResult Result = RunProgram(TARNWEL_BUILD_BINARY, Arguments, "", {{"TMPDIR", Temp}});
        // EXPECT rather than ASSERT, so a leftover temporary file is reported but the result still
        // goes back to the calling test for its own checks.
        EXPECT_TRUE(ListFolder(Temp).empty()) << "temporary files left behind";
        return Result;
    }

    // Runs the list command with --json and requires exit code 0 and empty stderr before parsing
    // stdout. If parsing fails, the failure is recorded and whatever Value holds is returned.
    JsonValue ListedJson(const std::string& Patch)
    {
        ProgramResult Result = List({"list", "--json", Patch});
        EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
        EXPECT_EQ(Result.Err, "");
        JsonValue Value;
        std::string Error;
        EXPECT_TRUE(ReadJson(Result.Out, Value, Error)) << Error << "\n" << Result.Out;
        return Value;
    }
};

// Fills stream k with Lengths[k] copies of the byte 0x10 + k. Lengths is indexed 0 to 4 without a
// check, so it must hold at least five entries. For example, {1, 2, 3, 4, 5} gives 15 stream
// bytes, the delta_bytes the JSON test expects for variant 1.
VariantSpec Variant(uint32_t OldCrc, int32_t OldSize, std::vector<int> Lengths)
{
    VariantSpec V;
    V.OldCrc = OldCrc;
    V.OldSize = OldSize;
    for (int k = 0; k < 5; k++)
        V.Streams[k].assign((size_t)Lengths[k], (uint8_t)(0x10 + k));
    return V;
}

// A multi-file patch that uses every field the listing shows.
PatchSpec FullMultiFilePatch()
{
    PatchSpec Layout;
    Layout.Description = {'C', 'a', 'f', 0x82, 0x01, 'L', 'i', 'n', 'e', ' ', '2'};
    Layout.BackupDirName = "bak";
    // Setting a registry source is what makes the listing show "Flags: 0x02 (registry)" and the
    // summary name the registry value as the target.
    Layout.HasRegistry = true;
    Layout.RegistryKeyPath = "SOFTWARE\\Vendor\\App";
    Layout.RegistryValueName = "InstallDir";
    RecordSpec Patched;
    Patched.Patched.Name = "bin\\app.exe";
    Patched.Patched.NewCrc = 0x89ABCDEF;
    Patched.Patched.NewSize = 300;
    // Listed as 2001-01-01 00:00:00 in both the text listing and the JSON new_time.
    Patched.Patched.NewTime = 0x2A210000;
    Patched.Patched.HasWindows = true;
    // Optional shows as RecordFlags 0x03 (optional), as "changed if present" in the summary and as
    // optional true in JSON.
    Patched.Patched.Optional = true;
    Patched.Patched.Window = {16, 4};
    // Variant 1 has no name of its own and is listed under the record's name "bin\app.exe".
    // Variant 2 is named bin\old.exe. Their old sizes, 100 and 200, form the summary's "From old
    // versions" column.
    Patched.Patched.Variants = {Variant(0x01234567, 100, {1, 2, 3, 4, 5}), Variant(0x76543210, 200, {0, 0, 0, 0, 6})};
    Patched.Patched.Variants[0].LengthReuse = 7;
    Patched.Patched.Variants[0].VariantFlags = 1;
    Patched.Patched.Variants[0].BlockSize = 250;
    Patched.Patched.Variants[0].Window = {8, 2};
    Patched.Patched.Variants[1].Name = "bin\\old.exe";
    Patched.Patched.Variants[1].LengthReuse = 0;
    Patched.Patched.Variants[1].VariantFlags = 2;
    Patched.Patched.Variants[1].BlockSize = 1;
    RecordSpec Embedded;
    Embedded.Kind = RecordKind::Embedded;
    Embedded.Embedded.Name = "readme.txt";
    // Listed as 2024-02-29 13:45:30.
    Embedded.Embedded.Time = 0x585D6DAF;
    // Five content bytes: size 5, so the summary's new-size total is 300 + 5 = 305 B.
    Embedded.Embedded.Content = Bytes("hello");
    // The order is relied on: the damage cases address Records[0] as the patched file and
    // Records[1] as the embedded one.
    Layout.Records = {Patched, Embedded};
    return Layout;
}

// Payload positions: 46 bytes of leading fields, then the record (1 + 16 + 8 + 12), variant 1's
// name, descriptor and window (1 + 32 + 8) and its 15 stream bytes, variant 2's name, descriptor
// and window (12 + 32 + 8).
const char FullMultiFileListing[] =
    "Version: 190\n"
    "Mode: 2 (multi-file)\n"
    "Flags: 0x02 (registry)\n"
    "Description:\n"
    "  Caf\xC3\xA9\n"
    "  Line 2\n"
    "Backup directory: \"bak\"\n"
    "Registry: key \"SOFTWARE\\Vendor\\App\", value \"InstallDir\"\n"
    "Patched file \"bin\\app.exe\": NewSize 300, NewCrc 0x89ABCDEF, NewTime 2001-01-01 00:00:00, RecordFlags 0x03 "
    "(optional), window start 16 length 4, 2 variants\n"
    "  Variant 1 \"bin\\app.exe\": OldSize 100, OldCrc 0x01234567, StreamLengths 1 2 3 4 5, LengthReuse 7, "
    "VariantFlags 0x01, BlockSize 250, DeltaPosition 124, window start 8 length 2\n"
    "  Variant 2 \"bin\\old.exe\": OldSize 200, OldCrc 0x76543210, StreamLengths 0 0 0 0 6, LengthReuse 0, "
    "VariantFlags 0x02, BlockSize 1, DeltaPosition 191, window start 0 length 0\n"
    "Embedded file \"readme.txt\": size 5, time 2024-02-29 13:45:30\n"
    "End of records: 1 patched, 1 embedded\n";

// A single-file patch with one nameless record and one variant, used to check the form of the
// listing and summary when no file names exist.
PatchSpec SingleFilePatch()
{
    PatchSpec Layout;
    Layout.Mode = PatchModeSingleFile;
    RecordSpec Record;
    // An all-ones checksum and zero size, which the listing must print exactly as given
    // (0xFFFFFFFF, 0).
    Record.Patched.NewCrc = 0xFFFFFFFF;
    Record.Patched.NewSize = 0;
    Record.Patched.Variants = {Variant(0xCAFEBABE, 9, {2, 0, 1, 0, 0})};
    Layout.Records = {Record};
    return Layout;
}

// The expected --verbose output for SingleFilePatch. Records carry no quoted name and no window
// part, and the description reads "(none)".
const char SingleFileListing[] =
    "Version: 190\n"
    "Mode: 1 (single-file)\n"
    "Flags: 0x00\n"
    "Description: (none)\n"
    "Backup directory: \"\"\n"
    "Registry: none\n"
    "Patched file: NewSize 0, NewCrc 0xFFFFFFFF, NewTime 1980-00-00 00:00:00, RecordFlags 0x00, 1 variant\n"
    "  Variant 1: OldSize 9, OldCrc 0xCAFEBABE, StreamLengths 2 0 1 0 0, LengthReuse 1, VariantFlags 0x00, "
    "BlockSize 255, DeltaPosition 49\n";

// DeltaPosition follows the payload positions above: 46 + 37 + 41 = 124 for variant 1, and 124 +
// 15 stream bytes + 52 = 191 for variant 2.
TEST_F(BuilderList, ShowsEveryFieldOfAMultiFilePatch)
{
    WritePatch(FullMultiFilePatch(), Folder + "/p.pat");
    ProgramResult Result = List({"list", "--verbose", Folder + "/p.pat"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Out, FullMultiFileListing);
    EXPECT_EQ(Result.Err, "");
}

TEST_F(BuilderList, ShowsASingleFilePatchWithoutNames)
{
    WritePatch(SingleFilePatch(), Folder + "/p.pat");
    // --verbose comes after the path here and before it in the multi-file test, so option order
    // must not matter.
    ProgramResult Result = List({"list", Folder + "/p.pat", "--verbose"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Out, SingleFileListing);
}

// The serialised block is appended to a 5000-byte stub. Listing the result must find the block and
// give the same verbose text as the bare patch file.
TEST_F(BuilderList, FindsABlockBehindAnExecutable)
{
    std::vector<uint8_t> Block;
    std::string Error;
    ASSERT_TRUE(SerialisePatch(FullMultiFilePatch(), Block, Error)) << Error;
    // Only the stub's length matters for the size line below.
    WriteBytes(Folder + "/stub", std::vector<uint8_t>(5000, 0x90));
    ASSERT_TRUE(AppendPatchToExecutable(Block, Folder + "/stub", Folder + "/app.exe", Error)) << Error;
    ProgramResult Result = List({"list", "--verbose", Folder + "/app.exe"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Out, FullMultiFileListing);
    Result = List({"list", Folder + "/app.exe"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    // A position of 0 means the summary must begin with this line.
    EXPECT_EQ(Result.Out.find("Self-applying program: " + Folder + "/app.exe\n"), 0u) << Result.Out;
    // Kilobytes here are 1024 bytes: the 5000-byte applier shows as 4.9 KB (4.88), and applier
    // plus the 307-byte patch, 5307 bytes, shows as 5.2 KB.
    EXPECT_NE(Result.Out.find("The program takes 5.2 KB: the applier 4.9 KB and the patch 307 B (176 B for the files, "
                              "131 B for its header and description).\n"),
              std::string::npos)
        << Result.Out;
}

// The record of bin\app.exe takes 151 bytes (fixed block, window and name 37, variant 1 with its
// streams 56, variant 2 with its name and streams 58), that of readme.txt 25 (type, name, fields
// and five bytes); the block adds its 76-byte header, 46 bytes of head fields, the end record and
// the trailer.
TEST_F(BuilderList, SummarySaysWhatHappensToEachFileAndWhatItCosts)
{
    std::string Patch = Folder + "/p.pat";
    WritePatch(FullMultiFilePatch(), Patch);
    // With no option the command prints the summary. The totals are 300 + 5 = 305 B new and 151 +
    // 25 = 176 B for the files, leaving 307 − 176 = 131 B of header and description.
    ProgramResult Result = List({"list", Patch});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Out,
              "Patch: " + Patch + "\n"
              "Description: Caf\xC3\xA9\n"
              "             Line 2\n"
              "Replaced files are kept in the folder \"bak\" inside the target.\n"
              "The target is the folder named by the registry value \"InstallDir\" of "
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App.\n"
              "\n"
              "File            What happens        New size  Patch  From old versions\n"
              "bin\\app.exe     changed if present     300 B  151 B  100 B, 200 B (as bin\\old.exe)\n"
              "readme.txt      written whole            5 B   25 B\n"
              "Total: 2 files  1 changed, 1 whole     305 B  176 B\n"
              "\n"
              "The patch takes 307 B: 176 B for the files, 131 B for its header and description.\n"
              "changed: rebuilt from whichever old version the target holds; changed if present: the same, left\n"
              "out where the target has none; written whole: carried as it is.\n");
    EXPECT_EQ(Result.Err, "");

    // Overwrites the same path, so the second listing is of the single-file patch. Its nameless
    // record appears as "(the target file)".
    WritePatch(SingleFilePatch(), Patch);
    Result = List({"list", Patch});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NE(Result.Out.find("It brings one file, the one it is applied to, to its new version.\n"), std::string::npos)
        << Result.Out;
    EXPECT_NE(Result.Out.find("(the target file)  changed"), std::string::npos) << Result.Out;
}

TEST_F(BuilderList, JsonHoldsTheSameFacts)
{
    PatchSpec Layout = FullMultiFilePatch();
    // A name in Windows-1252 (not UTF-8) and a description with the characters JSON escapes.
    Layout.Records[1].Embedded.Name = "caf\xE9.txt";
    // The byte 0x01 is expected back as a newline in the JSON description, as in the text listing.
    // The quotes and backslash check JSON escaping.
    Layout.Description = Bytes("say \"hi\" \\ bye\x01next");
    std::string Patch = Folder + "/p.pat";
    WritePatch(Layout, Patch);
    JsonValue Json = ListedJson(Patch);
    EXPECT_EQ(Json["path"].String, Patch);
    EXPECT_EQ(Json["mode"].String, "multi-file");
    EXPECT_EQ(Json["version"].Number, 190);
    EXPECT_EQ(Json["description"].String, "say \"hi\" \\ bye\nnext");
    EXPECT_EQ(Json["backup_dir"].String, "bak");
    EXPECT_EQ(Json["registry"]["key"].String, "SOFTWARE\\Vendor\\App");
    EXPECT_EQ(Json["registry"]["value"].String, "InstallDir");
    // Zero for a bare patch file, in contrast to a block appended to an applier.
    EXPECT_EQ(Json["program_size"].Number, 0);
    ASSERT_EQ(Json["files"].Items.size(), 2u);
    const JsonValue& Changed = Json["files"][0];
    EXPECT_EQ(Changed["name"].String, "bin\\app.exe");
    EXPECT_EQ(Changed["action"].String, "changed");
    EXPECT_TRUE(Changed["optional"].Bool);
    EXPECT_EQ(Changed["new_size"].Number, 300);
    EXPECT_EQ(Changed["new_time"].String, "2001-01-01 00:00:00");
    EXPECT_EQ(Changed["patch_bytes"].Number, 151);
    ASSERT_EQ(Changed["old_versions"].Items.size(), 2u);
    EXPECT_EQ(Changed["old_versions"][0]["name"].String, "bin\\app.exe");
    EXPECT_EQ(Changed["old_versions"][0]["size"].Number, 100);
    EXPECT_EQ(Changed["old_versions"][0]["checksum"].Number, 0x01234567);
    // 1 + 2 + 3 + 4 + 5 = 15, the stream bytes Variant built for variant 1.
    EXPECT_EQ(Changed["old_versions"][0]["delta_bytes"].Number, 15);
    EXPECT_EQ(Changed["old_versions"][1]["name"].String, "bin\\old.exe");
    EXPECT_EQ(Changed["old_versions"][1]["size"].Number, 200);
    const JsonValue& Whole = Json["files"][1];
    // The name written as the single byte 0xE9 must come back as the two UTF-8 bytes shown.
    EXPECT_EQ(Whole["name"].String, "caf\xC3\xA9.txt");
    EXPECT_EQ(Whole["action"].String, "whole");
    EXPECT_FALSE(Whole["optional"].Bool);
    EXPECT_EQ(Whole["new_size"].Number, 5);
    EXPECT_EQ(Whole["old_versions"].Items.size(), 0u);
    const JsonValue& Total = Json["total"];
    EXPECT_EQ(Total["files"].Number, 2);
    EXPECT_EQ(Total["changed"].Number, 1);
    EXPECT_EQ(Total["whole"].Number, 1);
    EXPECT_EQ(Total["new_bytes"].Number, 305);
    // The byte totals are checked against the per-file values and against patch_size rather than
    // fixed numbers, so JSON and the text summary must agree.
    EXPECT_EQ(Total["file_patch_bytes"].Number, Changed["patch_bytes"].Number + Whole["patch_bytes"].Number);
    EXPECT_EQ(Total["file_patch_bytes"].Number + Total["head_bytes"].Number, Json["patch_size"].Number);
    // file_size is the whole file on disk, here equal to the patch file written above.
    EXPECT_EQ(Json["file_size"].Number, (double)fs::file_size(Patch));

    WritePatch(SingleFilePatch(), Patch);
    Json = ListedJson(Patch);
    EXPECT_EQ(Json["mode"].String, "single-file");
    // An unset registry and an absent file name must appear as JSON null, not as empty strings.
    EXPECT_EQ(Json["registry"].Type, JsonValue::Kind::Null);
    ASSERT_EQ(Json["files"].Items.size(), 1u);
    EXPECT_EQ(Json["files"][0]["name"].Type, JsonValue::Kind::Null);
    EXPECT_EQ(Json["files"][0]["old_versions"][0]["checksum"].Number, 0xCAFEBABE);
}

// Damage edits a copy of FullMultiFilePatch before it is written. Says need only occur somewhere
// in the single error line.
struct DamageCase {
    const char* What;
    std::function<void(PatchSpec&)> Damage;
    const char* Says; // a phrase of the error line
};

// What the applier's messages and the lister's own refusals say, one phrase each.
const char Corrupt[] = "\xE9\x8C\xAF\xE8\xAA\xA4, \xE5\x8D\x87\xE7\xB4\x9A\xE7\xA8\x8B\xE5\xBC\x8F\xE5\xB7\xB2\xE6\xAF\x80\xE6\x90\x8D!";
// Expected where the block's framing is wrong: block length out of range, or a file too short to
// hold a block.
const char Unreadable[] = "unreadable or not a patchfile.";
// Expected when the header or trailer magic does not match.
const char NotAPatch[] = "is no patchfile.";

// Every case damages FullMultiFilePatch, so Records[0] is bin\app.exe with two variants and
// Records[1] is readme.txt. Each case expects exit code 2 and the given phrase.
const DamageCase DamageCases[] = {
    {"block length beyond the file", [](PatchSpec& S) { S.OverrideBlockLength = true; S.BlockLength = 1 << 20; }, Unreadable},
    {"block length pointing inside", [](PatchSpec& S) { S.OverrideBlockLength = true; S.BlockLength = 60; }, Unreadable},
    {"trailer magic", [](PatchSpec& S) { S.TrailerMagic = 0x3E7F8444; }, NotAPatch},
    {"header magic", [](PatchSpec& S) { S.HeaderMagic = 0; }, NotAPatch},
    {"version 191", [](PatchSpec& S) { S.Version = 191; }, "can't apply this patch! Find matching version at"},
    {"compressed payload", [](PatchSpec& S) { S.Flags = PatchFlagCompressed; }, "Internal compression not supported"},
    {"description beyond the payload", [](PatchSpec& S) { S.OverrideDescriptionLength = true; S.DescriptionLength = 60000; }, Corrupt},
    {"record type 3", [](PatchSpec& S) { S.WriteEndRecord = false; S.StreamTail = {3}; }, Corrupt},
    {"record cut short", [](PatchSpec& S) { S.WriteEndRecord = false; S.StreamTail = {1, 0, 0}; }, Corrupt},
    {"21 variants", [](PatchSpec& S) { S.Records[0].Patched.Variants.resize(21); }, Corrupt},
    {"negative stream length",
     [](PatchSpec& S) {
         VariantSpec& V = S.Records[0].Patched.Variants[0];
         V.OverrideLengths = true;
         V.StreamLengths[2] = -40;
     },
     Corrupt},
    {"stream beyond the payload",
     [](PatchSpec& S) {
         // Variants[1] exists only because FullMultiFilePatch gives bin\app.exe two variants.
         VariantSpec& V = S.Records[0].Patched.Variants[1];
         V.OverrideLengths = true;
         // 1 << 24 is 16777216 bytes, far beyond this patch's payload.
         V.StreamLengths[4] = 1 << 24;
     },
     Corrupt},
    {"name climbing out", [](PatchSpec& S) { S.Records[0].Patched.Name = "..\\evil.dll"; }, Corrupt},
    {"embedded size negative", [](PatchSpec& S) { S.Records[1].Embedded.OverrideSize = true; S.Records[1].Embedded.Size = -2; },
     "embedded file \"readme.txt\" has the negative size -2"},
    {"embedded content cut short",
     [](PatchSpec& S) { S.Records[1].Embedded.OverrideSize = true; S.Records[1].Embedded.Size = 4000; },
     "embedded file \"readme.txt\" of 4000 bytes runs past the end of the patch"},
};

// Reuses the BuilderList fixture, so each case gets its own scratch folder and the empty-TMPDIR
// check.
class BuilderListDamage : public BuilderList, public ::testing::WithParamInterface<DamageCase> {};

// For damaged input the contract is: exit code 2, nothing on stdout, and exactly one stderr line
// that starts with the program name and the patch path.
TEST_P(BuilderListDamage, EndsWithOneClearLine)
{
    PatchSpec Layout = FullMultiFilePatch();
    GetParam().Damage(Layout);
    std::string Patch = Folder + "/p.pat";
    WritePatch(Layout, Patch);
    ProgramResult Result = List({"list", Patch});
    EXPECT_EQ(Result.ExitCode, 2);
    EXPECT_EQ(Result.Out, "");
    std::vector<std::string> Lines = SplitLines(Result.Err);
    ASSERT_EQ(Lines.size(), 1u) << Result.Err;
    EXPECT_EQ(Lines[0].find("tarnwel-build: error: " + Patch + ": "), 0u) << Lines[0];
    EXPECT_NE(Lines[0].find(GetParam().Says), std::string::npos) << Lines[0];
    // The error line must carry no carriage return, even when the phrase comes from the applier's
    // own messages.
    EXPECT_EQ(Lines[0].find('\r'), std::string::npos);
}

// Runs EndsWithOneClearLine once per entry of DamageCases. With no name generator, the cases are
// told apart by index.
INSTANTIATE_TEST_SUITE_P(Cases, BuilderListDamage, ::testing::ValuesIn(DamageCases));

// A three-byte file and a missing path must both end with exit code 2 and one error line, like
// damaged patches.
TEST_F(BuilderList, RefusesFilesThatAreNoPatch)
{
    WriteBytes(Folder + "/short", {1, 2, 3});
    const std::pair<std::string, std::string> Cases[] = {
        {Folder + "/short", Unreadable},
        {Folder + "/missing", "cannot open patchfile"},
    };
    for (const auto& [Path, Says] : Cases) {
        ProgramResult Result = List({"list", Path});
        EXPECT_EQ(Result.ExitCode, 2) << Path;
        EXPECT_EQ(SplitLines(Result.Err).size(), 1u) << Result.Err;
        EXPECT_NE(Result.Err.find(Says), std::string::npos) << Result.Err;
    }
}

// Usage mistakes exit with 1, apart from the 2 used for bad input. The cases are: no path, two
// paths, an empty path, --json together with --verbose, an unknown option, and an option with no
// path. Each must print the usage line to stderr and nothing to stdout.
TEST_F(BuilderList, UsageErrorsExitWithOne)
{
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"list"}, {"list", "a", "b"}, {"list", ""}, {"list", "--json", "--verbose", "a"},
          {"list", "--fast", "a"}, {"list", "--json"}}) {
        ProgramResult Result = List(Arguments);
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_NE(Result.Err.find("Usage: tarnwel-build list [--verbose | --json] PATCH"), std::string::npos);
        EXPECT_EQ(Result.Out, "");
    }
}

} // namespace
