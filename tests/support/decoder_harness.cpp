// Runs the decoder on an old file and a delta given by a test, catching the abort it may end in.
#include "tests/support/decoder_harness.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "container/abort.h"
#include "container/patch_block.h"
#include "core/patch_abort.h"
#include "delta/reconstruct.h"
#include "delta/substreams.h"
#include "platform/platform.h"
#include "tests/support/recording_window.h"
#include "tests/support/scratch.h"

// Bytes before the delta and after it, so that neither end of the payload hides a wrong position.
constexpr int32_t PayloadLead = 5;
// Three 0xDD bytes follow the delta unless the case cuts the payload short.
constexpr int32_t PayloadTrail = 3;
// The decoder is handed position 2, not the delta's start at 5, so it has to seek to DeltaPosition
// itself.
constexpr int32_t PositionHandedIn = 2;

// On an encoder error the calling test fails through EXPECT_TRUE, yet the case is still returned.
DecoderCase CaseFromCommands(const std::vector<uint8_t>& Old, const std::vector<DeltaCommand>& Commands,
                             const DeltaSettings& Settings)
{
    DecoderCase Case;
    Case.Old = Old;
    Case.ResultSize = Settings.ResultSize;
    Case.Variant.OldSize = (int32_t)Old.size();
    Case.Variant.LengthReuse = Settings.LengthReuse;
    Case.Variant.VariantFlags = Settings.VariantFlags;
    Case.Variant.BlockSize = Settings.BlockSize;
    EncodedDelta Encoded;
    std::string Error;
    EXPECT_TRUE(EncodeCommands(Commands, Settings, Encoded, Error)) << Error;
    for (int I = 0; I < SubStreamCount; I++)
        Case.SubStreams[I] = Encoded.SubStreams[I];
    return Case;
}

// ASSERT in a void helper returns only from this function, so a failure marks the test failed
// while the caller goes on.
static void LoadPayload(const std::vector<uint8_t>& Bytes)
{
    ASSERT_TRUE(CreateTempFile(State.PayloadBuffer));
    State.PayloadOpen = true;
    PlatformWrite(State.PayloadBuffer, Bytes.data(), (int32_t)Bytes.size());
    // Writing left the position at the end; the seek sets the position the decoder is handed.
    PlatformSeek(State.PayloadBuffer, PositionHandedIn);
    ASSERT_EQ(PlatformTakeError(), 0);
}

// PositionAfter keeps -1 when the decoder closed the payload; the output is read only after a made
// result and then deleted, and Cleanup removes the rest.
static void ReadOutcome(DecoderOutcome& Outcome)
{
    if (State.PayloadOpen)
        Outcome.PositionAfter = PlatformFilePosition(State.PayloadBuffer);
    if (Outcome.Result) {
        EXPECT_TRUE(Outcome.OutputOpen);
        Outcome.Output = ReadBytes(Outcome.OutputName);
        PlatformDeleteFile(Outcome.OutputName);
    }
    Cleanup();
    PlatformTakeError();
}

// The next counted operation is refused exactly when the decoder left the fault unused.
static bool FaultStillArmed()
{
    std::string Probe = State.TempDir + "probe";
    bool Refused = !PlatformMakeDirectory(Probe);
    PlatformTakeError();
    std::filesystem::remove(Probe);
    return Refused;
}

