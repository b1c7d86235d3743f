// The six controls of the main window: their creation, their texts and states, and the output list.
#include "platform/win32/win32_window.h"

constexpr int ControlTextCapacity = 998; // characters read back from a control, with the zero

// One control as the window creates it; the target edit's place follows its label.
struct ControlPlace {
    const char* ClassName;
    DWORD ExStyle;
    DWORD Style;
    int X, Y, Width, Height;
};

static HWND CreateControl(HWND Main, const ControlPlace& P, const char* Text)
{
    return CreateWindowExA(P.ExStyle, P.ClassName, Text, WS_CHILD | WS_VISIBLE | P.Style, P.X, P.Y, P.Width,
                           P.Height, Main, nullptr, Window.Instance, nullptr);
}

// In the order of Control. The buttons are plain push buttons; the output list keeps its lines
// in the order they come and selects none.
void CreateControls(HWND Main)
{
    int LabelWidth = TextWidth(Main, Window.Texts.TargetLabel);
    const ControlPlace Places[ControlCount] = {
        {"BUTTON", 0, BS_CENTER, 519, 342, 65, 25},
        {"BUTTON", 0, BS_CENTER, 449, 342, 65, 25},
        {"BUTTON", 0, BS_CENTER, 519, 160, 65, 25},
        {"EDIT", WS_EX_CLIENTEDGE, 0, LabelWidth + 25, 160, 475 - LabelWidth, 25},
        {"EDIT", WS_EX_CLIENTEDGE, WS_VSCROLL | ES_READONLY | ES_MULTILINE, 10, 25, 575, 125},
        {"LISTBOX", WS_EX_CLIENTEDGE, WS_VSCROLL | WS_HSCROLL | LBS_NOSEL, 9, 215, 575, 125},
    };
    const char* Texts[ControlCount] = {"", Window.Texts.ApplyLabel, Window.Texts.BrowseLabel, "", "", ""};
    for (int I = 0; I < ControlCount; I++)
        Window.Controls[I] = CreateControl(Main, Places[I], Texts[I]);
    SendMessageA(ControlHandle(Control::InfoBox), WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), TRUE);
}

HWND ControlHandle(Control Which)
{
    return Window.Controls[(int)Which];
}

void PlatformSetControlText(Control Which, const std::string& Text)
{
    SendMessageA(ControlHandle(Which), WM_SETTEXT, 0, (LPARAM)Text.c_str());
}

std::string PlatformGetControlText(Control Which)
{
    char Text[ControlTextCapacity] = {};
    SendMessageA(ControlHandle(Which), WM_GETTEXT, ControlTextCapacity, (LPARAM)Text);
    return Text;
}

void PlatformSendEnableNotice(Control Which, bool Enabled)
{
    SendMessageA(ControlHandle(Which), WM_ENABLE, Enabled ? 1 : 0, 0);
}

void PlatformHideControl(Control Which)
{
    ShowWindow(ControlHandle(Which), SW_HIDE);
}

void PlatformDisableControl(Control Which)
{
    EnableWindow(ControlHandle(Which), FALSE);
}

void PlatformClickControl(Control Which)
{
    SendMessageA(Window.Main, WM_COMMAND, 0, (LPARAM)ControlHandle(Which));
}

void PlatformSetWaitCursor(bool Wait)
{
    SetCursor(LoadCursorA(nullptr, Wait ? IDC_WAIT : IDC_ARROW));
}

void PlatformAddListLine(const std::string& Text)
{
    SendMessageA(ControlHandle(Control::OutputList), LB_ADDSTRING, 0, (LPARAM)Text.c_str());
}

void PlatformDeleteListLine(int32_t Index)
{
    SendMessageA(ControlHandle(Control::OutputList), LB_DELETESTRING, (WPARAM)Index, 0);
}

void PlatformShowListLine(int32_t Index)
{
    SendMessageA(ControlHandle(Control::OutputList), LB_SETTOPINDEX, (WPARAM)Index, 0);
}

void PlatformClearList()
{
    SendMessageA(ControlHandle(Control::OutputList), LB_RESETCONTENT, 0, 0);
}
