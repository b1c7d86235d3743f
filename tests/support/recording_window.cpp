// A window stand-in for tests: it records every line, box, question and window step.
#include "tests/support/recording_window.h"

#include "platform/window.h"
#include "texts/window_ops.h"

// One record shared by every window function here; tests read it after running the code under
// test.
RecordingWindow Recorder;

// Also clears the scripted Answers and Chosen, so tests reset before scripting.
void ResetRecorder()
{
    Recorder = RecordingWindow();
}

// Indexed by (int)Control, so the order must follow the Control values.
static const char* const ControlNames[ControlCount] = {"ExitButton", "ApplyButton", "BrowseButton",
                                                       "TargetEdit", "InfoBox",     "OutputList"};

static void Step(const std::string& What, Control Which)
{
    Recorder.Steps.push_back(What + " " + ControlNames[(int)Which]);
}

// Only these three controls keep a text. For any other control, SetControlText only pumps and
// PlatformGetControlText gives "".
static std::string* TextOf(Control Which)
{
    switch (Which) {
    case Control::InfoBox: return &Recorder.InfoBox;
    case Control::TargetEdit: return &Recorder.TargetEdit;
    case Control::ExitButton: return &Recorder.ExitButton;
    default: return nullptr;
    }
}

// Hands out the next scripted answer; when none are left the answer is No.
static bool Answer()
{
    if (Recorder.Answers.empty())
        return false;
    bool Yes = Recorder.Answers.front();
    Recorder.Answers.pop_front();
    return Yes;
}

// The window operations.

void AddLine(const std::string& Text)
{
    Recorder.Lines.push_back(Text);
}

void RemoveLastLine()
{
    if (!Recorder.Lines.empty())
        Recorder.Lines.pop_back();
}

void PumpMessages()
{
    Recorder.Pumps++;
}

// Each text set also counts as one pump, as PumpMessages is called at the end.
void SetControlText(Control Which, const std::string& Text)
{
    if (std::string* Shown = TextOf(Which))
        *Shown = Text;
    if (Which == Control::InfoBox)
        Recorder.InfoBoxSets++;
    PumpMessages();
}

void ShowBox(const std::string& Text, const std::string& Caption, BoxKind Kind)
{
    Recorder.Boxes.push_back({Text, Caption, Kind});
}

bool AskYesNoBox(const std::string& Text, const std::string& Caption)
{
    // A question is recorded as a Question box before its answer is taken.
    Recorder.Boxes.push_back({Text, Caption, BoxKind::Question});
    return Answer();
}

bool OpenMainWindow()
{
    Recorder.Steps.push_back("open window");
    return true;
}

void DiscardMainWindow()
{
    Recorder.Steps.push_back("discard window");
}

void ShowMainWindow()
{
    Recorder.Steps.push_back("show window");
}

// Returns the startup code unchanged, since no loop runs.
int RunMessageLoop(int StartupRunCode)
{
    Recorder.Steps.push_back("message loop");
    return StartupRunCode;
}

// State.Ui is updated as well, so code that reads it sees the change as it would with the real
// window.
void SetUiState(UiState Ui)
{
    State.Ui = Ui;
    Recorder.UiStates.push_back(Ui);
}

void ShowRebuildProgress(int32_t Done, int32_t Expected)
{
    Recorder.Progress.push_back({Done, Expected});
}

// Empties Lines, so earlier lines are gone; RemoveLastLine on an empty list does nothing.
void ClearOutputList()
{
    Recorder.Lines.clear();
}

void EndTargetChoice()
{
    Recorder.Steps.push_back("end target choice");
}

// The window itself, as the window's handlers ask it.

std::string PlatformGetControlText(Control Which)
{
    std::string* Shown = TextOf(Which);
    return Shown ? *Shown : std::string();
}

void PlatformSendEnableNotice(Control Which, bool Enabled)
{
    Step(Enabled ? "enable notice" : "disable notice", Which);
}

void PlatformClickControl(Control Which)
{
    Step("click", Which);
}

void PlatformSetWaitCursor(bool Wait)
{
    Recorder.Steps.push_back(Wait ? "wait cursor" : "arrow cursor");
}

void PlatformDestroyMainWindow()
{
    Recorder.Steps.push_back("destroy window");
}

bool PlatformAskYesNo(const std::string& Text, const std::string& Caption, BoxKind Kind)
{
    Recorder.Boxes.push_back({Text, Caption, Kind});
    return Answer();
}

// Records the request, then hands out the next scripted file. With none left the dialog counts as
// cancelled and Chosen is left untouched.
bool PlatformChooseFile(const std::string& Initial, const std::string& Title, std::string& Chosen)
{
    Recorder.Steps.push_back("choose file \"" + Initial + "\" titled \"" + Title + "\"");
    if (Recorder.Chosen.empty())
        return false;
    Chosen = Recorder.Chosen.front();
    Recorder.Chosen.pop_front();
    return true;
}

void PlatformRunHidden(const std::string& CommandLine)
{
    Recorder.Steps.push_back("run " + CommandLine);
}
