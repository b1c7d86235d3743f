// The names the records of one pass have used, so that a patch naming one file twice is refused.
#pragma once

// Starts a pass with no names seen.
void ForgetRecordNames();

// Ends the run with message 0 when an earlier record of this pass bears the current record's name
// as the target's file system compares names: without regard to case, either separator.
void NoteRecordName();
