// One pass over the record stream: check that every file can be produced, or apply the patch.
#include "apply/record_pass.h"

#include "apply/file_ops.h"
#include "checksum/checksum.h"
#include "container/abort.h"
#include "container/record_stream.h"
#include "core/applier_state.h"
#include "delta/reconstruct.h"
#include "platform/platform.h"
#include "texts/message_catalogue.h"
#include "texts/window_ops.h"

// Where one patched file's new version comes from.
struct FileSource {
    bool AlreadyUpdated = false; // the file at its place already is the new version
    bool NewAtSource = false;    // the file under TargetPath already is the new version
    bool HaveOutput = false;     // OutputPath holds the new or an intermediate version
    std::string InputPath;
    std::string OutputPath;
    WrittenCrcState OutputCrc;   // OutputPath's checksum, when this pass wrote it
};

// In single-file mode the target is the file itself; else the name is joined to the folder.
static std::string PathUnder(const std::string& Folder, const std::string& Name)
{
    return State.MultiFileMode ? Folder + "\\" + Name : Folder;
}

static bool IsNewVersion(const std::string& Path)
{
    FileObject File;
    PlatformOpenRead(File, Path);
    if (PlatformTakeError() != 0) {
        PlatformClose(File);
        return false;
    }
    bool Match = PlatformFileSize(File) == State.Record.NewSize &&
                 WindowedCrcMatches(File, State.CrcWindowStart, State.CrcWindowLength, State.Record.NewCrc);
    PlatformClose(File);
    PlatformTakeError();
    return Match;
}

// The rebuilt versions are temporary files of ours; while a record is processed they are named
// in the state, so that an abort removes them too.
static bool Reconstruct(FileSource& Source, int I, int32_t ResultSize)
{
    bool Fresh = !Source.HaveOutput;
    State.RebuiltInput = Fresh ? "" : Source.InputPath;
    State.RebuiltOutput.clear();
    ReconstructRequest Request;
    Request.Variant = State.Variants[I];
    Request.DeltaPosition = State.DeltaPosition[I];
    Request.OldPath = Source.InputPath;
    Request.ResultSize = ResultSize;
    Request.WindowStart = State.VariantWindowStart[I];
    Request.WindowLength = State.VariantWindowLength[I];
    // An old file on disk may be any version; an output of ours is the one the chain made.
    Request.VerifyOld = Request.MissingAllowed = Fresh;
    Request.OutputWindowStart = State.CrcWindowStart;
    Request.OutputWindowLength = State.CrcWindowLength;
    bool Made = ReconstructFile(Request, State.RebuiltOutput);
    if (Made) {
        Source.OutputPath = State.RebuiltOutput;
        Source.OutputCrc = State.Decoder.OutputCrc;
    }
    return Made;
}

// Walks the chain from the first variant whose old file (at its place or in the backup folder)
// matches; every later variant is then applied to the previous output.
static void RunChain(FileSource& Source)
{
    int Count = State.Record.VariantCount;
    for (int I = 0; I < Count; I++) {
        int32_t ResultSize = I == Count - 1 ? State.Record.NewSize : State.Variants[I + 1].OldSize;
        if (!Source.HaveOutput)
            Source.InputPath = PathUnder(State.TargetPath, State.VariantNames[I]);
        bool Ok = Reconstruct(Source, I, ResultSize);
        if (!Ok) {
            Source.InputPath = State.TargetPath + "\\" + State.BackupDirName + "\\" + State.VariantNames[I];
            Ok = Reconstruct(Source, I, ResultSize);
        }
        if (!Ok)
            continue;
        if (Source.HaveOutput)
            DeleteQuietly(Source.InputPath);
        State.RebuiltInput.clear();
        Source.HaveOutput = true;
        Source.InputPath = Source.OutputPath;
    }
}

static bool FileCrcMatches(const std::string& Path)
{
    FileObject File;
    PlatformOpenRead(File, Path);
    PlatformTakeError();
    bool Match = WindowedCrcMatches(File, State.CrcWindowStart, State.CrcWindowLength, State.Record.NewCrc);
    PlatformClose(File);
    PlatformTakeError();
    return Match;
}

