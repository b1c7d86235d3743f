// A window stand-in for tests: it records every line, box, question and window step, and answers
// questions and the file dialog from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/applier_state.h"

struct RecordedBox {
    std::string Text;
    std::string Caption;
    BoxKind Kind = BoxKind::Plain;
};

struct RecordingWindow {
    std::vector<std::string> Lines;  // the output list as it stands
    std::vector<RecordedBox> Boxes;  // boxes and questions, in order
    std::string InfoBox;             // last text of the info box
    std::string TargetEdit;          // last text of the target edit
    std::string ExitButton;          // last text of the exit button
    std::deque<bool> Answers;        // answers to the next questions; No when empty
    std::deque<std::string> Chosen;  // files chosen in the next file dialogs; cancelled when empty
    std::vector<UiState> UiStates;   // the run states shown, in order
    std::vector<std::string> Steps;  // what was asked of the window itself, e.g. "destroy window"
    int Pumps = 0;                   // PumpMessages calls
    std::vector<std::pair<int32_t, int32_t>> Progress; // rebuild progress reports: done, expected
    int InfoBoxSets = 0;             // texts given to the info box
};

extern RecordingWindow Recorder;

void ResetRecorder();
