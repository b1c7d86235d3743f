// Chooses which exact runs become copy commands, how long their tails are and which bytes
// become literals, by a shortest path whose edge weights are the coded bits; then writes the
// chosen path out as commands.
#include "tools/builder/command_planner.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tools/builder/command_cost.h"

constexpr int32_t MinRunLength = 2;      // shorter exact runs are never worth a copy command
constexpr int32_t SuccessorWindow = 8;  // runs of the segments a copy may skip over to reach the next copy
constexpr int32_t OverlapLimit = 1024;  // how far a segment's diagonal is followed back over the one before
constexpr int32_t MaxTail = 255;
constexpr uint16_t SharedReuse = 65535;
// Grouped tails: lengths 0 to GroupedTailCount - 1, one length byte per GroupReuse copies, and a
// change of length inside a group costs value-0 commands up to the group's end (half a group on
// average) and the new length byte.
constexpr int32_t GroupedTailCount = 5;
constexpr uint16_t GroupReuse = 32;
constexpr int64_t SwitchBits = 10 * (GroupReuse - 1) / 2 + 8;
constexpr uint8_t PlanBlockSize = 255;   // the fewest piece bits for any literal length

// The exact runs of at least MinRunLength bytes on a diagonal that start between new positions
// Begin and End; none reaches past Limit.
static void AddRuns(const DeltaFiles& Files, int64_t Diagonal, int32_t Begin, int32_t End, int32_t Limit, bool Extra,
                    std::vector<ExactRun>& Runs)
{
    for (int32_t Pos = Begin; Pos < End;) {
        int32_t Available = std::min(SourceAvailable(Files, Diagonal, Pos), Limit - Pos);
        const uint8_t* Source = Available > 0 ? SourceBytes(Files, Diagonal, Pos) : nullptr;
        int32_t Length = Available > 0 ? CommonLength(Files.New + Pos, Source, Available) : 0;
        if (Length >= MinRunLength)
            Runs.push_back({Pos, Length, (uint32_t)(Pos + Diagonal), Extra});
        Pos += std::max(Length, 1);
    }
}

// How far before Start a segment's diagonal may reach back over the segment before it (not
// before Floor): as far as it agrees with more of those bytes than not, measured from Start.
static int32_t BackwardReach(const DeltaFiles& Files, int64_t Diagonal, int32_t Start, int32_t Floor)
{
    int32_t Score = 0, BestScore = 0, Reach = 0;
    for (int32_t Back = 1; Back <= OverlapLimit && Start - Back >= Floor; Back++) {
        int32_t Pos = Start - Back;
        if (SourceAvailable(Files, Diagonal, Pos) <= 0)
            break;
        Score += Files.New[Pos] == *SourceBytes(Files, Diagonal, Pos) ? 2 : 0;
        if (Score - Back > BestScore - Reach) {
            BestScore = Score;
            Reach = Back;
        }
    }
    return Reach;
}

std::vector<ExactRun> CollectRuns(const DeltaFiles& Files, const std::vector<MatchSegment>& Segments)
{
    std::vector<ExactRun> Runs;
    for (size_t Index = 0; Index < Segments.size(); Index++) {
        const MatchSegment& Segment = Segments[Index];
        if (Index > 0 && Segments[Index - 1].Diagonal != Segment.Diagonal) {
            int32_t Reach = BackwardReach(Files, Segment.Diagonal, Segment.NewStart, Segments[Index - 1].NewStart);
            AddRuns(Files, Segment.Diagonal, Segment.NewStart - Reach, Segment.NewStart, Segment.NewEnd, true, Runs);
        }
        AddRuns(Files, Segment.Diagonal, Segment.NewStart, Segment.NewEnd, Segment.NewEnd, false, Runs);
    }
    // In the order of their starts, a run of the segments before the alternatives that start
    // with it (whose sources differ).
    std::sort(Runs.begin(), Runs.end(), [](const ExactRun& A, const ExactRun& B) {
        return A.Start != B.Start ? A.Start < B.Start : A.Extra != B.Extra ? B.Extra : A.Source < B.Source;
    });
    return Runs;
}

