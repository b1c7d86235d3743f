// Indexes the old file, finds the matching segments once, then plans commands under several
// tail policies and number ranges and keeps the plan that codes smallest, stored or compressed;
// the index is gone before planning starts, and candidate plans are measured as their commands
// are made, without keeping them.
#include "tools/builder/delta_matcher.h"

#include <string>

#include "tools/builder/command_cost.h"
#include "tools/builder/command_planner.h"
#include "tools/builder/compressed_size.h"
#include "tools/builder/create_parallel.h"
#include "tools/builder/match_finder.h"
#include "tools/builder/suffix_index.h"
#include "tools/writer/command_encoder.h"

// Tail policies: one tail length per copy (-1), or one length shared by all copies.
constexpr int32_t TailPolicies[] = {-1, 0, 1, 2, 3, 4, 5, 6, 8};
constexpr int32_t MaxTail = 255;
// The new file is searched in stretches of about StretchSize, as many at a time as there are
// threads; a file below SplitNewSize is one stretch, a larger one at least two. The stretches
// depend on the file alone, so that the patch does not depend on the threads. Each cut costs a
// little (a stretch starts without the diagonals and the unmatched bytes seen before it): on a
// 136 MB program 8 MB stretches made the patch 0.06 % larger after xz, 32 MB ones 0.005 %.
constexpr int32_t SplitNewSize = 1 << 20;
constexpr int32_t StretchSize = 32 << 20;
// A literal command interrupts the copies' runs of similar numbers, which a compressor codes
// well; pricing it this much higher (measured on rebuilt programs) makes the compressed patch
// 5-7 % smaller and the stored one about 1 % larger.
constexpr int32_t CompressedLiteralSurcharge = 48;
// Programs whose changes run a little longer compress smaller still with a shared tail one byte
// longer and literals priced higher again; a compressor decides between the two plans.
constexpr int32_t LongerTailSurcharge = 96;
// A byte of text compresses to about two bits, the numbers of a copy hardly at all: plans for
// text price literal bytes so, and literal commands at what they code to.
constexpr int32_t TextLiteralByteBits = 2;

// Rough bits that the differences inside segments cost under a tail policy: enough to choose
// which policies are worth planning in full. The alternatives are left out.
static int64_t GapEstimate(const std::vector<ExactRun>& Runs, int32_t FixedTail)
{
    int64_t Bits = 0;
    const ExactRun* Last = nullptr;
    for (const ExactRun& Run : Runs) {
        if (Run.Extra)
            continue;
        const ExactRun* Before = Last;
        Last = &Run;
        if (!Before)
            continue;
        int64_t Gap = Run.Start - (Before->Start + Before->Length);
        if (Run.Diagonal() != Before->Diagonal() || Gap > MaxTail)
            continue;
        if (FixedTail < 0)
            Bits += 8 * (Gap + 1);
        else if (Gap <= FixedTail)
            Bits += 8 * FixedTail;
        else
            Bits += 8 * Gap + 10;
    }
    return Bits;
}

// The two policies that the estimate favours, best first.
static void ChoosePolicies(const std::vector<ExactRun>& Runs, int32_t (&Chosen)[2])
{
    int64_t Best[2] = {INT64_MAX, INT64_MAX};
    for (int32_t Policy : TailPolicies) {
        int64_t Bits = GapEstimate(Runs, Policy);
        if (Bits < Best[0]) {
            Best[1] = Best[0];
            Chosen[1] = Chosen[0];
            Best[0] = Bits;
            Chosen[0] = Policy;
        } else if (Bits < Best[1]) {
            Best[1] = Bits;
            Chosen[1] = Policy;
        }
    }
}

// A plan and its size under the goal, which its commands are coded (and, for the compressed
// goal, compressed and kept coded) to learn.
struct MeasuredPlan {
    CommandPlan Plan;
    int64_t Bytes = 0;
    EncodedDelta Encoded;
};

