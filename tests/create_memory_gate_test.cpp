// The gate that keeps files built side by side within the memory budget.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tools/builder/create_memory_gate.h"

namespace {

// Enters with Bytes on a thread of its own and leaves at once, noting that it got in.
struct Entrant {
    std::atomic<bool> In{false};
    std::thread Thread;

    Entrant(MemoryGate& Gate, int64_t Bytes)
        : Thread([&Gate, Bytes, this]() {
              EnterGate(Gate, Bytes);
              In = true;
              LeaveGate(Gate, Bytes);
          })
    {
    }
};

TEST(MemoryGate, HoldsBackWhatDoesNotFitBesideTheRunningBuilds)
{
    MemoryGate Gate;
    Gate.Budget = 10;
    EnterGate(Gate, 6);
    Entrant Fits(Gate, 4);
    Fits.Thread.join();
    EXPECT_TRUE(Fits.In);
    Entrant TooLarge(Gate, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(TooLarge.In); // 6 + 5 is over the budget while the first build runs
    LeaveGate(Gate, 6);
    TooLarge.Thread.join();
    EXPECT_TRUE(TooLarge.In);
    EXPECT_EQ(Gate.InUse, 0);
}

TEST(MemoryGate, LetsALoneBuildRunWhateverItsSize)
{
    MemoryGate Gate;
    Gate.Budget = 10;
    Entrant Alone(Gate, 25);
    Alone.Thread.join();
    EXPECT_TRUE(Alone.In);
}

} // namespace
