// The one exception type: it ends a startup validation or a run and carries the text to show.
#pragma once

#include <string>

// The Message of an abort whose text is not from the catalogue (a fixed text, a tool's own).
constexpr int NoMessageNumber = -1;

struct PatchAbort {
    std::string Text;                // what the user is shown
    int Message = NoMessageNumber;   // the catalogue number of Text, for code that tells aborts apart
};
