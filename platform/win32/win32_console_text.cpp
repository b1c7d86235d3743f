// Recodes the description's Windows-1252 bytes into the code page of the console.
#include "platform/console_text.h"
#include "platform/win32/win32_console_text.h"
#include "platform/win32/win32_layer.h"

#include <vector>

constexpr UINT Windows1252 = 1252;

// No best-fit replacements: "é" on a console without it shows as "?", not as another letter.
// Code pages that refuse the flag (UTF-8 among them) go without it.
std::string RecodeWindows1252(const std::string& Text, unsigned CodePage)
{
    if (Text.empty())
        return Text;
    int Wide = MultiByteToWideChar(Windows1252, 0, Text.data(), (int)Text.size(), nullptr, 0);
    std::vector<wchar_t> Characters(Wide);
    MultiByteToWideChar(Windows1252, 0, Text.data(), (int)Text.size(), Characters.data(), Wide);
    DWORD Flags = WC_NO_BEST_FIT_CHARS;
    int Narrow = WideCharToMultiByte(CodePage, Flags, Characters.data(), Wide, nullptr, 0, nullptr, nullptr);
    if (Narrow == 0) {
        Flags = 0;
        Narrow = WideCharToMultiByte(CodePage, Flags, Characters.data(), Wide, nullptr, 0, nullptr, nullptr);
    }
    std::string Out(Narrow, '\0');
    WideCharToMultiByte(CodePage, Flags, Characters.data(), Wide, Out.data(), Narrow, nullptr, nullptr);
    return Out;
}

std::string PlatformDescriptionForConsole(const std::string& Text)
{
    UINT CodePage = GetConsoleOutputCP();
    return RecodeWindows1252(Text, CodePage != 0 ? CodePage : GetACP());
}
