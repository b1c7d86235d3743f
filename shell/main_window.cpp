// What the window does when the user acts, and the rules of its texts, free of any system call.
//
// A run executes inside the handler that started it and pumps the window's messages, so these
// handlers also run nested inside a run. In Busy none of them starts, ends or re-enters a run.
#include "shell/main_window.h"

#include "platform/window.h"
#include "texts/fixed_texts.h"
#include "shell/run_starter.h"
#include "texts/window_ops.h"

std::string ShownControlText(const std::string& Text)
{
    if (Text.size() >= 2 && Text.compare(0, 2, ".\\") == 0)
        return Text.substr(2);
    return Text;
}

// Walks the text in code page 950, where the second byte of a character may be a backslash.
static bool EndsWithBackslash(const std::string& Text)
{
    bool Backslash = false;
    for (size_t I = 0; I < Text.size(); I++) {
        unsigned char Byte = (unsigned char)Text[I];
        Backslash = Byte == '\\';
        if (Byte >= 0x81 && Byte <= 0xFE && I + 1 < Text.size())
            I++;
    }
    return Backslash;
}

std::string InitialFileName(const std::string& EditText)
{
    std::string Name = EditText;
    if (EndsWithBackslash(Name))
        Name += '.';
    // The dialog would refuse to open with a name longer than its buffer, and a cut name would
    // name another file.
    if (Name.size() > (size_t)ChooseFileCapacity - 1)
        return std::string();
    return Name;
}

// The two links share one line; the mail link's box lies inside the web link's and wins.
Link LinkAt(int X, int Y)
{
    if (Y < 349 || Y > 361 || X < 16)
        return Link::None;
    if (X <= 173)
        return Link::Mail;
    if (X <= 238)
        return Link::Web;
    return Link::None;
}

// "start" is a command of the command interpreter, not a program: without "cmd /c" it would
// start nothing on today's systems.
std::string LinkCommand(Link Which)
{
    if (Which == Link::Mail)
        return std::string("cmd /c start mailto:") + ContactMail;
    return std::string("cmd /c start ") + ContactPage;
}

// What the buttons and the cursor say in each state. The enable notices only tell the buttons:
// they still take clicks, and the handlers decide by the state what a click does.
void ApplyUiState(UiState Ui)
{
    State.Ui = Ui;
    bool Idle = Ui == UiState::Idle;
    SetControlText(Control::ExitButton, ExitLabel);
    PlatformSendEnableNotice(Control::ExitButton, Idle);
    PlatformSendEnableNotice(Control::ApplyButton, Idle && !PlatformGetControlText(Control::TargetEdit).empty());
    PlatformSetWaitCursor(!Idle);
    // A user who confirmed quitting during a run expects the window to go once the run is over.
    if (Idle && State.AbortRequested)
        PlatformDestroyMainWindow();
}

void BrowseForTarget()
{
    std::string Chosen;
    if (PlatformChooseFile(InitialFileName(PlatformGetControlText(Control::TargetEdit)), BrowseTitle, Chosen)) {
        State.TargetPath = Chosen;
        SetControlText(Control::TargetEdit, State.TargetPath);
    }
    SetUiState(UiState::Idle);
}

void OnControlCommand(Control Which)
{
    if (State.Ui == UiState::Busy)
        return;
    switch (Which) {
    case Control::ExitButton:
        PlatformDestroyMainWindow();
        break;
    case Control::BrowseButton:
        BrowseForTarget();
        break;
    case Control::ApplyButton:
        // Only the startup run searches, also when this click comes while it is ending.
        State.SearchMode = false;
        State.TargetPath = PlatformGetControlText(Control::TargetEdit);
        if (!State.TargetPath.empty())
            StartRun();
        break;
    default:
        break;
    }
}

// Only the lower-case letters act, as clicks on their buttons.
void OnAltCharacter(unsigned Character)
{
    if (State.Ui == UiState::Busy)
        return;
    if (Character == 'e')
        PlatformClickControl(Control::ExitButton);
    else if (Character == 'b')
        PlatformClickControl(Control::BrowseButton);
    else if (Character == 'a')
        PlatformClickControl(Control::ApplyButton);
}

// During a run a confirmed close only asks the run to stop; the window goes when it is over.
void OnCloseRequest()
{
    if (State.Ui == UiState::Idle)
        PlatformDestroyMainWindow();
    else if (PlatformAskYesNo(ConfirmText, ConfirmCaption, BoxKind::Warning))
        State.AbortRequested = true;
}

void OnLeftButtonDown(int X, int Y)
{
    Link Which = LinkAt(X, Y);
    if (Which != Link::None)
        PlatformRunHidden(LinkCommand(Which));
}
