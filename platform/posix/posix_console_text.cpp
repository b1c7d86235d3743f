// The description for a POSIX console: UTF-8 like every other text of this build.
#include "platform/console_text.h"

std::string PlatformDescriptionForConsole(const std::string& Text)
{
    return Text;
}
