// Whether the folders on the way to a record's files stay inside the target when links are
// followed. The names of a patch cannot leave the target, but a link inside it can: a folder that
// leads elsewhere would take the run's new files, backups and folders with it.
#include "apply/inside_target.h"

#include "container/name_rules.h"
#include "core/applier_state.h"
#include "platform/platform.h"

// Real lies in RealBase or is RealBase itself; both as the system names them.
static bool Within(const std::string& Real, const std::string& RealBase)
{
    if (RealBase.empty() || Real.compare(0, RealBase.size(), RealBase) != 0)
        return false;
    return Real.size() == RealBase.size() || IsPathSeparator(RealBase.back()) || IsPathSeparator(Real[RealBase.size()]);
}

// Only links are followed, and only as far as the folders exist: the run makes the rest itself.
bool StaysInsideTarget(const std::string& Base, const std::string& Name)
{
    std::string Folder = Base;
    std::string Part;
    for (char C : Name) {
        if (!IsPathSeparator(C)) {
            Part += C;
            continue;
        }
        Folder += "\\" + Part;
        Part.clear();
        if (!PlatformNameTaken(Folder))
            return true;
        if (PlatformIsLink(Folder) && !Within(PlatformRealPath(Folder), PlatformRealPath(Base)))
            return false;
    }
    return true;
}

bool RecordStaysInsideTarget()
{
    return StaysInsideTarget(State.TargetBase, State.CurrentFileName) &&
           StaysInsideTarget(State.TargetBase, State.BackupDirName + "\\" + State.CurrentFileName);
}
