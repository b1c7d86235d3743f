// What the info box shows: the wait text while a patch is first read, then the patch's
// description, in the text the front end shows.
#pragma once

#include <cstdint>

// The byte a decoded description holds where it shows a line break, and what that break takes
// in the shown text (CR CR LF, which an edit control shows as a soft line break).
constexpr uint8_t DescriptionLineBreak = 0x01;
constexpr int32_t LineBreakShownBytes = 3;

void ShowWaitText();

// Shows a decoded description (Windows-1252, DescriptionLineBreak for a line break, ending with
// a zero byte). A text longer than the display buffer is cut at the last whole character that fits.
void ShowDescription(const uint8_t* Text);
