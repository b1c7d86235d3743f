// The window operations the core calls; the console, the Win32 window, the tests' recorder and the
// silent window of the tools each implement them, and the link decides which one a program gets.
// Texts arrive in the character set of the build's texts (texts/windows_1252.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/applier_state.h"

void AddLine(const std::string& Text);       // append a line to the output list and show it
void RemoveLastLine();                        // delete the last line of the output list
void PumpMessages();                          // let pending window messages run, never wait
void SetControlText(Control Which, const std::string& Text); // show a text, then pump
void ShowBox(const std::string& Text, const std::string& Caption, BoxKind Kind); // modal, OK
bool AskYesNoBox(const std::string& Text, const std::string& Caption);          // true for Yes
// A rebuild of the current file has written Done of its Expected bytes. Called for every few
// dozen kilobytes, so an implementation that shows it keeps its own pace.
void ShowRebuildProgress(int32_t Done, int32_t Expected);

// Steps of the program and of a run that only a window shows; the console passes over them.
bool OpenMainWindow();        // the hidden window; false (after saying why): the program ends
void DiscardMainWindow();     // the patch is not valid: the window goes without being shown
void ShowMainWindow();        // show and paint at once
int RunMessageLoop(int StartupRunCode); // until the window is closed; the program's exit code
void SetUiState(UiState Ui);  // show that a run starts (Busy) or has ended (Idle); State.Ui holds it
void ClearOutputList();       // each run starts with an empty output list
void EndTargetChoice();       // a run has applied the patch: no further apply or browse
