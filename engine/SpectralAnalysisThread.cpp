#include "engine/SpectralAnalysisThread.h"

#include <thread>

namespace brimvale::spectral
{
namespace
{
struct Holder
{
    juce::SpinLock lock;
    std::weak_ptr<AnalysisThread> thread;
};

Holder& holder()
{
    static Holder h;
    return h;
}

// A thread cannot wait for itself to stop. If the last holder lets go on the
// analysis thread (a client's slice dropping a module), a helper thread does
// the stopping instead.
void destroyAnalysisThread (AnalysisThread* thread)
{
    if (juce::Thread::getCurrentThread() == thread)
        std::thread ([thread] { delete thread; }).detach();
    else
        delete thread;
}
} // namespace

AnalysisThread::AnalysisThread() : juce::TimeSliceThread ("Brimvale Analysis") {}

AnalysisThread::~AnalysisThread()
{
    // Lets a long slice see that it may stop early.
    signalThreadShouldExit();

    // Clients still registered here were not removed by their owners; take
    // them off first (this waits for a running slice), so none is called
    // once its owner is gone.
    removeAllClients();

    // A thread killed mid-slice would leave its locks taken: wait for it to
    // finish its slice instead, however long that takes.
    stopThread (-1);
}

std::shared_ptr<AnalysisThread> getAnalysisThread()
{
    auto& h = holder();
    const juce::SpinLock::ScopedLockType sl (h.lock);

    if (auto running = h.thread.lock())
        return running;

    std::shared_ptr<AnalysisThread> fresh (new AnalysisThread(), destroyAnalysisThread);
    fresh->startThread (juce::Thread::Priority::low);
    h.thread = fresh;
    return fresh;
}

AnalysisClientRegistration::AnalysisClientRegistration (juce::TimeSliceClient& c, int millisecondsBeforeStarting)
    : client (c), thread (getAnalysisThread())
{
    thread->addTimeSliceClient (&client, millisecondsBeforeStarting);
}

AnalysisClientRegistration::~AnalysisClientRegistration()
{
    // Waits for the client's running slice, so the thread never calls it again.
    thread->removeTimeSliceClient (&client);
    thread.reset();
}
} // namespace brimvale::spectral
