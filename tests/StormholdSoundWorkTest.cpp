// Stormhold's long sound jobs on its worker: a bundle's unpacking and
// rebuilding and a generated sound's level pass leave the message thread
// free, and the sound that plays stays, bit for bit, until the worker's
// sound is ready and taken.

#include "StormholdNmsvFixture.h"
#include "StormholdTestRig.h"

#include <future>

using namespace stormhold_test;
using namespace stormhold_nmsv_fixture;
using brimvale::test::runMessagesUntil;
using brimvale::test::runPostedMessages;
using brimvale::test::waitUntil;

namespace
{
juce::MemoryBlock bundledSoundFile (float masterVolume, const std::string& name)
{
    Options o;
    o.name = name;
    o.knobs[knob::masterVolume] = masterVolume;
    const auto bytes = makeFile (o);
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

// Holds the processor's worker from the moment it reaches this job until
// `release`, so that what the test checks meanwhile cannot race the work
// queued behind it.
struct WorkerHold
{
    explicit WorkerHold (StormholdProcessor& p)
    {
        auto gate = released.get_future().share();
        p.runOnSoundWorker ([gate] { gate.wait(); });
    }
    ~WorkerHold() { release(); }
    void release()
    {
        if (! done)
            released.set_value();
        done = true;
    }

    std::promise<void> released;
    bool done = false;
};

// A note held through every block, the same on each processor it is given to.
struct HeldWorkNote
{
    bool started = false;
    Stereo run (ProcessorRig& rig, int n)
    {
        const bool start = ! started;
        started = true;
        return rig.run (n, [start] (int at, juce::MidiBuffer& midi) {
            if (start && at == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        });
    }
};

double signalEnergy (const Stereo& s)
{
    double e = 0.0;
    for (float v : s.left)
        e += (double) v * v;
    return e;
}
} // namespace

TEST (StormholdSoundWork, TheMessageThreadStaysFreeWhileABigBundleLoads)
{
    ProcessorRig rig;
    auto& p = *rig;
    p.loadFactorySound (2);
    const auto before = p.currentSound.name;

    // A few sounds and much that must be unpacked and packed again.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
    juce::Random noise (127);
    for (int i = 0; i < 6; ++i)
    {
        juce::MemoryBlock filler (3u << 20);
        noise.fillBitsRandomly (filler.getData(), filler.getSize());
        entries.push_back ({ "Beds/Bed " + juce::String (i) + ".nmsv", filler });
    }
    entries.push_back ({ "Leads/Reed.nmsv", bundledSoundFile (0.42f, "Reed") });
    entries.push_back ({ "Leads/Whistle.nmsv", bundledSoundFile (0.2f, "Whistle") });
    const auto zip = zipOf (entries);

    int calls = 0, sounds = -1;
    juce::String error = "unset";
    const int finished = p.getFinishedSoundWork();
    {
        WorkerHold hold (p);
        p.loadBundleInBackground (zip, "Big", [&] (int n, const juce::String& e) {
            ++calls;
            sounds = n;
            error = e;
        });
        // Back at once: nothing of the bundle is taken yet, and the
        // interface is told what goes on.
        EXPECT_TRUE (p.isSoundWorkPending());
        EXPECT_EQ (p.describeSoundWork(), "Loading Big ...");
        EXPECT_TRUE (p.bundleEntries.empty());
        EXPECT_EQ (p.currentSound.name, before);
        // The message thread goes on delivering while the worker has the bundle.
        EXPECT_TRUE (runPostedMessages());
        p.timerCallback();
        EXPECT_EQ (calls, 0);
        EXPECT_EQ (p.currentSound.name, before);
    }

    ASSERT_TRUE (waitUntil ([&] { return p.getFinishedSoundWork() > finished; })) << "the worker stopped";
    ASSERT_TRUE (runMessagesUntil ([&] { return calls > 0; })) << "the result was never taken";
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (sounds, 8);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_FALSE (p.isSoundWorkPending());
    EXPECT_TRUE (p.describeSoundWork().isEmpty());
    ASSERT_EQ (p.bundleEntries.size(), 8u);
    EXPECT_EQ (p.bundleName, "Big");
    // The noise is no sound; the first that reads is taken.
    EXPECT_EQ (p.bundleEntries[(size_t) p.bundleIndex].name, "Reed");
    EXPECT_EQ (p.currentSound.name, "Reed");
    EXPECT_EQ (p.currentSound.knobs[knob::masterVolume], 0.42f);
    std::vector<BundleEntry> again;
    ASSERT_TRUE (StormholdProcessor::readBundleEntries (p.bundleBytes, again));
    EXPECT_EQ (again.size(), 8u);

    // A zip without sounds reports as the direct load does and keeps the bundle.
    calls = 0;
    p.loadBundleInBackground (zipOf ({ { "notes.txt", juce::MemoryBlock (100, true) } }), "Other",
                              [&] (int n, const juce::String& e) {
                                  ++calls;
                                  sounds = n;
                                  error = e;
                              });
    ASSERT_TRUE (runMessagesUntil ([&] { return calls > 0; }));
    EXPECT_EQ (sounds, 0);
    EXPECT_EQ (error, "There are no .nmsv sounds in this zip.");
    EXPECT_EQ (p.bundleName, "Big");
}

TEST (StormholdSoundWork, TheOldSoundPlaysUntilTheGeneratedOneIsReady)
{
    // A twin plays the same sound with the same notes: until the new sound
    // is taken, the two stay equal sample for sample.
    ProcessorRig rig, twin;
    for (auto* r : { &rig, &twin })
    {
        (*r)->loadFactorySound (4);
        r->settle();
    }
    HeldWorkNote note, twinNote;
    auto bothRun = [&] (int n)
    {
        rig->timerCallback();
        twin->timerCallback();
        const auto a = note.run (rig, n), b = twinNote.run (twin, n);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
        EXPECT_GT (signalEnergy (a), 1.0e-6) << "the old sound sounds";
    };
    bothRun (4800);

    const auto old = rig->currentSound.name;
    const int finished = rig->getFinishedSoundWork();
    {
        WorkerHold hold (*rig);
        rig->generateSoundInBackground (9, 2);
        EXPECT_EQ (rig->describeSoundWork(), "Generating a sound ...");
        bothRun (3200);
        EXPECT_TRUE (runPostedMessages());
        bothRun (3200);
    }
    // Done on the worker, not yet taken: still the old sound.
    ASSERT_TRUE (waitUntil ([&] { return rig->getFinishedSoundWork() > finished; }));
    EXPECT_EQ (rig->currentSound.name, old);
    bothRun (3200);

    ASSERT_TRUE (runMessagesUntil ([&] { return ! rig->isSoundWorkPending(); }));
    EXPECT_NE (rig->currentSound.name, old);
    EXPECT_EQ (rig->genType, 9);
    EXPECT_EQ (rig->genGenre, 2);
    // Its tables were built on the worker: the next tick hands them over and
    // no oscillator waits for a build.
    rig->timerCallback();
    EXPECT_TRUE (rig->waitForTableBuilds (0));
    const auto after = note.run (rig, 3200);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig->getEngineTableSlot (i), rig->currentSound.oscWavetable[(size_t) i]) << i;
    const auto twinAfter = twinNote.run (twin, 3200);
    EXPECT_NE (after.left, twinAfter.left) << "the new sound plays";
    EXPECT_TRUE (allFinite (after.left));
}

TEST (StormholdSoundWork, AChangeOfSoundMadeMeanwhileWins)
{
    ProcessorRig rig;
    auto& p = *rig;
    int finished = p.getFinishedSoundWork();
    {
        WorkerHold hold (p);
        p.generateSoundInBackground (3, 0);
        p.loadFactorySound (6);
    }
    ASSERT_TRUE (waitUntil ([&] { return p.getFinishedSoundWork() > finished; }));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! p.isSoundWorkPending(); }));
    EXPECT_EQ (p.factoryIndex, 6) << "the built-in sound chosen later stays";

    // Of two requests the later one is taken.
    finished = p.getFinishedSoundWork();
    {
        WorkerHold hold (p);
        p.generateSoundInBackground (3, 0);
        p.generateSoundInBackground (-1, 0);
    }
    ASSERT_TRUE (waitUntil ([&] { return p.getFinishedSoundWork() >= finished + 2; }));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! p.isSoundWorkPending(); }));
    EXPECT_TRUE (juce::String (p.currentSound.name).startsWith ("Wild ")) << p.currentSound.name;
    EXPECT_EQ (p.factoryIndex, -1);

    // A bundle whose sound comes after another change keeps its list only.
    finished = p.getFinishedSoundWork();
    int calls = 0;
    {
        WorkerHold hold (p);
        p.loadBundleInBackground (zipOf ({ { "Reed.nmsv", bundledSoundFile (0.3f, "Reed") } }), "Late",
                                  [&] (int, const juce::String&) { ++calls; });
        p.loadInitSound();
    }
    ASSERT_TRUE (waitUntil ([&] { return p.getFinishedSoundWork() > finished; }));
    ASSERT_TRUE (runMessagesUntil ([&] { return calls > 0; }));
    EXPECT_EQ (p.bundleName, "Late");
    EXPECT_EQ (p.bundleEntries.size(), 1u);
    EXPECT_EQ (p.bundleIndex, -1);
    EXPECT_EQ (p.currentSound.name, "Init");
}
