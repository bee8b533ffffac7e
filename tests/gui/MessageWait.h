#pragma once

// Waiting on the message thread in the editor tests: for what has been posted
// to have run, or for the running timers to have been called. Never for a
// while: a busy machine only makes these take longer.

#include "ConditionWait.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace brimvale::test
{
// Runs the message loop until a call posted now has run, which is after
// everything posted before it (the queue keeps its order); what those calls
// post in turn runs as well, three posts deep.
inline void drainMessages()
{
    for (int depth = 0; depth < 3; ++depth)
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        if (! runMessagesUntil ([&reached] { return reached->load(); }))
        {
            ADD_FAILURE() << "the message loop stopped running posted calls";
            return;
        }
    }
}

// Runs the message loop until every timer already running with an interval of
// up to `intervalMs` has been called at least once. Timers are called in the
// order they fall due, and one of that interval started now falls due after
// all of them.
[[nodiscard]] inline bool runMessagesUntilTimersRan (int intervalMs)
{
    struct Probe : juce::Timer
    {
        bool called = false;
        void timerCallback() override
        {
            called = true;
            stopTimer();
        }
    } probe;
    probe.startTimer (intervalMs);
    return runMessagesUntil ([&probe] { return probe.called; });
}
} // namespace brimvale::test
