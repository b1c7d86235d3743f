// tarnwel-build list: shows what a patch holds, for a person (the default), every stored field
// (--verbose) or as JSON for scripts (--json). The patch is read whole before anything is
// printed, so a damaged one prints its error alone.
#include <cstdio>
#include <cstring>
#include <string>

#include "container/abort.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "platform/platform.h"
#include "tools/builder/builder_commands.h"
#include "tools/builder/builder_messages.h"
#include "tools/builder/list_contents.h"

namespace {

// Printed to stdout for help and to stderr on a usage error; the exit codes it lists are the ones
// ListCommand returns.
const char ListUsage[] =
    "Usage: tarnwel-build list [--verbose | --json] PATCH\n"
    "Shows what PATCH (a patch file or a self-applying program) does: for each file what happens\n"
    "to it, from which old versions, its new size and the bytes of patch it costs, then the\n"
    "totals. --verbose prints every stored field of the head and the records instead, --json\n"
    "the patch as one JSON object. Exit codes: 0 listed, 1 usage, 2 the patch is damaged or\n"
    "unreadable.\n";

// Summary is the default when neither --verbose nor --json is given.
enum class ListView { Summary, Detail, Json };

// False on a usage error.
bool ParseListArguments(int argc, char** argv, ListView& View, std::string& Patch)
{
    // Any second view option, even the same one repeated, is a usage error.
    bool ViewChosen = false;
    for (int i = 0; i < argc; i++) {
        std::string Argument = argv[i];
        if (Argument == "--verbose" || Argument == "--json") {
            if (ViewChosen)
                return false;
            View = Argument == "--json" ? ListView::Json : ListView::Detail;
            ViewChosen = true;
        } else if (Argument.empty() || !Patch.empty() || (Argument[0] == '-' && Argument.size() > 1)) {
            // An empty argument, a second path or an unknown option starting with '-' is refused;
            // a lone "-" is still taken as the path.
            return false;
        } else {
            Patch = Argument;
        }
    }
    // Without a path there is nothing to list, which is also a usage error.
    return !Patch.empty();
}

} // namespace

int ListCommand(int argc, char** argv)
{
    // Help is given only when it is the sole argument; "--help" beside a path falls through and is
    // refused as an unknown option.
    if (argc == 1 && (!std::strcmp(argv[0], "--help") || !std::strcmp(argv[0], "-h"))) {
        std::fputs(ListUsage, stdout);
        return 0;
    }
    ListedPatch Patch;
    ListView View = ListView::Summary;
    // The path is parsed straight into Patch.Path, so the error line below can name it.
    if (!ParseListArguments(argc, argv, View, Patch.Path)) {
        std::fputs(ListUsage, stderr);
        return 1;
    }
    int ExitCode = 0;
    // ReadListedPatch finishes before any view prints, so a damaged patch yields only the error
    // line and no partial listing.
    try {
        ReadListedPatch(Patch);
        if (View == ListView::Summary)
            PrintPatchSummary(Patch);
        else if (View == ListView::Detail)
            PrintPatchDetail(Patch);
        else
            PrintPatchJson(Patch);
    } catch (const PatchAbort& Abort) {
        PrintError(Patch.Path + ": " + Abort.Text);
        // Exit code 2 is the damaged or unreadable case from the usage text.
        ExitCode = 2;
    }
    // Cleanup and the close run whether or not reading aborted, since the reader leaves temporary
    // files and the patch open for the caller.
    Cleanup();
    PlatformClose(State.PatchFile);
    return ExitCode;
}
