// One pass over the record stream: check that every file can be produced, or apply the patch.
#include "apply/record_pass.h"

#include "apply/file_ops.h"
#include "apply/inside_target.h"
#include "checksum/checksum.h"
#include "container/abort.h"
#include "container/patch_block.h"
#include "container/record_names.h"
#include "container/record_stream.h"
#include "core/applier_state.h"
#include "delta/reconstruct.h"
#include "platform/platform.h"
#include "texts/message_catalogue.h"
#include "texts/window_ops.h"

// Where one patched file's new version comes from. The version produced so far is held open in
// State.RecordOutput, and read through that handle until it is placed: the file the checksum
// was taken of is the file that is copied.
struct FileSource {
    bool AlreadyUpdated = false; // the file at its place already is the new version
    bool NewAtSource = false;    // the file under TargetPath already is the new version
    bool HaveOutput = false;     // RecordOutput holds the new or an intermediate version
    bool Oversized = false;      // a delta of the chain would have made a version too large
    std::string InputPath;       // the old file the chain tries next
    std::string SourcePath;      // the file under TargetPath, which may be the new version
};

// In single-file mode the target is the file itself; else the name is joined to the folder.
static std::string PathUnder(const std::string& Folder, const std::string& Name)
{
    return State.MultiFileMode ? Folder + "\\" + Name : Folder;
}

// True when the file at Path is the new version; File then stays open on it, else it is closed.
static bool OpenIfNewVersion(const std::string& Path, FileObject& File)
{
    PlatformOpenRead(File, Path);
    if (PlatformTakeError() != 0) {
        PlatformClose(File);
        return false;
    }
    bool Match = PlatformFileSize(File) == State.Record.NewSize &&
                 WindowedCrcMatches(File, State.CrcWindowStart, State.CrcWindowLength, State.Record.NewCrc);
    if (!Match)
        PlatformClose(File);
    PlatformTakeError();
    return Match;
}

static bool IsNewVersion(const std::string& Path)
{
    FileObject File;
    bool Match = OpenIfNewVersion(Path, File);
    PlatformClose(File);
    PlatformTakeError();
    return Match;
}

// The version in RecordOutput is let go: closed, and deleted when it is a rebuilt one of ours.
static void DropOutput()
{
    PlatformClose(State.RecordOutput);
    if (!State.RebuiltOutput.empty())
        DeleteQuietly(State.RebuiltOutput);
    State.RebuiltOutput.clear();
    PlatformTakeError();
}

// The rebuilt versions are temporary files of ours; while a record is processed they are named
// in the state, so that an abort removes them too. A chain that goes on reads the previous
// version through the handle that wrote it, and deletes it once the next one is made.
static RebuildResult Reconstruct(FileSource& Source, int I, int32_t ResultSize)
{
    bool Fresh = !Source.HaveOutput;
    ReconstructRequest Request;
    Request.Variant = State.Variants[I];
    Request.DeltaPosition = State.DeltaPosition[I];
    Request.OldPath = Source.InputPath;
    Request.ResultSize = ResultSize;
    Request.WindowStart = State.VariantWindowStart[I];
    Request.WindowLength = State.VariantWindowLength[I];
    // An old file on disk may be any version; an output of ours is the one the chain made.
    Request.VerifyOld = Request.MissingAllowed = Fresh;
    Request.OldIsOpen = !Fresh;
    if (!Fresh) {
        State.SourceFile = State.RecordOutput;
        State.SourceOpen = true;
        State.RecordOutput = FileObject();
        State.RebuiltInput = State.RebuiltOutput;
        State.RebuiltOutput.clear();
    }
    RebuildResult Result = ReconstructFile(Request, State.RecordOutput, State.RebuiltOutput);
    if (!Fresh) {
        DeleteQuietly(State.RebuiltInput);
        State.RebuiltInput.clear();
    }
    return Result;
}

