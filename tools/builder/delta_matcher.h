// The builder's delta encoder: the command list that turns an old file into a new one with the
// fewest coded bytes that it can find.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/builder/command_planner.h"
#include "tools/writer/command_encoder.h"
#include "tools/writer/delta_commands.h"
#include "tools/writer/patch_writer.h"

// What the commands are made smallest as: the patch after a general-purpose compressor (xz,
// zip), as patches mostly travel, or the patch as it is stored.
enum class SizeGoal { Compressed, Stored };

// How the old file is searched: suffix arrays find the longest match of any length anywhere;
// a block index of every BlockStep-th position takes less memory and finds long matches only.
struct MatcherChoice {
    int32_t BlockStep = 0;  // 0: suffix arrays
    int64_t Bytes = 0;      // the memory that the build of the delta takes at its peak, about
};

// The matcher that a delta from an old file to a new one of these sizes uses under a memory
// budget: suffix arrays when they fit, otherwise the densest block index that fits (the sparsest
// when none does).
MatcherChoice ChooseMatcher(int64_t OldSize, int64_t NewSize, int64_t Budget, int Threads);

struct MatchOptions {
    CrcWindowSpec Window;  // old bytes that differ between installations: never read
    SizeGoal Goal = SizeGoal::Compressed;
    int Threads = 2;       // the most threads at work at once; the result is the same for any
    int32_t BlockStep = 0; // as MatcherChoice
};

// The plan that MatchDelta chose and what its commands are made from; it points into the old
// and the new file, which must outlive it.
struct ChosenDelta {
    DeltaSettings Settings; // what the commands are coded under
    DeltaFiles Files;
    std::vector<ExactRun> Runs;
    CommandPlan Plan;
    bool Coded = false;     // Encoded holds the commands coded already, as measuring left them
    EncodedDelta Encoded;
};

// Plans the commands that rebuild New exactly from Old and read none of the old bytes inside
// the window.
void MatchDelta(const std::vector<uint8_t>& Old, const std::vector<uint8_t>& New, const MatchOptions& Options,
                ChosenDelta& Chosen);

// Hands the chosen commands to Sink in order.
void EmitDelta(const ChosenDelta& Chosen, const CommandSink& Sink);
