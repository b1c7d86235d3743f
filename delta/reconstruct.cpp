// Rebuilds the next version of a file from an old file and one variant's delta commands.
#include "delta/reconstruct.h"

#include <algorithm>

#include "checksum/checksum.h"
#include "container/abort.h"
#include "container/patch_block.h"
#include "core/patch_format.h"
#include "delta/decoder_io.h"
#include "delta/substreams.h"
#include "platform/platform.h"
#include "texts/window_ops.h"

static bool OpenOldFile(const ReconstructRequest& Request)
{
    if (!Request.OldIsOpen && !PlatformOpenRead(State.SourceFile, Request.OldPath)) {
        PlatformTakeError();
        if (!Request.MissingAllowed)
            AbortWithMessage(Msg::OpeningForPatchingFailed);
        return false;
    }
    State.SourceOpen = true;
    State.Decoder.BaseSize = PlatformFileSize(State.SourceFile);
    return true;
}

static bool OldFileMatches(const ReconstructRequest& Request)
{
    return State.Decoder.BaseSize == Request.Variant.OldSize &&
           WindowedCrcMatches(State.SourceFile, Request.WindowStart, Request.WindowLength, Request.Variant.OldCrc);
}

static void FixSettings(const SourceVariant& Variant, int32_t ResultSize)
{
    DecoderState& Decoder = State.Decoder;
    Decoder.NumberRange = (Variant.VariantFlags & VariantNumberRangeIsSum)
                              ? AddWrapped(Decoder.BaseSize, ResultSize)
                              : std::max(Decoder.BaseSize, ResultSize);
    Decoder.ResultSize = ResultSize;
    Decoder.Oversized = false;
    Decoder.AddDeltas = !(Variant.VariantFlags & VariantPlainTails);
    Decoder.CommandBytesLeft = Variant.StreamLengths[NumberStream];
    Decoder.LengthReuse = Variant.LengthReuse;
    Decoder.BlockSize = Variant.BlockSize;
    EmptyReadCache(SlotsOf(Decoder.OldCache));
    EmptyReadCache(SlotsOf(Decoder.OutputCache));
}

static void CreateOutput(std::string& OutputName)
{
    if (!CreateTempFile(State.OutputFile))
        AbortWithMessage(Msg::OpeningTempFileFailed);
    State.OutputOpen = true;
    OutputName = State.OutputFile.Path;
    ResetOutput();
}

// Sub-stream 0 alone decides where the command list ends, unless the output would grow past the
// size it must have: a delta that asks for more can never make the right file, and however
// little patch data it is, it could fill the disk.
static void RunCommands()
{
    DecoderState& Decoder = State.Decoder;
    Decoder.CopyPosition = 0;
    Decoder.CopyLength = 0;
    Decoder.DeltaLength = 0;
    Decoder.ReuseCounter = 0;
    while (Decoder.CommandBytesLeft > 0 && !Decoder.Oversized) {
        PumpMessages();
        int32_t Value = ReadNumber();
        if (Value == 0)
            Decoder.ReuseCounter = AddWrapped(Decoder.ReuseCounter, -1);
        else if (Value > 0)
            RunCopyCommand(Value);
        else
            RunLiteralCommand(Value);
    }
}

// The output is handed over open: whoever reads it next reads what was written, not whatever file
// might bear its name by then. An oversized one is deleted at once.
RebuildResult ReconstructFile(const ReconstructRequest& Request, FileObject& Output, std::string& OutputName)
{
    PlatformTakeError();
    if (!OpenOldFile(Request) || (Request.VerifyOld && !OldFileMatches(Request))) {
        CloseWorkFiles();
        return RebuildResult::Declined;
    }
    FixSettings(Request.Variant, Request.ResultSize);
    CreateOutput(OutputName);
    CutSubStreams(Request.DeltaPosition, Request.Variant.StreamLengths);
    RunCommands();
    if (State.Decoder.Oversized) {
        CloseWorkFiles();
        PlatformDeleteFile(OutputName);
        OutputName.clear();
        return RebuildResult::Oversized;
    }
    if (!FlushOutput())
        AbortWithMessage(Msg::WritingPatchedFileFailed);
    Output = State.OutputFile;
    State.OutputFile = FileObject();
    State.OutputOpen = false;
    CloseWorkFiles();
    return RebuildResult::Made;
}
