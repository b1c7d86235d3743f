// The window's decisions without a window: what each action does in Idle and Busy, the rules of
// its texts, the links, the run starter's window steps and the entry's, read from the recorder.
#include <gtest/gtest.h>

#include <algorithm>

#include "container/abort.h"
#include "core/applier_state.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "texts/fixed_texts.h"
#include "shell/main_window.h"
#include "texts/message_catalogue.h"
#include "shell/run_starter.h"
#include "shell/startup.h"
#include "tests/support/delta_fixtures.h"
#include "tests/support/recording_window.h"
#include "tests/support/scratch.h"

namespace {

using Steps = std::vector<std::string>;

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both are reset before every test, so each test's expected steps start from nothing.
        ResetApplierState();
        ResetRecorder();
    }
};

bool Took(const std::string& Step)
{
    // Looks for the step anywhere in the recording, in any order.
    return std::find(Recorder.Steps.begin(), Recorder.Steps.end(), Step) != Recorder.Steps.end();
}

TEST(ControlText, DropsALeadingDotBackslash)
{
    const struct {
        const char* Given;
        const char* Shown;
    } Cases[] = {
        {".\\", ""},  {".", "."},          {".\\bin\\app.exe", "bin\\app.exe"}, {".\\.\\x", ".\\x"},
        {"", ""},     {"C:\\.\\a", "C:\\.\\a"}, {"..\\up", "..\\up"},
    };
    // Only one leading ".\" is removed. ".\.\x" keeps its second one, and "." alone or a ".\"
    // later in the path stays as given.
    for (const auto& Case : Cases)
        EXPECT_EQ(ShownControlText(Case.Given), Case.Shown) << Case.Given;
}

