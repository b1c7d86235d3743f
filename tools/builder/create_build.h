// Builds the variants of one patched file: a delta from each distinct old version to the next.
#pragma once

#include <string>
#include <vector>

#include "tools/builder/create_plan.h"
#include "tools/builder/delta_matcher.h"
#include "tools/writer/patch_writer.h"

struct BuiltFile {
    std::vector<VariantSpec> Variants; // one per link of the plan
    std::string Error;
};

// How the deltas of one file are made: on up to Threads threads (the patch is the same whatever
// their number), each with the matcher that fits Budget.
struct BuildLimits {
    int Threads = 1;
    int64_t Budget = 0;
};

// The matcher of each variant's delta.
std::vector<MatcherChoice> ChooseMatchers(const FilePlan& Plan, const BuildLimits& Limits);

// Safe to run for several files at once: it touches only Built and reads only Plan.
void BuildVariants(const FilePlan& Plan, const BuildLimits& Limits, BuiltFile& Built);
