#pragma once

// Hands immutable tables built off the audio thread to the audio thread.
//
// A builder (the message thread, or the table worker for changes made on
// other threads) holds the build lock while it builds and publishes. It
// publishes a new pending table under a spin lock; the
// audio thread takes the pending pointer over once per block with a single
// try of that lock (when the message thread holds it, the hand-off simply
// waits for the next block). Replaced pending tables wait in a retired list
// until only the list holds them, and only the message thread releases them,
// so the audio thread never frees a table. The audio thread never takes the
// build lock.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace brimvale
{

template <typename Table>
class TableHandoff
{
public:
    using Ptr = std::shared_ptr<const Table>;

    // Held by whoever builds and publishes; never by the audio thread.
    const juce::CriticalSection& getBuildLock() const noexcept { return buildLock; }

    // Any thread but the audio thread.
    Ptr getPending() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return pending;
    }

    // Under the build lock.
    void publish (Ptr table)
    {
        const juce::ScopedLock built (buildLock);
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (pending, table);
        }
        // `table` now holds the previous pending table.
        retired.push_back (std::move (table));
        collectRetired();
    }

    void collectRetired()
    {
        const juce::ScopedLock built (buildLock);
        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [] (const Ptr& p) { return p == nullptr || p.use_count() == 1; }),
                       retired.end());
    }

    size_t getNumRetired() const
    {
        const juce::ScopedLock built (buildLock);
        return retired.size();
    }

    // Audio thread, once per block.
    void takeOver() noexcept
    {
        if (! lock.tryEnter())
            return;
        if (pending != current)
            current = pending;
        lock.exit();
    }

    const Table* getCurrent() const noexcept { return current.get(); }

    // Message thread, at teardown (after the audio thread has stopped).
    void releaseCurrent() noexcept { current.reset(); }

    void releaseAll() noexcept
    {
        current.reset();
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            pending.reset();
        }
        const juce::ScopedLock built (buildLock);
        retired.clear();
    }

private:
    juce::CriticalSection buildLock;
    mutable juce::SpinLock lock;
    Ptr pending, current;
    std::vector<Ptr> retired;
};

} // namespace brimvale
