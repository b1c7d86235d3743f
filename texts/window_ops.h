// The window operations the core calls; the console, the Win32 window, the tests' recorder and the
// silent window of the tools each implement them, and the link decides which one a program gets.
// Texts arrive in the character set of the build's texts (texts/windows_1252.h).
#pragma once

#include <string>

#include "core/applier_state.h"

enum class Control { InfoBox, TargetEdit };

// The icon of a box: Plain for the usage, patch error and run error boxes; Error for the
// window's class failure and Warning for its close confirmation.
enum class BoxKind { Plain, Error, Warning };

void AddLine(const std::string& Text);       // append a line to the output list and show it
void RemoveLastLine();                        // delete the last line of the output list
void PumpMessages();                          // let pending window messages run, never wait
void SetControlText(Control Which, const std::string& Text); // show a text, then pump
void ShowBox(const std::string& Text, const std::string& Caption, BoxKind Kind); // modal, OK
bool AskYesNoBox(const std::string& Text, const std::string& Caption);          // true for Yes
void SetUiState(UiState Ui); // show that a run starts (Busy) or has ended (Idle); State.Ui holds it
