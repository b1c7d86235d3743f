// Tests of how a reconstruction ends when it cannot go on: the message of every failure, the
// files it leaves, and the old files it declines without a message.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/applier_state.h"
#include "platform/platform.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/scratch.h"
#include "texts/message_names.h"

static const std::vector<uint8_t> Digits = Bytes("0123456789");

// The payload is TWQ0.tmp and goes with the abort; the output, TWQ1.tmp, belongs to the caller
// and stays; sub-stream files go with the abort, also when cutting them failed halfway.
static const std::vector<std::string> OutputOnly = {"TWQ1.tmp"};

struct FailureCase {
    const char* Name;
    std::function<DecoderCase()> Build;
    Msg::Id Message;
    std::vector<std::string> LeftInTempDir;
};

static std::function<DecoderCase()> FromCommands(std::vector<uint8_t> Old, std::vector<DeltaCommand> Commands,
                                                 DeltaSettings Settings,
                                                 std::function<void(DecoderCase&)> Spoil = nullptr)
{
    return [=] {
        DecoderCase Case = CaseFromCommands(Old, Commands, Settings);
        if (Spoil)
            Spoil(Case);
        return Case;
    };
}

const FailureCase FailureCases[] = {
    {"CopyPastOldEnd", FromCommands(Digits, {Copy(5, 6)}, SettingsOf(10, 5)),
     Msg::WritingPatchedFileFailed, OutputOnly},
    {"CopyBelowZero", FromCommands(Digits, {Copy(2, -1)}, SettingsOf(10, 2)),
     Msg::WritingPatchedFileFailed, OutputOnly},
    {"OutputCopyLongerThanWritten", FromCommands(Digits, {PlainLiteral(Digits, 255), Copy(20, 10)}, SettingsOf(10, 30)),
     Msg::WritingPatchedFileFailed, OutputOnly},
    {"OutputCopyBeyondItsEnd", FromCommands(Digits, {Copy(1, 10)}, SettingsOf(10, 1)),
     Msg::WritingPatchedFileFailed, OutputOnly},
    {"TailPastOldEnd", FromCommands(Digits, {Copy(6, 2, {0, 0, 0})}, SettingsOf(10, 9)),
     Msg::ReadingSourceFileFailed, OutputOnly},
    {"PlainTailPastOldEnd", FromCommands(Digits, {Copy(6, 2, {0, 0, 0})}, SettingsOf(10, 9, 1, 2)),
     Msg::ReadingSourceFileFailed, OutputOnly},
    {"LiteralSourcePastOldEnd", FromCommands(Bytes("abcd"), {Literal({0, 0, 0, 0, 0, 0}, {false})}, SettingsOf(4, 6)),
     Msg::ReadingSourceFileFailed, OutputOnly},
    {"LiteralSourceInEmptyOutput", FromCommands({}, {Literal({1, 2, 3}, {false})}, SettingsOf(0, 3)),
     Msg::PatchDamaged, OutputOnly},
    {"TailFromOutputShort",
     FromCommands(Digits, {PlainLiteral(Bytes("abcd"), 255), Copy(4, 10, {0, 0, 0, 0, 0})}, SettingsOf(10, 13)), Msg::PatchDamaged,
     OutputOnly},
    {"LiteralBytesMissing",
     FromCommands(Digits, {PlainLiteral(Bytes("abcde"), 255)}, SettingsOf(10, 5),
                  [](DecoderCase& Case) { Case.SubStreams[3].resize(3); }),
     Msg::ReadingPatchFileFailed, OutputOnly},
    {"TailBytesMissing",
     FromCommands(Digits, {Copy(2, 0, {1, 2, 3})}, SettingsOf(10, 5),
                  [](DecoderCase& Case) { Case.SubStreams[4].resize(1); }),
     Msg::ReadingPatchFileFailed, OutputOnly},
    {"NumberBytesRunOut",
     FromCommands(Digits, {}, SettingsOf(10, 1000),
                  [](DecoderCase& Case) {
                      Case.SubStreams[0] = {0x01};
                      Case.SubStreams[2] = PackBits({0, 1});
                  }),
     Msg::PatchDamaged, OutputOnly},
    {"LengthByteMissing",
     FromCommands(Digits, {Copy(2, 0)}, SettingsOf(10, 2), [](DecoderCase& Case) { Case.SubStreams[0].pop_back(); }),
     Msg::PatchDamaged, OutputOnly},
    {"SignBitsRunOut",
     FromCommands(Digits, {Copy(1, 0), Copy(1, 0), Copy(1, 0), Copy(1, 0), Copy(1, 0)}, SettingsOf(10, 5),
                  [](DecoderCase& Case) { Case.SubStreams[2].resize(1); }),
     Msg::PatchDamaged, OutputOnly},
    {"PieceBitsRunOut",
     FromCommands(Digits, {PlainLiteral(Bytes("abc"), 255)}, SettingsOf(10, 3),
                  [](DecoderCase& Case) { Case.SubStreams[1].clear(); }),
     Msg::PatchDamaged, OutputOnly},
    {"BlockSizeZero",
     FromCommands(Digits, {PlainLiteral(Bytes("abc"), 1)}, SettingsOf(10, 3, 1, 0, 1),
                  [](DecoderCase& Case) { Case.Variant.BlockSize = 0; }),
     Msg::PatchDamaged, OutputOnly},
    {"PayloadShorterThanStreams",
     FromCommands(Digits, {Copy(2, 0, {1})}, SettingsOf(10, 3), [](DecoderCase& Case) { Case.PayloadShortBy = 1; }),
     Msg::PatchDamaged, OutputOnly},
    {"OldFileMissing",
     FromCommands(Digits, {Copy(2, 0)}, SettingsOf(10, 2), [](DecoderCase& Case) { Case.OldMissing = true; }),
     Msg::OpeningForPatchingFailed, {}},
    {"OutputCannotBeCreated",
     FromCommands(Digits, {Copy(2, 0)}, SettingsOf(10, 2), [](DecoderCase& Case) { Case.TempDirGone = true; }),
     Msg::OpeningTempFileFailed, {}},
};

