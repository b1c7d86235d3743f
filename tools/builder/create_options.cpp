// Parses the command line of tarnwel-build create and checks its shape: values present, numbers
// numbers, releases all files or all directories.
#include "tools/builder/create_options.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// Printed by the create command when --help or -h comes before any "--"; it documents the options
// parsed below.
const char CreateHelp[] =
    "Usage: tarnwel-build create [options] -o OUT OLD... NEW\n"
    "\n"
    "Builds a patch that brings each of the old releases OLD... (oldest first) to the new\n"
    "release NEW. Releases that are files make a single-file patch, releases that are\n"
    "directories a multi-file patch; mixing both is a usage error.\n"
    "\n"
    "For each file of NEW the patch holds nothing when every old release has it unchanged;\n"
    "the file whole when an old release lacks it; otherwise a chain of deltas from each\n"
    "distinct old version to the next and from the last to the new one. A file that every\n"
    "old release lacks is made from a similar old file of the same extension instead (a\n"
    "renamed or copied file), when every old release holds that one the same and the delta\n"
    "is smaller than the file; the patch then needs that old file. Files that only old\n"
    "releases have, and empty directories, cannot be carried and are reported as warnings.\n"
    "The finished patch is read back and every delta rebuilt and compared before OUT is\n"
    "written; the same inputs always give the same bytes.\n"
    "\n"
    "Options:\n"
    "  -o OUT                       write the patch to OUT (required)\n"
    "  --description TEXT           description shown by the applier (UTF-8; characters of\n"
    "                               Windows-1252 only, no \"#%\", at most 1000 bytes, line\n"
    "                               breaks count 3 towards a screen limit of 2003)\n"
    "  --description-file FILE      the same, read from a UTF-8 file (a BOM and one final\n"
    "                               line end are dropped)\n"
    "  --backup-dir NAME            folder inside the target for replaced files (default backup)\n"
    "  --registry KEYPATH VALUENAME registry value (under HKEY_LOCAL_MACHINE) naming the target\n"
    "  --optional GLOB              files matching GLOB are optional: a release that lacks one\n"
    "                               is patched without it instead of getting it whole; * and ?\n"
    "                               stop at /, and a GLOB without / matches the last name part\n"
    "  --crc-window NAME:START:LENGTH\n"
    "                               the checksums of file NAME leave out LENGTH bytes at START,\n"
    "                               for bytes that differ per installation (NAME is the path\n"
    "                               inside the release, or the file's own name in a single-file\n"
    "                               patch; deltas never read those bytes)\n"
    "  --exe STUB                   write STUB followed by the patch: a self-applying program\n"
    "  --stored-size                make the patch smallest as it is stored; by default it is\n"
    "                               made smallest after compression (xz, zip), as patches\n"
    "                               mostly travel, which stores a little larger\n"
    "  --jobs N                     work on N threads: several files at once, a large file on\n"
    "                               all of them (default: one per core); the patch is the same\n"
    "                               whatever N is\n"
    "  --max-memory SIZE            memory to build in, in bytes or with K, M or G (default:\n"
    "                               half the machine's memory); an old file whose suffix arrays\n"
    "                               would not fit is searched through a sparser block index,\n"
    "                               which finds fewer short matches; files that do not fit\n"
    "                               side by side are built one after the other\n"
    "  --quiet                      no warnings, progress or summary\n"
    "  --help                       this text\n"
    "\n"
    "Exit codes: 0 done, 1 usage error, 2 failure (nothing is written); each error is one\n"
    "line on stderr.\n";