// Walks the chain from the first variant whose old file (at its place or in the backup folder)
// matches; every later variant is then applied to the previous output. A version that would grow
// too large ends the chain: nothing made from it could be the new version.
static void RunChain(FileSource& Source)
{
    int Count = State.Record.VariantCount;
    for (int I = 0; I < Count; I++) {
        int32_t ResultSize = I == Count - 1 ? State.Record.NewSize : State.Variants[I + 1].OldSize;
        if (!Source.HaveOutput)
            Source.InputPath = PathUnder(State.TargetPath, State.VariantNames[I]);
        RebuildResult Result = Reconstruct(Source, I, ResultSize);
        if (Result == RebuildResult::Declined) {
            Source.InputPath = State.TargetPath + "\\" + State.BackupDirName + "\\" + State.VariantNames[I];
            Result = Reconstruct(Source, I, ResultSize);
        }
        Source.Oversized = Result == RebuildResult::Oversized;
        if (Source.Oversized) {
            Source.HaveOutput = false;
            return;
        }
        if (Result == RebuildResult::Made)
            Source.HaveOutput = true;
    }
}

// A produced file that is not the new version: a probe says no, any other pass ends the run.
static bool RefuseMismatch(PassKind Kind)
{
    if (Kind == PassKind::Probe)
        return false;
    AbortWithMessage(Msg::ChecksumMismatch);
}

// Verifies the produced file and, in the apply pass, puts it in place. False only when a probe
// finds the checksum differs.
static bool PlaceOutput(const FileSource& Source, PassKind Kind)
{
    // The code taken here may be one the reconstruction's cleanup left (a sub-stream file it
    // could not delete); it says nothing about this file, whose checksum alone decides.
    PlatformTakeError();
    bool Match = WindowedCrcMatches(State.RecordOutput, State.CrcWindowStart, State.CrcWindowLength, State.Record.NewCrc);
    PlatformTakeError();
    if (!Match) {
        DropOutput();
        return RefuseMismatch(Kind);
    }
    // A single-file patch keeps no backup: its old file stays in place until the new version,
    // complete beside it, is renamed over it.
    if (Kind == PassKind::Apply) {
        if (State.MultiFileMode && !Source.NewAtSource)
            MoveToBackup(State.RecordPath);
        if (!Source.NewAtSource || Source.SourcePath != State.RecordPath)
            CopyIntoPlace(State.RecordOutput, State.RecordPath);
    }
    DropOutput();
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
        Source.SourcePath = PathUnder(State.TargetPath, State.CurrentFileName);
        Source.NewAtSource = Source.HaveOutput = OpenIfNewVersion(Source.SourcePath, State.RecordOutput);
    }
    if (!Source.AlreadyUpdated && !Source.HaveOutput)
        RunChain(Source);
    // An oversized version ends as a finished one would have: its checksum could never match.
    if (Source.Oversized)
        return RefuseMismatch(Kind);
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

// The content is written in the apply pass and stepped over in the others. Every pass refuses a
// content that does not lie within the payload, before the apply pass moves anything: a negative
// size would step backwards, so that the stream could run in a circle, and one that runs past the
// end (or past the largest position) would let a check pass step somewhere the apply pass cannot
// read from.
static void HandleEmbeddedFile(PassKind Kind)
{
    int64_t End = (int64_t)PlatformFilePosition(State.PayloadBuffer) + State.EmbeddedSize;
    if (State.EmbeddedSize < 0 || End > PlatformFileSize(State.PayloadBuffer))
        AbortWithMessage(Msg::PatchDamaged);
    if (Kind == PassKind::Apply)
        WriteEmbeddedFile();
    else
        SeekPayload((int32_t)End);
}

bool RecordPass(PassKind Kind)
{
    SeekPayload(State.StreamStart);
    ForgetRecordNames();
    for (;;) {
        PumpMessages();
        uint8_t Type = ReadFileRecord();
        if (Type == RecordEnd)
            return true;
        // A folder inside the target that leads out of it makes the patch unusable here; every
        // pass refuses it before it touches the record's files.
        if (State.MultiFileMode && !RecordStaysInsideTarget())
            AbortWithMessage(Msg::PatchDamaged);
        // A name used twice is refused by the passes that come before the apply pass.
        if (State.MultiFileMode && Kind != PassKind::Apply)
            NoteRecordName();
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
