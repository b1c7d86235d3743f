// tarnwel-build create from scratch releases: usage errors, the limits of the format, what the
// patch holds for each kind of file, determinism, and round trips through the real applier.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>; // "/"-separated relative name -> content

std::string Hex(uint32_t Value)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "0x%08X", (unsigned)Value);
    return Text;
}

std::vector<uint8_t> BytesOf(const std::string& Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

class BuilderCreate : public ::testing::Test {
public:
    std::string Folder;
    std::string Temp;
    std::string Out;

    void SetUp() override
    {
        Folder = MakeScratch("builder-create");
        Temp = Folder + "/tmp";
        Out = Folder + "/out.pat";
        fs::create_directories(Temp);
    }
    void TearDown() override
    {
        RemoveScratch(Folder);
    }

    std::string Plant(const std::string& Name, const Tree& Files)
    {
        std::string Root = Folder + "/" + Name;
        fs::create_directories(Root);
        for (const auto& [Path, Content] : Files)
            WriteBytes(Root + "/" + Path, BytesOf(Content));
        return Root;
    }

    Tree Read(const std::string& Root)
    {
        Tree Files;
        for (const auto& Entry : fs::recursive_directory_iterator(Root))
            if (Entry.is_regular_file()) {
                std::vector<uint8_t> Content = ReadBytes(Entry.path().string());
                Files[fs::relative(Entry.path(), Root).generic_string()] = std::string(Content.begin(), Content.end());
            }
        return Files;
    }

    // Runs the builder with its own temporary directory, which must be empty afterwards.
    ProgramResult Build(const std::vector<std::string>& Arguments,
                        std::vector<std::pair<std::string, std::string>> Environment = {})
    {
        if (Environment.empty())
            Environment.push_back({"TMPDIR", Temp});
        ProgramResult Result = RunProgram(TARNWEL_BUILD_BINARY, Arguments, "", Environment);
        if (fs::exists(Temp)) {
            EXPECT_TRUE(ListFolder(Temp).empty()) << "temporary files left behind";
        }
        return Result;
    }

    ProgramResult Create(std::vector<std::string> Arguments)
    {
        Arguments.insert(Arguments.begin(), {"create", "--quiet", "-o", Out});
        ProgramResult Result = Build(Arguments);
        EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
        return Result;
    }

    std::string Listing()
    {
        ProgramResult Result = Build({"list", "--verbose", Out});
        EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
        return Result.Out;
    }

    // Applies the patch to a copy of Release and returns the tree it leaves.
    Tree ApplyTo(const std::string& Release, const std::string& Patch, const std::string& Copy)
    {
        fs::copy(Release, Copy, fs::copy_options::recursive);
        ProgramResult Result = RunProgram(TARNWEL_BINARY, {Patch, Copy}, "", {{"TMPDIR", Temp}});
        EXPECT_EQ(Result.ExitCode, 0) << Result.Out << Result.Err;
        return Read(Copy);
    }
};

// The line of the listing that starts with Prefix, or "".
std::string LineOf(const std::string& Listing, const std::string& Prefix)
{
    for (const std::string& Line : SplitLines(Listing))
        if (Line.compare(0, Prefix.size(), Prefix) == 0)
            return Line;
    return "";
}

bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

void ExpectOneErrorLine(const ProgramResult& Result, int ExitCode, const std::string& Start, const std::string& Says)
{
    EXPECT_EQ(Result.ExitCode, ExitCode);
    std::vector<std::string> Lines = SplitLines(Result.Err);
    ASSERT_EQ(Lines.size(), 1u) << Result.Err;
    EXPECT_EQ(Lines[0].compare(0, Start.size(), Start), 0) << Lines[0];
    EXPECT_TRUE(Has(Lines[0], Says)) << Lines[0];
}

TEST_F(BuilderCreate, HelpDocumentsTheOptions)
{
    for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"create", "--help"}, {"--help"}}) {
        ProgramResult Result = Build(Arguments);
        EXPECT_EQ(Result.ExitCode, 0);
        for (const char* Option : {"-o OUT", "--description TEXT", "--description-file FILE", "--backup-dir NAME",
                                   "--registry KEYPATH VALUENAME", "--optional GLOB", "--crc-window NAME:START:LENGTH",
                                   "--exe STUB", "--stored-size", "--jobs N", "--max-memory SIZE", "--quiet", "Exit codes: 0 done, 1 usage error, 2 failure"})
            EXPECT_TRUE(Has(Result.Out, Option)) << Arguments.size() << " " << Option;
    }
}

// One usage mistake: a label, the arguments after "create", and a phrase the single error line
// must contain.
struct UsageCase {
    const char* What;
    // Any token that is a key of the Paths map in the test is swapped for that scratch path before
    // the run. Every other token, such as an option or its value, passes through unchanged.
    std::vector<std::string> Arguments; // R1, R2, NEW, F1, F2 and OUT stand for scratch paths
    const char* Says;
};

// Every case here must be refused with exit code 1 before any output is written. "output is an
// input" names F2 both as the output and as the new release, and the test then checks that F2
// still holds its old bytes.
const UsageCase UsageCases[] = {
    {"nothing", {}, "name the output with -o OUT"},
    {"no output", {"R1", "NEW"}, "name the output with -o OUT"},
    {"output without a value", {"R1", "NEW", "-o"}, "-o needs a value"},
    {"no release", {"-o", "OUT"}, "name at least one old release and the new release"},
    {"one release", {"-o", "OUT", "NEW"}, "name at least one old release and the new release"},
    {"unknown option", {"-o", "OUT", "--fast", "R1", "NEW"}, "unknown option --fast"},
    {"missing release", {"-o", "OUT", "R1", "NOWHERE"}, "does not exist"},
    {"files and directories", {"-o", "OUT", "F1", "NEW"}, "must be all files or all directories"},
    {"output is an input", {"-o", "F2", "F1", "F2"}, "is an input or a directory"},
    {"output is a directory", {"-o", "R2", "R1", "NEW"}, "is an input or a directory"},
    {"jobs zero", {"-o", "OUT", "--jobs", "0", "R1", "NEW"}, "--jobs wants a count"},
    {"jobs not a number", {"-o", "OUT", "--jobs", "many", "R1", "NEW"}, "--jobs wants a count"},
    {"memory zero", {"-o", "OUT", "--max-memory", "0", "R1", "NEW"}, "--max-memory wants a size"},
    {"memory in an unknown unit", {"-o", "OUT", "--max-memory", "4T", "R1", "NEW"}, "--max-memory wants a size"},
    {"memory without a number", {"-o", "OUT", "--max-memory", "G", "R1", "NEW"}, "--max-memory wants a size"},
    {"memory too large", {"-o", "OUT", "--max-memory", "9999999G", "R1", "NEW"}, "--max-memory wants a size"},
    {"window without length", {"-o", "OUT", "--crc-window", "a.txt:5", "R1", "NEW"}, "--crc-window wants"},
    {"window negative start", {"-o", "OUT", "--crc-window", "a.txt:-1:4", "R1", "NEW"}, "--crc-window wants"},
    {"window empty", {"-o", "OUT", "--crc-window", "a.txt:0:0", "R1", "NEW"}, "--crc-window wants"},
    {"window without name", {"-o", "OUT", "--crc-window", ":0:4", "R1", "NEW"}, "--crc-window wants"},
    {"window twice", {"-o", "OUT", "--crc-window", "a.txt:0:4", "--crc-window", "a.txt:1:1", "R1", "NEW"}, "twice"},
    {"window on a missing file", {"-o", "OUT", "--crc-window", "b.txt:0:1", "R1", "NEW"}, "does not hold"},
    {"two descriptions", {"-o", "OUT", "--description", "x", "--description-file", "F1", "R1", "NEW"}, "one description"},
    {"unreadable description", {"-o", "OUT", "--description-file", "NOWHERE", "R1", "NEW"}, "cannot read the description"},
    {"stub missing", {"-o", "OUT", "--exe", "NOWHERE", "R1", "NEW"}, "which is not a file"},
    {"registry without value", {"-o", "OUT", "R1", "NEW", "--registry", "KEY"}, "--registry needs a key path and a value name"},
};

