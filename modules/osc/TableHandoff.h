#pragma once

// Hands immutable tables built on the message thread to the audio thread.
//
// The message thread publishes a new pending table under a spin lock; the
// audio thread takes the pending pointer over once per block with a single
// try of that lock (when the message thread holds it, the hand-off simply
// waits for the next block). Replaced pending tables wait in a retired list
// until only the list holds them, and only the message thread releases them,
// so the audio thread never frees a table.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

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

    // Message thread.
    Ptr getPending() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return pending;
    }

    void publish (Ptr table)
    {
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
        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [] (const Ptr& p) { return p == nullptr || p.use_count() == 1; }),
                       retired.end());
    }

    size_t getNumRetired() const noexcept { return retired.size(); }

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
        retired.clear();
    }

private:
    mutable juce::SpinLock lock;
    Ptr pending, current;
    std::vector<Ptr> retired;
};

// Runs the owner's rebuildTable() on the message thread once triggered.
template <typename Owner>
class TableRebuilder : public juce::AsyncUpdater
{
public:
    explicit TableRebuilder (Owner& o) : owner (&o) {}
    void handleAsyncUpdate() override { owner->rebuildTable(); }

private:
    Owner* owner;
};

} // namespace brimvale
