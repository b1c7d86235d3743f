// The description's Windows-1252 bytes recoded for consoles of other code pages.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_console_text.h"

namespace {

// One case: bytes in Windows-1252, the console code page, and the exact bytes expected.
struct RecodeCase {
    const char* What;
    unsigned CodePage;
    std::string Text; // Windows-1252
    std::string Shown;
};

const RecodeCase RecodeCases[] = {
    {"plain text with line breaks", 950, "Update 2.0\r\r\nfor all", "Update 2.0\r\r\nfor all"},
    {"Big5 has the euro sign", 950, "5 \x80", "5 \xA3\xE1"},
    {"Big5 lacks the sharp s", 950, "Stra\xDF" "e", "Stra?e"},
    {"no best fit: e acute stays unknown", 950, "caf\xE9", "caf?"},
    {"OEM United States", 437, "caf\xE9 \xFC", "caf\x82 \x81"},
    {"UTF-8", 65001, "caf\xE9 \x80 \x99", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x84\xA2"},
    {"its own code page", 1252, "\x80\x8A\xA9\xFF", "\x80\x8A\xA9\xFF"},
    {"nothing", 950, "", ""},
};

// EXPECT_EQ lets the loop go on after a failure, so every case is checked, and streaming What
// names the failing one.
TEST(ConsoleText, Windows1252IsRecodedForTheConsole)
{
    for (const RecodeCase& C : RecodeCases)
        EXPECT_EQ(RecodeWindows1252(C.Text, C.CodePage), C.Shown) << C.What;
}

} // namespace
