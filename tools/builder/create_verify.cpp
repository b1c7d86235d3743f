// Verification of a written patch through the applier's reader, decoder and checksum: each
// variant is rebuilt from the old version it was made from and compared byte for byte with the
// version that follows it, and the last with the new file.
#include "tools/builder/create_verify.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "checksum/checksum.h"
#include "container/abort.h"
#include "container/patch_block.h"
#include "container/record_stream.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "core/patch_format.h"
#include "delta/reconstruct.h"
#include "platform/platform.h"
#include "tools/builder/create_content.h"
#include "tools/writer/description_encoding.h"

namespace fs = std::filesystem;

namespace {

// A mismatch found while reading back; it leaves through the same path as the applier's aborts.
[[noreturn]] void Mismatch(const std::string& Text)
{
    // Thrown as a PatchAbort so that VerifyPatch's one handler catches these checks and the
    // applier's own aborts alike.
    throw PatchAbort{Text};
}

std::string Named(const FilePlan& Plan)
{
    return "\"" + Plan.Name + "\"";
}

// A private folder for the decoder's temporary files, so that other programs using the same
// temporary directory cannot meet ours.
std::string MakePrivateTempDir()
{
    // Up to 100 random names are tried. create_directory returns false for a name that already
    // exists, so a clash just tries another; after 100 failures the check aborts. The returned
    // path ends in a slash.
    std::random_device Seed;
    for (int Attempt = 0; Attempt < 100; Attempt++) {
        fs::path Folder = fs::path(State.TempDir) / ("tarnwel-verify-" + std::to_string(Seed()));
        std::error_code Failure;
        if (fs::create_directory(Folder, Failure))
            return Folder.string() + "/";
    }
    Mismatch("cannot make a folder in the temporary directory \"" + State.TempDir + "\"");
}

// Turns each CR LF pair and each lone CR into LF, so a CR LF b CR c becomes a LF b LF c. The
// expected description is compared in this form.
std::string LineEndsAsNewlines(const std::string& Text)
{
    std::string Out;
    for (size_t i = 0; i < Text.size(); i++) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            continue;
        Out += Text[i] == '\r' ? '\n' : Text[i];
    }
    return Out;
}

void CheckHead(const CreateOptions& Options)
{
    uint8_t Decoded[DescriptionCapacity + 2] = {};
    std::memcpy(Decoded, State.DescriptionBuffer, sizeof State.DescriptionBuffer);
    if (DecodedDescriptionToUtf8(Decoded) != LineEndsAsNewlines(Options.Description))
        Mismatch("the applier reads a different description");
    // The registry key and value are compared only when a registry is expected, but the registry
    // flag must match either way.
    if (State.MultiFileMode != Options.MultiFile || State.BackupDirName != Options.BackupDirName ||
        ((HeaderFlags() & PatchFlagRegistry) != 0) != Options.HasRegistry ||
        (Options.HasRegistry &&
         (State.RegistryKeyPath != Options.RegistryKeyPath || State.RegistryValueName != Options.RegistryValueName)))
        Mismatch("the applier reads a different header");
}

void CheckSameFile(const std::string& Rebuilt, const fs::path& Expected, const std::string& What)
{
    bool Same = false;
    std::string Error;
    // A read failure aborts with the comparison's own message.
    if (!CompareOutsideWindow(Rebuilt, Expected, CrcWindowSpec{}, Same, Error))
        Mismatch(Error);
    if (!Same)
        Mismatch(What + " rebuilds a file that differs from \"" + Expected.string() + "\"");
}

// Reads the last rebuilt file through the applier's windowed checksum and compares the result with
// the record's new checksum.
void CheckNewCrc(const std::string& Rebuilt, const FilePlan& Plan)
{
    FileObject File;
    if (!PlatformOpenRead(File, Rebuilt))
        Mismatch("cannot read back the rebuilt " + Named(Plan));
    uint32_t Crc = 0;
    bool Read = WindowedCrc(File, State.CrcWindowStart, State.CrcWindowLength, Crc);
    PlatformClose(File);
    PlatformTakeError();
    if (!Read || Crc != State.Record.NewCrc)
        Mismatch("the rebuilt " + Named(Plan) + " fails the applier's checksum");
}

// Variant i rebuilds the version that follows its own. With three variants, 0 gives the copy at
// Links[1], 1 gives the copy at Links[2], and 2 gives the new file. The expected size is the next
// variant's old size, or the new size for the last variant.
void VerifyVariant(const FilePlan& Plan, int i)
{
    int Count = State.Record.VariantCount;
    int32_t ResultSize = i + 1 < Count ? State.Variants[i + 1].OldSize : State.Record.NewSize;
    const fs::path& Expected = i + 1 < Count ? Plan.Links[i + 1].OldPath : Plan.NewPath;
    std::string What = "variant " + std::to_string(i + 1) + " of " + Named(Plan);
    std::string Output;
    ReconstructRequest Request;
    Request.Variant = State.Variants[i];
    Request.DeltaPosition = State.DeltaPosition[i];
    Request.OldPath = Plan.Links[i].OldPath.string();
    Request.ResultSize = ResultSize;
    Request.WindowStart = State.VariantWindowStart[i];
    Request.WindowLength = State.VariantWindowLength[i];
    // VerifyOld asks the decoder to check its old input as well; a Declined result is reported as
    // the old version not being recognised.
    Request.VerifyOld = true;
    FileObject Rebuilt;
    RebuildResult Result = ReconstructFile(Request, Rebuilt, Output);
    // Closed before the result is compared and later deleted by its path.
    PlatformClose(Rebuilt);
    if (Result == RebuildResult::Declined)
        Mismatch(What + " does not recognise its own old version \"" + Plan.Links[i].OldPath.string() + "\"");
    if (Result == RebuildResult::Oversized)
        Mismatch(What + " rebuilds a file larger than \"" + Expected.string() + "\"");
    CheckSameFile(Output, Expected, What);
    // Only the last variant's result is the new file, so only that result gets the new-file
    // checksum.
    if (i + 1 == Count)
        CheckNewCrc(Output, Plan);
    PlatformDeleteFile(Output);
    PlatformTakeError();
}

