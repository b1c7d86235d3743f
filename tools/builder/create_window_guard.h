// Checks that a delta keeps away from the bytes a checksum window leaves out: those bytes differ
// from one installation to the next, so a delta that read them would rebuild different files.
#pragma once

#include <cstdint>

#include "tools/writer/delta_commands.h"
#include "tools/writer/patch_writer.h"

// Follows the commands of one delta, in order, the way the decoder positions its reads; Hit
// turns true when a copy, an added tail or an added literal piece takes old-file bytes inside
// the window. Positions are 64-bit so that hostile sums cannot wrap.
struct WindowReads {
    int64_t BaseSize = 0;
    int64_t WindowStart = 0;
    int64_t WindowEnd = 0;
    bool AddDeltas = true;
    uint8_t BlockSize = 0;
    int64_t CopyPosition = 0;
    int64_t CopyLength = 0;
    int64_t DeltaLength = 0;
    bool Hit = false;
};

void StartWindowReads(WindowReads& Reads, const DeltaSettings& Settings, const CrcWindowSpec& Window);
void TrackWindowReads(WindowReads& Reads, const DeltaCommand& Command);