// Verifies the produced file and, in the apply pass, puts it in place. False only when a probe
// finds the checksum differs.
static bool PlaceOutput(const FileSource& Source, PassKind Kind)
{
    // The code taken here may be one the reconstruction's cleanup left (a sub-stream file it
    // could not delete); it says nothing about this file, whose checksum alone decides. A file
    // this pass wrote had its checksum taken while it was written.
    PlatformTakeError();
    bool Match = Source.OutputCrc.Taken ? WrittenCrcMatches(Source.OutputCrc, State.Record.NewCrc)
                                        : FileCrcMatches(Source.OutputPath);
    if (!Match) {
        if (!Source.NewAtSource)
            DeleteQuietly(Source.OutputPath);
        State.RebuiltOutput.clear();
        if (Kind == PassKind::Probe)
            return false;
        AbortWithMessage(Msg::ChecksumMismatch);
    }
    if (Kind == PassKind::Apply) {
        if (State.MultiFileMode && !Source.NewAtSource)
            MoveToBackup(State.RecordPath);
        if (!State.MultiFileMode)
            DeleteQuietly(State.RecordPath);
        if (Source.OutputPath != State.RecordPath)
            CopyIntoPlace(Source.OutputPath, State.RecordPath);
    }
    if (!Source.NewAtSource)
        DeleteQuietly(Source.OutputPath);
    State.RebuiltOutput.clear();
    return true;
}

// Returns false when the pass ends here.
static bool ProcessPatchedFile(PassKind Kind)
{
    bool Quiet = Kind == PassKind::Probe;
    bool ShowsResult = !Quiet && (Kind == PassKind::Apply || State.MultiFileMode);
    if (ShowsResult)
        EmitMessage(Kind == PassKind::Apply ? Msg::PatchingFile : Msg::CheckingFile);
    FileSource Source;
    Source.AlreadyUpdated = IsNewVersion(PathUnder(State.TargetBase, State.CurrentFileName));
    if (!Source.AlreadyUpdated) {
        Source.OutputPath = PathUnder(State.TargetPath, State.CurrentFileName);
        Source.NewAtSource = Source.HaveOutput = IsNewVersion(Source.OutputPath);
    }
    if (!Source.AlreadyUpdated && !Source.HaveOutput)
        RunChain(Source);
    if (Source.HaveOutput) {
        if (!PlaceOutput(Source, Kind))
            return false;
        if (ShowsResult)
            EmitMessage(Msg::FileDone);
    } else if (Source.AlreadyUpdated) {
        if (ShowsResult)
            EmitMessage(Msg::AlreadyUpdated);
    } else if (State.FileOptional) {
        if (!Quiet)
            EmitMessage(Msg::NoSourceOptionalFile);
    } else {
        if (!Quiet && State.MultiFileMode)
            EmitMessage(Msg::NoSourceRequiredFile);
        return false;
    }
    return true;
}

// The content is written in the apply pass and stepped over in the others. A negative size would
// step backwards, so that the stream could run in a circle.
static void HandleEmbeddedFile(PassKind Kind)
{
    if (State.EmbeddedSize < 0)
        AbortWithMessage(Msg::PatchDamaged);
    if (Kind == PassKind::Apply)
        WriteEmbeddedFile();
    else
        PlatformSeek(State.PayloadBuffer, PlatformFilePosition(State.PayloadBuffer) + State.EmbeddedSize);
}

bool RecordPass(PassKind Kind)
{
    PlatformSeek(State.PayloadBuffer, State.StreamStart);
    for (;;) {
        PumpMessages();
        uint8_t Type = ReadFileRecord();
        if (Type == RecordEnd)
            return true;
        if (Type == RecordPatched && !ProcessPatchedFile(Kind))
            return false;
        if (Type == RecordEmbedded) {
            if (Kind != PassKind::Probe)
                EmitMessage(Kind == PassKind::Apply ? Msg::WritingEmbeddedFile : Msg::SkippingEmbeddedFile);
            HandleEmbeddedFile(Kind);
        }
        if (!State.MultiFileMode)
            return true;
    }
}
