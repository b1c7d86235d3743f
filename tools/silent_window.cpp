// The window operations of the programs that show nothing (tarnwel-build and the benchmarks): the
// applier's reader and decoder run there without a window, so texts meant for the user of a patch
// are dropped and every question is answered No.
#include "texts/window_ops.h"

void AddLine(const std::string&)
{
}

void RemoveLastLine()
{
}

void PumpMessages()
{
}

void SetControlText(Control, const std::string&)
{
}

void ShowBox(const std::string&, const std::string&, BoxKind)
{
}

bool AskYesNoBox(const std::string&, const std::string&)
{
    return false;
}

void SetUiState(UiState)
{
}

void ShowRebuildProgress(int32_t, int32_t)
{
}
