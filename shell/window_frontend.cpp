// The window front end: the window operations the core calls, carried out by the system's window,
// and the windowed program's entry.
#include <string>

#include "platform/platform.h"
#include "platform/window.h"
#include "texts/fixed_texts.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "texts/window_ops.h"

struct WindowFrontEnd {
    int32_t LineCount = 0; // lines in the output list; the next line's index
};

static WindowFrontEnd Front;

static const WindowTexts Texts = {WindowTitle, ApplyLabel,    BrowseLabel, TargetLabel, InfoHeading,
                                  OutputHeading, AuthorLabel, MailLink,    WebLink,     LinkUnderline};

void AddLine(const std::string& Text)
{
    PlatformAddListLine(Text);
    PlatformShowListLine(Front.LineCount);
    Front.LineCount++;
}

void RemoveLastLine()
{
    Front.LineCount--;
    PlatformDeleteListLine(Front.LineCount);
}

void ClearOutputList()
{
    PlatformClearList();
    Front.LineCount = 0;
}

void PumpMessages()
{
    PlatformPumpMessages();
}

void SetControlText(Control Which, const std::string& Text)
{
    PlatformSetControlText(Which, ShownControlText(Text));
    PumpMessages();
}

void ShowBox(const std::string& Text, const std::string& Caption, BoxKind Kind)
{
    PlatformShowBox(Text, Caption, Kind);
}

bool AskYesNoBox(const std::string& Text, const std::string& Caption)
{
    return PlatformAskYesNo(Text, Caption, BoxKind::Question);
}

void SetUiState(UiState Ui)
{
    ApplyUiState(Ui);
}

// The window keeps to its output list; the busy cursor already says that a rebuild goes on.
void ShowRebuildProgress(int32_t, int32_t)
{
}

void EndTargetChoice()
{
    PlatformHideControl(Control::ApplyButton);
    PlatformDisableControl(Control::BrowseButton);
    PlatformDisableControl(Control::TargetEdit);
}

bool OpenMainWindow()
{
    if (!PlatformRegisterWindowClass()) {
        ShowBox(ClassFailureText, ErrorCaption, BoxKind::Error);
        return false;
    }
    if (!PlatformCreateMainWindow(Texts)) {
        PlatformUnregisterWindowClass();
        return false;
    }
    SetUiState(UiState::Idle);
    return true;
}

void DiscardMainWindow()
{
    PlatformDestroyMainWindow();
    PlatformUnregisterWindowClass();
}

void ShowMainWindow()
{
    PlatformShowMainWindow();
}

int RunMessageLoop(int)
{
    return PlatformMessageLoop();
}

int main()
{
    return ApplierMain(SplitCommandLine(PlatformCommandLine()));
}