struct PlanContext {
    const DeltaFiles* Files = nullptr;
    const std::vector<ExactRun>* Runs = nullptr;
    int64_t Range = 0;
    int64_t MaxMagnitude = 0;
    int32_t LiteralSurcharge = 0;
    int32_t LiteralByteBits = 8;
    int32_t States = 1;
    int32_t Tails[GroupedTailCount] = {}; // the tail rule of each state: a length, or PerCopyTails
    int32_t EndNode = 0;
};

// The step from one copy (or the start) to the next copy (or the end): the first copy's tail and
// how much of its exact range gives way to it, the literal between, and the next copy's shift.
struct PlanLink {
    int32_t Cut = 0;
    int32_t Tail = 0;
    int32_t TailEnd = 0;   // new position after the tail
    int32_t Literal = 0;
    int32_t Shift = 0;
    int64_t Cost = 0;      // bits of the tail, the literal and the next copy command
};

// What the links from one node share: where its copy's exact range ends and how much room the
// source leaves for a tail.
struct LinkStart {
    bool IsCopy = false;
    int32_t ExactEnd = 0;
    int64_t SourceEnd = 0;
    int64_t Room = 0;   // source bytes readable after the exact range (at least the largest tail)
    int32_t Spare = 0;  // exact bytes that a cut may take while one remains
};

static LinkStart StartOf(const PlanContext& Context, int32_t From, int32_t FromShift)
{
    LinkStart Start;
    if (From == 0)
        return Start;
    const ExactRun& Run = (*Context.Runs)[From - 1];
    Start.IsCopy = true;
    Start.ExactEnd = Run.Start + Run.Length;
    Start.SourceEnd = (int64_t)Run.Source + Run.Length;
    bool FromOld = Run.Source < (uint32_t)Context.Files->OldSize;
    int64_t Limit = FromOld ? OldReadLimit(*Context.Files, Run.Source) : CombinedEnd;
    Start.Room = std::min<int64_t>(Limit - Start.SourceEnd, MaxTail);
    Start.Spare = Run.Length - FromShift - 1;
    return Start;
}

// The link from Start to node To: the tail of Start's copy under its tail rule and the cut of its
// exact range that keeps the tail inside the old file and the new file, the literal between, and
// the shift and cost of the next copy. False when no valid link exists.
static bool LinkTo(const PlanContext& Context, const LinkStart& Start, int32_t TailRule, int32_t To, PlanLink& Link)
{
    bool ToEnd = To == Context.EndNode;
    const ExactRun* Next = ToEnd ? nullptr : &(*Context.Runs)[To - 1];
    int32_t NextStart = ToEnd ? Context.Files->NewSize : Next->Start;
    int32_t Cut = 0, Tail = 0;
    if (Start.IsCopy && TailRule < 0) {
        Tail = (int32_t)std::max<int64_t>(0, std::min<int64_t>(Start.Room, NextStart - Start.ExactEnd));
    } else if (Start.IsCopy) {
        Tail = TailRule;
        Cut = (int32_t)std::max<int64_t>(0, Tail - Start.Room);
        if (ToEnd)
            Cut = std::max(Cut, Tail - (NextStart - Start.ExactEnd));
        if (Cut > Start.Spare)
            return false;
    }
    Link.Cut = Cut;
    Link.Tail = Tail;
    Link.TailEnd = Start.ExactEnd - Cut + Tail;
    Link.Literal = std::max(0, NextStart - Link.TailEnd);
    Link.Shift = std::max(0, Link.TailEnd - NextStart);
    Link.Cost = 8 * Tail;
    if (Link.Literal > 0)
        Link.Cost += NumberCostBits(-Link.Literal, Context.Range) + Context.LiteralSurcharge +
                     Context.LiteralByteBits * (int64_t)Link.Literal +
                     LiteralPieceCount(Link.Literal, PlanBlockSize);
    if (ToEnd)
        return true;
    if (Link.Shift >= Next->Length || Link.Shift > MaxTail) // a step keeps the shift in a byte
        return false;
    int64_t Offset = (int64_t)Next->Source + Link.Shift - (Start.SourceEnd - Cut);
    if (Offset > Context.MaxMagnitude || -Offset > Context.MaxMagnitude)
        return false;
    Link.Cost += NumberCostBits(Next->Length - Link.Shift, Context.Range) + NumberCostBits(Offset, Context.Range);
    if (TailRule < 0)
        Link.Cost += 8; // its own tail-length byte
    return true;
}

