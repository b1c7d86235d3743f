// Lets files be built side by side only while the memory that they take together stays within
// the budget.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct MemoryGate {
    std::mutex Lock;
    std::condition_variable Freed;
    int64_t Budget = 0;
    int64_t InUse = 0;
    int Running = 0;
};

// Waits until Bytes fit beside what the files being built take (at once when none is), then
// counts them in.
void EnterGate(MemoryGate& Gate, int64_t Bytes);
void LeaveGate(MemoryGate& Gate, int64_t Bytes);
