// What the files of the Win32 window share: the handles of the window and its controls.
#pragma once

#include "platform/win32/win32_layer.h"
#include "platform/window.h"

struct Win32Window {
    HINSTANCE Instance = nullptr;
    HWND Main = nullptr;                 // the main window, once created
    HWND Controls[ControlCount] = {};    // by Control, in creation order
    WindowTexts Texts = {};              // the window's own texts, given at creation
    DWORD LastPump = 0;                  // tick count when messages were last pumped
};

extern Win32Window Window;

constexpr const char* WindowClassName = "Tarnwel GUI";

HWND ControlHandle(Control Which);
void CreateControls(HWND Main);
void PaintMainWindow(HWND Main);
int TextWidth(HWND Main, const char* Text); // in the system font, the one the labels are painted in
LRESULT CALLBACK MainWindowProcedure(HWND Main, UINT Message, WPARAM W, LPARAM L) noexcept;
