#include "engine/ModuleRegistry.h"
#include "modules/midi/PianoRollModule.h"

#include <gtest/gtest.h>

namespace
{
struct Event
{
    juce::int64 sample;
    int note;
    bool on;
};

// Positions add up in beats per sample, so an event may land one sample either side.
void expectEvents (const std::vector<Event>& heard, const std::vector<Event>& expected)
{
    ASSERT_EQ (heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i)
    {
        EXPECT_EQ (heard[i].note, expected[i].note) << i;
        EXPECT_EQ (heard[i].on, expected[i].on) << i;
        EXPECT_NEAR ((double) heard[i].sample, (double) expected[i].sample, 1.0) << i;
    }
}

// Drives one roll the way the processor does: a block start with the
// transport snapshot, then one generateMidi call per sample.
struct RollRig
{
    std::unique_ptr<brimvale::SynthModule> owned = createModule (getModuleRegistry(), "util.pianoroll");
    PianoRollModule& roll = *dynamic_cast<PianoRollModule*> (owned.get());
    double rate = 48000.0;
    juce::int64 now = 0;
    std::vector<Event> events;

    RollRig() { roll.prepare (rate); }

    void transport (bool running)
    {
        ++roll.transport.transportChangeCount;
        roll.transport.transportRunning = running;
    }

    void run (juce::int64 samples, int block = 512)
    {
        MidiNoteEvent out[160];
        for (juce::int64 done = 0; done < samples; done += block)
        {
            roll.beginBlock();
            for (juce::int64 k = 0; k < juce::jmin<juce::int64> (block, samples - done); ++k, ++now)
            {
                const int n = roll.generateMidi (rate, out, 160);
                for (int i = 0; i < n; ++i)
                    events.push_back ({ now, out[i].note, out[i].on });
            }
        }
    }
};
} // namespace

TEST (PianoRoll, StateTextRoundTripsAndKeepsNotesInsideTheLimits)
{
    RollRig rig;
    EXPECT_EQ (rig.roll.saveExtraState(), "PR1");
    rig.roll.setNotes ({ {} });
    EXPECT_EQ (rig.roll.saveExtraState(), "PR1 0.00000:1.00000:60:0.800");

    rig.roll.restoreExtraState ("PR1 2:1:60:0.5 0:1:64:0.5  0:1:62:0.5 -0.5:1:1:1 1024:1:1:1 1020:10:200:2 "
                                "1:0:61.9:0 1:1:1 1:1:1:1:1");
    const auto& n = rig.roll.notes;
    ASSERT_EQ (n.size(), 5u);
    EXPECT_EQ (n[0].note, 62);
    EXPECT_EQ (n[1].note, 64);
    EXPECT_EQ (n[2].note, 61);
    EXPECT_DOUBLE_EQ (n[2].length, 1.0 / 64.0);
    EXPECT_FLOAT_EQ (n[2].velocity, 0.01f);
    EXPECT_EQ (n[3].note, 60);
    EXPECT_EQ (n[4].note, 127);
    EXPECT_DOUBLE_EQ (n[4].length, 4.0);
    EXPECT_FLOAT_EQ (n[4].velocity, 1.0f);

    const auto saved = rig.roll.saveExtraState();
    const int edits = rig.roll.editCounter.load();
    for (const char* ignored : { "", "PR2 0:1:60:1", " PR1 0:1:60:1" })
    {
        rig.roll.restoreExtraState (ignored);
        EXPECT_EQ (rig.roll.saveExtraState(), saved) << ignored;
    }
    EXPECT_EQ (rig.roll.editCounter.load(), edits);

    RollRig copy;
    copy.roll.restoreExtraState (saved);
    EXPECT_EQ (copy.roll.saveExtraState(), saved);
}

TEST (PianoRoll, TransportStartsItFromTheBeginningAndStopReleases)
{
    RollRig rig;
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f }, { 3.5, 2.0, 67, 0.8f } });
    rig.roll.setParameter ("bars", 1.0f);
    rig.transport (true); // before its first block: not a command for it
    rig.run (1000);
    EXPECT_TRUE (rig.events.empty());

    rig.transport (true);
    rig.run (100000);
    // 120 BPM at 48 kHz: a beat is 24000 samples; the second note is cut at the
    // bar's end and the loop starts again.
    expectEvents (
        rig.events,
        { { 1000, 60, true }, { 25000, 60, false }, { 85000, 67, true }, { 96999, 67, false }, { 97000, 60, true } });
    EXPECT_TRUE (rig.roll.isPlaying());

    rig.events.clear();
    rig.transport (false);
    rig.run (1024);
    expectEvents (rig.events, { { 101000, 60, false } });
    EXPECT_FALSE (rig.roll.isPlaying());
}

TEST (PianoRoll, OnceStopsAtTheEndOfThePass)
{
    RollRig rig;
    rig.roll.setNotes ({ { 0.0, 8.0, 60, 0.8f } });
    rig.roll.setParameter ("bars", 1.0f);
    rig.roll.setParameter ("loop", 1.0f);
    rig.run (1);
    rig.transport (true);
    rig.run (200000);
    expectEvents (rig.events, { { 1, 60, true }, { 96000, 60, false } });
    EXPECT_FALSE (rig.roll.isPlaying());
}
