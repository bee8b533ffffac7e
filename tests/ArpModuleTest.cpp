/*
 * Plays the arpeggiator one sample at a time and compares the notes it sends, and the samples they
 * fall on, with values worked out by hand. A rig creates the module through the registry, feeds it
 * keys and collects its output as events on a running clock. Each case builds a fresh rig, so no
 * held key, step position or random state carries over. Parameters are set before keys are held
 * and samples run.
 */
#include "modules/midi/ArpModule.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The sample counts below depend on this rate: a beat at 120 BPM lasts 24000 samples, and the
// 6000-sample step is a quarter of it.
constexpr double rate = 48000.0;

struct Event
{
    int sample, note;
    bool on;
};

struct ArpRig
{
    // Must stay declared before arp, which refers into the object owned here; members are
    // initialised in declaration order. The cast throws if the registry returns another type.
    std::unique_ptr<brimvale::SynthModule> owner = createModule (getModuleRegistry(), "util.arp");
    ArpModule& arp = dynamic_cast<ArpModule&> (*owner);
    // Not reset between runs, so events from successive run() calls share one time line.
    int clock = 0;

    ArpRig()
    {
        arp.prepare (rate);
        arp.seedRandom (1234);
    }

    ArpRig& set (const char* id, float value)
    {
        arp.setParameter (id, value);
        return *this;
    }

    // The order of the list is the order of arrival, which As Played depends on.
    void hold (std::initializer_list<int> notes)
    {
        MidiNoteEvent out[4];
        for (int n : notes)
            EXPECT_EQ (arp.transformMidi ({ n, 0.9f, true }, out, 4), 0); // swallowed
    }

    // The output is not looked at here; the stop of a sounding note is expected from the next
    // run().
    void release (int note)
    {
        MidiNoteEvent out[4];
        arp.transformMidi ({ note, 0.0f, false }, out, 4);
    }

    std::vector<Event> run (int samples)
    {
        std::vector<Event> events;
        MidiNoteEvent out[8];
        for (int i = 0; i < samples; ++i, ++clock)
        {
            const int k = arp.generateMidi (rate, out, 8);
            for (int e = 0; e < k; ++e)
            {
                // A repeated note can stop and start in the same sample. Sent the other way round,
                // the stop would silence the note just started.
                if (e == 1)
                    EXPECT_TRUE (out[1].on && ! out[0].on) << "the stop leaves before the start";
                // Keys are held at 0.9, so 0.85 shows that the velocity is not taken from the key.
                if (out[e].on)
                    EXPECT_FLOAT_EQ (out[e].velocity, 0.85f);
                events.push_back ({ clock, out[e].note, out[e].on });
            }
        }
        return events;
    }

    static std::vector<int> onNotes (const std::vector<Event>& events)
    {
        std::vector<int> notes;
        for (auto& e : events)
            if (e.on)
                notes.push_back (e.note);
        return notes;
    }
};
} // namespace

TEST (Arp, OrdersOverHeldChordsAndOctaves)
{
    struct Case
    {
        const char* what;
        int mode, octaves;
        std::initializer_list<int> held; // in arrival order
        std::vector<int> expected;
    };
    // Up, Up/Down and As Played begin one entry into their list. Keys 110 and 120 over two octaves
    // give 110, 120, 122 and a dropped 132, so Up plays 120, 122, 110 and then 120 again.
    const Case cases[] = {
        { "Up starts on the second entry", ArpModule::up, 1, { 67, 60, 64 }, { 64, 67, 60, 64, 67 } },
        { "Down from the top", ArpModule::down, 1, { 67, 60, 64 }, { 67, 64, 60, 67, 64 } },
        { "Up/Down turns once", ArpModule::upDown, 1, { 67, 60, 64 }, { 64, 67, 64, 60, 64, 67 } },
        { "As Played keeps arrival order", ArpModule::asPlayed, 1, { 67, 60, 64 }, { 60, 64, 67, 60 } },
        { "one note over three octaves", ArpModule::up, 3, { 48 }, { 60, 72, 48, 60 } },
        { "notes above 127 dropped", ArpModule::up, 2, { 110, 120 }, { 120, 122, 110, 120 } },
        { "a single note alone", ArpModule::upDown, 1, { 127 }, { 127, 127, 127 } },
        { "two octaves of a chord", ArpModule::up, 2, { 64, 60 }, { 64, 72, 76, 60, 64 } },
    };
    for (auto& c : cases)
    {
        ArpRig rig;
        rig.set ("mode", (float) c.mode).set ("octaves", (float) c.octaves);
        rig.hold (c.held);
        // One note starts per step, the first after 6000 samples. Five expected notes thus run
        // 30010 samples, the last starting near 30000, with ten samples to spare for rounding.
        const auto notes = ArpRig::onNotes (rig.run (6000 * (int) c.expected.size() + 10));
        EXPECT_EQ (notes, c.expected) << c.what;
    }
}

