// Starts one patch run and turns its abort into a shown error.
#include "shell/run_starter.h"

#include <exception>

#include "apply/patch_run.h"
#include "container/abort.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "texts/message_catalogue.h"
#include "texts/window_ops.h"

constexpr int ExitRunAborted = 2;

// The state record keeps the run state for whatever reads it; the front end shows it.
static void EnterUiState(UiState Ui)
{
    State.Ui = Ui;
    SetUiState(Ui);
}

// A run may start inside a window's handler, so no exception leaves it: an error of the standard
// library ends the run like an abort does.
int StartRun()
{
    if (State.TargetPath.empty())
        State.TargetPath = ".\\";
    int Code = 0;
    try {
        EnterUiState(UiState::Busy);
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
    EnterUiState(UiState::Idle);
    return Code;
}
