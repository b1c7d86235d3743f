// The main window's class, its life from creation to destruction, and its window procedure, which
// passes each user action on to the shell's handlers.
#include "platform/win32/win32_window.h"

Win32Window Window;

constexpr int MainWidth = 600;
constexpr int MainHeight = 405;

#ifndef _WIN64
static_assert(sizeof(WNDCLASSEXA) == 48, "the class record of 32-bit Windows");
#endif

bool PlatformRegisterWindowClass()
{
    Window.Instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA Class = {};
    Class.cbSize = sizeof Class;
    Class.style = CS_HREDRAW | CS_VREDRAW;
    Class.lpfnWndProc = MainWindowProcedure;
    Class.hInstance = Window.Instance;
    Class.hIcon = LoadIconA(Window.Instance, "PATCHICON");
    Class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Class.lpszClassName = WindowClassName;
    return RegisterClassExA(&Class) != 0;
}

void PlatformUnregisterWindowClass()
{
    UnregisterClassA(WindowClassName, Window.Instance);
}

// Centred in the screen's full-screen client area; on a smaller screen the position is negative.
bool PlatformCreateMainWindow(const WindowTexts& Texts)
{
    Window.Texts = Texts;
    int X = (GetSystemMetrics(SM_CXFULLSCREEN) - MainWidth) / 2;
    int Y = (GetSystemMetrics(SM_CYFULLSCREEN) - MainHeight) / 2;
    return CreateWindowExA(0, WindowClassName, Texts.Title, WS_CAPTION | WS_SYSMENU, X, Y, MainWidth,
                           MainHeight, nullptr, nullptr, Window.Instance, nullptr) != nullptr;
}

void PlatformShowMainWindow()
{
    ShowWindow(Window.Main, SW_SHOW);
    UpdateWindow(Window.Main);
}

void PlatformDestroyMainWindow()
{
    if (Window.Main && IsWindow(Window.Main))
        DestroyWindow(Window.Main);
}

static void OnCommandFrom(HWND Sender)
{
    for (int I = 0; I < ControlCount; I++)
        if (Window.Controls[I] && Window.Controls[I] == Sender)
            OnControlCommand((Control)I);
}

// Every message handled here returns 0; no character of an Alt combination reaches the default
// handling.
LRESULT CALLBACK MainWindowProcedure(HWND Main, UINT Message, WPARAM W, LPARAM L) noexcept
{
    switch (Message) {
    case WM_CREATE:
        Window.Main = Main;
        CreateControls(Main);
        return 0;
    case WM_CLOSE:
        OnCloseRequest();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        PaintMainWindow(Main);
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, State.Ui == UiState::Busy ? IDC_WAIT : IDC_ARROW));
        return 0;
    case WM_SYSCHAR:
        OnAltCharacter((unsigned)W);
        return 0;
    case WM_COMMAND:
        OnCommandFrom((HWND)L);
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(LOWORD(L), HIWORD(L));
        return 0;
    default:
        return DefWindowProcA(Main, Message, W, L);
    }
}
