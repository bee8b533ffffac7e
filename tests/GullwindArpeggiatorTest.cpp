// Gullwind's arpeggiator: pattern orders, step timing with swing, gate and
// note lengths, key releases, latch, and its tempo and buffer limits.

#include "hosted/gullwind/engine/Arpeggiator.h"

#include <gtest/gtest.h>

using brvl_gullwind::gwnd::ArpSettings;
using brvl_gullwind::gwnd::Arpeggiator;

namespace
{
struct GullwindArpeggiatorEvent
{
    juce::int64 time;
    int note;
    bool on;
};

// Runs the arpeggiator for `samples` in blocks, collecting its events.
std::vector<GullwindArpeggiatorEvent> run (Arpeggiator& arp, const ArpSettings& s, int samples, double tempo = 120.0, int block = 512,
                        juce::int64 startTime = 0)
{
    std::vector<GullwindArpeggiatorEvent> events;
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int start = 0; start < samples; start += block)
    {
        midi.clear();
        const int n = std::min (block, samples - start);
        arp.process (s, tempo, 48000.0, n, midi);
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            events.push_back ({ startTime + start + meta.samplePosition, m.getNoteNumber(), m.isNoteOn() });
        }
    }
    return events;
}

std::vector<int> onNotes (const std::vector<GullwindArpeggiatorEvent>& events, size_t count)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (e.on && notes.size() < count)
            notes.push_back (e.note);
    return notes;
}

std::vector<int> playPattern (int pattern, int octaves, size_t count)
{
    Arpeggiator arp;
    for (int note : { 60, 64, 67 })
        arp.keyDown (note, 0.8f);
    ArpSettings s;
    s.pattern = pattern;
    s.octaves = octaves;
    return onNotes (run (arp, s, 48000 * 4), count);
}
} // namespace

TEST (GullwindArpeggiator, PatternsOrderTheHeldNotes)
{
    using V = std::vector<int>;
    EXPECT_EQ (playPattern (0, 2, 7), (V { 60, 64, 67, 72, 76, 79, 60 }));
    EXPECT_EQ (playPattern (1, 2, 7), (V { 79, 76, 72, 67, 64, 60, 79 }));
    EXPECT_EQ (playPattern (2, 2, 11), (V { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60 }));
    EXPECT_EQ (playPattern (3, 2, 13), (V { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60, 60 }));
    EXPECT_EQ (playPattern (6, 2, 6), (V { 60, 64, 67, 72, 76, 79 })) << "the chord, then an octave up";
    // "Bossa" rests on rows 1, 4 and 7; a single note fills every other slot.
    Arpeggiator one;
    one.keyDown (62, 0.8f);
    ArpSettings bossa;
    bossa.pattern = 7;
    const auto events = run (one, bossa, 6000 * 8);
    std::vector<juce::int64> starts;
    for (const auto& e : events)
        if (e.on)
        {
            EXPECT_EQ (e.note, 62);
            starts.push_back (e.time / 6000);
        }
    EXPECT_EQ (starts, (std::vector<juce::int64> { 0, 2, 3, 5, 6 }));
}

TEST (GullwindArpeggiator, StepsFollowTheTempoAndSwingDelaysTheOddOnes)
{
    Arpeggiator arp;
    arp.keyDown (60, 0.8f);
    arp.keyDown (67, 0.8f);
    ArpSettings s;
    s.resolution = 2; // 1/16
    s.swing = 50;
    std::vector<juce::int64> ons;
    for (const auto& e : run (arp, s, 60000))
        if (e.on)
            ons.push_back (e.time);
    ASSERT_GE (ons.size(), 8u);
    for (size_t i = 0; i + 1 < ons.size(); ++i)
        EXPECT_EQ (ons[i], (juce::int64) (i / 2) * 12000 + (i % 2 == 1 ? 7500 : 0)) << i;
    EXPECT_DOUBLE_EQ (Arpeggiator::stepSamples (s, 120.0, 48000.0), 6000.0);
    // Below 20 BPM counts as 20 (36000 samples a sixteenth), a tempo that is
    // not a number too; fast tempos are not limited.
    const std::pair<double, double> tempos[] = {
        { 5.0, 36000.0 }, { 0.0, 36000.0 }, { -5.0, 36000.0 }, { std::nan (""), 36000.0 },
        { std::numeric_limits<double>::infinity(), 36000.0 }, { 1200.0, 600.0 }, { 2400.0, 300.0 },
    };
    for (const auto& [tempo, samples] : tempos)
        EXPECT_DOUBLE_EQ (Arpeggiator::stepSamples (s, tempo, 48000.0), samples) << tempo;
}

