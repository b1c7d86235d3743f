// What the info box shows: the wait text while a patch is first read, then the patch's
// description, in the text the front end shows.
#include "texts/info_box.h"

#include <string>

#include "core/patch_format.h"
#include "texts/fixed_texts.h"
#include "texts/window_ops.h"
#include "texts/windows_1252.h"

void ShowWaitText()
{
    SetControlText(Control::InfoBox, WaitText);
}

void ShowDescription(const uint8_t* Text)
{
    char Display[DisplayCapacity];
    int32_t Used = 0;
    for (; *Text; Text++) {
        int32_t Need = *Text == DescriptionLineBreak ? LineBreakShownBytes : 1;
        if (Used + Need > DisplayCapacity - 1)
            break;
        if (*Text == DescriptionLineBreak) {
            Display[Used++] = '\r';
            Display[Used++] = '\r';
            Display[Used++] = '\n';
        } else {
            Display[Used++] = (char)*Text;
        }
    }
    SetControlText(Control::InfoBox, Windows1252ForFrontEnd(std::string(Display, Used)));
}
