// Finds, for a file that no old release holds, an old file that it can be built from as a delta
// instead of being carried whole: a renamed file, a copy that was changed, a file of the same
// kind that shares much with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/builder/create_build.h"
#include "tools/builder/create_plan.h"
#include "tools/builder/create_tree.h"

// The old files that every old release holds, by extension (the last name part from its last
// dot on): where the candidates of new files come from.
struct SourceEntry {
    std::string Extension;
    std::string Folder;
    uintmax_t Size = 0;
    SourceCandidate Candidate;
};
struct SourceIndex {
    std::vector<SourceEntry> Entries; // sorted by extension, then name
};

// Indexes the files of the first old release that every other one holds too and whose names
// Acceptable takes.
SourceIndex IndexSources(const std::vector<ReleaseTree>& Olds, const std::function<bool(const std::string&)>& Acceptable);

// The old files worth a look for New, which every old release lacks: those of its extension,
// the ones in its folder first, then by how close their size is, then by name; at most a few.
std::vector<SourceCandidate> SourceCandidates(const ReleaseFile& New, const SourceIndex& Index);

// Among the plan's candidates, the one that holds the most of the new file's content, if it holds
// enough of it and every old release holds it the same: it becomes the plan's one link, and
// SourceName its name. False when none qualifies, or on a read failure (with Plan.Error set).
bool ChooseSource(FilePlan& Plan);

// Whether the built delta, in its record, is smaller under the plan's size goal than the new
// file carried whole in its own.
bool DeltaBeatsWhole(const FilePlan& Plan, const BuiltFile& Built);