TEST (GullwindArpeggiator, ARepeatedNoteKeepsEveryScheduledNoteOff)
{
    // One key, gate 100, swing 50: steps at 0, 7500, 12000, 19500, 24000, each
    // note 6000 samples long. An even step starts while the odd note before it
    // still sounds; the older note-off still comes when due and the newer one
    // follows, with no note-off added at the step.
    Arpeggiator arp;
    arp.keyDown (64, 0.8f);
    ArpSettings s;
    s.gate = 100;
    s.swing = 50;
    const std::vector<std::pair<juce::int64, bool>> expected {
        { 0, true },      { 6000, false },  { 7500, true },   { 12000, true },  { 13500, false },
        { 18000, false }, { 19500, true },  { 24000, true },  { 25500, false }, { 30000, false },
    };
    std::vector<std::pair<juce::int64, bool>> events;
    for (const auto& e : run (arp, s, 31000, 120.0, 300))
    {
        EXPECT_EQ (e.note, 64);
        events.emplace_back (e.time, e.on);
    }
    EXPECT_EQ (events, expected);
}

TEST (GullwindArpeggiator, GateReleaseAndLatch)
{
    ArpSettings s;
    s.gate = 0;
    Arpeggiator arp;
    arp.keyDown (60, 1.0f);
    const auto shortNotes = run (arp, s, 6000);
    ASSERT_GE (shortNotes.size(), 2u);
    EXPECT_EQ (shortNotes[1].time - shortNotes[0].time, 120) << "gate 0 is 2 % of a step";

    // Releasing the last key sends the sounding notes' offs at the next call.
    s.gate = 100;
    Arpeggiator held;
    held.keyDown (60, 1.0f);
    run (held, s, 1000);
    EXPECT_EQ (held.getNumSounding(), 1);
    held.keyUp (60);
    const auto after = run (held, s, 1000);
    ASSERT_EQ (after.size(), 1u);
    EXPECT_FALSE (after[0].on);
    EXPECT_EQ (after[0].time, 0);
    EXPECT_FALSE (held.isRunning());

    // With latch on the arpeggio outlives the keys; a new chord replaces it.
    s.latch = true;
    Arpeggiator latched;
    latched.keyDown (60, 1.0f);
    latched.keyDown (64, 1.0f);
    run (latched, s, 1000);
    latched.keyUp (60);
    latched.keyUp (64);
    EXPECT_EQ (latched.getNumHeld(), 2);
    EXPECT_FALSE (run (latched, s, 12000).empty());
    latched.keyDown (70, 1.0f);
    EXPECT_EQ (latched.getNumHeld(), 1);
}

TEST (GullwindArpeggiator, AFullBufferDropsEventsInsteadOfGrowing)
{
    Arpeggiator arp;
    for (int note = 0; note < 128; ++note)
        arp.keyDown (note, 1.0f);
    EXPECT_EQ (arp.getNumHeld(), 128);
    arp.keyDown (200, 1.0f);
    EXPECT_EQ (arp.getNumHeld(), 128) << "the list has a fixed capacity";
    ArpSettings chord;
    chord.pattern = 6;
    arp.setOutputCapacity (120);
    juce::MidiBuffer midi;
    midi.ensureSize (120);
    arp.process (chord, 120.0, 48000.0, 64, midi);
    EXPECT_LE (midi.data.size(), 120);
    EXPECT_GT (midi.getNumEvents(), 0);
}

namespace
{
struct ArpNote
{
    juce::int64 start, length;
    int note, velocity;
    // Lengths come out to the sample. A velocity byte truncates a product of
    // a 0..1 velocity, a decimal factor and 127, which may land one below.
    bool matches (const ArpNote& o) const
    {
        return start == o.start && note == o.note && length == o.length && std::abs (velocity - o.velocity) <= 1;
    }
};

// Every note-on with its velocity byte and the samples to its note-off.
std::vector<ArpNote> notesOf (Arpeggiator& arp, const ArpSettings& s, int samples)
{
    std::vector<ArpNote> notes;
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int start = 0; start < samples; start += 512)
    {
        midi.clear();
        arp.process (s, 120.0, 48000.0, std::min (512, samples - start), midi);
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            const juce::int64 t = start + meta.samplePosition;
            if (m.isNoteOn())
                notes.push_back ({ t, -1, m.getNoteNumber(), m.getVelocity() });
            else
                for (auto& n : notes)
                    if (n.note == m.getNoteNumber() && n.length < 0)
                        n.length = t - n.start;
        }
    }
    return notes;
}
} // namespace

// "Random" steps a 32-bit xorshift from 0x92D68CA2 and takes its value mod
// the pass length; "As Played" walks the keys in the order they went down.
TEST (GullwindArpeggiator, RandomAndAsPlayedPickTheirNotes)
{
    for (const int octaves : { 1, 2, 3 })
    {
        SCOPED_TRACE (octaves);
        Arpeggiator arp;
        for (int note : { 67, 60, 64 })
            arp.keyDown (note, 0.8f);
        ArpSettings s;
        s.octaves = octaves;
        s.pattern = 4;
        const int held[] { 60, 64, 67 }, played[] { 67, 60, 64 };
        std::uint32_t x = 2463534242u;
        std::vector<int> expected;
        const int length = 3 * octaves;
        for (int c = 0; c < 24; ++c)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int k = (int) (x % (std::uint32_t) length);
            expected.push_back (held[k % 3] + 12 * (k / 3));
        }
        EXPECT_EQ (onNotes (run (arp, s, 6000 * 24), 24), expected) << "Random";

        Arpeggiator inOrder;
        for (int note : { 67, 60, 64 })
            inOrder.keyDown (note, 0.8f);
        s.pattern = 5;
        expected.clear();
        for (int c = 0; c < 12; ++c)
            expected.push_back (played[(c % length) % 3] + 12 * ((c % length) / 3));
        EXPECT_EQ (onNotes (run (inOrder, s, 6000 * 12), 12), expected) << "As Played";
    }
}

