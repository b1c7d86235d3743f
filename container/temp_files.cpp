// The temporary directory and the names of temporary files in it.
#include "container/patch_block.h"

#include "core/applier_state.h"
#include "platform/platform.h"
#include "texts/message_catalogue.h"

static bool EndsWithSeparator(const std::string& Path)
{
    return !Path.empty() && (Path.back() == '\\' || Path.back() == '/');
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
// but not forever.
bool CreateUnderFirstFreeName(FileObject& File, NameMaker NameOf, const std::string& Base)
{
    int Failures = 0;
    for (int32_t N = 0; Failures < TempNameAttempts; N++) {
        std::string Name = NameOf(Base, N);
        if (PlatformCreateNew(File, Name))
            return true;
        PlatformTakeError();
        if (!PlatformNameTaken(Name))
            Failures++;
    }
    File = FileObject(); // the name tried last is someone else's: nobody may delete it as ours
    return false;
}

static std::string TempName(const std::string& Folder, int32_t N)
{
    return Folder + "TWQ" + IntToDecimal(N) + ".tmp";
}

bool CreateTempFile(FileObject& File)
{
    return CreateUnderFirstFreeName(File, TempName, State.TempDir);
}
