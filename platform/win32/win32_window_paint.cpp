// The painted parts of the main window: its background, its labels and the two links.
#include "platform/win32/win32_window.h"

#include <cstring>

constexpr COLORREF LinkColour = RGB(0, 0, 238);

int TextWidth(HWND Main, const char* Text)
{
    HDC Context = GetDC(Main);
    SIZE Size = {};
    GetTextExtentPointA(Context, Text, (int)strlen(Text), &Size);
    ReleaseDC(Main, Context);
    return Size.cx;
}

// The class has no background brush: the window fills what the paint request asks to erase.
void PaintMainWindow(HWND Main)
{
    const WindowTexts& T = Window.Texts;
    const struct {
        int X, Y;
        const char* Text;
        bool Link;
    } Painted[] = {
        {15, 164, T.TargetLabel, false},    {15, 4, T.InfoHeading, false},     {15, 195, T.OutputHeading, false},
        {10, 347, T.AuthorLabel, false},    {57, 347, T.MailLink, true},       {57, 347, T.LinkUnderline, true},
        {175, 347, T.WebLink, true},        {175, 347, T.LinkUnderline, true},
    };
    PAINTSTRUCT Paint;
    HDC Context = BeginPaint(Main, &Paint);
    if (Paint.fErase)
        FillRect(Context, &Paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(Context, TRANSPARENT);
    for (const auto& P : Painted) {
        SetTextColor(Context, P.Link ? LinkColour : GetSysColor(COLOR_WINDOWTEXT));
        TextOutA(Context, P.X, P.Y, P.Text, (int)strlen(P.Text));
    }
    EndPaint(Main, &Paint);
}
