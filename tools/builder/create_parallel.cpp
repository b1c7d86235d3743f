// A plain pool: threads take the next item from a shared counter until none is left.
#include "tools/builder/create_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

void RunInParallel(const std::vector<size_t>& Order, int Jobs, const std::function<void(size_t)>& Work,
                   const std::function<void()>& Finished)
{
    std::atomic<size_t> Next{0};
    std::mutex FinishedLock;
    auto Worker = [&]() {
        // Next++ is an atomic fetch-and-add, so each position of Order is taken by exactly one
        // thread, and every thread leaves once the counter passes the end.
        for (size_t Taken = Next++; Taken < Order.size(); Taken = Next++) {
            Work(Order[Taken]);
            // The lock makes Finished run one call at a time, even though Work runs on several
            // threads at once.
            std::lock_guard<std::mutex> Hold(FinishedLock);
            Finished();
        }
    };
    // There are never more threads than items: Jobs 8 with 3 items gives 3, Jobs 0 or below gives
    // 1, and an empty Order gives none.
    size_t Threads = std::min<size_t>((size_t)(Jobs < 1 ? 1 : Jobs), Order.size());
    std::vector<std::thread> Pool;
    for (size_t i = 1; i < Threads; i++)
        Pool.emplace_back(Worker);
    // The calling thread is one of the workers, so only Threads - 1 threads are started.
    Worker();
    for (std::thread& Thread : Pool)
        Thread.join();
}

void RunTasks(size_t Count, int Jobs, const std::function<void(size_t)>& Work)
{
    std::vector<size_t> Order(Count);
    for (size_t i = 0; i < Count; i++)
        Order[i] = i;
    std::exception_ptr Failure;
    std::atomic<bool> Failed{false};
    std::mutex FailureLock;
    RunInParallel(
        Order, Jobs,
        [&](size_t i) {
            // Once a failure is seen, items not yet started return at once, while those already
            // running finish.
            if (Failed)
                return;
            try {
                Work(i);
            } catch (...) {
                std::lock_guard<std::mutex> Hold(FailureLock);
                if (!Failure)
                    Failure = std::current_exception();
                Failed = true;
            }
        },
        []() {});
    if (Failure)
        std::rethrow_exception(Failure);
}
