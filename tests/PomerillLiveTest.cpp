// Live input: part MIDI from the cards of a split, recording into the
// playing pattern, the meter stage and importing sound files.

#include "PomerillTestRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brimvale::test;
using namespace brvl_pomerill;

TEST (PomerillLive, PartMidiGoesToTheFirstWorkspaceOfTheSplitAndIsBounded)
{
    PomerillRig first, second;
    ASSERT_TRUE (first.processor->loadSynth (1, "util.thru"));
    ASSERT_TRUE (second.processor->loadSynth (1, "util.thru"));
    first.processor->setSplit ("0123456789abcdef0123456789abcdef", 4);
    second.processor->setSplit ("0123456789abcdef0123456789abcdef", 4);
    for (int i = 0; i < 70; ++i)
        PomerillProcessor::pushPartMidi ("0123456789abcdef0123456789abcdef",
                                         juce::MidiMessage::noteOn (1, 30 + i, (juce::uint8) 100));
    PomerillProcessor::pushPartMidi ("", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    PomerillProcessor::pushPartMidi ("0123456789abcdef0123456789abcdef", juce::MidiMessage::createSysExMessage ("abcd", 4));
    EXPECT_EQ (first.playBlock(), 64) << "a 65th message within one block is dropped";
    EXPECT_EQ (second.playBlock(), 0) << "only the first registered workspace of the split hears it";
    EXPECT_EQ (first.playBlock(), 0) << "the queue is emptied into one block";

    // Every message is queued, whatever its length: a system exclusive (a
    // six-byte identity request, a longer dump) takes its place among the 64
    // and plays nothing, and the notes behind it still sound.
    const juce::uint8 identity[] = { 0x7e, 0x7f, 0x06, 0x01 };
    std::vector<juce::uint8> dump (200, 0x11);
    PomerillProcessor::pushPartMidi ("0123456789abcdef0123456789abcdef", juce::MidiMessage::createSysExMessage (identity, 4));
    PomerillProcessor::pushPartMidi ("0123456789abcdef0123456789abcdef",
                                     juce::MidiMessage::createSysExMessage (dump.data(), (int) dump.size()));
    for (int i = 0; i < 64; ++i)
        PomerillProcessor::pushPartMidi ("0123456789abcdef0123456789abcdef",
                                         juce::MidiMessage::noteOn (1, 30 + i, (juce::uint8) 100));
    EXPECT_EQ (first.playBlock(), 62) << "two places went to the system messages";
}

// Part MIDI stands at sample 0 behind the block's own events there: notes
// keep that order in the feed, and a part's all-notes-off ends a key the
// host pressed at sample 0 of the same block.
TEST (PomerillLive, PartMidiPlaysAtSampleZeroAfterTheBlocksOwnEventsThere)
{
    const juce::String split = "fedcba9876543210fedcba9876543210";
    PomerillRig rig;
    ASSERT_TRUE (rig.processor->loadSynth (1, "util.thru"));
    rig.processor->setSplit (split, 2);
    PomerillProcessor::pushPartMidi (split, juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100));
    PomerillProcessor::pushPartMidi (split, juce::MidiMessage::noteOn (1, 31, (juce::uint8) 100));
    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 10);
    host.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    ASSERT_EQ (rig.playBlock (1, &host), 4);
    const auto* feed = rig.processor->feeds[1].load();
    ASSERT_NE (feed, nullptr);
    const int order[][2] = { { 60, 0 }, { 30, 0 }, { 31, 0 }, { 61, 10 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (feed->events[i].note, order[i][0]) << i;
        EXPECT_EQ (feed->events[i].offset, order[i][1]) << i;
    }

    // All notes off from the part: the host's key at sample 0 ends with the
    // held ones; nothing stays held for a later slot change to end.
    PomerillProcessor::pushPartMidi (split, juce::MidiMessage::controllerEvent (1, 123, 0));
    juce::MidiBuffer press;
    press.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    rig.playBlock (1, &press);
    int offs = 0;
    for (int i = 0; i < feed->eventCount; ++i)
        offs += feed->events[i].on ? 0 : 1;
    EXPECT_EQ (offs, 5) << "30, 31, 60, 61 and 62";
    rig.processor->keysSlot = 2;
    rig.playBlock();
    EXPECT_EQ (feed->eventCount, 0) << "no key was left held in slot 1";
}

namespace
{
// Track 1 plays a thru synth, and pattern 1 (four beats) plays recording.
bool startRecordingIntoAFourBeatPattern (brvl_pomerill::PomerillProcessor& p)
{
    if (! p.loadSynth (1, "util.thru"))
        return false;
    p.song.patterns[1].length = 4.0;
    p.publishSong();
    p.recordEnabled = true;
    p.playPattern (1);
    return true;
}
} // namespace

