// Turns matched segments into the cheapest command list for one choice of tail policy, by a
// shortest-path search over the exact runs inside the segments.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/builder/match_source.h"
#include "tools/builder/match_finder.h"
#include "tools/writer/delta_commands.h"

// New bytes Start to Start + Length - 1 equal the source bytes from Source on (a position of the
// combined source, below the sum of two 31-bit sizes).
struct ExactRun {
    int32_t Start = 0;
    int32_t Length = 0;
    uint32_t Source = 0;
    bool Extra = false; // an alternative that overlaps the runs of other segments

    int64_t Diagonal() const { return (int64_t)Source - Start; }
};

// The runs of the segments, and as alternatives the runs of each segment's diagonal followed back
// over the segment before it while it agrees with most bytes there; in the order of their starts.
// Where a segment meets the next, the cheapest way may leave the earlier diagonal sooner.
std::vector<ExactRun> CollectRuns(const DeltaFiles& Files, const std::vector<MatchSegment>& Segments);

// FixedTail >= 0: all copies share tails of FixedTail bytes (LengthReuse 65535); PerCopyTails:
// every copy reads its own tail length (LengthReuse 1); GroupedTails: the tail length changes
// from stretch to stretch of the file, between groups of copies that share one length byte.
constexpr int32_t PerCopyTails = -1;
constexpr int32_t GroupedTails = -2;
// LiteralSurcharge: bits added to the price of every literal command beyond what it codes to;
// LiteralByteBits: the price of each of its bytes, below 8 where they will compress well.
struct PlanChoice {
    int32_t FixedTail = PerCopyTails;
    uint8_t VariantFlags = 0;
    int32_t LiteralSurcharge = 0;
    int32_t LiteralByteBits = 8;
};

// Node 0 stands for the start, before any copy; node I (1 to the run count) for a copy of run
// I - 1; the last node for the end of the new file. Each node comes in one state per tail length
// that its copy may take. A step says how the cheapest way reaches a copy's node in one state:
// from the node Back places earlier (within the successor window), in state FromState, with the
// first Shift bytes of the run already covered by the previous copy and its tail (at most 255).
struct PlanStep {
    uint8_t Back = 0;
    uint8_t Shift = 0;
    uint8_t FromState = 0;
};

// How the cheapest way reaches the end node in one state.
struct PlanEnd {
    int64_t Cost = INT64_MAX; // bits
    int32_t From = -1;
    uint8_t FromState = 0;
};

// The cheapest way through the runs under one choice.
struct CommandPlan {
    PlanChoice Choice;
    int32_t States = 1;
    std::vector<PlanStep> Steps; // node I in state S at I * States + S; the end node's are in Ends
    std::vector<PlanEnd> Ends;
    int32_t BestEndState() const;
    int64_t Bits() const { return Ends[BestEndState()].Cost; }
};

// The settings that a plan under Choice codes its commands with.
DeltaSettings SettingsOfChoice(const DeltaFiles& Files, const PlanChoice& Choice);

CommandPlan MakePlan(const DeltaFiles& Files, const std::vector<ExactRun>& Runs, const PlanChoice& Choice);

// Receives commands in order; the command object is reused from call to call.
using CommandSink = std::function<void(const DeltaCommand&)>;

// Hands the commands of a plan, coded under SettingsOfChoice(Files, Plan.Choice), to Sink. They
// rebuild Files.New exactly.
void EmitPlan(const DeltaFiles& Files, const std::vector<ExactRun>& Runs, const CommandPlan& Plan,
              const CommandSink& Sink);
