// Starts one patch run and turns its abort into a shown error.
#include "shell/run_starter.h"

#include <exception>

#include "apply/patch_run.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "shell/message_catalogue.h"
#include "shell/window_ops.h"

constexpr int ExitRunAborted = 2;

// A run may start inside a window's handler, so no exception leaves it: an error of the standard
// library ends the run like an abort does.
int StartRun()
{
    if (State.TargetPath.empty())
        State.TargetPath = ".\\";
    int Code = 0;
    try {
        SetUiState(UiState::Busy);
        ClearOutputList();
        State.TargetBase = State.TargetPath;
        RunPatch();
        EndTargetChoice();
    } catch (const PatchAbort& Abort) {
        ShowRunError(Abort.Text);
        Code = ExitRunAborted;
    } catch (const std::exception& Error) {
        Cleanup();
        ShowRunError(Error.what());
        Code = ExitRunAborted;
    }
    SetUiState(UiState::Idle);
    return Code;
}
