// Recoding of Windows-1252 text into another code page, for the console.
#pragma once

#include <string>

// Text (Windows-1252 bytes) in the code page CodePage, through UTF-16; a character that the code
// page lacks becomes "?". Empty when the code page cannot be converted to.
std::string RecodeWindows1252(const std::string& Text, unsigned CodePage);