// A text ending in a backslash gets "." added, so the dialog opens inside that folder, and a
// result too long for the buffer gives "". For example, "C:" plus 247 characters is 249 and kept,
// while "C:\" plus 247 is 250 and dropped. "C" plus 246 plus "\" becomes 249 with the dot and is
// kept.
TEST(BrowseStart, AFolderIsEnteredAndALongNameIsDropped)
{
    const std::string Long(247, 'x');
    const struct {
        std::string EditText;
        std::string Initial;
    } Cases[] = {
        {"", ""},
        {"C:\\App\\", "C:\\App\\."},
        {"C:\\App", "C:\\App"},
        {"\\", "\\."},
        // The second byte of a Big5 character may be 0x5C without being a backslash.
        {"C:\\\xA5\x5C", "C:\\\xA5\x5C"},
        {"C:\\\xA5\x5C\\", "C:\\\xA5\x5C\\."},
        {"C:\\a\\\xA5\x5C" "b\\", "C:\\a\\\xA5\x5C" "b\\."},
        // 249 characters and the terminating zero fill the dialog's buffer.
        {"C:" + Long, "C:" + Long},
        {"C:\\" + Long, ""},
        {"C" + Long.substr(1) + "\\", "C" + Long.substr(1) + "\\."},
        {"C:" + Long + "\\", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(InitialFileName(Case.EditText), Case.Initial) << Case.EditText;
}

TEST_F(Window, LinksRunTheirCommandWithinTheirBoxes)
{
    const std::string Mail = std::string("run cmd /c start mailto:") + ContactMail;
    const std::string Web = std::string("run cmd /c start ") + ContactPage;
    // From the cases, the mail box spans x 16 to 173 and the web box x 174 to 238, both on y 349
    // to 361. Coordinates of 65535 stay outside both boxes and do not wrap into them.
    const struct {
        int X, Y;
        std::string Step; // empty: nothing runs
    } Cases[] = {
        {100, 355, Mail}, {200, 355, Web}, {300, 355, ""}, {16, 349, Mail}, {15, 355, ""},
        {173, 361, Mail}, {174, 361, Web}, {238, 349, Web}, {239, 355, ""}, {100, 348, ""},
        {100, 362, ""},   {65535, 355, ""}, {100, 65535, ""},
    };
    for (const auto& Case : Cases) {
        ResetRecorder();
        OnLeftButtonDown(Case.X, Case.Y);
        EXPECT_EQ(Recorder.Steps, Case.Step.empty() ? Steps{} : Steps{Case.Step}) << Case.X << "," << Case.Y;
    }
}

TEST_F(Window, UiStatesSetTheExitTextTheNoticesAndTheCursor)
{
    // Exit is enabled only in Idle, and Apply only in Idle with text in the edit. A confirmed
    // close destroys the window only once the state is Idle. The exit label never changes, and
    // every change pumps messages.
    const struct {
        UiState Ui;
        const char* EditText;
        bool AbortRequested;
        Steps Expected;
    } Cases[] = {
        {UiState::Idle, "", false, {"enable notice ExitButton", "disable notice ApplyButton", "arrow cursor"}},
        {UiState::Idle, "C:\\App", false, {"enable notice ExitButton", "enable notice ApplyButton", "arrow cursor"}},
        {UiState::Busy, "C:\\App", false, {"disable notice ExitButton", "disable notice ApplyButton", "wait cursor"}},
        // A close confirmed during the run that has just ended.
        {UiState::Idle, "", true,
         {"enable notice ExitButton", "disable notice ApplyButton", "arrow cursor", "destroy window"}},
        {UiState::Busy, "", true, {"disable notice ExitButton", "disable notice ApplyButton", "wait cursor"}},
    };
    for (const auto& Case : Cases) {
        ResetRecorder();
        Recorder.TargetEdit = Case.EditText;
        State.AbortRequested = Case.AbortRequested;
        ApplyUiState(Case.Ui);
        EXPECT_EQ(State.Ui, Case.Ui);
        EXPECT_EQ(Recorder.ExitButton, ExitLabel);
        EXPECT_EQ(Recorder.Steps, Case.Expected);
        EXPECT_GT(Recorder.Pumps, 0);
    }
}

// Busy keeps every button from acting; the edits and the output list never act.
TEST_F(Window, CommandsActOnlyInIdle)
{
    const struct {
        Control Which;
        UiState Ui;
        Steps Expected;
    } Cases[] = {
        {Control::ExitButton, UiState::Idle, {"destroy window"}},
        {Control::ExitButton, UiState::Busy, {}},
        {Control::BrowseButton, UiState::Idle, {"choose file \"C:\\App\\.\" titled \"" + std::string(BrowseTitle) + "\""}},
        {Control::BrowseButton, UiState::Busy, {}},
        {Control::ApplyButton, UiState::Busy, {}},
        {Control::TargetEdit, UiState::Idle, {}},
        {Control::InfoBox, UiState::Idle, {}},
        {Control::OutputList, UiState::Idle, {}},
    };
    for (const auto& Case : Cases) {
        ResetRecorder();
        State.Ui = Case.Ui;
        Recorder.TargetEdit = "C:\\App\\";
        OnControlCommand(Case.Which);
        EXPECT_EQ(Recorder.Steps, Case.Expected) << (int)Case.Which << " in " << (int)Case.Ui;
        EXPECT_TRUE(Recorder.Boxes.empty());
    }
}

// With an empty edit, Apply still takes the text, leaving TargetPath empty, and no run starts.
TEST_F(Window, ApplyTakesTheEditTextAndRunsOnlyWithOne)
{
    State.TargetPath = "before";
    OnControlCommand(Control::ApplyButton);
    EXPECT_EQ(State.TargetPath, "");
    EXPECT_TRUE(Recorder.UiStates.empty());

    // No patch file: the run starts and ends in its error box. The startup run's search mode,
    // still on while that run ends, is not this run's.
    Recorder.TargetEdit = "C:\\Elsewhere";
    State.SearchMode = true;
    OnControlCommand(Control::ApplyButton);
    EXPECT_FALSE(State.SearchMode);
    EXPECT_EQ(State.TargetPath, "C:\\Elsewhere");
    // The run passes through Busy back to Idle, and the missing patch ends it in a single error
    // box.
    EXPECT_EQ(Recorder.UiStates, (std::vector<UiState>{UiState::Busy, UiState::Idle}));
    ASSERT_EQ(Recorder.Boxes.size(), 1u);
    EXPECT_EQ(Recorder.Boxes[0].Caption, RunErrorCaption);
}

// Only the lower-case e, b and a act, only in Idle, and each is recorded as a click of its button.
TEST_F(Window, AltActsAsAClickForLowerCaseLettersInIdle)
{
    const struct {
        unsigned Character;
        UiState Ui;
        Steps Expected;
    } Cases[] = {
        {'e', UiState::Idle, {"click ExitButton"}}, {'b', UiState::Idle, {"click BrowseButton"}},
        {'a', UiState::Idle, {"click ApplyButton"}}, {'E', UiState::Idle, {}},
        {'B', UiState::Idle, {}},                  {'A', UiState::Idle, {}},
        {'x', UiState::Idle, {}},                  {' ', UiState::Idle, {}},
        {'e', UiState::Busy, {}},                  {'b', UiState::Busy, {}},
        {'a', UiState::Busy, {}},
    };
    for (const auto& Case : Cases) {
        ResetRecorder();
        State.Ui = Case.Ui;
        OnAltCharacter(Case.Character);
        EXPECT_EQ(Recorder.Steps, Case.Expected) << (char)Case.Character << " in " << (int)Case.Ui;
    }
}

TEST_F(Window, CloseAsksOnlyDuringARunAndOnlyRequestsTheAbort)
{
    // Outside a run, a close destroys the window at once without asking.
    OnCloseRequest();
    EXPECT_EQ(Recorder.Steps, Steps{"destroy window"});
    EXPECT_TRUE(Recorder.Boxes.empty());

    // During a run, the answer only sets AbortRequested and the window is never destroyed here,
    // whether the answer is yes or no.
    for (bool Yes : {false, true}) {
        ResetRecorder();
        State.Ui = UiState::Busy;
        State.AbortRequested = false;
        Recorder.Answers = {Yes};
        OnCloseRequest();
        ASSERT_EQ(Recorder.Boxes.size(), 1u);
        EXPECT_EQ(Recorder.Boxes[0].Text, ConfirmText);
        EXPECT_EQ(Recorder.Boxes[0].Caption, ConfirmCaption);
        EXPECT_EQ(Recorder.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_EQ(State.AbortRequested, Yes);
        EXPECT_TRUE(Recorder.Steps.empty());
    }
}

TEST_F(Window, BrowseTakesTheChosenFileAndACancelChangesNothing)
{
    State.TargetPath = "before";
    Recorder.TargetEdit = "C:\\App\\";
    Recorder.Chosen = {"C:\\App\\bin\\app.exe"};
    BrowseForTarget();
    EXPECT_EQ(State.TargetPath, "C:\\App\\bin\\app.exe");
    EXPECT_EQ(Recorder.TargetEdit, "C:\\App\\bin\\app.exe");
    EXPECT_EQ(Recorder.UiStates, std::vector<UiState>{UiState::Idle});

    // The recorder is reset and nothing is chosen, which stands for a cancel. The dialog starts
    // from the typed text, and both the target and the edit keep their earlier values. Each browse
    // ends in Idle.
    ResetRecorder();
    Recorder.TargetEdit = "typed";
    BrowseForTarget();
    EXPECT_EQ(Recorder.Steps.front(), "choose file \"typed\" titled \"" + std::string(BrowseTitle) + "\"");
    EXPECT_EQ(State.TargetPath, "C:\\App\\bin\\app.exe");
    EXPECT_EQ(Recorder.TargetEdit, "typed");
    EXPECT_EQ(Recorder.UiStates, std::vector<UiState>{UiState::Idle});
}

// Runs against a scratch tree: a patch from Old to New for the file a.txt.
class WindowRun : public Window {
protected:
    std::string Folder;
    std::string Target;
    const std::string Old = "the old content\n";
    const std::string New = "the new content, a bit longer\n";

    // Before each test, a patch is written that takes a.txt from Old to New and names a backup
    // folder.
    void SetUp() override
    {
        Window::SetUp();
        Folder = MakeScratch("window");
        Target = Folder + "/app";
        State.PatchPath = Folder + "/update.pat";
        PatchSpec Layout;
        Layout.BackupDirName = "backup";
        Layout.Records = {ChainRecord("a.txt", {Bytes(Old), Bytes(New)})};
        WritePatch(Layout, State.PatchPath);
    }
    void TearDown() override
    {
        // What a run left open is closed before the scratch folder is removed.
        Cleanup();
        PlatformClose(State.PatchFile);
        RemoveScratch(Folder);
    }
};

TEST_F(WindowRun, OnlyARunThatAppliedEndsTheTargetChoice)
{
    // A target that holds neither version makes StartRun return 2 without ending the target
    // choice. The earlier line must be gone, so that the first line is this run's checking
    // message.
    WriteBytes(Target + "/a.txt", Bytes("neither version\n"));
    State.TargetPath = Target;
    Recorder.Lines = {"a line of an earlier run"};
    EXPECT_EQ(StartRun(), 2);
    EXPECT_EQ(Recorder.UiStates, (std::vector<UiState>{UiState::Busy, UiState::Idle}));
    EXPECT_FALSE(Took("end target choice"));
    ASSERT_FALSE(Recorder.Lines.empty());
    EXPECT_EQ(Recorder.Lines[0] + "\r\n", FormatCatalogueMessage(Msg::CheckingTarget));

    // With Old in place, the run returns 0, ends the target choice and leaves New in a.txt.
    ResetRecorder();
    WriteBytes(Target + "/a.txt", Bytes(Old));
    EXPECT_EQ(StartRun(), 0);
    EXPECT_EQ(Recorder.UiStates, (std::vector<UiState>{UiState::Busy, UiState::Idle}));
    EXPECT_TRUE(Took("end target choice"));
    EXPECT_EQ(ReadBytes(Target + "/a.txt"), Bytes(New));
}

// The window is made before the patch is read and shown only for a valid patch.
TEST_F(WindowRun, TheEntryOpensShowsOrDiscardsTheWindow)
{
    WriteBytes(Target + "/a.txt", Bytes(Old));
    // Without a patch argument the entry exits 1 before any window is made. A missing patch exits
    // 255 after the window is opened and discarded. A valid patch with a target shows the window,
    // ends the choice and enters the loop, with the patch file closed afterwards.
    const struct {
        std::vector<std::string> Tokens;
        int ExitCode;
        Steps Expected;
    } Cases[] = {
        {{"tarnwel"}, 1, {}},
        {{"tarnwel", Folder + "/missing.pat"}, 255, {"open window", "discard window"}},
        {{"tarnwel", State.PatchPath, Target}, 0, {"open window", "show window", "end target choice", "message loop"}},
    };
    for (const auto& Case : Cases) {
        ResetApplierState();
        ResetRecorder();
        EXPECT_EQ(ApplierMain(Case.Tokens), Case.ExitCode);
        EXPECT_EQ(Recorder.Steps, Case.Expected);
        if (Case.ExitCode == 0) {
            EXPECT_EQ(Recorder.UiStates.back(), UiState::Idle);
            EXPECT_FALSE(State.PatchFile.IsOpen);
        }
    }
}

} // namespace
