// The catalogue's messages by name: Msg::CannotOpenPatch is message 13. Made from the texts table,
// so a name and its number cannot part.
#pragma once

namespace Msg {

enum Id : int {
#define CATALOGUE(N, Name, Text) Name = N,
#define FIXED_TEXT(Name, Text)
#include "texts/texts.inc" // the source itself: only names and numbers are taken, not the texts
#undef CATALOGUE
#undef FIXED_TEXT
};

} // namespace Msg