static void Measure(const DeltaFiles& Files, const std::vector<ExactRun>& Runs, SizeGoal Goal, MeasuredPlan& Measured)
{
    DeltaSettings Settings = SettingsOfChoice(Files, Measured.Plan.Choice);
    if (Goal == SizeGoal::Stored) {
        SizeCounter Counter;
        StartCounting(Counter, Settings);
        EmitPlan(Files, Runs, Measured.Plan, [&](const DeltaCommand& Command) { CountCommand(Counter, Command); });
        Measured.Bytes = CountedSizes(Counter).Total();
        return;
    }
    CommandEncoder Encoder;
    StartEncoding(Encoder, Settings, Measured.Encoded);
    bool Coded = true;
    std::string Error;
    EmitPlan(Files, Runs, Measured.Plan,
             [&](const DeltaCommand& Command) { Coded = Coded && EncodeCommand(Encoder, Command, Error); });
    FinishEncoding(Encoder);
    Measured.Bytes = Coded ? CompressedSize(Measured.Encoded) : INT64_MAX;
}

// The candidates measured beside the best shared tail length, in this order. Under the
// compressed goal: a shared tail a byte longer with literals priced higher again, for programs
// whose changes run a little longer; and, where the best tails are at most one byte or per copy,
// a plan for text: its changed bytes are new words, which a tail would add to unrelated old
// bytes and so compress worse than the words themselves, and which compress better than the
// short copies from far away that would break them up. So no tails, and literals at their
// compressed price (on a tree of scripts 0.39 -> 0.27 % of the new files after xz, 0.55 ->
// 0.75 % as stored). Under the stored goal: tail lengths that change from stretch to stretch of
// the file. All keep the number range that the best shared tail length chose.
static std::vector<PlanChoice> OtherChoices(PlanChoice Best, SizeGoal Goal)
{
    if (Goal == SizeGoal::Stored)
        return {{GroupedTails, Best.VariantFlags}};
    std::vector<PlanChoice> Others;
    if (Best.FixedTail >= 0 && Best.FixedTail < MaxTail)
        Others.push_back({Best.FixedTail + 1, Best.VariantFlags, LongerTailSurcharge});
    if (Best.FixedTail <= 1)
        Others.push_back({0, Best.VariantFlags, 0, TextLiteralByteBits});
    return Others;
}

// The segments of each stretch see the new file cut at the stretch's end, so that they end
// there.
static int64_t StretchCount(int64_t NewSize)
{
    return NewSize < SplitNewSize ? 1 : std::max<int64_t>(2, (NewSize + StretchSize - 1) / StretchSize);
}

static std::vector<MatchSegment> FindAllSegments(const DeltaFiles& Files, const OldIndex& Index, int Threads)
{
    int64_t Count = StretchCount(Files.NewSize);
    std::vector<std::vector<MatchSegment>> Found(Count);
    RunTasks(Count, Threads, [&](size_t Stretch) {
        DeltaFiles Cut = Files;
        Cut.NewSize = (int32_t)(Files.NewSize * (int64_t)(Stretch + 1) / Count);
        Found[Stretch] = FindSegments(Cut, Index, (int32_t)(Files.NewSize * (int64_t)Stretch / Count));
    });
    std::vector<MatchSegment> Segments;
    for (std::vector<MatchSegment>& Part : Found) {
        Segments.insert(Segments.end(), Part.begin(), Part.end());
        Part = std::vector<MatchSegment>();
    }
    return Segments;
}

// The sum of the sizes as number range allows longer offsets at the price of wider numbers;
// only offsets between the old file and the output can need that.
static bool SummedRangeMayPay(const DeltaFiles& Files, const std::vector<ExactRun>& Runs)
{
    if (LargestMagnitude(NumberRangeOf(SettingsOfChoice(Files, {PerCopyTails, 1}))) <=
        LargestMagnitude(NumberRangeOf(SettingsOfChoice(Files, {PerCopyTails, 0}))))
        return false;
    for (const ExactRun& Run : Runs)
        if (Run.Source >= (uint32_t)Files.OldSize)
            return true;
    return false;
}

