// The Windows-1252 character set, in which the window shows a patch's description.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point of a Windows-1252 byte; the five unassigned codes stand for the C1
// controls of the same number.
uint32_t Windows1252Code(uint8_t Byte);

// One Windows-1252 byte as UTF-8.
std::string Windows1252ToUtf8(uint8_t Byte);

// A Windows-1252 text (the description) in the character set of the build's texts: UTF-8 where
// the texts are UTF-8; where they are code page bytes, unchanged, since the window shows every
// text through the system's single-byte functions.
std::string Windows1252ForFrontEnd(const std::string& Text);
