// What the window does when the user acts, and the rules of its texts, free of any system call.
#pragma once

#include <string>

#include "core/applier_state.h"

enum class Link { None, Mail, Web };

// A text for a control loses a leading ".\" (".\" alone gives an empty text, "." stays).
std::string ShownControlText(const std::string& Text);
// The file dialog starts inside a folder named with a final backslash; a name that does not fit
// the dialog's buffer starts it with no name at all.
std::string InitialFileName(const std::string& EditText);
Link LinkAt(int X, int Y);
std::string LinkCommand(Link Which);
void ApplyUiState(UiState Ui);
void BrowseForTarget();
