#pragma once

// The one background thread on which analysing modules run their
// juce::TimeSliceClients. It exists only while somebody holds it: the first
// request starts it, the last holder letting go stops it.
//
// Threads: getAnalysisThread may be called from any thread. A client must be
// removed from the thread before it is destroyed; AnalysisClientRegistration
// does that in the right order (remove, then let go of the thread). Stopping
// waits for the slice that is running to finish: a client that works for a
// long time checks threadShouldExit().

#include <juce_core/juce_core.h>

#include <memory>

namespace brimvale::spectral
{
class AnalysisThread : public juce::TimeSliceThread
{
public:
    AnalysisThread();
    ~AnalysisThread() override;
};

// The running analysis thread, started when none is alive; never empty.
std::shared_ptr<AnalysisThread> getAnalysisThread();

// Holds the thread for one client and keeps the client registered while it
// lives. Declare it after the client it names, so it goes first.
class AnalysisClientRegistration
{
public:
    explicit AnalysisClientRegistration (juce::TimeSliceClient& client, int millisecondsBeforeStarting = 0);
    ~AnalysisClientRegistration();

    AnalysisThread& getThread() const noexcept { return *thread; }

    AnalysisClientRegistration (const AnalysisClientRegistration&) = delete;
    AnalysisClientRegistration& operator= (const AnalysisClientRegistration&) = delete;

private:
    juce::TimeSliceClient& client;
    std::shared_ptr<AnalysisThread> thread;
};
} // namespace brimvale::spectral