TEST (Arp, RandomOrderIsRepeatableWithASeed)
{
    ArpRig rig;
    rig.set ("mode", (float) ArpModule::randomOrder);
    rig.hold ({ 60, 62, 64, 65, 67 });
    const auto notes = ArpRig::onNotes (rig.run (6000 * 40 + 10));
    ASSERT_EQ (notes.size(), 40u);

    // Chance 100 draws nothing, so the order is the generator's own sequence.
    juce::Random reference (1234);
    const int pattern[] = { 60, 62, 64, 65, 67 };
    // Each step must take exactly one nextInt (5) as its index; a further draw anywhere would
    // shift all later notes against the reference.
    for (size_t k = 0; k < notes.size(); ++k)
        EXPECT_EQ (notes[k], pattern[reference.nextInt (5)]) << k;
}

TEST (Arp, StepTimingGateAndSwing)
{
    {
        ArpRig rig;
        rig.hold ({ 60 });
        const auto events = rig.run (6000 * 3 + 10);
        ASSERT_GE (events.size(), 4u);
        EXPECT_NEAR (events[0].sample, 6000, 1); // a full step after the key
        EXPECT_TRUE (events[0].on);
        EXPECT_FALSE (events[1].on);
        EXPECT_NEAR (events[1].sample - events[0].sample, 3000, 1); // gate 50 %
    }
    {
        ArpRig rig; // swing 50 %: steps of 1.25 and 0.75 of the base length
        rig.set ("swing", 50.0f).set ("gate", 100.0f);
        rig.hold ({ 60 });
        std::vector<int> starts;
        for (auto& e : rig.run (6000 * 8))
            if (e.on)
                starts.push_back (e.sample + 1);
        ASSERT_GE (starts.size(), 5u);
        EXPECT_NEAR (starts[0], 7500, 1);
        // A pair of steps still lasts 12000 samples, 7500 and 4500. The first start closes a long
        // step, so odd gaps are short: 7500, 12000, 19500, 24000.
        for (size_t k = 1; k < starts.size(); ++k)
            EXPECT_NEAR (starts[k] - starts[k - 1], k % 2 == 1 ? 4500 : 7500, 1) << k;
    }
    {
        ArpRig rig; // gate 100 %, one hit: the repeated note's off and on share a sample
        rig.set ("gate", 100.0f);
        rig.hold ({ 60 });
        const auto events = rig.run (6000 * 3 + 10);
        // A start at 6000, then a stop and a start together at 12000 and again at 18000.
        ASSERT_EQ (events.size(), 5u);
        EXPECT_EQ (events[1].sample, events[2].sample);
        EXPECT_FALSE (events[1].on);
        EXPECT_TRUE (events[2].on);
    }
    {
        ArpRig rig; // a tempo of 1 BPM or less counts as 120
        // Taken literally, a tempo of zero would make the step endless.
        rig.arp.setTempo (0.0);
        rig.hold ({ 60 });
        EXPECT_NEAR (rig.run (6000 * 2)[0].sample, 6000, 1);
    }
}

TEST (Arp, ChanceRatchetsAndHeldNotes)
{
    {
        ArpRig rig;
        rig.set ("chance", 0.0f);
        rig.hold ({ 60, 64 });
        EXPECT_TRUE (rig.run (6000 * 10).empty());
    }
    {
        ArpRig rig; // ratchet 100 %, 3 hits: three strikes of the step's note, each L/3 apart
        rig.set ("ratchet", 100.0f).set ("hits", 3.0f);
        rig.hold ({ 60 });
        std::vector<int> starts;
        for (auto& e : rig.run (6000 * 2 + 10))
            if (e.on)
                starts.push_back (e.sample + 1);
        // Strikes fall 6000 / 3 = 2000 samples apart, and the fourth start belongs to the next
        // step.
        ASSERT_EQ (starts.size(), 4u); // the second step begins at 12000
        EXPECT_NEAR (starts[0], 6000, 1);
        EXPECT_NEAR (starts[1], 8000, 1);
        EXPECT_NEAR (starts[2], 10000, 1);
    }
    {
        ArpRig rig;
        for (int n = 0; n < 128; ++n)
            rig.arp.addHeldNote (n);
        EXPECT_EQ (rig.arp.getHeldCount(), 128);
        rig.arp.addHeldNote (60); // already held
        EXPECT_EQ (rig.arp.getHeldCount(), 128);
        // No held key matches 200, which lies above the MIDI note range, so the release must
        // change nothing.
        rig.release (200); // not held
        EXPECT_EQ (rig.arp.getHeldCount(), 128);
        rig.release (5);
        EXPECT_EQ (rig.arp.getHeldCount(), 127);
    }
    {
        ArpRig rig; // releasing every key stops the sounding note at once
        rig.set ("gate", 100.0f);
        rig.hold ({ 60 });
        // The note has sounded for about 100 samples and, at full gate, would last until 12000, so
        // a stop in the very next sample can only come from the release.
        rig.run (6100);
        rig.release (60);
        const auto events = rig.run (1);
        ASSERT_EQ (events.size(), 1u);
        EXPECT_FALSE (events[0].on);
        // More than three steps pass without a key held, and neither a new start nor a second stop
        // may appear.
        EXPECT_TRUE (rig.run (20000).empty());
    }
}
