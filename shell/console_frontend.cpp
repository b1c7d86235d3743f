// The console front end: the output list on stdout, boxes and questions on stderr and stdin.
//
// The last output line is held back until the next one arrives, because a later text may still
// take it back and complete it; stdout thus carries every line only in its final form.
//
// When stderr is a terminal, a rebuild shows its progress there on one line, redrawn in place
// and blanked out before anything else is printed; redirected output never carries it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_text.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "shell/startup.h"
#include "texts/readable_size.h"
#include "texts/window_ops.h"

// Redraws come at most this often, so a fast rebuild costs no more than a few writes.
constexpr std::chrono::milliseconds ProgressInterval(100);
// The progress line stays within the narrowest usual terminal, so that it never wraps and a
// carriage return always brings the cursor back to its start.
constexpr size_t ProgressWidth = 79;

struct ConsoleState {
    std::string HeldLine; // the last output line, not yet printed
    bool HoldingLine = false;
    bool ProgressOnTerminal = false; // stderr is a terminal, where the progress line may show
    size_t ProgressShown = 0;        // characters of the progress line on the screen; 0: none
    std::chrono::steady_clock::time_point ProgressDrawn; // when it was last drawn
};

static ConsoleState Console;

// Blanks out the progress line and leaves the cursor at its start (no escape sequences, which
// not every Windows console understands).
static void ClearProgress()
{
    if (Console.ProgressShown == 0)
        return;
    std::string Blank = "\r" + std::string(Console.ProgressShown, ' ') + "\r";
    std::fputs(Blank.c_str(), stderr);
    std::fflush(stderr);
    Console.ProgressShown = 0;
}

// "Rebuilding "NAME": DONE of EXPECTED", the name shortened at its start to fit the width.
static std::string ProgressLine(int32_t Done, int32_t Expected)
{
    std::string Amount = ": " + ReadableSize(Done) + " of " + ReadableSize(Expected);
    std::string Name = State.CurrentFileName;
    size_t Room = ProgressWidth - std::string("Rebuilding \"\"").size() - Amount.size();
    if (Name.size() > Room) {
        size_t Cut = Name.size() - (Room - 3);
        while (Cut < Name.size() && ((unsigned char)Name[Cut] & 0xC0) == 0x80)
            Cut++; // not inside a UTF-8 character
        Name = "..." + Name.substr(Cut);
    }
    return "Rebuilding \"" + Name + "\"" + Amount;
}

void ShowRebuildProgress(int32_t Done, int32_t Expected)
{
    // A rebuild that its first write finishes shows nothing, or a folder of small files would flicker.
    if (!Console.ProgressOnTerminal || (Console.ProgressShown == 0 && Done >= Expected))
        return;
    auto Now = std::chrono::steady_clock::now();
    if (Console.ProgressShown > 0 && Now - Console.ProgressDrawn < ProgressInterval)
        return;
    Console.ProgressDrawn = Now;
    std::string Line = ProgressLine(Done, Expected);
    size_t Shown = Line.size();
    if (Shown < Console.ProgressShown)
        Line += std::string(Console.ProgressShown - Shown, ' '); // over the rest of a longer line
    std::fputs(("\r" + Line).c_str(), stderr);
    std::fflush(stderr);
    Console.ProgressShown = std::max(Shown, Console.ProgressShown);
}

static void PrintHeldLine()
{
    ClearProgress();
    if (!Console.HoldingLine)
        return;
    std::fwrite(Console.HeldLine.data(), 1, Console.HeldLine.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    Console.HoldingLine = false;
}

// Box texts use CR LF (and the description CR CR LF) for line ends; a console wants LF.
static std::string ConsoleLines(const std::string& Text)
{
    std::string Out;
    for (char C : Text)
        if (C != '\r')
            Out += C;
    return Out;
}

static void PrintBox(const std::string& Caption, const std::string& Text)
{
    PrintHeldLine();
    std::string Body = ConsoleLines(Text);
    std::fprintf(stderr, "%s:\n%s\n", Caption.c_str(), Body.c_str());
    std::fflush(stderr);
}

void AddLine(const std::string& Text)
{
    PrintHeldLine();
    Console.HeldLine = Text;
    Console.HoldingLine = true;
}

void RemoveLastLine()
{
    Console.HoldingLine = false;
}

void PumpMessages()
{
}

void SetControlText(Control Which, const std::string& Text)
{
    if (Which != Control::InfoBox)
        return;
    PrintHeldLine();
    std::string Body = ConsoleLines(PlatformDescriptionForConsole(Text));
    std::fprintf(stderr, "%s\n", Body.c_str());
    std::fflush(stderr);
}

void ShowBox(const std::string& Text, const std::string& Caption, BoxKind)
{
    PrintBox(Caption, Text);
}

// A console run has no buttons to hold back while it works.
void SetUiState(UiState)
{
}

bool AskYesNoBox(const std::string& Text, const std::string& Caption)
{
    PrintBox(Caption, Text + " [y/N]");
    char Line[64];
    if (!std::fgets(Line, sizeof Line, stdin))
        return false;
    std::string Answer(Line);
    while (!Answer.empty() && (Answer.back() == '\n' || Answer.back() == '\r'))
        Answer.pop_back();
    for (char& C : Answer)
        if (C >= 'A' && C <= 'Z')
            C = (char)(C - 'A' + 'a');
    return Answer == "y" || Answer == "yes";
}

// A console has no window: its program ends with the startup run, and that run's outcome is its
// exit code.
bool OpenMainWindow()
{
    return true;
}

void DiscardMainWindow()
{
}

void ShowMainWindow()
{
}

int RunMessageLoop(int StartupRunCode)
{
    return StartupRunCode;
}

void ClearOutputList()
{
}

void EndTargetChoice()
{
}

int main(int argc, char** argv)
{
    std::string Line = PlatformCommandLine();
    std::vector<std::string> Tokens;
    Console.ProgressOnTerminal = PlatformStderrIsTerminal();
    if (!Line.empty())
        Tokens = SplitCommandLine(Line);
    else
        Tokens.assign(argv, argv + argc);
    int Code = ApplierMain(Tokens);
    PrintHeldLine();
    return Code;
}
