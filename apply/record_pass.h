// One pass over the record stream: check that every file can be produced, or apply the patch.
#pragma once

// What a pass over the record stream is for.
enum class PassKind {
    Probe, // the target search's quiet check: no lines, and false as soon as a file cannot be made
    Check, // the check pass: proves every file can be made, and reports each
    Apply, // the apply pass: makes the files, backs up the old ones and writes the embedded ones
};

// False when a file the patch needs cannot be made; aborts the run on a failure.
bool RecordPass(PassKind Kind);