DecoderOutcome RunDecoder(const DecoderCase& Case, const std::string& ScratchDir)
{
    DecoderOutcome Outcome;
    ReconstructRequest Request;
    Request.Variant = Case.Variant;
    Request.DeltaPosition = PayloadLead;
    Request.OldPath = ScratchDir + "old.bin";
    Request.ResultSize = Case.ResultSize;
    Request.WindowStart = Case.WindowStart;
    Request.WindowLength = Case.WindowLength;
    Request.VerifyOld = Case.VerifyOld;
    Request.MissingAllowed = Case.MissingAllowed;
    if (!Case.OldMissing)
        WriteBytes(Request.OldPath, Case.Old);
    std::vector<uint8_t> Payload(PayloadLead, 0xEE);
    // Stream lengths come from the test's sub-streams, which go into the payload back to back
    // after the five 0xEE lead bytes.
    for (int I = 0; I < SubStreamCount; I++) {
        Request.Variant.StreamLengths[I] = (int32_t)Case.SubStreams[I].size();
        Payload.insert(Payload.end(), Case.SubStreams[I].begin(), Case.SubStreams[I].end());
    }
    Outcome.DeltaPosition = PayloadLead;
    // PayloadEnd is fixed before any cut: with 20 sub-stream bytes in all it is 25, whether the
    // payload then grows to 28 or is cut short.
    Outcome.PayloadEnd = (int32_t)Payload.size();
    Outcome.PositionBefore = PositionHandedIn;
    if (Case.PayloadShortBy > 0)
        Payload.resize(Payload.size() - Case.PayloadShortBy);
    else
        Payload.insert(Payload.end(), PayloadTrail, 0xDD);
    LoadPayload(Payload);
    for (const std::string& Name : Case.DirectoriesInTempDir)
        std::filesystem::create_directory(State.TempDir + Name);
    for (const std::string& Name : Case.FilesInTempDir)
        WriteBytes(State.TempDir + Name, Bytes(Name));
    for (const std::string& Name : Case.LinksInTempDir)
        std::filesystem::create_symlink(ScratchDir + Name, State.TempDir + Name);
    // The real temporary folder is kept for restoring at the end; a TempDirGone case points
    // State.TempDir at a folder that does not exist, after the payload and named entries were made
    // in the real one.
    std::string TempDir = State.TempDir;
    if (Case.TempDirGone)
        State.TempDir = ScratchDir + "gone" + (char)std::filesystem::path::preferred_separator;
    // Set just before the decoder, so the harness's own file operations above are not counted.
    PlatformFailAfter(Case.FailAfter);
    try {
        FileObject Output;
        RebuildResult Result = ReconstructFile(Request, Output, Outcome.OutputName);
        Outcome.Result = Result == RebuildResult::Made;
        Outcome.Oversized = Result == RebuildResult::Oversized;
        Outcome.OutputOpen = Output.IsOpen;
        // Closed here so ReadOutcome can read and delete the output file.
        PlatformClose(Output);
    } catch (const PatchAbort& Abort) {
        Outcome.AbortText = Abort.Text;
        Outcome.Message = Abort.Message;
    }
    // The probe must run while the fault is still set; resetting to 0 afterwards keeps Cleanup and
    // the reads in ReadOutcome from failing.
    if (Case.FailAfter > 0)
        Outcome.FaultUnused = FaultStillArmed();
    PlatformFailAfter(0);
    ReadOutcome(Outcome);
    State.TempDir = TempDir;
    return Outcome;
}

DeltaSettings SettingsOf(int32_t BaseSize, int32_t ResultSize, uint16_t LengthReuse, uint8_t Flags,
                         uint8_t BlockSize)
{
    DeltaSettings Result;
    Result.BaseSize = BaseSize;
    Result.ResultSize = ResultSize;
    Result.LengthReuse = LengthReuse;
    Result.VariantFlags = Flags;
    Result.BlockSize = BlockSize;
    return Result;
}

// One true flag per piece that LiteralPieceSizes gives for this length and block size, so every
// piece is written plain.
DeltaCommand PlainLiteral(const std::vector<uint8_t>& Bytes, int32_t BlockSize)
{
    return Literal(Bytes, std::vector<bool>(LiteralPieceSizes((int32_t)Bytes.size(), BlockSize).size(), true));
}

DeltaCommand Copy(int32_t Length, int32_t Offset, std::vector<uint8_t> Tail)
{
    DeltaCommand Command;
    Command.Kind = CommandKind::Copy;
    Command.Length = Length;
    Command.Offset = Offset;
    Command.Tail = std::move(Tail);
    return Command;
}

DeltaCommand Literal(std::vector<uint8_t> Bytes, std::vector<bool> PlainPieces)
{
    DeltaCommand Command;
    Command.Kind = CommandKind::Literal;
    Command.Length = (int32_t)Bytes.size();
    Command.Bytes = std::move(Bytes);
    Command.PlainPieces = std::move(PlainPieces);
    return Command;
}

DeltaCommand Skip()
{
    DeltaCommand Command;
    Command.Kind = CommandKind::Skip;
    return Command;
}

void PrepareSubStreams(const std::vector<uint8_t> (&SubStreams)[SubStreamCount])
{
    std::vector<uint8_t> Payload(PayloadLead, 0xEE);
    int32_t Lengths[SubStreamCount] = {};
    for (int I = 0; I < SubStreamCount; I++) {
        Lengths[I] = (int32_t)SubStreams[I].size();
        Payload.insert(Payload.end(), SubStreams[I].begin(), SubStreams[I].end());
    }
    LoadPayload(Payload);
    CutSubStreams(PayloadLead, Lengths);
    State.Decoder.CommandBytesLeft = Lengths[NumberStream];
}

std::vector<uint8_t> PackBits(const std::vector<int>& Bits)
{
    std::vector<uint8_t> Bytes((Bits.size() + 7) / 8, 0);
    for (size_t I = 0; I < Bits.size(); I++)
        Bytes[I / 8] |= (uint8_t)(Bits[I] << (I % 8));
    return Bytes;
}

// Same preparation as SubStreamTest: reset state and recorder, then a fresh scratch folder.
void ReconstructTest::SetUp()
{
    ResetApplierState();
    ResetRecorder();
    ScratchDir = MakeScratchDir();
}

void ReconstructTest::TearDown()
{
    Cleanup();
    PlatformTakeError();
    RemoveScratchDir(ScratchDir);
}
