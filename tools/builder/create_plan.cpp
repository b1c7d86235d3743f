// Sorts the old releases' copies of a file into "already new", "missing" and distinct old
// versions, and picks what the patch carries for it.
#include "tools/builder/create_plan.h"

#include "core/patch_format.h"
#include "tools/builder/create_content.h"
#include "tools/builder/create_source.h"

namespace fs = std::filesystem;

namespace {

// Adds the release's copy as a new link unless it equals the new version or an earlier link.
bool SortRelease(FilePlan& Plan, const fs::path& OldPath)
{
    // A copy equal to the new version outside the checksum window needs no link. A copy equal to
    // an earlier link is covered by that link, whose path stays the oldest release that holds that
    // version.
    bool Same = false;
    if (!CompareOutsideWindow(OldPath, Plan.NewPath, Plan.Window, Same, Plan.Error))
        return false;
    for (size_t k = 0; !Same && k < Plan.Links.size(); k++)
        if (!CompareOutsideWindow(OldPath, Plan.Links[k].OldPath, Plan.Window, Same, Plan.Error))
            return false;
    if (Same)
        return true;
    ChainLink Link;
    Link.OldPath = OldPath;
    std::error_code Failure;
    Link.OldSize = (int32_t)fs::file_size(OldPath, Failure);
    if (Failure) {
        Plan.Error = "cannot read \"" + OldPath.string() + "\": " + Failure.message() + "; check that it may be read";
        return false;
    }
    if (!StoredCrcOfFile(OldPath, Plan.Window, Link.OldCrc, Plan.Error))
        return false;
    Plan.Links.push_back(Link);
    return true;
}

std::string WindowText(const FilePlan& Plan)
{
    return "the checksum window of \"" + Plan.Name + "\" (start " + std::to_string(Plan.Window.Start) + ", length " +
           std::to_string(Plan.Window.Length) + ")";
}

// The limits a patched-file record must keep.
void CheckRecordLimits(FilePlan& Plan)
{
    if (Plan.Links.size() > (size_t)MaxVariants) {
        Plan.Error = "\"" + Plan.Name + "\" has " + std::to_string(Plan.Links.size()) +
                     " distinct old versions; a patch carries at most " + std::to_string(MaxVariants) +
                     ", so build it from fewer old releases";
        return;
    }
    if (!Plan.HasWindow)
        return;
    // Summed in 64 bits so that a large start plus length cannot overflow: start 100 and length 20
    // give 120, which is an error for a 110-byte new version.
    int64_t WindowEnd = (int64_t)Plan.Window.Start + Plan.Window.Length;
    if (WindowEnd > Plan.NewSize)
        Plan.Error = WindowText(Plan) + " runs past the end of the new version (" + std::to_string(Plan.NewSize) +
                     " bytes); give a window that every version holds";
    // Only the first error found is kept: the new version's first, then the links' in release
    // order.
    for (const ChainLink& Link : Plan.Links)
        if (Plan.Error.empty() && WindowEnd > Link.OldSize)
            Plan.Error = WindowText(Plan) + " runs past the end of \"" + Link.OldPath.string() +
                         "\"; give a window that every version holds";
}

} // namespace

void PlanFile(FilePlan& Plan, bool SingleFile)
{
    std::error_code Failure;
    Plan.NewSize = (int32_t)fs::file_size(Plan.NewPath, Failure);
    if (Failure) {
        Plan.Error = "cannot read \"" + Plan.NewPath.string() + "\": " + Failure.message() + "; check that it may be read";
        return;
    }
    // Counts the releases that lack the file, each marked by an empty path.
    size_t Lacking = 0;
    for (const fs::path& OldPath : Plan.OldPaths)
        Lacking += OldPath.empty();
    // A file that every release lacks is first tried as a delta from a renamed or similar old
    // file. This needs a multi-file patch, a required file, no window and at least one candidate.
    if (!SingleFile && Lacking == Plan.OldPaths.size() && !Plan.Optional && !Plan.HasWindow && !Plan.Candidates.empty() &&
        ChooseSource(Plan)) {
        Plan.Action = FileAction::Patched;
        StoredCrcOfFile(Plan.NewPath, Plan.Window, Plan.NewCrc, Plan.Error);
        return;
    }
    // Otherwise the file is carried whole when no release holds it, or when it is required and
    // some release lacks it. An optional file that some releases lack is patched from the releases
    // that hold it.
    if (!SingleFile && (Lacking == Plan.OldPaths.size() || (Lacking > 0 && !Plan.Optional))) {
        Plan.Action = FileAction::Embedded;
        return;
    }
    for (const fs::path& OldPath : Plan.OldPaths)
        if (!OldPath.empty() && !SortRelease(Plan, OldPath))
            return;
    // The file is Unchanged only when every release holds a copy equal to the new version. A
    // single-file patch is always Patched, even with no links.
    Plan.Action = !SingleFile && Lacking == 0 && Plan.Links.empty() ? FileAction::Unchanged : FileAction::Patched;
    // The record limits are checked only once the new checksum has been read.
    if (Plan.Action == FileAction::Patched && StoredCrcOfFile(Plan.NewPath, Plan.Window, Plan.NewCrc, Plan.Error))
        CheckRecordLimits(Plan);
}
