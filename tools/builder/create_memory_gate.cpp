// Counts the memory of the files being built under one lock and wakes the waiting builds when a
// file is done.
#include "tools/builder/create_memory_gate.h"

void EnterGate(MemoryGate& Gate, int64_t Bytes)
{
    std::unique_lock<std::mutex> Hold(Gate.Lock);
    Gate.Freed.wait(Hold, [&]() { return Gate.Running == 0 || Gate.InUse + Bytes <= Gate.Budget; });
    Gate.InUse += Bytes;
    Gate.Running++;
}

void LeaveGate(MemoryGate& Gate, int64_t Bytes)
{
    {
        std::lock_guard<std::mutex> Hold(Gate.Lock);
        Gate.InUse -= Bytes;
        Gate.Running--;
    }
    Gate.Freed.notify_all();
}