static void PrintTo(const FailureCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class Failures : public ReconstructTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, EndTheRunWithTheirMessage)
{
    DecoderOutcome Outcome = Run(GetParam().Build());
    EXPECT_EQ(Outcome.Message, GetParam().Message) << Outcome.AbortText;
    EXPECT_FALSE(Outcome.Result);
    EXPECT_EQ(Outcome.PositionAfter, -1); // the payload is closed
    EXPECT_FALSE(State.SourceOpen || State.OutputOpen || State.SubStreamsOpen || State.PayloadOpen);
    EXPECT_EQ(TempDirFiles(), GetParam().LeftInTempDir);
}

INSTANTIATE_TEST_SUITE_P(Table, Failures, ::testing::ValuesIn(FailureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A delta that asks for a larger version than the size its result must have can never make the
// right file, and a small delta could fill the disk: it stops before the output passes that size,
// without a message (the caller decides), and leaves nothing behind.
struct OversizeCase {
    const char* Name;
    std::vector<DeltaCommand> Commands;
    int32_t ResultSize;
};

const OversizeCase OversizeCases[] = {
    {"LiteralPastTheSize", {PlainLiteral(Digits, 255)}, 9},
    {"CopyPastTheSize", {Copy(10, 0)}, 9},
    {"TailPastTheSize", {Copy(8, 0, {1, 2})}, 9},
    {"LaterCommandPastTheSize", {Copy(5, 0), Copy(5, 0)}, 9},
    // One byte, then a copy of the output onto itself: it would repeat that byte 60000 times.
    {"OutputCopiedOntoItself", {PlainLiteral(Bytes("x"), 255), Copy(60000, 10)}, 300},
};

static void PrintTo(const OversizeCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class Oversized : public ReconstructTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(Oversized, StopsBeforeTheSizeIsPassed)
{
    const OversizeCase& C = GetParam();
    DecoderOutcome Outcome = Run(CaseFromCommands(Digits, C.Commands, SettingsOf(10, C.ResultSize)));
    EXPECT_EQ(Outcome.Message, -1) << Outcome.AbortText;
    EXPECT_TRUE(Outcome.Oversized);
    EXPECT_FALSE(Outcome.Result);
    EXPECT_EQ(Outcome.OutputName, "");
    EXPECT_EQ(Outcome.PositionAfter, Outcome.PayloadEnd);
    EXPECT_FALSE(State.SourceOpen || State.OutputOpen || State.SubStreamsOpen);
    EXPECT_EQ(TempDirFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, Oversized, ::testing::ValuesIn(OversizeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ReconstructTest, ResultOfExactlyTheSizeIsMade)
{
    DecoderOutcome Outcome = Run(CaseFromCommands(Digits, {Copy(8, 0, {1, 2})}, SettingsOf(10, 10)));
    EXPECT_EQ(Outcome.Message, -1) << Outcome.AbortText;
    EXPECT_TRUE(Outcome.Result);
    EXPECT_FALSE(Outcome.Oversized);
    EXPECT_EQ(Outcome.Output, Bytes("012345679;")); // the tail adds 1 and 2 to "89"
}

struct OldFileCheck {
    const char* Name;
    int32_t OldSize;
    uint32_t OldCrc;
    int32_t WindowStart;
    int32_t WindowLength;
    bool Accepted;
};

// The old file holds the ten digits.
const OldFileCheck OldFileCheckCases[] = {
    {"Matches", 10, StoredCrc(Digits), 0, 0, true},
    {"SizeDiffers", 11, StoredCrc(Digits), 0, 0, false},
    {"ChecksumDiffers", 10, StoredCrc(Bytes("0123456780")), 0, 0, false},
    {"DiffersOnlyInsideWindow", 10, StoredCrc(Bytes("01xx456789"), 2, 2), 2, 2, true},
    {"DiffersOutsideWindow", 10, StoredCrc(Bytes("01xx45678x"), 2, 2), 2, 2, false},
    // Skipping the missing bytes 10 and 11 would give exactly this checksum; it must not match.
    {"WindowBeyondTheEnd", 10, StoredCrc(Digits), 12, 3, false},
};

static void PrintTo(const OldFileCheck& Check, std::ostream* Out)
{
    *Out << Check.Name;
}

class OldFileChecks : public ReconstructTest, public ::testing::WithParamInterface<OldFileCheck> {};

// A declined old file leaves no output and the payload where it was.
TEST_P(OldFileChecks, DeclineWithoutMessage)
{
    const OldFileCheck& Check = GetParam();
    DecoderCase Case = CaseFromCommands(Digits, {Copy(10, 0)}, SettingsOf(10, 10));
    Case.Variant.OldSize = Check.OldSize;
    Case.Variant.OldCrc = Check.OldCrc;
    Case.VerifyOld = true;
    Case.MissingAllowed = true;
    Case.WindowStart = Check.WindowStart;
    Case.WindowLength = Check.WindowLength;
    DecoderOutcome Outcome = Run(Case);
    EXPECT_EQ(Outcome.Message, -1) << Outcome.AbortText;
    EXPECT_EQ(Outcome.Result, Check.Accepted);
    if (Check.Accepted) {
        EXPECT_EQ(Outcome.Output, Digits);
        EXPECT_EQ(Outcome.PositionAfter, Outcome.PayloadEnd);
    } else {
        EXPECT_EQ(Outcome.PositionAfter, Outcome.PositionBefore);
        EXPECT_EQ(Outcome.OutputName, "");
    }
    EXPECT_EQ(TempDirFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, OldFileChecks, ::testing::ValuesIn(OldFileCheckCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Names that something already holds (a folder, a file, a link leading nowhere, as another run or
// someone else may leave them) are passed over, and what holds them stays as it was.
TEST_F(ReconstructTest, TakenTempNamesArePassedOver)
{
    DecoderCase Case = CaseFromCommands(Digits, {Copy(10, 0)}, SettingsOf(10, 10));
    Case.DirectoriesInTempDir = {"TWQ1.tmp"};
    Case.FilesInTempDir = {"TWQ2.tmp", "TWQ5.tmp"};
#ifdef _WIN32
    Case.FilesInTempDir.insert(Case.FilesInTempDir.end(), {"TWQ3.tmp", "TWQ7.tmp"}); // links need rights there
#else
    Case.LinksInTempDir = {"TWQ3.tmp", "TWQ7.tmp"};
#endif
    DecoderOutcome Outcome = Run(Case);
    EXPECT_EQ(Outcome.Message, -1) << Outcome.AbortText;
    ASSERT_TRUE(Outcome.Result);
    EXPECT_EQ(Outcome.Output, Digits);
    EXPECT_EQ(Outcome.OutputName, State.TempDir + "TWQ4.tmp");
    // The payload is TWQ0.tmp; the sub-streams took TWQ6.tmp and TWQ8.tmp to TWQ10.tmp and are gone.
    EXPECT_EQ(TempDirFiles(), (std::vector<std::string>{"TWQ1.tmp", "TWQ2.tmp", "TWQ3.tmp", "TWQ5.tmp", "TWQ7.tmp"}));
    EXPECT_EQ(ReadBytes(State.TempDir + "TWQ2.tmp"), Bytes("TWQ2.tmp"));
    EXPECT_EQ(ReadBytes(State.TempDir + "TWQ5.tmp"), Bytes("TWQ5.tmp"));
    EXPECT_FALSE(Exists(ScratchDir + "TWQ3.tmp"));
    EXPECT_FALSE(Exists(ScratchDir + "TWQ7.tmp"));
}

TEST_F(ReconstructTest, MissingOldFileMayBeDeclined)
{
    DecoderCase Case = CaseFromCommands(Digits, {Copy(2, 0)}, SettingsOf(10, 2));
    Case.OldMissing = true;
    Case.MissingAllowed = true;
    Case.VerifyOld = true;
    DecoderOutcome Outcome = Run(Case);
    EXPECT_EQ(Outcome.Message, -1) << Outcome.AbortText;
    EXPECT_FALSE(Outcome.Result);
    EXPECT_EQ(Outcome.PositionAfter, Outcome.PositionBefore);
    EXPECT_FALSE(State.SourceOpen);
}

// Every file operation of a reconstruction fails in turn: each run either still produces the
// right file (a failed output name is tried again) or ends with a message; none returns a wrong
// file or ends without one.
TEST_F(ReconstructTest, EveryFailingFileOperationEndsWithAMessage)
{
    DecoderCase Case = CaseFromCommands(Bytes("ABCDEFGH"),
                                        {Copy(4, 0, {1, 0}), Literal({1, 2}, {false}), PlainLiteral(Bytes("vwxyz"), 2),
                                         Copy(2, 4, {0, 0x20})},
                                        SettingsOf(8, 17, 2, 1, 2));
    std::set<int> Messages;
    int32_t N = 1;
    for (;; N++) {
        Case.FailAfter = N;
        DecoderOutcome Outcome = Run(Case);
        if (Outcome.Message == -1) {
            ASSERT_TRUE(Outcome.Result) << "operation " << N;
            ASSERT_EQ(Outcome.Output, Bytes("ABCDFFHJvwxyzABCd")) << "operation " << N;
            if (Outcome.FaultUnused)
                break;
        } else {
            ASSERT_GE(Outcome.Message, 0) << Outcome.AbortText;
            Messages.insert(Outcome.Message);
        }
        ASSERT_LT(N, 200);
        RemoveScratchDir(ScratchDir); // an abort leaves the output behind
        ScratchDir = MakeScratchDir();
    }
    // The old file's bytes under tails and pieces come from the cache that the copy before them
    // filled, so no disk read is left there to fail with ReadingSourceFileFailed; the table above reaches it.
    const std::set<int> Expected = {Msg::PatchDamaged, Msg::WritingPatchedFileFailed, Msg::ReadingPatchFileFailed,
                                    Msg::OpeningForPatchingFailed, Msg::BufferingPatchDataFailed};
    EXPECT_EQ(Messages, Expected) << "after " << N << " operations";
}