// Costs of the nodes ahead of the search, in a ring: a link reaches SuccessorWindow runs of the
// segments ahead, and the alternatives among them, but never further than the ring and a step
// can tell (or the end node, kept apart).
constexpr int32_t CostRing = 256;
static_assert(CostRing > SuccessorWindow, "a link must not reach the row it starts from");

// Offers a way to node To in every state it may take after a link from state FromState: the
// same state, or, at a copy, any other for the price of a change of tail length (free for the
// first copy, which reads its length anyway).
static void Relax(const PlanContext& Context, CommandPlan& Plan, std::vector<int64_t>& Costs, int32_t From,
                  int FromState, int32_t To, const PlanLink& Link, int64_t Cost)
{
    for (int State = 0; State < Context.States; State++) {
        if (To == Context.EndNode) {
            PlanEnd& End = Plan.Ends[State];
            if (State == FromState && Cost < End.Cost)
                End = {Cost, From, (uint8_t)FromState};
            continue;
        }
        int64_t Total = Cost + (State == FromState || From == 0 ? 0 : SwitchBits);
        int64_t& There = Costs[(size_t)(To % CostRing) * Context.States + State];
        if (Total < There) {
            There = Total;
            Plan.Steps[(size_t)To * Context.States + State] = {(uint8_t)(To - From), (uint8_t)Link.Shift,
                                                               (uint8_t)FromState};
        }
    }
}

// Cheapest ways from the start to every node in every state; the costs of a node are dropped
// once the links from it are made.
static void ShortestPath(const PlanContext& Context, CommandPlan& Plan)
{
    int32_t States = Context.States;
    Plan.Steps.assign((size_t)Context.EndNode * States, PlanStep());
    Plan.Ends.assign(States, PlanEnd());
    std::vector<int64_t> Costs((size_t)CostRing * States, INT64_MAX);
    std::fill(Costs.begin(), Costs.begin() + States, 0);
    PlanLink Link;
    for (int32_t From = 0; From < Context.EndNode; From++) {
        int64_t* Row = &Costs[(size_t)(From % CostRing) * States];
        for (int State = 0; State < States; State++) {
            if (Row[State] == INT64_MAX)
                continue;
            LinkStart Start = StartOf(Context, From, Plan.Steps[(size_t)From * States + State].Shift);
            int32_t Reached = 0;
            int32_t Last = std::min(From + CostRing - 1, Context.EndNode - 1);
            for (int32_t To = From + 1; To <= Last && Reached < SuccessorWindow; To++) {
                // a run that ends inside the copy cannot follow it
                const ExactRun& Next = (*Context.Runs)[To - 1];
                if (Start.IsCopy && Next.Start + Next.Length <= Start.ExactEnd)
                    continue;
                Reached += !Next.Extra;
                if (LinkTo(Context, Start, Context.Tails[State], To, Link))
                    Relax(Context, Plan, Costs, From, State, To, Link, Row[State] + Link.Cost);
            }
            if (LinkTo(Context, Start, Context.Tails[State], Context.EndNode, Link))
                Relax(Context, Plan, Costs, From, State, Context.EndNode, Link, Row[State] + Link.Cost);
        }
        std::fill(Row, Row + States, INT64_MAX);
    }
}

// Whether the decoder can read Count source bytes at Pos while OutputLength bytes are written,
// after a copy that started at CopyPosition.
static bool SourceReadable(const DeltaFiles& Files, int64_t CopyPosition, int64_t Pos, int64_t Count, int64_t OutputLength)
{
    if (CopyPosition < Files.OldSize)
        return OldBytesReadable(Files, Pos, Count);
    return Pos - Files.OldSize >= 0 && Pos - Files.OldSize + Count <= OutputLength && Pos + Count <= CombinedEnd;
}