// The five rhythm patterns play their tables: row c mod 8 at step c, the
// slot's note (9 the chord) an octave up for every second bar at two
// octaves, velocity v x factor, length 2 S x factor x clamp (gate / 60).
TEST (GullwindArpeggiator, RhythmPatternsPlayTheirTableRows)
{
    struct Row
    {
        int slot; // -1 rest, 9 chord
        double velocity, length;
    };
    using Table = std::array<Row, 8>;
    const Row rest { -1, 0.0, 0.0 };
    const std::vector<std::pair<int, Table>> tables {
        { 7, { { { 0, 1.0, 0.9 }, rest, { 2, 0.7, 0.5 }, { 1, 0.8, 0.5 }, rest, { 0, 0.9, 0.6 }, { 3, 0.7, 0.5 }, rest } } },
        { 8, { { { 0, 1.0, 0.5 }, rest, rest, { 1, 0.85, 0.5 }, rest, rest, { 2, 0.9, 0.5 }, rest } } },
        { 9,
          { { { 0, 1.0, 0.4 }, { 0, 0.6, 0.3 }, { 1, 0.8, 0.4 }, rest, { 2, 1.0, 0.4 }, { 2, 0.6, 0.3 }, { 3, 0.8, 0.4 },
              rest } } },
        { 10,
          { { { 0, 0.6, 0.5 },
              { 1, 0.7, 0.5 },
              { 2, 0.8, 0.5 },
              { 3, 1.0, 0.5 },
              { 4, 1.0, 0.5 },
              { 3, 0.8, 0.5 },
              { 2, 0.7, 0.5 },
              { 1, 0.6, 0.5 } } } },
        { 11,
          { { { 0, 1.0, 0.3 },
              { 0, 0.5, 0.3 },
              { 0, 0.25, 0.3 },
              { 9, 0.9, 0.8 },
              { 1, 1.0, 0.3 },
              { 1, 0.5, 0.3 },
              { 2, 0.8, 0.3 },
              { 2, 0.4, 0.3 } } } },
    };
    const double step = 6000.0;
    const int held[] { 60, 62, 64, 65 };
    for (const auto& [pattern, table] : tables)
        for (const int asPattern : { pattern, pattern == 11 ? 12 : pattern })
            for (const auto& gateAndVelocity : { std::pair { 6, 0 }, { 30, 100 }, { 60, 0 }, { 100, 127 } })
            {
                const int gate = gateAndVelocity.first, velocity = gateAndVelocity.second;
                SCOPED_TRACE ("pattern " + juce::String (asPattern) + ", gate " + juce::String (gate));
                Arpeggiator arp;
                for (int note : held)
                    arp.keyDown (note, 0.8f);
                ArpSettings s;
                s.pattern = asPattern;
                s.octaves = 2;
                s.gate = gate;
                s.velocity = velocity;
                const double v = velocity > 0 ? velocity / 127.0 : (double) 0.8f;
                const auto lengthOf = [&] (double factor) {
                    return (juce::int64) (2.0 * step * factor * juce::jlimit (0.05, 1.0, gate / 60.0));
                };
                std::vector<ArpNote> expected;
                for (int c = 0; c < 16; ++c)
                {
                    const auto& row = table[(size_t) (c % 8)];
                    if (row.slot < 0)
                        continue;
                    const int shift = 12 * ((c / 8) % 2);
                    const int byte = juce::jlimit (1, 127, (int) (v * row.velocity * 127.0));
                    if (row.slot == 9)
                        for (int note : held)
                            expected.push_back ({ (juce::int64) (c * step), lengthOf (row.length), note + shift, byte });
                    else
                    {
                        const int k = row.slot % 8;
                        expected.push_back ({ (juce::int64) (c * step), lengthOf (row.length),
                                              held[k % 4] + 12 * (k / 4) + shift, byte });
                    }
                }
                // One sample past the 16 steps, for a note-off due as they end.
                auto got = notesOf (arp, s, (int) step * 16 + 1);
                got.erase (std::remove_if (got.begin(), got.end(), [&] (const ArpNote& n) { return n.start >= 16 * step; }),
                           got.end());
                ASSERT_EQ (got.size(), expected.size());
                if (pattern == 7 && gate >= 60)
                    EXPECT_EQ (got[0].length, 10800) << "0.9 of two 6000-sample steps";
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_TRUE (got[i].matches (expected[i]))
                        << i << ": got " << got[i].note << " at " << got[i].start << " for " << got[i].length
                        << " velocity " << got[i].velocity << "; expected " << expected[i].note << " at "
                        << expected[i].start << " for " << expected[i].length << " velocity " << expected[i].velocity;
            }
}
