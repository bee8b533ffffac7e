#include "ConditionWait.h"
#include "engine/SpectralAnalysisThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using brimvale::spectral::AnalysisClientRegistration;
using brimvale::spectral::AnalysisThread;
using brimvale::spectral::getAnalysisThread;

namespace
{
// These waits only synchronise, they time nothing: only a thread that has
// stopped for good runs them out.
const int patience = (int) std::chrono::milliseconds (brimvale::test::stoppedWorkerGuard).count();

struct CountingClient : juce::TimeSliceClient
{
    std::atomic<int> calls { 0 };
    juce::WaitableEvent called;
    int useTimeSlice() override
    {
        ++calls;
        called.signal();
        return 1;
    }
};

// A slice that runs until the test lets it finish.
struct BlockingClient : juce::TimeSliceClient
{
    juce::WaitableEvent entered, release;
    std::atomic<bool> finished { false };
    int useTimeSlice() override
    {
        if (finished)
            return 50;
        entered.signal();
        release.wait (patience);
        finished = true;
        return 50;
    }
};
} // namespace

TEST (AnalysisThread, HoldersShareOneThreadThatStopsWithTheLast)
{
    CountingClient first, second;
    std::weak_ptr<AnalysisThread> seen;
    {
        AnalysisClientRegistration a (first);
        AnalysisClientRegistration b (second);
        EXPECT_EQ (&a.getThread(), &b.getThread());
        EXPECT_EQ (a.getThread().getThreadName(), "Brimvale Analysis");
        EXPECT_TRUE (a.getThread().isThreadRunning());
        EXPECT_TRUE (first.called.wait (patience));
        EXPECT_TRUE (second.called.wait (patience));
        seen = getAnalysisThread();
        EXPECT_EQ (seen.lock().get(), &a.getThread());
    }
    // Both holders gone: the thread was stopped and destroyed.
    EXPECT_TRUE (seen.expired());

    CountingClient third;
    AnalysisClientRegistration c (third);
    EXPECT_TRUE (c.getThread().isThreadRunning());
    EXPECT_EQ (c.getThread().getThreadName(), "Brimvale Analysis");
    EXPECT_TRUE (third.called.wait (patience));
}

TEST (AnalysisThread, RemovingAClientWaitsForItsRunningSlice)
{
    BlockingClient client;
    auto registration = std::make_unique<AnalysisClientRegistration> (client);
    ASSERT_TRUE (client.entered.wait (patience));

    std::atomic<bool> finishedBeforeRemovalReturned { false }, removing { false };
    std::thread remover ([&] {
        removing = true;
        registration.reset();
        finishedBeforeRemovalReturned = client.finished.load();
    });
    // The removal is under way (most often waiting already) when the slice
    // is let go; either way it may not return before the slice has ended.
    EXPECT_TRUE (brimvale::test::waitUntil ([&removing] { return removing.load(); }));
    std::this_thread::yield();
    client.release.signal();
    remover.join();
    EXPECT_TRUE (finishedBeforeRemovalReturned);
}

TEST (AnalysisThread, StoppingLetsTheRunningSliceFinish)
{
    // A client that its owner forgot to remove: the last holder letting go must
    // neither call it again afterwards nor kill the thread in the middle of it.
    BlockingClient client;
    auto thread = getAnalysisThread();
    thread->addTimeSliceClient (&client);
    ASSERT_TRUE (client.entered.wait (patience));
    std::weak_ptr<AnalysisThread> seen = thread;

    std::atomic<bool> finishedBeforeStopReturned { false }, stopping { false };
    std::thread stopper ([&] {
        stopping = true;
        thread.reset();
        finishedBeforeStopReturned = client.finished.load();
    });
    EXPECT_TRUE (brimvale::test::waitUntil ([&stopping] { return stopping.load(); }));
    std::this_thread::yield();
    client.release.signal();
    stopper.join();
    EXPECT_TRUE (finishedBeforeStopReturned);
    EXPECT_TRUE (seen.expired());
}

TEST (AnalysisThread, RequestRacingTheLastReleaseNeverGetsNothing)
{
    for (int round = 0; round < 40; ++round)
    {
        auto held = getAnalysisThread();
        std::shared_ptr<AnalysisThread> got;
        std::thread requester ([&got] { got = getAnalysisThread(); });
        held.reset();
        requester.join();
        ASSERT_NE (got, nullptr);
        EXPECT_TRUE (got->isThreadRunning());
    }
}

TEST (AnalysisThread, LastHolderLettingGoOnTheThreadItselfDoesNotHang)
{
    // The client outlives the test: the thread may call it once more while a
    // helper stops it.
    struct SelfReleasingClient : juce::TimeSliceClient
    {
        std::shared_ptr<AnalysisThread> holder;
        std::weak_ptr<AnalysisThread> seen;
        juce::WaitableEvent released;
        int useTimeSlice() override
        {
            if (holder != nullptr)
            {
                holder.reset();
                released.signal();
            }
            return 50;
        }
    };
    static SelfReleasingClient client;

    auto thread = getAnalysisThread();
    client.seen = thread;
    client.holder = thread;
    thread->addTimeSliceClient (&client);
    thread.reset();
    ASSERT_TRUE (client.released.wait (patience));
    EXPECT_TRUE (client.seen.expired());
}