static const uint8_t* CombinedBytes(const DeltaFiles& Files, int64_t Pos)
{
    return Pos < Files.OldSize ? Files.Old + Pos : Files.New + (Pos - Files.OldSize);
}

// A piece is added to its source when that leaves many zero bytes, which compress well later.
static bool AddPays(const uint8_t* New, const uint8_t* Source, int32_t Count)
{
    int32_t Equal = 0;
    for (int32_t Index = 0; Index < Count; Index++)
        Equal += New[Index] == Source[Index];
    return Count <= 8 || 4 * Equal >= Count;
}

// The commands being handed out, one object per kind reused for each, and the decoder state
// that they leave.
struct Emitter {
    const DeltaFiles* Files = nullptr;
    const CommandSink* Sink = nullptr;
    DeltaCommand Copy, Literal, Skip;
    int64_t CopyPosition = 0;
    int64_t CopyEnd = 0;     // CopyPosition plus the copy's length
    int32_t Tail = 0;        // the tail length in force
    int32_t LengthReuse = 1;
    int32_t ReuseCounter = 0; // copies before the next tail-length byte
};

// A copy whose tail length differs from the one in force must read a new length byte: value-0
// commands use up what is left of the group first.
static void ReadyTailLength(Emitter& Out, int32_t Tail)
{
    for (; Tail != Out.Tail && Out.ReuseCounter > 0; Out.ReuseCounter--)
        (*Out.Sink)(Out.Skip);
    if (Out.ReuseCounter == 0)
        Out.ReuseCounter = Out.LengthReuse;
    Out.ReuseCounter--;
}

static void EmitCopy(Emitter& Out, const ExactRun& Run, int32_t Shift, const PlanLink& Link)
{
    const DeltaFiles& Files = *Out.Files;
    ReadyTailLength(Out, Link.Tail);
    DeltaCommand& Copy = Out.Copy;
    int32_t Start = Run.Start + Shift;
    int64_t Source = (int64_t)Run.Source + Shift;
    Copy.Length = Run.Length - Shift - Link.Cut;
    Copy.Offset = (int32_t)(Source - Out.CopyEnd);
    int32_t ExactEnd = Start + Copy.Length;
    const uint8_t* SourceTail = CombinedBytes(Files, Source + Copy.Length);
    Copy.Tail.resize(Link.Tail);
    for (int32_t Index = 0; Index < Link.Tail; Index++)
        Copy.Tail[Index] = (uint8_t)(Files.New[ExactEnd + Index] - SourceTail[Index]);
    Out.CopyPosition = Source;
    Out.CopyEnd = Source + Copy.Length;
    Out.Tail = Link.Tail;
    (*Out.Sink)(Copy);
}

static void EmitLiteral(Emitter& Out, int32_t Start, int32_t Length, uint8_t BlockSize)
{
    const DeltaFiles& Files = *Out.Files;
    DeltaCommand& Literal = Out.Literal;
    Literal.Length = Length;
    Literal.Bytes.clear();
    Literal.PlainPieces.clear();
    int64_t Base = Out.CopyEnd + Out.Tail;
    int32_t Done = 0;
    while (Done < Length) {
        int32_t Rest = Length - Done;
        int32_t Piece = Rest >= BlockSize && Rest < 2 * BlockSize ? Rest : std::min<int32_t>(BlockSize, Rest);
        const uint8_t* New = Files.New + Start + Done;
        bool Add = SourceReadable(Files, Out.CopyPosition, Base + Done, Piece, Start + Done) &&
                   AddPays(New, CombinedBytes(Files, Base + Done), Piece);
        const uint8_t* Source = Add ? CombinedBytes(Files, Base + Done) : nullptr;
        for (int32_t Index = 0; Index < Piece; Index++)
            Literal.Bytes.push_back(Add ? (uint8_t)(New[Index] - Source[Index]) : New[Index]);
        Literal.PlainPieces.push_back(!Add);
        Done += Piece;
    }
    (*Out.Sink)(Literal);
}

