/*
 * Hands the newest posted job to one thread and lets later posts interrupt it. post, run and the
 * destructor share the pending slot under the lock, and the generation counter tells a running job
 * that a newer one exists. Destruction blocks until the current job returns.
 */
#include "hosted/opaltone/rack/ScopeWorker.h"

#include "engine/Platform.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace brvl_opaltone::opltui
{
ScopeWorker::ScopeWorker (const juce::String& threadName) : name (threadName), thread ([this] { run(); }) {}

ScopeWorker::~ScopeWorker()
{
    {
        // Changed under the lock, so run cannot miss the wake between its test and its sleep.
        const std::lock_guard<std::mutex> hold (lock);
        closing.store (true);
        pending = nullptr;
    }
    wake.notify_all();
    thread.join();
}

void ScopeWorker::post (Job job)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        pending = std::move (job);
        generation.fetch_add (1);
    }
    wake.notify_all();
}

void ScopeWorker::run()
{
    // The private units of an analysis decay into denormals.
    juce::ScopedNoDenormals noDenormals;
    juce::Thread::setCurrentThreadName (name);
    brimvale::platform::lowerCurrentThreadPriority();
    for (;;)
    {
        Job job;
        int taken = 0;
        {
            std::unique_lock<std::mutex> hold (lock);
            wake.wait (hold, [this] { return closing.load() || pending != nullptr; });
            if (closing.load())
                return;
            job = std::move (pending);
            pending = nullptr;
            // Taken with the job under one lock, so a later post makes stop true.
            taken = generation.load();
        }
        const StopCheck stop = [this, taken] { return closing.load() || generation.load() != taken; };
        job (stop);
    }
}
} // namespace brvl_opaltone::opltui
