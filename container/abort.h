// The end of a read or a run: closing the working files, the cleanup, and the abort that raises
// PatchAbort after it.
#pragma once

#include <string>

#include "texts/message_names.h"

// Closes the old file and the output of a reconstruction, and closes and deletes its sub-stream
// files.
void CloseWorkFiles();

// CloseWorkFiles, then closes and deletes the payload copy and the temporary files a record left,
// and closes the version the record held open.
void Cleanup();

// Cleanup, then raises PatchAbort with the text and no catalogue number.
[[noreturn]] void AbortWithText(const std::string& Text);

// Cleanup, then raises PatchAbort with catalogue message N, formatted before the cleanup.
[[noreturn]] void AbortWithMessage(Msg::Id N);
