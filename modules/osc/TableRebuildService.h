#pragma once

// Rebuilds generated oscillator tables whichever thread changed what shapes
// them, whether or not a card shows the module.
//
// A change made on the message thread posts a coalesced async update, and
// the table is built there. A change made on any other thread (a host's
// automation on its audio thread, a render thread) only raises an atomic
// flag: nothing is allocated, locked or posted on that thread. The
// process-wide table worker looks at the flags of every live table module
// every few milliseconds and builds the tables asked for on its own thread.
// Builders serialise on the owner's build lock (see TableHandoff), which the
// audio thread never takes.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace brimvale
{

class TableRebuildClient
{
public:
    TableRebuildClient();
    virtual ~TableRebuildClient();

    // Any thread, real-time safe.
    void requestFromWorker() noexcept { requested.store (true, std::memory_order_release); }

    // Message thread, before the owner's tables go: the worker neither
    // starts nor runs a rebuild for this client afterwards.
    void detachFromWorker();

protected:
    // Table worker thread.
    virtual void rebuildOnWorker() = 0;

private:
    friend class TableWorker;
    std::atomic<bool> requested { false };
    bool attached = false;
};

// Runs the owner's rebuildTable(): as an async update on the message thread
// when triggered there, on the table worker otherwise.
template <typename Owner>
class TableRebuilder : public juce::AsyncUpdater, public TableRebuildClient
{
public:
    explicit TableRebuilder (Owner& o) : owner (&o) {}
    ~TableRebuilder() override { detachFromWorker(); }

    void handleAsyncUpdate() override { owner->rebuildTable(); }

    // Any thread.
    void trigger() noexcept
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
            triggerAsyncUpdate(); // posting may allocate: only here
        else
            requestFromWorker();
    }

    // Message thread, first step of the owner's teardown.
    void cancel()
    {
        cancelPendingUpdate();
        detachFromWorker();
    }

private:
    void rebuildOnWorker() override { owner->rebuildTable(); }

    Owner* owner;
};

} // namespace brimvale