class BuilderCreateUsage : public BuilderCreate, public ::testing::WithParamInterface<UsageCase> {};

// Runs one usage case and expects a single error line, no patch file, and an untouched F2.
TEST_P(BuilderCreateUsage, ExitsWithOneAndOneLine)
{
    // R1, R2 and NEW are directories that each hold an a.txt with its own content. NOWHERE is
    // never created. F1 and F2 are plain files, so cases that mix them with directories reach the
    // "all files or all directories" rule.
    std::map<std::string, std::string> Paths = {
        {"R1", Plant("r1", {{"a.txt", "one"}})}, {"R2", Plant("r2", {{"a.txt", "two"}})},
        {"NEW", Plant("new", {{"a.txt", "three"}})}, {"OUT", Out}, {"NOWHERE", Folder + "/nowhere"},
        {"F1", Folder + "/f1"}, {"F2", Folder + "/f2"}};
    // The files are written after the map is built, so F1 and F2 exist before any argument refers
    // to them.
    WriteBytes(Paths["F1"], BytesOf("file one"));
    WriteBytes(Paths["F2"], BytesOf("file two"));
    std::vector<std::string> Arguments = {"create"};
    for (const std::string& Argument : GetParam().Arguments)
        Arguments.push_back(Paths.count(Argument) ? Paths[Argument] : Argument);
    ProgramResult Result = Build(Arguments);
    // Usage errors carry the "tarnwel-build create: " prefix and exit code 1. Failures found while
    // reading the releases use "tarnwel-build: error: " and exit code 2, as the limit tests
    // expect.
    ExpectOneErrorLine(Result, 1, "tarnwel-build create: ", GetParam().Says);
    EXPECT_FALSE(fs::exists(Out));
    EXPECT_EQ(ReadBytes(Paths["F2"]), BytesOf("file two"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderCreateUsage, ::testing::ValuesIn(UsageCases));

// One input that parses as valid arguments but breaks a limit of the patch format or of the
// applier. Setup plants the releases and returns the options and release paths to pass after "-o
// OUT".
struct LimitCase {
    const char* What;
    std::function<std::vector<std::string>(BuilderCreate&)> Setup; // plants releases, returns them and options
    const char* Says;
};

// Plants Old under "old" and New under "new" and returns the two roots in that order, oldest
// first, as the builder expects its releases.
std::vector<std::string> Releases(BuilderCreate& Test, const Tree& Old, const Tree& New)
{
    return {Test.Plant("old", Old), Test.Plant("new", New)};
}

// The old and new releases differ only in a.txt, plus the one extra file Name in the new release.
// That makes Name the only thing that can trigger the error.
std::vector<std::string> WithNewFile(BuilderCreate& Test, const std::string& Name)
{
    return Releases(Test, {{"a.txt", "1"}}, {{"a.txt", "2"}, {Name, "x"}});
}

// Puts Options ahead of Rest, so options always come before the release paths on the command line.
std::vector<std::string> Prefixed(std::vector<std::string> Options, std::vector<std::string> Rest)
{
    Options.insert(Options.end(), Rest.begin(), Rest.end());
    return Options;
}

// Each case must fail with exit code 2 and the message fragment given. "name of 256 bytes" counts
// the separator: 200 + 1 + 55 = 256, one past the 255 allowed. The "beyond 2 GiB" case grows the
// file to 1 << 31 = 2147483648 bytes, one more than the 2147483647 named in the message. "window
// past the end" asks for bytes 2 to 12 of a new file that is only 7 bytes long.
const LimitCase LimitCases[] = {
    {"colon in a name", [](BuilderCreate& T) { return WithNewFile(T, "a:b.txt"); }, "holds \":\""},
    {"device name", [](BuilderCreate& T) { return WithNewFile(T, "sub/con.txt"); }, "is not accepted by the applier"},
    {"numbered device", [](BuilderCreate& T) { return WithNewFile(T, "LPT1"); }, "is not accepted by the applier"},
    {"trailing dot", [](BuilderCreate& T) { return WithNewFile(T, "ends."); }, "is not accepted by the applier"},
    {"trailing blank", [](BuilderCreate& T) { return WithNewFile(T, "ends "); }, "is not accepted by the applier"},
    {"forbidden character", [](BuilderCreate& T) { return WithNewFile(T, "a<b"); }, "is not accepted by the applier"},
    {"control character", [](BuilderCreate& T) { return WithNewFile(T, "tab\tname"); }, "is not accepted by the applier"},
    {"backslash in a name", [](BuilderCreate& T) { return WithNewFile(T, "a\\b"); }, "holds a backslash"},
    {"name of 256 bytes",
     [](BuilderCreate& T) { return WithNewFile(T, std::string(200, 'd') + "/" + std::string(55, 'f')); },
     "is longer than 255 bytes"},
    {"names differing in case", [](BuilderCreate& T) { return Releases(T, {{"a.txt", "1"}}, {{"a.txt", "2"}, {"A.TXT", "3"}}); },
     "differ only in case"},
    {"file in the backup folder", [](BuilderCreate& T) { return WithNewFile(T, "Backup/x.dll"); }, "lies in the backup directory"},
    {"file becomes folder", [](BuilderCreate& T) { return Releases(T, {{"x", "file"}}, {{"x/y", "now a folder"}}); },
     "is a file in"},
    {"folder becomes file", [](BuilderCreate& T) { return Releases(T, {{"x/y", "folder"}}, {{"x", "now a file"}}); },
     "is a directory in"},
    {"link to a folder",
     [](BuilderCreate& T) {
         std::vector<std::string> Paths = Releases(T, {{"a.txt", "1"}}, {{"a.txt", "2"}});
         // The link points back at the scratch folder, which contains the new release itself, so
         // following it would loop.
         fs::create_directory_symlink(T.Folder, Paths[1] + "/loop");
         return Paths;
     },
     "is a link to a directory"},
    {"file beyond 2 GiB",
     [](BuilderCreate& T) {
         // The new file is planted empty and then resized. This avoids holding 2 GiB of content in
         // a Tree.
         std::vector<std::string> Paths = Releases(T, {{"big", "1"}}, {{"big", ""}});
         fs::resize_file(Paths[1] + "/big", (uintmax_t)1 << 31);
         return Paths;
     },
     "handles files up to 2147483647"},
    {"21 distinct old versions",
     [](BuilderCreate& T) {
         std::vector<std::string> Paths;
         // r runs from 0 to 21, which gives 22 releases: 21 old ones, each with a distinct a.txt,
         // plus the last one taken as the new release.
         for (int r = 0; r <= 21; r++)
             Paths.push_back(T.Plant("r" + std::to_string(r), {{"a.txt", "version " + std::to_string(r)}}));
         return Paths;
     },
     "has 21 distinct old versions; a patch carries at most 20"},
    {"window past the end",
     [](BuilderCreate& T) { return Prefixed({"--crc-window", "a.txt:2:10"}, Releases(T, {{"a.txt", "0123456789ab"}}, {{"a.txt", "0123456"}})); },
     "runs past the end of the new version"},
    {"hash percent in the description",
     [](BuilderCreate& T) { return Prefixed({"--description", "100#%"}, WithNewFile(T, "b.txt")); }, "\"#%\""},
    {"character outside Windows-1252",
     [](BuilderCreate& T) { return Prefixed({"--description", "snow \xE2\x98\x83"}, WithNewFile(T, "b.txt")); },
     "U+2603, which a patch description cannot carry"},
    {"description of 1001 bytes",
     [](BuilderCreate& T) { return Prefixed({"--description", std::string(1001, 'x')}, WithNewFile(T, "b.txt")); },
     "a patch shows at most 1000"},
    {"backup folder climbing out",
     [](BuilderCreate& T) { return Prefixed({"--backup-dir", "../bak"}, WithNewFile(T, "b.txt")); },
     "the backup directory name"},
    {"device as backup folder",
     [](BuilderCreate& T) { return Prefixed({"--backup-dir", "conin$"}, WithNewFile(T, "b.txt")); },
     "the backup directory name"},
    {"registry key of 256 bytes",
     [](BuilderCreate& T) { return Prefixed({"--registry", std::string(256, 'k'), "v"}, WithNewFile(T, "b.txt")); },
     "the registry key path is 256 bytes long"},
};

class BuilderCreateLimit : public BuilderCreate, public ::testing::WithParamInterface<LimitCase> {};

// A limit breach must stop the build before output starts. Neither the patch nor a partially
// written Out + ".tmp" may remain.
TEST_P(BuilderCreateLimit, FailsBeforeWritingAnything)
{
    std::vector<std::string> Arguments = {"create", "-o", Out};
    for (const std::string& Argument : GetParam().Setup(*this))
        Arguments.push_back(Argument);
    ProgramResult Result = Build(Arguments);
    ExpectOneErrorLine(Result, 2, "tarnwel-build: error: ", GetParam().Says);
    EXPECT_FALSE(fs::exists(Out));
    EXPECT_FALSE(fs::exists(Out + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderCreateLimit, ::testing::ValuesIn(LimitCases));

// A file of the release that the builder cannot read, or "" when none can be made here. Root
// reads a file without permissions, but not a write-only kernel setting through a link.
std::string MakeUnreadable(BuilderCreate& Test, const std::string& Release, const std::string& Name)
{
    // The file is planted inside Release, so the release folder exists even when this helper
    // returns "".
    std::string Path = Test.Plant(Release, {{Name, "content"}}) + "/" + Name;
    // With no permission bits, opening the file fails for an ordinary user but succeeds for root.
    fs::permissions(Path, fs::perms::none);
    // Opening failed, so the builder, running as the same user, will also fail to read the file.
    if (!std::ifstream(Path))
        return Path;
    // This point is reached only when the file could still be opened, as happens for root. The
    // fallback is a link to a kernel setting that the comment above says root cannot read.
    fs::remove(Path);
    fs::create_symlink("/proc/sys/vm/drop_caches", Path);
    // If even the link can be opened, "" tells the caller to skip the case.
    return std::ifstream(Path) ? "" : Path;
}

// The mistakes a newcomer makes first. Each error line names the file or the option at fault
// (Named) and says what to do about it (Advice).
struct AdviceCase {
    const char* What;
    // Setup fills Named with the text the error line must contain. This is a path for file
    // mistakes and a phrase otherwise; "" means the case cannot be built here.
    std::function<std::vector<std::string>(BuilderCreate&, std::string& Named)> Setup; // the arguments after "create"
    int ExitCode;
    const char* Advice;
};

// A minimal valid pair of releases, so only the option under test can be at fault.
std::vector<std::string> TwoReleases(BuilderCreate& T)
{
    return {T.Plant("old", {{"a.txt", "1"}}), T.Plant("new", {{"a.txt", "2"}})};
}

// Prepends "-o" and the fixture's output path to Rest.
std::vector<std::string> WithOutput(BuilderCreate& T, std::vector<std::string> Rest)
{
    return Prefixed({"-o", T.Out}, Rest);
}

// Argument problems are expected to exit with 1 and problems found while reading the releases with
// 2. Each Advice phrase is the remedy the error line must offer.
const AdviceCase AdviceCases[] = {
    {"a release folder that does not exist",
     [](BuilderCreate& T, std::string& Named) {
         Named = T.Folder + "/1.0";
         return WithOutput(T, {Named, T.Plant("new", {{"a.txt", "2"}})});
     },
     1, "does not exist; check the path"},
    {"a release that is no file or folder",
     [](BuilderCreate& T, std::string& Named) {
         Named = T.Folder + "/pipe";
         // A FIFO is neither a regular file nor a directory, so it reaches the "neither a file nor
         // a directory" rule.
         mkfifo(Named.c_str(), 0644);
         return WithOutput(T, {Named, T.Plant("new", {{"a.txt", "2"}})});
     },
     1, "is neither a file nor a directory; name the folder of a release"},
    {"releases of both kinds",
     [](BuilderCreate& T, std::string& Named) {
         // Named is not a path here but part of the message the line must hold.
         Named = "all files or all directories";
         WriteBytes(T.Folder + "/old.txt", BytesOf("1"));
         return WithOutput(T, {T.Folder + "/old.txt", T.Plant("new", {{"a.txt", "2"}})});
     },
     1, "name the releases' folders, or one file of each release"},
    {"an output folder that does not exist",
     [](BuilderCreate& T, std::string& Named) {
         // The output's parent folder "dist" is never created, so the builder cannot place the
         // patch there.
         Named = T.Folder + "/dist";
         return Prefixed({"-o", Named + "/update.pat"}, TwoReleases(T));
     },
     1, "of the output does not exist; create it first"},
    {"a description file that does not exist",
     [](BuilderCreate& T, std::string& Named) {
         Named = T.Folder + "/notes.txt";
         return WithOutput(T, Prefixed({"--description-file", Named}, TwoReleases(T)));
     },
     1, "check its name, or give the text with --description"},
    {"an applier for --exe that does not exist",
     [](BuilderCreate& T, std::string& Named) {
         Named = T.Folder + "/tarnwel.exe";
         return WithOutput(T, Prefixed({"--exe", Named}, TwoReleases(T)));
     },
     1, "name the windowed applier tarnwel.exe of the 32-bit Windows build"},
    {"a new file that cannot be read",
     [](BuilderCreate& T, std::string& Named) {
         // MakeUnreadable plants the "new" release itself, so only "old" is planted here. The path
         // passed for the new release is the folder MakeUnreadable created.
         Named = MakeUnreadable(T, "new", "data.bin");
         return WithOutput(T, {T.Plant("old", {{"data.bin", "old content"}}), T.Folder + "/new"});
     },
     2, "check that it may be read"},
    {"an old file that cannot be read",
     [](BuilderCreate& T, std::string& Named) {
         Named = MakeUnreadable(T, "old", "data.bin");
         return WithOutput(T, {T.Folder + "/old", T.Plant("new", {{"data.bin", "new content"}})});
     },
     2, "check that it may be read"},
    {"a description outside Windows-1252",
     [](BuilderCreate& T, std::string& Named) {
         Named = "the description holds U+4E2D";
         return WithOutput(T, Prefixed({"--description", "\xE4\xB8\xAD"}, TwoReleases(T)));
     },
     2, "use the characters of Windows-1252 only"},
    {"a description with \"#%\"",
     [](BuilderCreate& T, std::string& Named) {
         Named = "the description holds \"#%\"";
         return WithOutput(T, Prefixed({"--description", "100#%"}, TwoReleases(T)));
     },
     2, "put a blank between the two"},
    {"a pipe inside a release",
     [](BuilderCreate& T, std::string& Named) {
         std::vector<std::string> Paths = TwoReleases(T);
         Named = Paths[1] + "/pipe";
         // The FIFO sits inside the new release, so argument parsing accepts the run and the error
         // comes while the builder walks the release.
         mkfifo(Named.c_str(), 0644);
         return WithOutput(T, Paths);
     },
     2, "remove it from the release"},
    {"names that differ only in case",
     [](BuilderCreate& T, std::string& Named) {
         Named = "differ only in case";
         return WithOutput(T, {T.Plant("old", {{"a.txt", "1"}}), T.Plant("new", {{"a.txt", "2"}, {"A.TXT", "3"}})});
     },
     2, "rename one"},
    {"a file in the backup folder",
     [](BuilderCreate& T, std::string& Named) {
         // The expected name uses a backslash, which matches how the listing prints names with
         // separators ("sub\\deep.bin"). The planted "backup/x.dll" is lower case while the limit
         // case uses "Backup/x.dll", so both spellings are expected to hit the default backup
         // directory.
         Named = "backup\\x.dll";
         return WithOutput(T, {T.Plant("old", {{"a.txt", "1"}}), T.Plant("new", {{"a.txt", "2"}, {"backup/x.dll", "3"}})});
     },
     2, "choose another name with --backup-dir"},
};

class BuilderCreateAdvice : public BuilderCreate, public ::testing::WithParamInterface<AdviceCase> {};

// Checks that a newcomer's mistake produces exactly one error line that names the culprit and
// gives the remedy, with nothing on stdout and no patch written.
TEST_P(BuilderCreateAdvice, NamesTheFileAndSaysWhatToDo)
{
    std::string Named;
    std::vector<std::string> Arguments = GetParam().Setup(*this, Named);
    // Only MakeUnreadable can leave Named empty, when every file it tries can be read by this
    // user.
    if (Named.empty())
        GTEST_SKIP() << "no file here is unreadable to this user";
    // "create" is added after Setup because Setup returns only the arguments that follow it.
    Arguments.insert(Arguments.begin(), "create");
    ProgramResult Result = Build(Arguments);
    EXPECT_EQ(Result.ExitCode, GetParam().ExitCode);
    std::vector<std::string> Lines = SplitLines(Result.Err);
    ASSERT_EQ(Lines.size(), 1u) << Result.Err;
    EXPECT_TRUE(Has(Lines[0], Named)) << Lines[0];
    EXPECT_TRUE(Has(Lines[0], GetParam().Advice)) << Lines[0];
    EXPECT_EQ(Result.Out, "");
    EXPECT_FALSE(fs::exists(Out));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderCreateAdvice, ::testing::ValuesIn(AdviceCases));

// Twenty distinct old versions are the most a record carries.
TEST_F(BuilderCreate, TwentyOldVersionsFit)
{
    // r runs from 0 to 20: 21 releases, which is 20 old versions plus the new one. This is one
    // fewer than the 21 old versions the limit case rejects.
    std::vector<std::string> Arguments;
    for (int r = 0; r <= 20; r++)
        Arguments.push_back(Plant("r" + std::to_string(r), {{"a.txt", "version " + std::to_string(r)}}));
    Create(Arguments);
    EXPECT_TRUE(Has(LineOf(Listing(), "Patched file \"a.txt\""), "20 variants"));
}

// The check of the written patch needs the temporary directory; when it cannot run, the
// build fails and leaves no output behind.
TEST_F(BuilderCreate, NothingIsLeftWhenTheCheckCannotRun)
{
    // Both releases are valid, so the only possible fault is the temporary directory.
    std::vector<std::string> Paths = Releases(*this, {{"a.txt", "one"}}, {{"a.txt", "two"}});
    // Passing an environment replaces the default one in Build, so TMPDIR names a folder that is
    // never created.
    ProgramResult Result = Build({"create", "-o", Out, Paths[0], Paths[1]}, {{"TMPDIR", Folder + "/missing"}});
    ExpectOneErrorLine(Result, 2, "tarnwel-build: error: ", "the written patch fails its check");
    EXPECT_FALSE(fs::exists(Out));
    EXPECT_FALSE(fs::exists(Out + ".tmp"));
}

// One release of each kind of history, and what the patch holds for it.
class BuilderCreateContents : public BuilderCreate {
protected:
    // Three distinct contents. B is longer than A, and C is the new version of every file that
    // changes.
    const std::string A = "first version of the file", B = "second version, a bit longer", C = "the new version";
    std::vector<std::string> Paths;

    void SetUp() override
    {
        BuilderCreate::SetUp();
        // Each file gets its own history across r1, r2 and r3. same.txt never changes. chain.txt
        // goes A, B, A. back.txt goes A, C, B. partial.txt and opt.cfg are missing from r1.
        // sub/deep.bin goes A, A, B. gone.txt is dropped from the new release. added.txt exists
        // only in the new release.
        Paths = {Plant("r1", {{"same.txt", "same"}, {"chain.txt", A}, {"back.txt", A}, {"sub/deep.bin", A},
                              {"gone.txt", "x"}}),
                 Plant("r2", {{"same.txt", "same"}, {"chain.txt", B}, {"back.txt", C}, {"partial.txt", A},
                              {"opt.cfg", A}, {"sub/deep.bin", A}, {"gone.txt", "x"}}),
                 Plant("r3", {{"same.txt", "same"}, {"chain.txt", A}, {"back.txt", B}, {"partial.txt", A},
                              {"opt.cfg", A}, {"sub/deep.bin", B}}),
                 Plant("new", {{"same.txt", "same"}, {"chain.txt", C}, {"back.txt", C}, {"partial.txt", C},
                               {"opt.cfg", C}, {"added.txt", C}, {"sub/deep.bin", C}})};
        // The empty directory exists only in the new release. Read never sees it because Read
        // collects only regular files.
        fs::create_directories(Paths[3] + "/empty");
    }

    // Builds the text a listing is expected to show for an old version: its size in bytes and its
    // stored CRC, formatted by Hex.
    std::string Variant(const std::string& Content)
    {
        return "OldSize " + std::to_string(Content.size()) + ", OldCrc " + Hex(StoredCrc(BytesOf(Content)));
    }
};

TEST_F(BuilderCreateContents, EachFileGetsWhatItsHistoryNeeds)
{
    // Only opt.cfg matches "*.cfg", so opt.cfg is the only optional record.
    Create(Prefixed({"--optional", "*.cfg"}, Paths));
    std::string Listed = Listing();
    std::vector<std::string> Lines = SplitLines(Listed);
    // same.txt is identical in every release, so it must get neither a patched nor an embedded
    // record.
    EXPECT_EQ(LineOf(Listed, "Patched file \"same.txt\""), "");
    EXPECT_EQ(LineOf(Listed, "Embedded file \"same.txt\""), "");
    // A, B, A again: one variant per distinct old version, in release order.
    std::string Chain = LineOf(Listed, "Patched file \"chain.txt\"");
    EXPECT_TRUE(Has(Chain, "NewSize " + std::to_string(C.size()) + ", NewCrc " + Hex(StoredCrc(BytesOf(C)))));
    EXPECT_TRUE(Has(Chain, "RecordFlags 0x00, 2 variants")) << Chain;
    EXPECT_TRUE(Has(LineOf(Listed, "  Variant 1 \"chain.txt\""), Variant(A)));
    EXPECT_TRUE(Has(LineOf(Listed, "  Variant 2 \"chain.txt\""), Variant(B)));
    // A release that already holds the new version needs no variant.
    EXPECT_TRUE(Has(LineOf(Listed, "Patched file \"back.txt\""), "2 variants"));
    // sub/deep.bin held A, A, B, so two distinct old versions give two variants. The listing shows
    // the separator as a backslash.
    EXPECT_TRUE(Has(LineOf(Listed, "Patched file \"sub\\deep.bin\""), "2 variants"));
    EXPECT_TRUE(Has(LineOf(Listed, "Embedded file \"added.txt\""), "size " + std::to_string(C.size())));
    // partial.txt is missing from r1 and not optional, so it is embedded whole rather than
    // patched, even though r2 and r3 hold A.
    EXPECT_TRUE(Has(LineOf(Listed, "Embedded file \"partial.txt\""), "size"));
    std::string Optional = LineOf(Listed, "Patched file \"opt.cfg\"");
    EXPECT_TRUE(Has(Optional, "RecordFlags 0x02 (optional)")) << Optional;
    // opt.cfg is also missing from r1 but is optional, so it is patched. Its only old content is A
    // in r2 and r3, which gives one variant.
    EXPECT_TRUE(Has(Optional, "1 variant"));
    // Four patched records (chain, back, deep, opt) and two embedded ones (added, partial) make up
    // the summary line.
    EXPECT_EQ(Lines.back(), "End of records: 4 patched, 2 embedded");
}

TEST_F(BuilderCreateContents, WarnsOncePerFileThePatchCannotCarry)
{
    // Without --quiet and without --optional, so warnings and the summary are printed.
    ProgramResult Result = Build(Prefixed({"create", "-o", Out}, Paths));
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    // Exactly two warnings, in this order, each given once even though gone.txt appears in two old
    // releases.
    EXPECT_EQ(SplitLines(Result.Err),
              (std::vector<std::string>{
                  "tarnwel-build: warning: \"gone.txt\" is not in the new release; a patch cannot remove it, so it stays",
                  "tarnwel-build: warning: the empty directory \"empty\" cannot be carried by a patch"}));
    // Without --optional, opt.cfg is embedded. That gives 3 patched files with 2 + 2 + 2 = 6
    // variants (chain, back, deep), 3 embedded files (added, partial, opt.cfg) and 1 unchanged
    // file (same.txt).
    EXPECT_TRUE(Has(Result.Out, "Wrote " + Out + ": 3 patched file(s) with 6 variant(s), 3 embedded, 1 unchanged"));
}

TEST_F(BuilderCreateContents, QuietSaysNothing)
{
    // A pattern that matches no file is still accepted silently under --quiet.
    ProgramResult Result = Create(Prefixed({"--optional", "nothing-matches"}, Paths));
    EXPECT_EQ(Result.Err, "");
    EXPECT_EQ(Result.Out, "");
}

TEST_F(BuilderCreateContents, SameInputsGiveTheSameBytes)
{
    // The description includes non-ASCII UTF-8 text so that the description encoding is part of
    // the comparison. The only thing that differs between the two runs is the job count.
    Create(Prefixed({"--jobs", "1", "--description", "Caf\xC3\xA9 2.0"}, Paths));
    std::vector<uint8_t> First = ReadBytes(Out);
    fs::remove(Out);
    Create(Prefixed({"--jobs", "3", "--description", "Caf\xC3\xA9 2.0"}, Paths));
    // Without this check, two runs that both wrote an empty patch would pass the comparison.
    EXPECT_FALSE(First.empty());
    EXPECT_EQ(ReadBytes(Out), First);
}

TEST_F(BuilderCreateContents, EveryOldReleaseBecomesTheNewOne)
{
    // The backup directory name contains a blank, and the loop below strips it by that exact
    // prefix.
    Create(Prefixed({"--optional", "*.cfg", "--backup-dir", "old files"}, Paths));
    Tree New = Read(Paths[3]);
    for (size_t r = 0; r < 3; r++) {
        // Each old release is copied to its own "applied" folder, so the planted releases stay
        // intact for the next iteration.
        Tree Result = ApplyTo(Paths[r], Out, Folder + "/applied" + std::to_string(r));
        // A patch cannot remove gone.txt, so it stays in releases 1 and 2. Erasing it from release
        // 3's result, where it never existed, changes nothing.
        Result.erase("gone.txt");
        for (auto Entry = Result.begin(); Entry != Result.end();)
            Entry = Entry->first.compare(0, 10, "old files/") == 0 ? Result.erase(Entry) : std::next(Entry);
        Tree Expected = New;
        // opt.cfg is optional and release 1 never held it, so the patch is expected to skip it
        // there rather than create it.
        if (r == 0)
            Expected.erase("opt.cfg"); // optional, and release 1 never had it
        EXPECT_EQ(Result, Expected) << "release " << r + 1;
    }
}

TEST_F(BuilderCreate, DescriptionReadsBackThroughTheApplier)
{
    std::vector<std::string> Paths = Releases(*this, {{"a.txt", "1"}}, {{"a.txt", "2"}});
    // The file starts with a UTF-8 byte order mark and ends its first line with CRLF. The expected
    // listing has no mark, plain LF line ends and each line indented by two blanks, followed by
    // the "Backup directory" line.
    WriteBytes(Folder + "/about.txt", BytesOf("\xEF\xBB\xBFStra\xC3\x9F" "e \xE2\x82\xAC 5\r\nzweite Zeile\n"));
    Create(Prefixed({"--description-file", Folder + "/about.txt"}, Paths));
    EXPECT_TRUE(Has(Listing(), "Description:\n  Stra\xC3\x9F" "e \xE2\x82\xAC 5\n  zweite Zeile\nBackup directory"));
}

// Gives the file a modification time in local time.
void SetLocalTime(const std::string& Path, int Year, int Month, int Day, int Hour, int Minute, int Second)
{
    // Zero-initialising Local clears every field of tm that is not set below.
    std::tm Local{};
    Local.tm_year = Year - 1900;
    Local.tm_mon = Month - 1;
    Local.tm_mday = Day;
    Local.tm_hour = Hour;
    Local.tm_min = Minute;
    Local.tm_sec = Second;
    // -1 lets mktime decide whether daylight saving time applies on that date.
    Local.tm_isdst = -1;
    using namespace std::chrono;
    // The filesystem clock and the system clock may count from different epochs. This difference
    // converts a system-clock count of seconds into a file_time_type.
    auto Epochs = fs::file_time_type::clock::now().time_since_epoch() - system_clock::now().time_since_epoch();
    // mktime reads Local as local time and returns seconds since the system epoch, and the epoch
    // offset is then added. Rounding to seconds drops the sub-second jitter between the two now()
    // calls.
    auto Since = seconds(std::mktime(&Local)) + round<seconds>(Epochs);
    fs::last_write_time(Path, fs::file_time_type(duration_cast<fs::file_time_type::duration>(Since)));
}

TEST_F(BuilderCreate, StoredTimesAreTheLocalModificationTimes)
{
    std::vector<std::string> Paths = Releases(*this, {{"a.txt", "one"}}, {{"a.txt", "two"}, {"b.txt", "bee"}});
    // 31 seconds is odd, and the listing below expects 30.
    SetLocalTime(Paths[1] + "/a.txt", 2021, 6, 15, 10, 20, 31);
    SetLocalTime(Paths[1] + "/b.txt", 1999, 12, 31, 23, 59, 58);
    Create(Paths);
    std::string Listed = Listing();
    // The stored time is expected to drop to the even second below (31 becomes 30), while
    // 23:59:58, already even, stays as it is.
    EXPECT_TRUE(Has(LineOf(Listed, "Patched file \"a.txt\""), "NewTime 2021-06-15 10:20:30")) << Listed;
    EXPECT_TRUE(Has(LineOf(Listed, "Embedded file \"b.txt\""), "time 1999-12-31 23:59:58")) << Listed;
}

// Seeded random releases: files added, changed, unchanged, changed back and in sub-folders.
TEST_F(BuilderCreate, RandomReleasesRoundTrip)
{
    for (unsigned Seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        // Each seed gives the same releases on every run, so a failure can be reproduced.
        std::mt19937 Random(Seed);
        auto Content = [&]() {
            // Lengths range from 0 to 2999 bytes.
            std::string Text(Random() % 3000, ' ');
            for (char& C : Text)
                C = (char)(Random() % 7 == 0 ? Random() : 'a' + Random() % 4);
            return Text;
        };
        std::vector<Tree> Trees(4);
        for (int f = 0; f < 12; f++) {
            // Every third file goes in a subfolder: f = 0 and 6 in dir0, f = 3 and 9 in dir1. The
            // rest stay at the top level.
            std::string Name = (f % 3 ? "" : "dir" + std::to_string(f % 2) + "/") + "file" + std::to_string(f);
            std::string Current = Content();
            for (Tree& Release : Trees) {
                // Change 0 gives this and later releases new content. Change 1 leaves the file out
                // of this release, except the new release, which always gets it. Changes 2 and 3
                // keep the current content.
                int Change = (int)(Random() % 4);
                if (Change == 0)
                    Current = Content();
                if (Change != 1 || &Release == &Trees.back())
                    Release[Name] = Current;
            }
        }
        std::string Base = "seed" + std::to_string(Seed);
        std::vector<std::string> Paths;
        for (size_t r = 0; r < Trees.size(); r++)
            Paths.push_back(Plant(Base + "/r" + std::to_string(r), Trees[r]));
        // Each seed gets its own patch path. Listing also reads Out, so it follows this one.
        Out = Folder + "/" + Base + "/p.pat";
        Create(Paths);
        // r + 1 < 4 applies the patch only to the three old releases, never to the new one.
        for (size_t r = 0; r + 1 < Trees.size(); r++) {
            Tree Result = ApplyTo(Paths[r], Out, Folder + "/" + Base + "/applied" + std::to_string(r));
            for (auto Entry = Result.begin(); Entry != Result.end();)
                Entry = Entry->first.compare(0, 7, "backup/") == 0 ? Result.erase(Entry) : std::next(Entry);
            EXPECT_EQ(Result, Trees.back()) << "release " << r;
        }
    }
}

TEST_F(BuilderCreate, SingleFilePatchRoundTrips)
{
    WriteBytes(Folder + "/v1.bin", BytesOf("single file, version one"));
    WriteBytes(Folder + "/v2.bin", BytesOf("single file, version two!"));
    WriteBytes(Folder + "/v3.bin", BytesOf("single file, the version three"));
    // Three plain files rather than folders switch the builder to single-file mode: v1 and v2 are
    // old, v3 is new.
    Create({Folder + "/v1.bin", Folder + "/v2.bin", Folder + "/v3.bin"});
    std::string Listed = Listing();
    EXPECT_TRUE(Has(Listed, "Mode: 1 (single-file)"));
    EXPECT_TRUE(Has(LineOf(Listed, "Patched file: "), "2 variants"));
    for (const char* Old : {"v1.bin", "v2.bin"}) {
        // overwrite_existing lets the second old version replace the first in the same target.
        fs::copy_file(Folder + "/" + Old, Folder + "/target.bin", fs::copy_options::overwrite_existing);
        ProgramResult Result = RunProgram(TARNWEL_BINARY, {Out, Folder + "/target.bin"}, "", {{"TMPDIR", Temp}});
        EXPECT_EQ(Result.ExitCode, 0) << Result.Out << Result.Err;
        EXPECT_EQ(ReadBytes(Folder + "/target.bin"), ReadBytes(Folder + "/v3.bin")) << Old;
    }
}

// Two programs of this project stand in for two builds of one product: the applier is release 1,
// the applier with scattered bytes changed (as moved addresses change them) release 2, and the
// builder, which shares much of its code, the new release. Real machine code exercises what
// made-up text does not: long runs that match with small differences inside.
TEST_F(BuilderCreate, RealExecutablesRoundTrip)
{
    std::vector<uint8_t> Applier = ReadBytes(TARNWEL_BINARY);
    std::vector<uint8_t> Changed = Applier;
    // In the middle third of the file, one byte in every 997 is flipped with XOR 0x5A. A
    // 300000-byte applier, for example, gets bytes 100000, 100997 and so on below 200000 changed,
    // about 101 in all.
    for (size_t At = Changed.size() / 3; At < 2 * Changed.size() / 3; At += 997)
        Changed[At] ^= 0x5A;
    std::vector<std::string> Paths = {Folder + "/release1", Folder + "/release2", Folder + "/release3"};
    WriteBytes(Paths[0], Applier);
    WriteBytes(Paths[1], Changed);
    fs::copy_file(TARNWEL_BUILD_BINARY, Paths[2]);
    std::vector<uint8_t> New = ReadBytes(Paths[2]);
    // The third build has too little memory for suffix arrays and searches a block index.
    const std::vector<std::string> Modes[] = {{}, {"--stored-size"}, {"--max-memory", "1K"}};
    uint64_t Sizes[3] = {};
    for (int Mode = 0; Mode < 3; Mode++) {
        // The trace names the mode by its first option, or "default" when there is none.
        SCOPED_TRACE(Mode == 0 ? "default" : Modes[Mode][0]);
        fs::remove(Out);
        Create(Prefixed(Modes[Mode], Paths));
        Sizes[Mode] = fs::file_size(Out);
        EXPECT_TRUE(Has(LineOf(Listing(), "Patched file: "), "2 variants"));
        for (size_t r = 0; r < 2; r++) {
            SCOPED_TRACE("release " + std::to_string(r + 1));
            std::string Target = Folder + "/installed" + std::to_string(r + 1) + "-" + std::to_string(Mode);
            fs::copy_file(Paths[r], Target);
            // The second run on the same target must report that it is already updated and leave
            // the bytes equal to the new release.
            for (const char* Says : {"(ok)", "(ok, already updated)"}) {
                ProgramResult Result = RunProgram(TARNWEL_BINARY, {Out, Target}, "", {{"TMPDIR", Temp}});
                EXPECT_EQ(Result.ExitCode, 0) << Result.Out << Result.Err;
                EXPECT_TRUE(Has(Result.Out, std::string(": ") + Says + "\n")) << Result.Out;
                std::vector<uint8_t> Rebuilt = ReadBytes(Target);
                EXPECT_TRUE(Rebuilt == New) << "rebuilt " << Rebuilt.size() << " bytes, new " << New.size();
            }
        }
    }
    // --stored-size must not give a larger patch than the default mode.
    EXPECT_LE(Sizes[1], Sizes[0]); // made smallest as stored
}

// A file that no old release holds but that shares most of its bytes with one they all hold the
// same (here a program copied under a new name and changed) is built from that file, whose name
// stands as the variant's; it comes out whole when no such file exists, when the old releases
// hold different versions of the similar one, or when it is so small that its record would be
// larger than the file. The old file is replaced by the same patch first
// (name order), so the applier finds its old version in the backup folder.
TEST_F(BuilderCreate, NewFileIsBuiltFromASimilarOldFile)
{
    // A fixed seed makes every changed byte and every noise byte the same on each run.
    std::mt19937 Random(41);
    // Overwrites one byte every Every bytes, starting at a random offset below Every, so most of
    // the input survives.
    auto Changed = [&](std::string Bytes, size_t Every) {
        for (size_t At = Random() % Every; At < Bytes.size(); At += Every)
            Bytes[At] = (char)Random();
        return Bytes;
    };
    auto Noise = [&](size_t Count) {
        std::string Bytes(Count, ' ');
        for (char& Byte : Bytes)
            Byte = (char)Random();
        return Bytes;
    };
    std::vector<uint8_t> Program = ReadBytes(TARNWEL_BINARY);
    std::string Tool(Program.begin(), Program.end()), Other = Noise(60000);
    Tree First = {{"bin/tool.exe", Tool}, {"bin/other.dat", Other}};
    Tree Second = {{"bin/tool.exe", Tool}, {"bin/other.dat", Changed(Other, 500)}};
    // tool2.exe is a variant of tool.exe, which both old releases hold unchanged. other2.dat
    // resembles other.dat, whose old versions differ. fresh.exe is pure noise. tiny.exe holds only
    // 40 bytes.
    Tree New = {{"bin/tool.exe", Changed(Tool, 3001)}, {"bin/tool2.exe", Changed(Tool, 2003)},
                {"bin/other.dat", Other}, {"bin/other2.dat", Changed(Other, 1000)}, {"bin/fresh.exe", Noise(20000)},
                {"bin/tiny.exe", Tool.substr(0, 40)}};
    std::vector<std::string> Paths = {Plant("r1", First), Plant("r2", Second), Plant("new", New)};
    for (const std::vector<std::string>& Mode : {std::vector<std::string>{}, {"--stored-size"}}) {
        SCOPED_TRACE(Mode.empty() ? "default" : Mode[0]);
        fs::remove(Out);
        Create(Prefixed(Mode, Paths));
        std::string Listed = Listing();
        // tool2.exe is missing from every old release yet gets one variant, and that variant bears
        // tool.exe's name, size and CRC.
        EXPECT_TRUE(Has(LineOf(Listed, "Patched file \"bin\\tool2.exe\""), "1 variant")) << Listed;
        EXPECT_TRUE(Has(LineOf(Listed, "  Variant 1 \"bin\\tool.exe\": OldSize " + std::to_string(Tool.size())),
                        "OldCrc " + Hex(StoredCrc(BytesOf(Tool)))))
            << Listed;
        EXPECT_NE(LineOf(Listed, "Embedded file \"bin\\fresh.exe\""), "") << Listed;
        EXPECT_NE(LineOf(Listed, "Embedded file \"bin\\other2.dat\""), "") << Listed;
        EXPECT_NE(LineOf(Listed, "Embedded file \"bin\\tiny.exe\""), "") << Listed;
        // The two embedded files fresh.exe and other2.dat alone weigh 20000 + 60000 bytes.
        // Everything else, including both tool patches, must fit in under a quarter of the
        // program's size.
        EXPECT_LT(fs::file_size(Out), New.at("bin/fresh.exe").size() + Other.size() + Tool.size() / 4);
        for (size_t r = 0; r < 2; r++) {
            // The target folder gets an "s" suffix in the --stored-size pass, so the two passes
            // never share a folder.
            std::string Target = Folder + "/applied" + std::to_string(r) + (Mode.empty() ? "" : "s");
            Tree Result = ApplyTo(Paths[r], Out, Target);
            // The backup copy is expected to hold tool.exe's old content. That is where
            // tool2.exe's variant is read from once tool.exe has been replaced.
            EXPECT_EQ(Result.at("backup/bin/tool.exe"), Tool);
            for (auto Entry = Result.begin(); Entry != Result.end();)
                Entry = Entry->first.compare(0, 7, "backup/") == 0 ? Result.erase(Entry) : std::next(Entry);
            EXPECT_EQ(Result, New) << "release " << r + 1;
        }
    }
}

// Bytes inside a checksum window differ per installation; the patch must accept every variant
// of them and rebuild the same file. Here the new version moves the old window's bytes out of
// the window, so a delta that copied them would carry one installation's bytes into checked ones.
TEST_F(BuilderCreate, WindowBytesMayDifferPerInstallation)
{
    std::string Old;
    for (int Line = 0; Line < 20; Line++)
        Old += "line " + std::to_string(Line) + " of the configuration\n";
    // "# moved down\n" adds 13 bytes at the front, so the old bytes 40 to 47 end up at 53 to 60 in
    // the new file.
    std::string New = "# moved down\n" + Old;
    std::vector<std::string> Paths = Releases(*this, {{"app.dat", Old}}, {{"app.dat", New}});
    // The window covers bytes 40 to 47 of app.dat, the same 8 bytes that "SERIAL-7" overwrites
    // below.
    Create(Prefixed({"--crc-window", "app.dat:40:8"}, Paths));
    std::string Installed = Old;
    // This stands for an installation whose window bytes differ from the release the patch was
    // built from.
    Installed.replace(40, 8, "SERIAL-7");
    std::string Copy = Plant("installed", {{"app.dat", Installed}});
    ProgramResult Result = RunProgram(TARNWEL_BINARY, {Out, Copy}, "", {{"TMPDIR", Temp}});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Out << Result.Err;
    std::vector<uint8_t> Rebuilt = ReadBytes(Copy + "/app.dat");
    // Only the bytes outside the window, [0, 40) and [48, end), must match the new release. The
    // window bytes themselves are left unchecked.
    ASSERT_EQ(Rebuilt.size(), New.size());
    EXPECT_EQ(std::string(Rebuilt.begin(), Rebuilt.begin() + 40), New.substr(0, 40));
    EXPECT_EQ(std::string(Rebuilt.begin() + 48, Rebuilt.end()), New.substr(48));
}

TEST_F(BuilderCreate, SelfApplyingProgramNeedsOnlyTheTarget)
{
    // b.txt is absent from the new release, so it stays untouched. Only a.txt and c.txt are
    // checked.
    std::vector<std::string> Paths = Releases(*this, {{"a.txt", "one"}, {"b.txt", "bee"}}, {{"a.txt", "two"}, {"c.txt", "sea"}});
    // Out is given no .pat extension because with --exe the output is itself a program run below.
    Out = Folder + "/update";
    // The applier binary is given as the stub, so the output can apply itself.
    Create(Prefixed({"--exe", TARNWEL_BINARY}, Paths));
    Plant("installed", {{"a.txt", "one"}, {"b.txt", "bee"}});
    // The patch is not passed as an argument, since it is the program being run. The target folder
    // is its only argument.
    ProgramResult Result = RunProgram(Out, {Folder + "/installed"}, "", {{"TMPDIR", Temp}});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Out << Result.Err;
    EXPECT_EQ(ReadBytes(Folder + "/installed/a.txt"), BytesOf("two"));
    EXPECT_EQ(ReadBytes(Folder + "/installed/c.txt"), BytesOf("sea"));
}

} // namespace
