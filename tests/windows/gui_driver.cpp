// Drives the windowed applier from outside its process, as a user's clicks and keys would: the
// GUI tests run it under Wine beside tarnwel.exe.
//
// Usage: tarnwel_gui_driver STEP [ARGUMENT]... ; the steps run in order and print what they read,
// texts as the bytes of the ANSI code page with control characters escaped (\r, \n). A step that waits gives up after 30 seconds; then
// the driver says why on stderr and exits with 1.
//
//   window              wait for the main window (class "Tarnwel GUI") and its controls, visible
//                       or not; the steps that need the window wait for it themselves
//   layout              the main window and its children in creation order: class, rectangle
//                       (children in client coordinates), style, extended style, text
//   metrics             the full-screen client size the window centres itself in
//   text-width TEXT     TEXT's width in the system font, as the window measures its labels
//   controls            each child's visibility and enabled state
//   lines               the output list, one "line: TEXT" each
//   wait-lines N        until the output list holds at least N lines
//   wait-hidden N       until child N is hidden
//   boxes               waits for a message box or dialog of the program, then prints each open
//                       one: caption, owner, texts, buttons (Y, N, O for OK, C for Cancel)
//   window-state        whether the main window is there, and whether it shows
//   press ok|yes|no|cancel   press that button of the program's box and wait until it is gone
//   dialog              the file dialog: caption and the texts of its edit fields
//   click N             WM_COMMAND for child N, as its click would send (posted)
//   syschar C           WM_SYSCHAR for character C, as Alt+C would send (posted)
//   set-edit TEXT       the target edit's text (sent)
//   close               WM_CLOSE, as the close box would send (posted)
//   lbutton X Y         WM_LBUTTONDOWN at X, Y in client coordinates, as a click would send (posted)
//   wait-gone           until the main window is destroyed
//   sleep MS            wait MS milliseconds
//   screen-rect         the main window's rectangle on the screen, "X Y WIDTH HEIGHT"
//   icon PATH           the icon group "PATCHICON" inside the program PATH
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD WaitLimitMs = 30000;
constexpr DWORD PollMs = 20;
constexpr int OutputListChild = 5;
constexpr int TargetEditChild = 3;

HWND MainWindow = nullptr;

[[noreturn]] void Fail(const std::string& Why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "gui driver: %s\n", Why.c_str());
    std::exit(1);
}

// Polls Ready until it holds or the limit has passed.
template <typename Test>
void WaitFor(const char* What, Test Ready)
{
    DWORD Start = GetTickCount();
    while (!Ready()) {
        if (GetTickCount() - Start > WaitLimitMs)
            Fail(std::string("timed out waiting for ") + What);
        Sleep(PollMs);
    }
}

std::string ClassOf(HWND Window)
{
    char Name[256] = {};
    GetClassNameA(Window, Name, sizeof Name);
    return Name;
}

// Control characters are written as escapes, so that every text stays on its line.
std::string Escaped(const std::string& Text)
{
    std::string Out;
    for (char C : Text) {
        char Escape[8];
        if (C == '\r' || C == '\n' || C == '\t') {
            Out += C == '\r' ? "\\r" : C == '\n' ? "\\n" : "\\t";
        } else if ((unsigned char)C < 0x20) {
            std::snprintf(Escape, sizeof Escape, "\\x%02x", (unsigned char)C);
            Out += Escape;
        } else {
            Out += C;
        }
    }
    return Out;
}

std::string TextOf(HWND Window)
{
    char Text[4096] = {};
    SendMessageTimeoutA(Window, WM_GETTEXT, sizeof Text, (LPARAM)Text, SMTO_BLOCK, 5000, nullptr);
    return Escaped(Text);
}

