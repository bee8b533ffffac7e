#pragma once

// The background thread of a display whose picture takes too long for the
// message thread: it runs only the newest job posted, and a running job can
// ask whether it has been superseded (or the worker is closing) and stop.
// Closing waits for the job to see that: the thread is never killed, so a job
// is never cut off while it holds a lock or writes into its owner.
//
// Threads: post and the destructor on the message thread; jobs on the
// worker's own thread.

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace brvl_opaltone::opltui
{
class ScopeWorker
{
public:
    using StopCheck = std::function<bool()>;
    using Job = std::function<void (const StopCheck&)>;

    // The thread runs under `name` ("Delay scope"), below the priority of the
    // threads that play.
    explicit ScopeWorker (const juce::String& name);
    ~ScopeWorker();

    // Replaces a job not yet taken; a running job's stop check turns true.
    void post (Job job);
    int postedCount() const noexcept { return generation.load(); }

private:
    void run();

    std::mutex lock;
    std::condition_variable wake;
    Job pending;
    std::atomic<int> generation { 0 };
    std::atomic<bool> closing { false };
    const juce::String name;
    std::thread thread;
};
} // namespace brvl_opaltone::opltui
