// Starts one patch run and turns its abort into a shown error.
#include "shell/run_starter.h"

#include "apply/patch_run.h"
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

int StartRun()
{
    if (State.TargetPath.empty())
        State.TargetPath = ".\\";
    int Code = 0;
    EnterUiState(UiState::Busy);
    try {
        State.TargetBase = State.TargetPath;
        RunPatch();
    } catch (const PatchAbort& Abort) {
        ShowRunError(Abort.Text);
        Code = ExitRunAborted;
    }
    EnterUiState(UiState::Idle);
    return Code;
}