std::vector<HWND> Children(HWND Parent)
{
    std::vector<HWND> Found;
    for (HWND Child = GetWindow(Parent, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        Found.push_back(Child);
    return Found;
}

void NeedMainWindow();

// The control's own visibility: IsWindowVisible would also say no while the main window is
// hidden, as it is until the patch has been read.
bool Shows(HWND Control)
{
    return (GetWindowLongA(Control, GWL_STYLE) & WS_VISIBLE) != 0;
}

HWND Child(int Index)
{
    NeedMainWindow();
    std::vector<HWND> All = Children(MainWindow);
    if (Index < 0 || Index >= (int)All.size())
        Fail("the main window has no child " + std::to_string(Index));
    return All[Index];
}

void StepWindow();

// The steps that need the main window find it themselves.
void NeedMainWindow()
{
    if (!MainWindow)
        StepWindow();
}

BOOL CALLBACK CollectBox(HWND Window, LPARAM Into)
{
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    if (Process != GetCurrentProcessId() && IsWindowVisible(Window) && ClassOf(Window) == "#32770")
        ((std::vector<HWND>*)Into)->push_back(Window);
    return TRUE;
}

// Top-level dialogs of other processes: the program's message boxes and its file dialog.
std::vector<HWND> Boxes()
{
    std::vector<HWND> Found;
    EnumWindows(CollectBox, (LPARAM)&Found);
    return Found;
}

HWND OneBox()
{
    std::vector<HWND> Found;
    WaitFor("a message box", [&] { return !(Found = Boxes()).empty(); });
    if (Found.size() > 1)
        Fail(std::to_string(Found.size()) + " boxes are open at once");
    return Found[0];
}

void PrintRect(const char* Label, const RECT& R)
{
    std::printf("%s x=%ld y=%ld w=%ld h=%ld", Label, R.left, R.top, R.right - R.left, R.bottom - R.top);
}

// The window counts once its controls exist: they are made while it is being created.
void StepWindow()
{
    WaitFor("the main window", [] {
        MainWindow = FindWindowA("Tarnwel GUI", nullptr);
        return MainWindow && Children(MainWindow).size() >= 6;
    });
}

void StepLayout()
{
    NeedMainWindow();
    RECT Outer, Client;
    GetWindowRect(MainWindow, &Outer);
    GetClientRect(MainWindow, &Client);
    std::printf("window class=%s", ClassOf(MainWindow).c_str());
    PrintRect("", Outer);
    std::printf(" client=%ldx%ld style=%08lx exstyle=%08lx text=%s\n", Client.right, Client.bottom,
                (unsigned long)GetWindowLongA(MainWindow, GWL_STYLE),
                (unsigned long)GetWindowLongA(MainWindow, GWL_EXSTYLE), TextOf(MainWindow).c_str());
    int Index = 0;
    for (HWND C : Children(MainWindow)) {
        RECT R;
        GetWindowRect(C, &R);
        MapWindowPoints(nullptr, MainWindow, (POINT*)&R, 2);
        std::printf("child %d class=%s", Index++, ClassOf(C).c_str());
        PrintRect("", R);
        std::printf(" style=%08lx exstyle=%08lx text=%s\n", (unsigned long)GetWindowLongA(C, GWL_STYLE),
                    (unsigned long)GetWindowLongA(C, GWL_EXSTYLE), TextOf(C).c_str());
    }
}

void StepMetrics()
{
    std::printf("fullscreen %d %d\n", GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
}

void StepTextWidth(const char* Text)
{
    HDC Dc = GetDC(nullptr);
    SIZE Size = {};
    GetTextExtentPoint32A(Dc, Text, (int)std::strlen(Text), &Size);
    ReleaseDC(nullptr, Dc);
    std::printf("text-width %ld\n", Size.cx);
}

void StepControls()
{
    NeedMainWindow();
    int Index = 0;
    for (HWND C : Children(MainWindow))
        std::printf("child %d visible=%d enabled=%d\n", Index++, Shows(C) ? 1 : 0,
                    IsWindowEnabled(C) ? 1 : 0);
}

// The list belongs to another process: its "A" text comes back as UTF-16, so read it as such.
void StepLines()
{
    NeedMainWindow();
    HWND List = Child(OutputListChild);
    LRESULT Count = SendMessageW(List, LB_GETCOUNT, 0, 0);
    for (LRESULT I = 0; I < Count; I++) {
        std::wstring Wide((size_t)SendMessageW(List, LB_GETTEXTLEN, I, 0) + 1, L'\0');
        LRESULT Length = SendMessageW(List, LB_GETTEXT, I, (LPARAM)&Wide[0]);
        std::string Narrow(Wide.size() * 2 + 1, '\0');
        int Bytes = Length > 0 ? WideCharToMultiByte(CP_ACP, 0, Wide.c_str(), (int)Length, &Narrow[0],
                                                     (int)Narrow.size(), nullptr, nullptr)
                               : 0;
        std::printf("line: %s\n", Escaped(Narrow.substr(0, Bytes)).c_str());
    }
}

void StepWaitLines(int Count)
{
    NeedMainWindow();
    HWND List = Child(OutputListChild);
    WaitFor("output lines", [&] { return SendMessageW(List, LB_GETCOUNT, 0, 0) >= Count; });
}

void StepWaitHidden(int Index)
{
    NeedMainWindow();
    HWND C = Child(Index);
    WaitFor("a child to be hidden", [&] { return !Shows(C); });
}

void PrintBox(HWND Box)
{
    HWND Owner = GetWindow(Box, GW_OWNER);
    std::printf("box caption=%s owner=%s", TextOf(Box).c_str(),
                !Owner ? "none" : Owner == FindWindowA("Tarnwel GUI", nullptr) ? "main" : "other");
    for (HWND C : Children(Box))
        if (ClassOf(C) == "Static" && !TextOf(C).empty())
            std::printf(" text=%s", TextOf(C).c_str());
    std::printf(" buttons=");
    for (int Id : {IDOK, IDCANCEL, IDYES, IDNO})
        if (GetDlgItem(Box, Id) && IsWindowVisible(GetDlgItem(Box, Id)))
            std::printf("%s", Id == IDOK ? "O" : Id == IDCANCEL ? "C" : Id == IDYES ? "Y" : "N");
    std::printf("\n");
}

void StepBoxes()
{
    std::vector<HWND> Found;
    WaitFor("a message box", [&] { return !(Found = Boxes()).empty(); });
    for (HWND Box : Found)
        PrintBox(Box);
}

void StepWindowState()
{
    HWND Main = FindWindowA("Tarnwel GUI", nullptr);
    std::printf("main window %s\n", !Main ? "none" : IsWindowVisible(Main) ? "visible" : "hidden");
}

void StepPress(const std::string& Button)
{
    int Id = Button == "ok" ? IDOK : Button == "yes" ? IDYES : Button == "no" ? IDNO : Button == "cancel" ? IDCANCEL : 0;
    if (!Id)
        Fail("no button \"" + Button + "\"");
    HWND Box = OneBox();
    HWND Target = GetDlgItem(Box, Id);
    if (!Target)
        Fail("the box has no button \"" + Button + "\"");
    SendMessageTimeoutA(Target, BM_CLICK, 0, 0, SMTO_BLOCK, 5000, nullptr);
    WaitFor("the box to close", [&] { return !IsWindow(Box) || !IsWindowVisible(Box); });
}

// Edit fields of the file dialog, by control id, as the dialog shows them.
void StepDialog()
{
    HWND Box = OneBox();
    std::printf("dialog caption=%s\n", TextOf(Box).c_str());
    std::vector<HWND> Pending = Children(Box);
    while (!Pending.empty()) {
        HWND C = Pending.back();
        Pending.pop_back();
        std::vector<HWND> Inner = Children(C);
        Pending.insert(Pending.end(), Inner.begin(), Inner.end());
        if (ClassOf(C) == "Edit")
            std::printf("edit %d text=%s\n", GetDlgCtrlID(C), TextOf(C).c_str());
    }
}

void Post(UINT Message, WPARAM W, LPARAM L)
{
    NeedMainWindow();
    if (!PostMessageA(MainWindow, Message, W, L))
        Fail("the main window takes no messages");
}

void StepSetEdit(const char* Text)
{
    NeedMainWindow();
    SendMessageTimeoutA(Child(TargetEditChild), WM_SETTEXT, 0, (LPARAM)Text, SMTO_BLOCK, 5000, nullptr);
}

void StepScreenRect()
{
    NeedMainWindow();
    RECT R;
    GetWindowRect(MainWindow, &R);
    std::printf("%ld %ld %ld %ld\n", R.left, R.top, R.right - R.left, R.bottom - R.top);
}

void StepIcon(const char* Path)
{
    HMODULE Program = LoadLibraryExA(Path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!Program)
        Fail(std::string("cannot load ") + Path);
    HRSRC Group = FindResourceA(Program, "PATCHICON", MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    if (!Group)
        Fail("no icon group PATCHICON");
    const BYTE* Data = (const BYTE*)LockResource(LoadResource(Program, Group));
    int Count = Data[4] | Data[5] << 8;
    std::printf("icon images=%d", Count);
    for (int I = 0; I < Count; I++) {
        const BYTE* Entry = Data + 6 + 14 * I;
        std::printf(" %dx%d colours=%d bits=%d", Entry[0], Entry[1], Entry[2], Entry[6] | Entry[7] << 8);
    }
    std::printf("\n");
}

int Number(const char* Text)
{
    char* End = nullptr;
    long Value = std::strtol(Text, &End, 10);
    if (*Text == '\0' || *End != '\0')
        Fail(std::string("not a number: ") + Text);
    return (int)Value;
}

} // namespace

int main(int argc, char** argv)
{
    for (int I = 1; I < argc; I++) {
        std::string Step = argv[I];
        auto Argument = [&]() -> const char* {
            if (I + 1 >= argc)
                Fail("the step \"" + Step + "\" needs an argument");
            return argv[++I];
        };
        if (Step == "window") StepWindow();
        else if (Step == "layout") StepLayout();
        else if (Step == "metrics") StepMetrics();
        else if (Step == "text-width") StepTextWidth(Argument());
        else if (Step == "controls") StepControls();
        else if (Step == "lines") StepLines();
        else if (Step == "wait-lines") StepWaitLines(Number(Argument()));
        else if (Step == "wait-hidden") StepWaitHidden(Number(Argument()));
        else if (Step == "boxes") StepBoxes();
        else if (Step == "window-state") StepWindowState();
        else if (Step == "press") StepPress(Argument());
        else if (Step == "dialog") StepDialog();
        else if (Step == "click") { int N = Number(Argument()); Post(WM_COMMAND, BN_CLICKED << 16, (LPARAM)Child(N)); }
        else if (Step == "syschar") Post(WM_SYSCHAR, (unsigned char)Argument()[0], 1 | 1 << 29);
        else if (Step == "set-edit") StepSetEdit(Argument());
        else if (Step == "close") Post(WM_CLOSE, 0, 0);
        else if (Step == "lbutton") { int X = Number(Argument()); Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Number(Argument()))); }
        else if (Step == "wait-gone") { NeedMainWindow(); WaitFor("the main window to close", [] { return !IsWindow(MainWindow); }); }
        else if (Step == "sleep") Sleep((DWORD)Number(Argument()));
        else if (Step == "screen-rect") StepScreenRect();
        else if (Step == "icon") StepIcon(Argument());
        else Fail("unknown step \"" + Step + "\"");
        std::fflush(stdout);
    }
    return 0;
}