namespace {

// Reads the value that follows argv[i], which belongs to Option; false when it is missing.
bool TakeValue(int argc, char** argv, int& i, const std::string& Option, std::string& Value, std::string& Error)
{
    // No argument follows the option. --registry calls this twice, once for each of its two
    // values, so its message names both.
    if (i + 1 >= argc) {
        Error = Option + " needs " + (Option == "--registry" ? "a key path and a value name" : "a value");
        return false;
    }
    Value = argv[++i];
    return true;
}

bool ParseCount(const std::string& Text, int32_t Smallest, int32_t& Value)
{
    // Only bare digits are accepted: no sign and no spaces. Ten digits at most keeps stoll in
    // range, and "4294967296" passes the length test but fails the INT32_MAX test.
    if (Text.empty() || Text.size() > 10 || Text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long long Number = std::stoll(Text);
    if (Number < Smallest || Number > INT32_MAX)
        return false;
    Value = (int32_t)Number;
    return true;
}

// A byte count with an optional K, M or G (1024, 1024^2, 1024^3), from 1 byte to 2^50.
bool ParseSize(const std::string& Text, int64_t& Bytes)
{
    // Digits is the length of the leading run of digits; find_first_not_of gives npos for an
    // all-digit text, and min clamps that to the size.
    size_t Digits = std::min(Text.find_first_not_of("0123456789"), Text.size());
    std::string Unit = Text.substr(Digits);
    // The unit is one letter in either case; anything else, such as "KB" or the ".5G" left over
    // from "4.5G", gives -1 and is rejected.
    int Shift = Unit.empty() ? 0 : Unit == "K" || Unit == "k" ? 10 : Unit == "M" || Unit == "m" ? 20
                                 : Unit == "G" || Unit == "g" ? 30 : -1;
    // Fifteen digits at most keeps stoll from overflowing.
    if (Digits == 0 || Digits > 15 || Shift < 0)
        return false;
    int64_t Number = std::stoll(Text.substr(0, Digits));
    // The bound 2^(50-Shift) keeps the shifted result at or below 2^50; with G, for instance, at
    // most 1048576 is allowed.
    if (Number < 1 || Number > ((int64_t)1 << (50 - Shift)))
        return false;
    Bytes = Number << Shift;
    return true;
}

// Turns every / into \, so names typed with forward slashes match the stored form.
std::string StoredForm(std::string Name)
{
    for (char& C : Name)
        if (C == '/')
            C = '\\';
    return Name;
}

bool ParseWindow(const std::string& Text, CreateOptions& Options, std::string& Error)
{
    // Only the last two colons split the text, so NAME may hold colons itself: "a:b:10:4" gives
    // name "a:b", start 10, length 4. The Second == 0 test keeps Second - 1 from wrapping.
    size_t Second = Text.rfind(':');
    size_t First = Second == std::string::npos || Second == 0 ? std::string::npos : Text.rfind(':', Second - 1);
    CrcWindowOption Window;
    // First == 0 rejects an empty NAME. START may be 0 but LENGTH must be at least 1, which keeps
    // a zero-length window, meaning none, out.
    if (First == std::string::npos || First == 0 || !ParseCount(Text.substr(First + 1, Second - First - 1), 0, Window.Start) ||
        !ParseCount(Text.substr(Second + 1), 1, Window.Length)) {
        Error = "--crc-window wants NAME:START:LENGTH with START >= 0 and LENGTH >= 1, not \"" + Text + "\"";
        return false;
    }
    // Duplicates are compared after slash conversion, so "a/b" and "a\b" count as the same name.
    Window.Name = StoredForm(Text.substr(0, First));
    for (const CrcWindowOption& Other : Options.Windows)
        if (Other.Name == Window.Name) {
            Error = "--crc-window names \"" + Text.substr(0, First) + "\" twice";
            return false;
        }
    Options.Windows.push_back(Window);
    return true;
}

bool ReadDescriptionFile(const std::string& Path, std::string& Text, std::string& Error)
{
    std::ifstream In(Path, std::ios::binary);
    // A directory is rejected with the same message as a file that cannot be opened.
    if (!In || fs::is_directory(Path)) {
        Error = "cannot read the description file \"" + Path + "\"; check its name, or give the text with --description";
        return false;
    }
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    // compare works on texts shorter than three bytes too; a UTF-8 byte order mark at the start is
    // dropped.
    if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Text.erase(0, 3);
    // At most one final line end goes: "\n", "\r\n" or a lone "\r". "text\r\n\r\n" becomes
    // "text\r\n".
    if (!Text.empty() && Text.back() == '\n')
        Text.pop_back();
    if (!Text.empty() && Text.back() == '\r')
        Text.pop_back();
    return true;
}

bool SetDescription(CreateOptions& Options, const std::string& Text, std::string& Error)
{
    // A second description is refused even when it is identical to the first.
    if (Options.HasDescription) {
        Error = "give one description only (--description or --description-file)";
        return false;
    }
    Options.HasDescription = true;
    Options.Description = Text;
    return true;
}

// One option at argv[i]; i is left on its last value.
bool ParseOption(int argc, char** argv, int& i, CreateOptions& Options, std::string& Error)
{
    std::string Option = argv[i];
    std::string Value;
    // These two flags take no value and are handled before the check on known options.
    if (Option == "--quiet") {
        Options.Quiet = true;
        return true;
    }
    if (Option == "--stored-size") {
        Options.StoredSize = true;
        return true;
    }
    // Every option that takes a value must be listed here; anything else starting with - is
    // reported as unknown.
    if (Option != "-o" && Option != "--description" && Option != "--description-file" && Option != "--backup-dir" &&
        Option != "--registry" && Option != "--optional" && Option != "--crc-window" && Option != "--exe" &&
        Option != "--jobs" && Option != "--max-memory") {
        Error = "unknown option " + Option;
        return false;
    }
    // Every remaining option takes at least one value, and i now points at it.
    if (!TakeValue(argc, argv, i, Option, Value, Error))
        return false;
    if (Option == "-o")
        Options.OutputPath = Value;
    else if (Option == "--description")
        return SetDescription(Options, Value, Error);
    else if (Option == "--description-file") {
        std::string Text;
        return ReadDescriptionFile(Value, Text, Error) && SetDescription(Options, Text, Error);
    }
    else if (Option == "--backup-dir")
        Options.BackupDirName = StoredForm(Value);
    else if (Option == "--optional")
        Options.OptionalGlobs.push_back(Value);
    else if (Option == "--crc-window")
        return ParseWindow(Value, Options, Error);
    else if (Option == "--exe")
        Options.StubPath = Value;
    else if (Option == "--max-memory") {
        if (!ParseSize(Value, Options.MaxMemory)) {
            Error = "--max-memory wants a size such as 4G, 512M or 1000000, not \"" + Value + "\"";
            return false;
        }
    } else if (Option == "--jobs") {
        int32_t Jobs = 0;
        if (!ParseCount(Value, 1, Jobs) || Jobs > 1024) {
            Error = "--jobs wants a count from 1 to 1024, not \"" + Value + "\"";
            return false;
        }
        Options.Jobs = Jobs;
    } else {
        Options.HasRegistry = true;
        Options.RegistryKeyPath = Value;
        return TakeValue(argc, argv, i, Option, Options.RegistryValueName, Error);
    }
    return true;
}

// The output goes where a file can be made, and is none of the releases.
bool CheckOutput(const std::vector<std::string>& Positional, const std::string& OutputPath, std::string& Error)
{
    // The error code is ignored on purpose: equivalent gives false when either path does not
    // exist, which is the usual case for a new output.
    std::error_code Failure;
    for (const std::string& Path : Positional)
        if (fs::equivalent(OutputPath, Path, Failure) || fs::is_directory(OutputPath)) {
            Error = "the output \"" + OutputPath + "\" is an input or a directory; name a new file with -o";
            return false;
        }
    // A bare file name has an empty parent, which means the current folder and needs no check.
    fs::path Folder = fs::path(OutputPath).parent_path();
    if (!Folder.empty() && !fs::is_directory(Folder)) {
        Error = "the folder \"" + Folder.string() + "\" of the output does not exist; create it first";
        return false;
    }
    return true;
}

// The releases must all exist and be all files or all directories.
bool CheckReleases(const std::vector<std::string>& Positional, CreateOptions& Options, std::string& Error)
{
    // At least one old release plus the new one.
    if (Positional.size() < 2) {
        Error = "name at least one old release and the new release";
        return false;
    }
    size_t Directories = 0;
    for (const std::string& Path : Positional) {
        std::error_code Failure;
        // status follows links, and with an error code a missing path gives a status that does not
        // exist instead of throwing.
        fs::file_status Status = fs::status(Path, Failure);
        if (!fs::exists(Status)) {
            Error = "the release \"" + Path + "\" does not exist; check the path (a release is the folder it was "
                    "installed in, or one file)";
            return false;
        }
        if (!fs::is_directory(Status) && !fs::is_regular_file(Status)) {
            Error = "the release \"" + Path + "\" is neither a file nor a directory; name the folder of a release, "
                    "or one file";
            return false;
        }
        Directories += fs::is_directory(Status);
    }
    // The output is checked before the release kinds, so an output error is reported ahead of a
    // mix of files and directories.
    if (!CheckOutput(Positional, Options.OutputPath, Error))
        return false;
    if (Directories != 0 && Directories != Positional.size()) {
        Error = "the releases must be all files or all directories; name the releases' folders, or one file of "
                "each release";
        return false;
    }
    Options.MultiFile = Directories != 0;
    // All but the last are the old releases, kept in the given order; the last is the new release.
    Options.OldPaths.assign(Positional.begin(), Positional.end() - 1);
    Options.NewPath = Positional.back();
    return true;
}

} // namespace

ParseOutcome ParseCreateOptions(int argc, char** argv, CreateOptions& Options, std::string& Error)
{
    std::vector<std::string> Positional;
    bool OptionsEnded = false;
    // Every element from argv[0] on is read as an argument.
    for (int i = 0; i < argc; i++) {
        const char* Argument = argv[i];
        // Help returns as soon as it is met, so later arguments go unchecked, while a bad option
        // before it still gives Usage.
        if (!OptionsEnded && (!std::strcmp(Argument, "--help") || !std::strcmp(Argument, "-h")))
            return ParseOutcome::Help;
        if (!OptionsEnded && !std::strcmp(Argument, "--"))
            OptionsEnded = true;
        else if (!OptionsEnded && Argument[0] == '-' && Argument[1] != '\0') {
            if (!ParseOption(argc, argv, i, Options, Error))
                return ParseOutcome::Usage;
        } else
            Positional.push_back(Argument);
    }
    // This is checked only after the loop, so -o may come anywhere on the line.
    if (Options.OutputPath.empty()) {
        Error = "name the output with -o OUT";
        return ParseOutcome::Usage;
    }
    // The stub is checked before the releases, so a bad --exe is reported first.
    if (!Options.StubPath.empty() && !fs::is_regular_file(Options.StubPath)) {
        Error = "--exe names \"" + Options.StubPath + "\", which is not a file; name the windowed applier "
                "tarnwel.exe of the 32-bit Windows build";
        return ParseOutcome::Usage;
    }
    // Besides checking, CheckReleases fills MultiFile, OldPaths and NewPath, which the rest of the
    // command relies on.
    return CheckReleases(Positional, Options, Error) ? ParseOutcome::Ready : ParseOutcome::Usage;
}
