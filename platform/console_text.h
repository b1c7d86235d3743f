// The description as the console applier's console shows it.
#pragma once

#include <string>

// The description, as the front ends get it, in the character set of the console it is written
// to. On POSIX every text of the build, the description included, is UTF-8 already and passes
// unchanged. On Windows the description holds Windows-1252 bytes (the window shows them so) while
// a console shows its own output code page: the text goes through UTF-16 into that code page (the
// system's ANSI code page when there is no console), and a character it lacks becomes "?".
std::string PlatformDescriptionForConsole(const std::string& Text);
