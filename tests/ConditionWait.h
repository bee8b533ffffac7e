#pragma once

// Waiting in tests. A test that needs a worker (a render thread, an analysis
// worker, a wave builder, a message-thread callback) to have done something
// waits for that very thing: a count the worker publishes, a future, a flag.
// It never sleeps for a while and hopes, and it never gives up after a time
// that a busy machine could take: the only limit is the guard against a
// worker that has stopped for good, far beyond any load, and CTest's own
// time limit behind it.

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace brimvale::test
{
// A worker that has not done its part in this long has stopped (a deadlock,
// a lost request): the wait then fails, with the test's own message.
constexpr std::chrono::seconds stoppedWorkerGuard { 120 };
// The same in milliseconds, for a product's own bounded wait (a wave or table
// builder's "wait until idle"), which then only gives up on a stopped worker.
constexpr int stoppedWorkerGuardMs = (int) std::chrono::milliseconds (stoppedWorkerGuard).count();

// Blocks the calling thread until `done()` holds, giving the core to the
// workers in between. False only when the guard ran out.
template <typename Condition>
[[nodiscard]] bool waitUntil (Condition&& done)
{
    const auto guard = std::chrono::steady_clock::now() + stoppedWorkerGuard;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > guard)
            return done();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

// The same on the message thread: runs the message loop (timers, posted
// calls, repaints) until `done()` holds. False only when the guard ran out.
template <typename Condition>
[[nodiscard]] bool runMessagesUntil (Condition&& done)
{
    const auto guard = std::chrono::steady_clock::now() + stoppedWorkerGuard;
    auto* mm = juce::MessageManager::getInstance();
    while (! done())
    {
        if (std::chrono::steady_clock::now() > guard)
            return done();
        mm->runDispatchLoopUntil (1);
    }
    return true;
}

// Runs the message loop until every message posted before this call (an
// async update, a posted call, a change message) has been delivered: the
// queue is first in, first out, so a marker posted now comes after them.
// False only when the guard ran out.
[[nodiscard]] inline bool runPostedMessages()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return runMessagesUntil ([&delivered] { return delivered->load(); });
}
} // namespace brimvale::test
