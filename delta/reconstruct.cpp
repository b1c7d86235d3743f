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

static bool OpenOldFile(const std::string& OldPath, bool MissingAllowed)
{
    if (!PlatformOpenRead(State.SourceFile, OldPath)) {
        PlatformTakeError();
        if (!MissingAllowed)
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
    Decoder.AddDeltas = !(Variant.VariantFlags & VariantPlainTails);
    Decoder.CommandBytesLeft = Variant.StreamLengths[NumberStream];
    Decoder.LengthReuse = Variant.LengthReuse;
    Decoder.BlockSize = Variant.BlockSize;
    EmptyReadCache(SlotsOf(Decoder.OldCache));
    EmptyReadCache(SlotsOf(Decoder.OutputCache));
}

// A name can fail for reasons a fresh name cures (a directory in the way) and for reasons none
// does (no temporary directory), so the retries are bounded.
static void CreateOutput(const ReconstructRequest& Request, std::string& OutputName)
{
    for (int Attempt = 0; Attempt < TempNameAttempts; Attempt++) {
        OutputName = MakeTempName();
        if (PlatformCreate(State.OutputFile, OutputName)) {
            State.OutputOpen = true;
            ResetOutput(Request.OutputWindowStart, Request.OutputWindowLength);
            return;
        }
        PlatformTakeError();
    }
    AbortWithMessage(Msg::OpeningTempFileFailed);
}

// The window's messages wait at most this many commands, a few microseconds' work; a pump for
// every command would cost a system call each on Windows.
constexpr uint32_t CommandsPerPump = 256;

// Sub-stream 0 alone decides where the command list ends.
static void RunCommands()
{
    DecoderState& Decoder = State.Decoder;
    Decoder.CopyPosition = 0;
    Decoder.CopyLength = 0;
    Decoder.DeltaLength = 0;
    Decoder.ReuseCounter = 0;
    for (uint32_t Command = 0; Decoder.CommandBytesLeft > 0; Command++) {
        if (Command % CommandsPerPump == 0)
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

bool ReconstructFile(const ReconstructRequest& Request, std::string& OutputName)
{
    PlatformTakeError();
    bool Result = OpenOldFile(Request.OldPath, Request.MissingAllowed) && (!Request.VerifyOld || OldFileMatches(Request));
    if (Result) {
        FixSettings(Request.Variant, Request.ResultSize);
        CreateOutput(Request, OutputName);
        CutSubStreams(Request.DeltaPosition, Request.Variant.StreamLengths);
        RunCommands();
        if (!FlushOutput())
            AbortWithMessage(Msg::WritingPatchedFileFailed);
    }
    CloseWorkFiles();
    return Result;
}