TEST (PomerillLive, RecordingAcrossTheWrapLandsOnTheGrid)
{
    PomerillRig rig (120.0, 24000); // one beat per block
    auto& p = *rig.processor;
    ASSERT_TRUE (startRecordingIntoAFourBeatPattern (p));
    rig.playBlock(); // starts at beat 0; the block covers beats 0..1
    for (int b = 1; b < 3; ++b)
        rig.playBlock(); // now at beat 3
    juce::MidiBuffer press, release;
    press.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), 21600); // beat 3.9
    rig.playBlock (1, &press);
    release.addEvent (juce::MidiMessage::noteOff (1, 64), 4800); // beat 0.2 of the next pass
    rig.playBlock (1, &release);
    p.mergeRecordedNotes();
    ASSERT_EQ (p.song.patterns[1].notes.size(), 1u);
    const auto& n = p.song.patterns[1].notes[0];
    EXPECT_EQ (n.start, 0.0) << "3.9 rounds to 4, which is the pattern's length";
    EXPECT_EQ (n.length, 0.25);
    EXPECT_EQ (n.note, 64);
    EXPECT_FLOAT_EQ (n.velocity, 1.0f);
}

// A key played again at the same place of the sixteenth grid replaces the
// note recorded there; another key at that place stays beside it.
TEST (PomerillLive, ANoteRecordedAgainAtItsGridPlaceReplacesTheFirst)
{
    PomerillRig rig (120.0, 24000); // one beat per block
    auto& p = *rig.processor;
    ASSERT_TRUE (startRecordingIntoAFourBeatPattern (p));
    const auto playKey = [&rig] (int key, int pressAt, int releaseAt) {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), pressAt);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), releaseAt);
        rig.playBlock (1, &midi);
    };
    rig.playBlock();              // beats 0..1
    playKey (64, 480, 12000);     // beats 1.02 .. 1.5
    rig.playBlock();              // 2..3
    rig.playBlock();              // 3..4
    rig.playBlock();              // 0..1 again
    playKey (64, 240, 16800);     // 1.01 .. 1.7
    playKey (67, 600, 6000);      // another key at beat 2.025
    p.mergeRecordedNotes();
    ASSERT_EQ (p.song.patterns[1].notes.size(), 2u);
    const auto& first = p.song.patterns[1].notes[0];
    EXPECT_EQ (first.note, 64);
    EXPECT_EQ (first.start, 1.0);
    EXPECT_EQ (first.length, 0.75) << "the second take, 0.69 beats on the grid";
    const auto& other = p.song.patterns[1].notes[1];
    EXPECT_EQ (other.note, 67);
    EXPECT_EQ (other.start, 2.0);
    EXPECT_EQ (other.length, 0.25);
}

TEST (PomerillLive, MeterPansInvertsAndHoldsItsPeak)
{
    struct Case
    {
        float pan, left, right;
    };
    for (auto c : { Case { 0.0f, 1.0f, 1.0f }, Case { 100.0f, 0.0f, 1.0f }, Case { -50.0f, 1.0f, 0.5f } })
    {
        PomerillMeter meter;
        meter.knobs = { c.pan, 0.0f };
        meter.modulation = { 0.0f, 0.0f };
        meter.paramMin = { -100.0f, 0.0f };
        meter.paramMax = { 100.0f, 1.0f };
        meter.stepped = { 0, 1 };
        meter.prepare (48000.0);
        StereoFrame in { 0.5f, 0.5f }, out;
        meter.process (&in, &out);
        EXPECT_NEAR (out.left, 0.5f * c.left, 1.0e-6f) << c.pan;
        EXPECT_NEAR (out.right, 0.5f * c.right, 1.0e-6f) << c.pan;
    }
    PomerillMeter meter;
    meter.knobs = { 0.0f, 0.0f };
    meter.modulation = { 0.0f, 0.0f };
    meter.paramMin = { -100.0f, 0.0f };
    meter.paramMax = { 100.0f, 1.0f };
    meter.stepped = { 0, 1 };
    meter.prepare (48000.0);
    meter.knobs[1] = 1.0f; // Inverted: a 10 ms glide, no jump
    StereoFrame in { 1.0f, 1.0f }, out;
    meter.process (&in, &out);
    EXPECT_GT (out.left, 0.99f);
    for (int i = 0; i < 4800; ++i)
        meter.process (&in, &out);
    EXPECT_NEAR (out.left, -1.0f, 1.0e-3f);
    meter.beginBlock();
    EXPECT_NEAR (meter.shownPeakLeft.load(), 1.0f, 1.0e-3f);

    // Prepared while inverted, it starts upside down at once.
    meter.prepare (48000.0);
    meter.process (&in, &out);
    EXPECT_EQ (out.left, -1.0f);
    EXPECT_EQ (out.right, -1.0f);
}

TEST (PomerillLive, ImportKeepsTwoOfSixChannels)
{
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 6, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> six (6, 4800);
        for (int ch = 0; ch < 6; ++ch)
            for (int i = 0; i < 4800; ++i)
                six.setSample (ch, i, 0.1f * (float) (ch + 1));
        writer->writeFromAudioSampleBuffer (six, 0, 4800);
    }
    PomerillProcessor p;
    ASSERT_EQ (p.importSample (std::make_unique<juce::MemoryInputStream> (bytes, false), "six"), 1);
    const auto& s = p.song.samples[0];
    ASSERT_NE (s.audio, nullptr);
    EXPECT_EQ (s.audio->getNumChannels(), 2);
    EXPECT_NEAR (s.audio->getSample (1, 100), 0.2f, 1.0e-4f);
    EXPECT_TRUE (s.flacText.isNotEmpty());

    const char junk[] = "not a sound file at all";
    EXPECT_EQ (p.importSample (std::make_unique<juce::MemoryInputStream> (junk, sizeof junk, false), "junk"), 0);
    EXPECT_EQ (p.song.samples.size(), 1u);
}
