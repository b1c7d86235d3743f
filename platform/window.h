// The window seam: the windowed applier's one window as plain procedures, and the handlers that
// the window calls when the user acts. The Win32 layer implements the procedures and the shell
// the handlers, so every decision stays portable and the Win32 side only carries it out.
#pragma once

#include <cstdint>
#include <string>

#include "core/applier_state.h"

// The texts the window shows of its own, in the system's character set; the shell hands them
// over from its texts table.
struct WindowTexts {
    const char* Title;
    const char* ApplyLabel;
    const char* BrowseLabel;
    const char* TargetLabel;   // painted left of the target edit, which starts after it
    const char* InfoHeading;   // painted above the description
    const char* OutputHeading; // painted above the output list
    const char* AuthorLabel;
    const char* MailLink;
    const char* WebLink;
    const char* LinkUnderline; // painted over each link's text
};

// The window's life.
bool PlatformRegisterWindowClass();
void PlatformUnregisterWindowClass();
bool PlatformCreateMainWindow(const WindowTexts& Texts); // hidden; false when it cannot be made
void PlatformShowMainWindow();                           // show and paint at once
void PlatformDestroyMainWindow();                        // posts the quit request; harmless twice
int PlatformMessageLoop();                               // until the quit request; its code
// Lets pending messages run and returns without waiting. It looks at the queue at most every
// few milliseconds: a look costs a trip to the system, and the decoder asks for one per command.
void PlatformPumpMessages();

// The controls.
void PlatformSetControlText(Control Which, const std::string& Text);
std::string PlatformGetControlText(Control Which); // at most 997 characters
void PlatformSendEnableNotice(Control Which, bool Enabled); // the notice only, not the state
void PlatformHideControl(Control Which);
void PlatformDisableControl(Control Which);
void PlatformClickControl(Control Which); // sends the main window the control's command
void PlatformSetWaitCursor(bool Wait);
void PlatformAddListLine(const std::string& Text);
void PlatformDeleteListLine(int32_t Index);
void PlatformShowListLine(int32_t Index); // scrolls the list so that the line is its top one
void PlatformClearList();

// Boxes, the file dialog and other programs. Boxes are owned by the main window once it exists.
void PlatformShowBox(const std::string& Text, const std::string& Caption, BoxKind Kind); // OK
bool PlatformAskYesNo(const std::string& Text, const std::string& Caption, BoxKind Kind); // true: Yes
// The file-open dialog, starting with Initial as its file name; false when cancelled.
bool PlatformChooseFile(const std::string& Initial, const std::string& Title, std::string& Chosen);
void PlatformRunHidden(const std::string& CommandLine); // started and not waited for
constexpr int32_t ChooseFileCapacity = 250;  // characters of the dialog's file name, with its zero

// Handlers the shell defines: the window procedure passes each user action to one of them.
void OnControlCommand(Control Which);   // a button was clicked, or an edit sent a notice
void OnAltCharacter(unsigned Character); // Alt with a character key
void OnCloseRequest();                  // the close box, or the system menu's close
void OnLeftButtonDown(int X, int Y);    // in client coordinates
