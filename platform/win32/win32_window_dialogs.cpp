// Message boxes, the file-open dialog and the programs that the links start.
#include "platform/win32/win32_window.h"

#include <commdlg.h>

#include <algorithm>
#include <cstddef>

// The dialog's record and buffer live as long as the program.
struct ChooseFileDialog {
    // Zeroed once and reused on every call, so any field not set below keeps what the last dialog
    // left in it.
    OPENFILENAMEA Record = {};
    char Name[ChooseFileCapacity] = {};
};

// Static, so the record and its name buffer outlive each call, as the dialog needs.
static ChooseFileDialog Dialog;

// The record without the fields that later systems added: 76 bytes in a 32-bit program.
constexpr DWORD DialogRecordSize = offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);
#ifndef _WIN64
static_assert(DialogRecordSize == 76, "the dialog record of 32-bit Windows without its later fields");
#endif

static UINT BoxIcon(BoxKind Kind)
{
    switch (Kind) {
    case BoxKind::Error: return MB_ICONERROR;
    case BoxKind::Warning: return MB_ICONWARNING;
    case BoxKind::Question: return MB_ICONQUESTION;
    // Any other kind shows no icon.
    default: return 0;
    }
}

void PlatformShowBox(const std::string& Text, const std::string& Caption, BoxKind Kind)
{
    MessageBoxA(Window.Main, Text.c_str(), Caption.c_str(), MB_OK | BoxIcon(Kind));
}

bool PlatformAskYesNo(const std::string& Text, const std::string& Caption, BoxKind Kind)
{
    return MessageBoxA(Window.Main, Text.c_str(), Caption.c_str(), MB_YESNO | BoxIcon(Kind)) == IDYES;
}

bool PlatformChooseFile(const std::string& Initial, const std::string& Title, std::string& Chosen)
{
    OPENFILENAMEA& R = Dialog.Record;
    // The short size makes the dialog read only the fields up to lpTemplateName.
    R.lStructSize = DialogRecordSize;
    R.hwndOwner = Window.Main;
    R.hInstance = Window.Instance;
    R.lpstrFile = Dialog.Name;
    R.nMaxFile = ChooseFileCapacity;
    R.lpstrTitle = Title.c_str();
    R.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // copy writes no terminating zero, so the next line adds it: a 300-character Initial keeps 249
    // characters and gets its zero at index 249.
    Initial.copy(Dialog.Name, ChooseFileCapacity - 1);
    Dialog.Name[std::min(Initial.size(), (size_t)ChooseFileCapacity - 1)] = '\0';
    bool Chose = GetOpenFileNameA(&R) != 0;
    // Title belongs to the caller and dies after the call, so the long-lived record must not keep
    // pointing at it.
    R.lpstrTitle = nullptr;
    // On cancel, Chosen keeps whatever it held before.
    if (Chose)
        Chosen = Dialog.Name;
    return Chose;
}

void PlatformRunHidden(const std::string& CommandLine)
{
    // The return value of WinExec is ignored, so a program that fails to start goes unreported.
    WinExec(CommandLine.c_str(), SW_HIDE);
}