void VerifyPatchedFile(const FilePlan& Plan)
{
    const RecordFixedBlock& Record = State.Record;
    // Every field the applier read for this record must equal the plan. The first variant's name
    // must be the source file's name when the plan was built from one, and the file's own name
    // otherwise.
    if ((State.MultiFileMode && State.CurrentFileName != Plan.Name) || Record.NewSize != Plan.NewSize ||
        Record.NewCrc != Plan.NewCrc || Record.NewTime != Plan.NewTime || Record.VariantCount != Plan.Links.size() ||
        ((Record.RecordFlags & RecordOptional) != 0) != Plan.Optional ||
        ((Record.RecordFlags & RecordHasWindows) != 0) != Plan.HasWindow ||
        State.CrcWindowStart != Plan.Window.Start || State.CrcWindowLength != Plan.Window.Length ||
        (State.MultiFileMode && Record.VariantCount > 0 && State.VariantNames[0] != (Plan.SourceName.empty() ? Plan.Name : Plan.SourceName)))
        Mismatch("the applier reads a different record for " + Named(Plan));
    for (int i = 0; i < Record.VariantCount; i++)
        VerifyVariant(Plan, i);
}

void VerifyEmbeddedFile(const FilePlan& Plan)
{
    if (State.CurrentFileName != Plan.Name || State.EmbeddedSize != Plan.NewSize || State.EmbeddedTime != Plan.NewTime)
        Mismatch("the applier reads a different record for " + Named(Plan));
    std::ifstream In(Plan.NewPath, std::ios::binary);
    std::vector<char> Expected(1 << 16), Stored(1 << 16);
    // Compared in 64 KiB pieces so the file is never held whole: 70000 bytes take a 65536-byte
    // piece and then a 4464-byte one.
    for (int32_t Left = Plan.NewSize; Left > 0;) {
        int32_t Piece = std::min<int32_t>(Left, (int32_t)Stored.size());
        ReadPayload(Stored.data(), Piece);
        if (!In.read(Expected.data(), Piece) || std::memcmp(Expected.data(), Stored.data(), (size_t)Piece) != 0)
            Mismatch("the patch carries a different " + Named(Plan));
        Left -= Piece;
    }
}

void VerifyRecords(const std::vector<const FilePlan*>& Records, ProgressBar& Bar)
{
    for (const FilePlan* Plan : Records) {
        uint8_t Type = ReadFileRecord();
        // Any plan that is not Embedded must have been written as a patched-file record.
        uint8_t Wanted = Plan->Action == FileAction::Embedded ? RecordEmbedded : RecordPatched;
        if (Type != Wanted)
            Mismatch("the applier reads a different record for " + Named(*Plan));
        if (Type == RecordEmbedded)
            VerifyEmbeddedFile(*Plan);
        else
            VerifyPatchedFile(*Plan);
        StepProgress(Bar);
    }
    // Only a multi-file stream is checked for an end record, which must come right after the last
    // planned record.
    if (State.MultiFileMode && ReadFileRecord() != RecordEnd)
        Mismatch("the record stream does not end where it should");
}

} // namespace

bool VerifyPatch(const std::string& PatchPath, const CreateOptions& Options, const std::vector<const FilePlan*>& Records,
                 ProgressBar& Bar, std::string& Error)
{
    // The applier's shared state is reset and pointed at the written patch, so the checks read it
    // the way the applier does.
    ResetApplierState();
    State.PatchPath = PatchPath;
    std::string PrivateDir;
    bool Ok = true;
    try {
        InitTempDir();
        PrivateDir = MakePrivateTempDir();
        // The decoder's temporary files then go inside the private folder, which is removed whole
        // at the end.
        State.TempDir = PrivateDir;
        ReadPatchBlock();
        CheckHead(Options);
        VerifyRecords(Records, Bar);
    } catch (const PatchAbort& Abort) {
        Error = "the written patch fails its check: " + Abort.Text +
                "; nothing was written (the check needs a temporary folder with room, TMPDIR)";
        Ok = false;
    }
    // Cleanup and the folder's removal run whether or not a check aborted.
    Cleanup();
    PlatformClose(State.PatchFile);
    PlatformTakeError();
    std::error_code Ignored;
    if (!PrivateDir.empty())
        fs::remove_all(PrivateDir, Ignored);
    return Ok;
}

