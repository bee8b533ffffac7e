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
    for (double bad : { 0.0, -5.0, std::nan (""), std::numeric_limits<double>::infinity() })
        EXPECT_DOUBLE_EQ (Arpeggiator::stepSamples (s, bad, 48000.0), 6000.0) << bad;
    EXPECT_DOUBLE_EQ (Arpeggiator::stepSamples (s, 5.0, 48000.0), 36000.0) << "below 20 BPM counts as 20";
}

TEST (GullwindArpeggiator, ARepeatedNoteIsNeverCutByItsOldNoteOff)
{
    // One key, gate 100, swing 50: an odd step is shorter than the note it
    // follows, so the old note-off would land inside the new note.
    for (int pattern : { 0, 7, 11 })
    {
        Arpeggiator arp;
        arp.keyDown (64, 0.8f);
        ArpSettings s;
        s.pattern = pattern;
        s.gate = 100;
        s.swing = 50;
        bool sounding = false;
        int ons = 0;
        for (const auto& e : run (arp, s, 48000 * 3, 120.0, 300))
        {
            ASSERT_EQ (e.note, 64);
            if (e.on)
            {
                ASSERT_FALSE (sounding) << "pattern " << pattern << ": a note-on over a sounding note at " << e.time;
                sounding = true;
                ++ons;
            }
            else
            {
                ASSERT_TRUE (sounding) << "pattern " << pattern << ": a note-off with nothing sounding at " << e.time;
                sounding = false;
            }
        }
        EXPECT_GT (ons, 10);
    }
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