DeltaSettings SettingsOfChoice(const DeltaFiles& Files, const PlanChoice& Choice)
{
    DeltaSettings Settings;
    Settings.BaseSize = Files.OldSize;
    Settings.ResultSize = Files.NewSize;
    Settings.LengthReuse = Choice.FixedTail == PerCopyTails ? 1 : Choice.FixedTail == GroupedTails ? GroupReuse : SharedReuse;
    Settings.BlockSize = PlanBlockSize;
    Settings.VariantFlags = Choice.VariantFlags;
    return Settings;
}

static PlanContext MakeContext(const DeltaFiles& Files, const std::vector<ExactRun>& Runs, const PlanChoice& Choice)
{
    bool Grouped = Choice.FixedTail == GroupedTails;
    PlanContext Context;
    Context.Files = &Files;
    Context.Runs = &Runs;
    Context.Range = NumberRangeOf(SettingsOfChoice(Files, Choice));
    Context.MaxMagnitude = LargestMagnitude(Context.Range);
    Context.LiteralSurcharge = Choice.LiteralSurcharge;
    Context.LiteralByteBits = Choice.LiteralByteBits;
    Context.States = Grouped ? GroupedTailCount : 1;
    for (int State = 0; State < Context.States; State++)
        Context.Tails[State] = Grouped ? State : Choice.FixedTail;
    Context.EndNode = (int32_t)Runs.size() + 1;
    return Context;
}

int32_t CommandPlan::BestEndState() const
{
    int32_t Best = 0;
    for (int32_t State = 1; State < States; State++)
        if (Ends[State].Cost < Ends[Best].Cost)
            Best = State;
    return Best;
}

CommandPlan MakePlan(const DeltaFiles& Files, const std::vector<ExactRun>& Runs, const PlanChoice& Choice)
{
    CommandPlan Plan;
    Plan.Choice = Choice;
    PlanContext Context = MakeContext(Files, Runs, Choice);
    Plan.States = Context.States;
    ShortestPath(Context, Plan);
    return Plan;
}

// The nodes of the cheapest way, each with its state, from the start to the end node.
static std::vector<std::pair<int32_t, int32_t>> CheapestPath(const CommandPlan& Plan, int32_t EndNode)
{
    std::vector<std::pair<int32_t, int32_t>> Path;
    int32_t State = Plan.BestEndState();
    Path.emplace_back(EndNode, State);
    int32_t Node = Plan.Ends[State].From;
    State = Plan.Ends[State].FromState;
    while (Node > 0) {
        Path.emplace_back(Node, State);
        const PlanStep& Step = Plan.Steps[(size_t)Node * Plan.States + State];
        Node -= Step.Back;
        State = Step.FromState;
    }
    Path.emplace_back(0, State);
    std::reverse(Path.begin(), Path.end());
    return Path;
}

void EmitPlan(const DeltaFiles& Files, const std::vector<ExactRun>& Runs, const CommandPlan& Plan,
              const CommandSink& Sink)
{
    PlanContext Context = MakeContext(Files, Runs, Plan.Choice);
    DeltaSettings Settings = SettingsOfChoice(Files, Plan.Choice);
    std::vector<std::pair<int32_t, int32_t>> Path = CheapestPath(Plan, Context.EndNode);
    Emitter Out;
    Out.Files = &Files;
    Out.Sink = &Sink;
    Out.Copy.Kind = CommandKind::Copy;
    Out.Literal.Kind = CommandKind::Literal;
    Out.Skip.Kind = CommandKind::Skip;
    Out.LengthReuse = Settings.LengthReuse;
    for (size_t Step = 0; Step + 1 < Path.size(); Step++) {
        auto [From, State] = Path[Step];
        int32_t To = Path[Step + 1].first;
        int32_t Shift = From > 0 ? Plan.Steps[(size_t)From * Plan.States + State].Shift : 0;
        PlanLink Link;
        LinkTo(Context, StartOf(Context, From, Shift), Context.Tails[State], To, Link);
        if (From > 0)
            EmitCopy(Out, Runs[From - 1], Shift, Link);
        if (Link.Literal > 0)
            EmitLiteral(Out, Link.TailEnd, Link.Literal, Settings.BlockSize);
    }
}
