// The pending error code and the fault-injection hook that both platform layers share.
#pragma once

#include <cstdint>

// Counts one file operation for PlatformFailAfter. True when the hook refuses this operation;
// RefusalCode is then left pending and the caller must do nothing but report failure.
//
// A second test hook stops the whole process, as kill -9 would, just before the N-th file
// operation, N taken from the environment variable TARNWEL_TEST_KILL_AFTER; tests of what a
// killed run leaves behind use it on the programs themselves.
bool RefusedByTestHook(int32_t RefusalCode);

// Ends the process at once: no cleanup, no flushing, no exit code of its own choosing.
[[noreturn]] void PlatformStopAbruptly();
