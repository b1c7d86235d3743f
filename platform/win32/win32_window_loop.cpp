// The message loop of the program and the pump that keeps the window alive during a run.
#include "platform/win32/win32_window.h"

constexpr DWORD PumpIntervalMs = 20;

// No dialog-style keyboard handling: Tab and Enter neither move between controls nor press one.
int PlatformMessageLoop()
{
    MSG Message = {};
    BOOL Result;
    while ((Result = GetMessageA(&Message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&Message);
        DispatchMessageA(&Message);
    }
    return Result == 0 ? (int)Message.wParam : 255;
}

// A quit request found here (the window was closed while a run was ending) is put back for the
// message loop, which alone may end the program.
void PlatformPumpMessages()
{
    if (GetTickCount() - Window.LastPump < PumpIntervalMs)
        return;
    MSG Message;
    while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.message == WM_QUIT) {
            PostQuitMessage((int)Message.wParam);
            break;
        }
        TranslateMessage(&Message);
        DispatchMessageA(&Message);
    }
    Window.LastPump = GetTickCount();
}
