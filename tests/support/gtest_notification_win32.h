// googletest's Notification for a compiler whose threads run on Win32 and have no std::mutex.
// googletest takes it instead of its own when GTEST_HAS_NOTIFICATION_ is set; tests/CMakeLists.txt
// puts it in front of every source for such a compiler. Only googletest's thread helper, which
// our tests never start, waits on it, so a spinning wait on an atomic flag serves.
#pragma once

#include <atomic>

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { Notified.store(true); }
    void WaitForNotification()
    {
        while (!Notified.load()) {
        }
    }

private:
    std::atomic<bool> Notified{false};
};

} // namespace internal
} // namespace testing
