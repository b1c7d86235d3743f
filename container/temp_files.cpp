// The temporary directory and the names of temporary files in it.
#include "container/patch_block.h"

#include "container/name_rules.h"
#include "core/applier_state.h"
#include "platform/platform.h"
#include "texts/message_catalogue.h"

static bool EndsWithSeparator(const std::string& Path)
{
    return !Path.empty() && IsPathSeparator(Path.back());
}

void InitTempDir()
{
    State.TempDir = PlatformTempPath();
    if (!State.TempDir.empty() && !EndsWithSeparator(State.TempDir))
        State.TempDir += '\\';
}

// A name is taken by creating the file under it, never by testing it first: two runs sharing a
// folder can then never both get it, and a link planted at a name leads nowhere. A name that
// anything holds is passed over; other failures (no such folder) are retried under the next name,
// but not forever. The failures of the names passed over are ours to forget; one that an earlier
// operation left pending is still pending afterwards.
bool CreateUnderFirstFreeName(FileObject& File, NameMaker NameOf, const std::string& Base)
{
    int32_t Earlier = PlatformTakeError();
    int Failures = 0;
    bool Created = false;
    for (int32_t N = 0; !Created && Failures < TempNameAttempts; N++) {
        std::string Name = NameOf(Base, N);
        Created = PlatformCreateNew(File, Name);
        if (!Created && PlatformTakeError() != 0 && !PlatformNameTaken(Name))
            Failures++;
    }
    if (!Created)
        File = FileObject(); // the name tried last is someone else's: nobody may delete it as ours
    if (Earlier != 0)
        PlatformSetError(Earlier);
    return Created;
}

static std::string TempName(const std::string& Folder, int32_t N)
{
    return Folder + "TWQ" + IntToDecimal(N) + ".tmp";
}

bool CreateTempFile(FileObject& File)
{
    return CreateUnderFirstFreeName(File, TempName, State.TempDir);
}