// Beside the two files: what planning takes (runs, plans, two candidates coded), which grows
// with the new file's changes and is taken at 1.5 bytes per new byte, and the rest of the
// process.
constexpr int64_t PlanningShare = 3;  // halves of a byte per new byte
constexpr int64_t ProcessBytes = 16 << 20;
constexpr int32_t BlockSteps[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

static int64_t NeedWith(int64_t OldSize, int64_t NewSize, int64_t IndexBytes, int Threads)
{
    int64_t Stretches = StretchCount(NewSize);
    int64_t Finding = IndexBytes + std::min<int64_t>(Threads, Stretches) * FinderBytes(NewSize / Stretches);
    return OldSize + NewSize + std::max(Finding, PlanningShare * NewSize / 2) + ProcessBytes;
}

MatcherChoice ChooseMatcher(int64_t OldSize, int64_t NewSize, int64_t Budget, int Threads)
{
    MatcherChoice Choice;
    Choice.Bytes = NeedWith(OldSize, NewSize, SuffixIndexBytes(OldSize), Threads);
    if (Choice.Bytes <= Budget)
        return Choice;
    for (int32_t Step : BlockSteps) {
        Choice.BlockStep = Step;
        Choice.Bytes = NeedWith(OldSize, NewSize, BlockIndexBytes(OldSize, Step), Threads);
        if (Choice.Bytes <= Budget)
            break;
    }
    return Choice;
}

void MatchDelta(const std::vector<uint8_t>& Old, const std::vector<uint8_t>& New, const MatchOptions& Options,
                ChosenDelta& Chosen)
{
    DeltaFiles& Files = Chosen.Files;
    Files.Old = Old.data();
    Files.OldSize = (int32_t)Old.size();
    Files.New = New.data();
    Files.NewSize = (int32_t)New.size();
    if (Options.Window.Length > 0) {
        Files.HiddenStart = Options.Window.Start;
        Files.HiddenEnd = (int64_t)Options.Window.Start + Options.Window.Length;
    }
    std::vector<MatchSegment> Segments;
    {
        SuffixIndex Suffixes;
        BlockIndex Blocks;
        OldIndex Index;
        if (Options.BlockStep > 0) {
            BuildBlockIndex(Blocks, Files.Old, Files.OldSize, Options.BlockStep);
            Index.Blocks = &Blocks;
        } else {
            BuildSuffixIndex(Suffixes, Files.Old, Files.OldSize, Options.Threads);
            Index.Suffixes = &Suffixes;
        }
        Segments = FindAllSegments(Files, Index, Options.Threads);
    }
    Chosen.Runs = CollectRuns(Files, Segments);
    Segments = std::vector<MatchSegment>();
    const std::vector<ExactRun>& Runs = Chosen.Runs;
    int32_t Policies[2] = {-1, -1};
    ChoosePolicies(Runs, Policies);
    SizeGoal Goal = Options.Goal;
    int32_t Surcharge = Goal == SizeGoal::Compressed ? CompressedLiteralSurcharge : 0;
    CommandPlan Plans[2];
    RunTasks(2, Options.Threads, [&](size_t I) { Plans[I] = MakePlan(Files, Runs, {Policies[I], 0, Surcharge}); });
    MeasuredPlan Best;
    Best.Plan = std::move(Plans[1].Bits() < Plans[0].Bits() ? Plans[1] : Plans[0]);
    Plans[0] = Plans[1] = CommandPlan();
    if (SummedRangeMayPay(Files, Runs)) {
        CommandPlan Summed = MakePlan(Files, Runs, {Best.Plan.Choice.FixedTail, 1, Surcharge});
        if (Summed.Bits() < Best.Plan.Bits())
            Best.Plan = std::move(Summed);
    }
    // The best plan is measured beside the first other candidate, the rest one by one, so that
    // no more than two candidates are held at a time.
    std::vector<PlanChoice> Others = OtherChoices(Best.Plan.Choice, Goal);
    for (size_t Other = 0; Other < Others.size(); Other++) {
        MeasuredPlan Trial;
        RunTasks(Other == 0 ? 2 : 1, Options.Threads, [&](size_t Task) {
            if (Task == 1) {
                Measure(Files, Runs, Goal, Best);
                return;
            }
            Trial.Plan = MakePlan(Files, Runs, Others[Other]);
            Measure(Files, Runs, Goal, Trial);
        });
        if (Trial.Bytes < Best.Bytes)
            Best = std::move(Trial);
    }
    Chosen.Plan = std::move(Best.Plan);
    Chosen.Settings = SettingsOfChoice(Files, Chosen.Plan.Choice);
    Chosen.Coded = Goal == SizeGoal::Compressed && !Others.empty();
    Chosen.Encoded = std::move(Best.Encoded);
}

void EmitDelta(const ChosenDelta& Chosen, const CommandSink& Sink)
{
    EmitPlan(Chosen.Files, Chosen.Runs, Chosen.Plan, Sink);
}
