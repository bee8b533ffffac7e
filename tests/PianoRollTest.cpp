/*
 * Plays a piano roll module sample by sample without an audio device and checks the exact events,
 * stored notes and saved text that come out. RollRig owns one module, feeds it block starts and
 * collects its output with absolute sample positions, which expectEvents compares within one
 * sample. Commands reach the roll between runs, through its transport fields, parameters, atomics
 * or handleMidi, and show up in the next run. A rig needs one block behind it before a transport
 * change counts as a command, so several tests run a single sample first. At the rig's 48 kHz and
 * 120 BPM, one beat is 24000 samples.
 */
#include "engine/ModuleRegistry.h"
#include "modules/midi/PianoRollModule.h"

#include <gtest/gtest.h>

namespace
{
// One note edge as heard. The sample counts from the rig's creation, not from the start of a block
// or of playing.
struct PianoRollEvent
{
    juce::int64 sample;
    int note;
    bool on;
};

// Positions add up in beats per sample, so an event may land one sample either side.
void expectEvents (const std::vector<PianoRollEvent>& heard, const std::vector<PianoRollEvent>& expected)
{
    // ASSERT_EQ returns from this helper alone, so a wrong count stops the loop from indexing past
    // the shorter list while the calling test carries on.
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
    // Declared before roll because members are initialised in order and roll refers into this
    // object. The rig keeps the module alive for as long as the reference is used.
    std::unique_ptr<brimvale::SynthModule> owned = createModule (getModuleRegistry(), "util.pianoroll");
    PianoRollModule& roll = *dynamic_cast<PianoRollModule*> (owned.get());
    double rate = 48000.0;
    juce::int64 now = 0;
    std::vector<PianoRollEvent> events;

    // The roll is prepared at the same rate that run later hands to generateMidi, so both sides
    // agree on samples per beat.
    RollRig() { roll.prepare (rate); }

    void transport (bool running)
    {
        // The counter marks a new command, not the flag: calling this twice with true gives two
        // separate start commands.
        ++roll.transport.transportChangeCount;
        roll.transport.transportRunning = running;
    }

    // Each call opens with a new block start, so a transport change made between two calls takes
    // effect exactly at the current value of now. The last block is shortened to fit: 1000 samples
    // run as 512 and 488. Passing a block of 1 gives a block start before each sample.
    void run (juce::int64 samples, int block = 512)
    {
        MidiNoteEvent out[160];
        for (juce::int64 done = 0; done < samples; done += block)
        {
            roll.beginBlock();
            // now advances with every sample and is never reset, so clearing events in a test does
            // not restart the sample positions.
            for (juce::int64 k = 0; k < juce::jmin<juce::int64> (block, samples - done); ++k, ++now)
            {
                // The last argument is the capacity of out and must match its size. The buffer is
                // reused on each call, so events are copied out at once.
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
    // An empty roll still writes its header, which is what lets a restore tell an empty list from
    // a text it should ignore.
    EXPECT_EQ (rig.roll.saveExtraState(), "PR1");
    // A default note is written as start, length, pitch and velocity, with fixed decimals: 0, 1,
    // 60 and 0.8.
    rig.roll.setNotes ({ {} });
    EXPECT_EQ (rig.roll.saveExtraState(), "PR1 0.00000:1.00000:60:0.800");

    // Nine entries go in and five stay. A start below 0 or at 1024 drops its note, as do three or
    // five fields instead of four. Out of range values in the other fields are clamped instead,
    // and the double space is skipped.
    rig.roll.restoreExtraState ("PR1 2:1:60:0.5 0:1:64:0.5  0:1:62:0.5 -0.5:1:1:1 1024:1:1:1 1020:10:200:2 "
                                "1:0:61.9:0 1:1:1 1:1:1:1:1");
    const auto& n = rig.roll.notes;
    ASSERT_EQ (n.size(), 5u);
    // Notes sort by start, then by pitch: 62 comes before 64 at beat 0 although the text lists 64
    // first.
    EXPECT_EQ (n[0].note, 62);
    EXPECT_EQ (n[1].note, 64);
    // Pitch 61.9 is cut to 61, not rounded. The zero length and zero velocity of the same note
    // rise to their minimums, 1/64 beat and 0.01.
    EXPECT_EQ (n[2].note, 61);
    EXPECT_DOUBLE_EQ (n[2].length, 1.0 / 64.0);
    EXPECT_FLOAT_EQ (n[2].velocity, 0.01f);
    EXPECT_EQ (n[3].note, 60);
    EXPECT_EQ (n[4].note, 127);
    // The length is cut so the note ends at beat 1024: a start of 1020 leaves 4 of the 10 beats
    // asked for.
    EXPECT_DOUBLE_EQ (n[4].length, 4.0);
    EXPECT_FLOAT_EQ (n[4].velocity, 1.0f);

    const auto saved = rig.roll.saveExtraState();
    // A rejected text must leave the edit counter alone too, not just the notes, so the counter is
    // compared after the loop.
    const int edits = rig.roll.editCounter.load();
    // The header must be exactly PR1 at the very start, followed by a space or the end of the
    // text. A leading space, a longer number or a colon makes the whole text be ignored.
    for (const char* ignored : { "", "PR2 0:1:60:1", " PR1 0:1:60:1", "PR10 0:1:60:1", "PR1:0:1:60:1" })
    {
        rig.roll.restoreExtraState (ignored);
        EXPECT_EQ (rig.roll.saveExtraState(), saved) << ignored;
    }
    EXPECT_EQ (rig.roll.editCounter.load(), edits);

    RollRig copy;
    copy.roll.restoreExtraState (saved);
    EXPECT_EQ (copy.roll.saveExtraState(), saved);
}

TEST (PianoRoll, AStateTextOfMoreNotesThanARollHoldsKeepsTheOnesThatSortFirst)
{
    // 8193 notes, latest first and two blanks apart: all of them are read and
    // sorted, so the one that sorts last goes and the last written stays.
    RollRig rig;
    juce::String text ("PR1");
    constexpr int count = 8193;
    // Starts run down from 819.3 to 0.1, so the first entry written is the one that sorts last.
    // Dropping it leaves 819.2 as the latest start.
    for (int i = 0; i < count; ++i)
        text << "  " << juce::String ((count - i) * 0.1, 1) << ":0.1:60:0.5";
    rig.roll.restoreExtraState (text);
    const auto& n = rig.roll.notes;
    ASSERT_EQ (n.size(), 8192u);
    EXPECT_NEAR (n.front().start, 0.1, 1.0e-9);
    EXPECT_NEAR (n.back().start, 819.2, 1.0e-9);

    // A text far longer than a roll holds is read to its end as well: the
    // note that sorts first stands last, behind 70000 later ones.
    std::string longText ("PR1");
    // All these notes start at beat 8. If reading stopped once the roll was full, the note at 0.25
    // appended after them would never be seen.
    for (int i = 0; i < 70000; ++i)
        longText += " 8:0.1:60:0.5";
    longText += " 0.25:0.1:72:0.5";
    rig.roll.restoreExtraState (juce::String (longText));
    ASSERT_EQ (n.size(), 8192u);
    EXPECT_NEAR (n.front().start, 0.25, 1.0e-9);
    EXPECT_EQ (n.front().note, 72);
}

TEST (PianoRoll, TransportStartsItFromTheBeginningAndStopReleases)
{
    RollRig rig;
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f }, { 3.5, 2.0, 67, 0.8f } });
    rig.roll.setParameter ("bars", 1.0f);
    rig.transport (true); // before its first block: not a command for it
    rig.run (1000);
    EXPECT_TRUE (rig.events.empty());

    // The running flag was already true, so only the raised counter makes this a start. It lands
    // at sample 1000, the origin of the expected positions below.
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
    // Note 60 restarted at 97000 and would last until 121000. The stop at 101000 has to release it
    // early.
    expectEvents (rig.events, { { 101000, 60, false } });
    EXPECT_FALSE (rig.roll.isPlaying());
}

TEST (PianoRoll, OnceStopsAtTheEndOfThePass)
{
    RollRig rig;
    rig.roll.setNotes ({ { 0.0, 8.0, 60, 0.8f } });
    rig.roll.setParameter ("bars", 1.0f);
    // With this value the roll plays a single pass instead of looping.
    rig.roll.setParameter ("loop", 1.0f);
    // Uses up the first block, whose transport state is not taken as a command. Playing then
    // starts at sample 1.
    rig.run (1);
    rig.transport (true);
    rig.run (200000);
    // The 8 beat note is cut at the end of the 4 beat bar. Its off comes one sample before the
    // pass ends: 1 + 96000 - 1 = 96000.
    expectEvents (rig.events, { { 1, 60, true }, { 96000, 60, false } });
    EXPECT_FALSE (rig.roll.isPlaying());
    EXPECT_DOUBLE_EQ (rig.roll.playheadBeats.load(), 0.0);
}

namespace
{
// Events of one generateMidi call, in order.
std::vector<PianoRollEvent> eventsAt (const std::vector<PianoRollEvent>& all, juce::int64 sample)
{
    std::vector<PianoRollEvent> at;
    for (auto& e : all)
        if (e.sample == sample)
            at.push_back (e);
    return at;
}

void play (RollRig& rig, bool on = true) { rig.roll.setParameter ("playing", on ? 1.0f : 0.0f); }

// Status bytes 0x90 and 0x80 are note on and note off on channel 1. The on velocity of 100 is the
// source of the 100/127 expected for recorded notes.
void key (RollRig& rig, int note, bool on) { rig.roll.handleMidi (juce::MidiMessage (on ? 0x90 : 0x80, note, on ? 100 : 0)); }
} // namespace

TEST (PianoRoll, PlayerTimesAtAKnownTempoAndRate)
{
    {
        SCOPED_TRACE ("a 4-bar loop at 120 BPM and 48 kHz wraps at 384000 samples");
        RollRig rig;
        rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f } });
        play (rig);
        // 16 beats of 24000 samples make 384000. The 10 extra samples show the wrap and leave the
        // playhead 10 samples into the second pass.
        rig.run (384000 + 10);
        expectEvents (rig.events, { { 0, 60, true }, { 24000, 60, false }, { 384000, 60, true } });
        EXPECT_NEAR (rig.roll.playheadBeats.load(), 10.0 / 24000.0, 1.5 / 24000.0);
    }
    {
        SCOPED_TRACE ("swing 50 % puts the second sixteenth at 0.3125 beat, the eighth stays");
        RollRig rig;
        rig.roll.setNotes ({ { 0.25, 0.125, 62, 0.8f }, { 0.5, 0.125, 64, 0.8f } });
        rig.roll.setParameter ("swing", 50.0f);
        play (rig);
        rig.run (13000);
        ASSERT_GE (rig.events.size(), 3u);
        // Swing delays the second sixteenth by up to an eighth of a beat: 0.25 + 0.5 * 0.125 =
        // 0.3125 beat, or sample 7500. At 100 % it is 0.375 beat, or sample 9000.
        EXPECT_NEAR ((double) rig.events[0].sample, 0.3125 * 24000.0, 1.0);
        EXPECT_EQ (rig.events[0].note, 62);
        const auto eighth = std::find_if (rig.events.begin(), rig.events.end(),
                                          [] (const PianoRollEvent& e) { return e.note == 64 && e.on; });
        ASSERT_NE (eighth, rig.events.end());
        EXPECT_NEAR ((double) eighth->sample, 12000.0, 1.0);
    }
    {
        SCOPED_TRACE ("swing 100 % plays the second sixteenth at 0.375 beat");
        RollRig rig;
        rig.roll.setNotes ({ { 0.25, 0.125, 62, 0.8f } });
        rig.roll.setParameter ("swing", 100.0f);
        play (rig);
        rig.run (10000);
        ASSERT_FALSE (rig.events.empty());
        EXPECT_NEAR ((double) rig.events[0].sample, 0.375 * 24000.0, 1.0);
    }
}

TEST (PianoRoll, AtOneSampleAnOffComesBeforeAnOnOfThePitch)
{
    RollRig rig;
    // Back to back, and a longer note cut by a restart of its pitch.
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f }, { 1.0, 1.0, 60, 0.8f }, { 2.0, 2.0, 62, 0.8f },
                         { 2.5, 0.5, 62, 0.8f } });
    rig.roll.setParameter ("bars", 1.0f);
    play (rig);
    rig.run (96000);

    // Positions add up per sample, so the shared sample is found, not assumed.
    auto shared = [&] (int note, double beat) {
        for (juce::int64 s = (juce::int64) (beat * 24000.0) - 1; s <= (juce::int64) (beat * 24000.0) + 1; ++s)
            if (eventsAt (rig.events, s).size() == 2)
                return eventsAt (rig.events, s);
        ADD_FAILURE() << "no sample with two events near beat " << beat << " for note " << note;
        return std::vector<PianoRollEvent>();
    };
    for (auto [note, beat] : { std::pair { 60, 1.0 }, std::pair { 62, 2.5 } })
    {
        const auto both = shared (note, beat);
        ASSERT_EQ (both.size(), 2u);
        EXPECT_EQ (both[0].note, note);
        EXPECT_FALSE (both[0].on);
        EXPECT_EQ (both[1].note, note);
        EXPECT_TRUE (both[1].on);
    }
    // The cut note's pitch now ends with the newer note, at beat 3.
    const auto last = std::find_if (rig.events.rbegin(), rig.events.rend(),
                                    [] (const PianoRollEvent& e) { return e.note == 62 && ! e.on; });
    ASSERT_NE (last, rig.events.rend());
    EXPECT_NEAR ((double) last->sample, 72000.0, 1.0);
}

TEST (PianoRoll, SeekPreviewsAndPlayAllStop)
{
    {
        SCOPED_TRACE ("a seek while stopped sets where playing resumes");
        RollRig rig;
        rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f }, { 2.0, 1.0, 64, 0.8f } });
        rig.roll.seekRequest.store (2.0);
        rig.run (10);
        EXPECT_TRUE (rig.events.empty());
        EXPECT_DOUBLE_EQ (rig.roll.playheadBeats.load(), 2.0);
        play (rig);
        rig.run (10);
        expectEvents (rig.events, { { 10, 64, true } });
        // The block start takes the request and puts back -1, the value that stands for no pending
        // seek.
        EXPECT_DOUBLE_EQ (rig.roll.seekRequest.load(), -1.0);
    }
    {
        SCOPED_TRACE ("a preview lasts a quarter second less one sample; a sounding pitch ignores it");
        RollRig rig;
        rig.roll.previewNote (300, 0.5f);
        rig.run (13000);
        // Pitch 300 is clamped to 127. A quarter second is 12000 samples, so the off falls on
        // 11999.
        expectEvents (rig.events, { { 0, 127, true }, { 11999, 127, false } });

        rig.events.clear();
        rig.roll.setNotes ({ { 0.0, 4.0, 60, 0.8f } });
        play (rig);
        rig.run (512);
        rig.roll.previewNote (60, 0.5f);
        rig.run (512);
        expectEvents (rig.events, { { 13000, 60, true } });
    }
    {
        SCOPED_TRACE ("a roll note that starts during a preview of its pitch cuts the preview");
        RollRig rig;
        rig.roll.setNotes ({ { 0.25, 1.0, 60, 0.8f } });
        rig.roll.previewNote (60, 0.5f);
        rig.run (1);
        play (rig);
        rig.run (14000);
        // Playing starts at sample 1 and a quarter beat is 6000 samples, hence 6001. The run goes
        // on past 11999, where the preview would have ended, to show that its old end does not cut
        // the roll note.
        expectEvents (rig.events, { { 0, 60, true }, { 6001, 60, false }, { 6001, 60, true } });
    }
    {
        SCOPED_TRACE ("a play-all stop releases, stops and goes back to the start");
        RollRig rig;
        rig.roll.setNotes ({ { 0.0, 4.0, 60, 0.8f } });
        rig.run (1);
        rig.transport (true);
        rig.run (5000);
        rig.transport (false);
        rig.run (512);
        expectEvents (rig.events, { { 1, 60, true }, { 5001, 60, false } });
        EXPECT_FALSE (rig.roll.isPlaying());
        EXPECT_DOUBLE_EQ (rig.roll.playheadBeats.load(), 0.0);
    }
    {
        SCOPED_TRACE ("host tempo chosen but none given: its own tempo");
        RollRig rig;
        rig.roll.setParameter ("sync", 1.0f);
        rig.roll.setParameter ("tempo", 60.0f);
        play (rig);
        rig.run (100);
        EXPECT_FALSE (rig.roll.hostTempoAvailable.load());
        EXPECT_DOUBLE_EQ (rig.roll.shownTempo.load(), 60.0);
        // Host tempo is plain block state, so it is picked up at the next block start without
        // raising the transport counter.
        rig.roll.transport.hostTempoValid = true;
        rig.roll.transport.hostBpm = 90.0;
        rig.run (100);
        EXPECT_TRUE (rig.roll.hostTempoAvailable.load());
        EXPECT_DOUBLE_EQ (rig.roll.shownTempo.load(), 90.0);
    }
}

TEST (PianoRoll, RecordingEchoesKeysAndStoresThemOnTheStraightGrid)
{
    // Press and release are beats since playing began and may run past the loop. Start and length
    // are what the list must hold once recording ends.
    struct Case
    {
        const char* name;
        float swing;
        double pressBeat, releaseBeat; // real time
        double start, length;          // stored
    };
    const Case cases[] = {
        { "straight, on the sixteenth", 0.0f, 1.25, 1.75, 1.25, 0.5 },
        { "a swung second sixteenth goes back to its sixteenth", 100.0f, 0.375, 0.5, 0.25, 0.25 },
        { "held across the loop end adds the loop", 0.0f, 3.5, 4.5, 3.5, 1.0 },
        { "a start on the loop end belongs to the start", 0.0f, 3.9, 4.1, 0.0, 0.25 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RollRig rig;
        rig.roll.setParameter ("bars", 1.0f);
        rig.roll.setParameter ("grid", 2.0f); // 1/4: recorded notes still snap to sixteenths
        rig.roll.setParameter ("swing", c.swing);
        rig.roll.setNotes ({ { 0.0, 0.25, 40, 0.8f } });
        rig.roll.setRecording (true);
        play (rig);
        // Rounding matters because products such as 3.9 * 24000 may fall just below a whole
        // number, and a plain cast would lose a sample.
        rig.run ((juce::int64) std::llround (c.pressBeat * 24000.0), 1);
        key (rig, 70, true);
        rig.run ((juce::int64) std::llround ((c.releaseBeat - c.pressBeat) * 24000.0), 1);
        key (rig, 70, false);
        // A key change is handled while the roll generates, so one more sample is needed to bring
        // out the release.
        rig.run (1);
        // Only pitch 70 is counted, since the roll's own note 40 sounds during the take as well.
        const auto echoes = std::count_if (rig.events.begin(), rig.events.end(),
                                           [] (const PianoRollEvent& e) { return e.note == 70; });
        EXPECT_EQ (echoes, 2);

        // Ending the recording also moves the recorded notes into the list, so no call to
        // takeRecordedNotes is needed before reading it.
        rig.roll.setRecording (false);
        ASSERT_EQ (rig.roll.notes.size(), 2u);
        const auto recorded = std::find_if (rig.roll.notes.begin(), rig.roll.notes.end(),
                                            [] (const PianoRollNote& x) { return x.note == 70; });
        ASSERT_NE (recorded, rig.roll.notes.end());
        EXPECT_NEAR (recorded->start, c.start, 1.0e-9);
        EXPECT_NEAR (recorded->length, c.length, 1.0e-9);
        EXPECT_NEAR (recorded->velocity, 100.0f / 127.0f, 1.0e-6);

        // One undo takes the whole take back.
        EXPECT_TRUE (rig.roll.undo());
        EXPECT_EQ (rig.roll.notes.size(), 1u);
    }

    {
        SCOPED_TRACE ("a key played while stopped is echoed but not recorded");
        RollRig rig;
        rig.roll.setRecording (true);
        key (rig, 72, true);
        rig.run (100, 1);
        key (rig, 72, false);
        rig.run (1);
        expectEvents (rig.events, { { 0, 72, true }, { 100, 72, false } });
        const int edits = rig.roll.editCounter.load();
        // With nothing recorded, this must not count as an edit.
        rig.roll.takeRecordedNotes();
        EXPECT_EQ (rig.roll.editCounter.load(), edits);
        rig.roll.setRecording (false);
        EXPECT_TRUE (rig.roll.notes.empty());
    }
    {
        SCOPED_TRACE ("keys still down when recording stops are released");
        RollRig rig;
        rig.roll.setRecording (true);
        key (rig, 50, true);
        rig.run (10, 1);
        // No key up follows, so the off at sample 10 comes from ending the recording alone.
        rig.roll.setRecording (false);
        rig.run (1);
        expectEvents (rig.events, { { 0, 50, true }, { 10, 50, false } });
    }
}

TEST (PianoRoll, RecordedNotesReplaceTheSameStartAndPitch)
{
    RollRig rig;
    rig.roll.setParameter ("grid", 5.0f); // 1/32: q = 0.125
    rig.roll.setNotes ({ { 1.0, 2.0, 70, 0.5f }, { 2.0, 1.0, 70, 0.5f } });
    rig.roll.setRecording (true);
    play (rig);
    rig.run (24000, 1);
    key (rig, 70, true);
    rig.run (6000, 1);
    key (rig, 70, false);
    rig.run (1);
    // Merges the take while recording is still on. The new note at beat 1 replaces the 2 beat note
    // of the same start and pitch, and its length is 6000 / 24000 = 0.25. The note at beat 2 has
    // another start and stays.
    rig.roll.takeRecordedNotes();
    ASSERT_EQ (rig.roll.notes.size(), 2u);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].length, 0.25);
    EXPECT_DOUBLE_EQ (rig.roll.notes[1].start, 2.0);
}

TEST (PianoRoll, UndoStackAndQueries)
{
    RollRig rig;
    // The stack holds 64 states. The 65 pushes save the empty list and then starts 0 to 63, so the
    // empty list falls off the bottom and 64 undos end at start 0, not at an empty roll.
    for (int i = 0; i < 65; ++i)
    {
        rig.roll.pushUndo();
        rig.roll.setNotes ({ { (double) i, 1.0, 60, 0.8f } });
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (rig.roll.undo()) << i;
    EXPECT_FALSE (rig.roll.undo());
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 0.0);

    rig.roll.pushUndo();
    // A bare header is a valid text and empties the list. Restoring also clears the undo stack,
    // including the state pushed just before.
    rig.roll.restoreExtraState ("PR1");
    EXPECT_TRUE (rig.roll.notes.empty());
    EXPECT_FALSE (rig.roll.canUndo());

    // Same order as the division names below, in quarter note beats. Triplets take two thirds of
    // the plain value: 1/4T is 2/3 beat.
    const double beats[] = { 4, 2, 1, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
    for (int g = 0; g < 9; ++g)
    {
        rig.roll.setParameter ("grid", (float) g);
        EXPECT_DOUBLE_EQ (rig.roll.getGridBeats(), beats[g]) << g;
    }
    EXPECT_EQ (PianoRollModule::getGridDivisionNames().joinIntoString (" "), "1/1 1/2 1/4 1/8 1/16 1/32 1/4T 1/8T 1/16T");
    EXPECT_EQ (PianoRollModule::barBeatText (0.0), "1.1");
    // Bars and beats count from 1 with four beats to a bar: 5.5 is one full bar plus 1.5 beats, so
    // bar 2, beat 2.
    EXPECT_EQ (PianoRollModule::barBeatText (5.5), "2.2");
    rig.roll.setParameter ("viewW", 2000.0f);
    EXPECT_EQ (rig.roll.getExtraContentWidth(), 1800);
    EXPECT_EQ (rig.roll.getExtraContentHeight(), 290);
}

TEST (PianoRoll, NonFiniteNumbersInAStateTextNeverReachTheList)
{
    RollRig rig;
    // A start that is not finite drops the note. In the other fields nan falls to the minimum and
    // inf goes to the maximum, so an infinite length from beat 2 becomes 1024 - 2 = 1022.
    rig.roll.restoreExtraState ("PR1 nan:1:60:1 inf:1:61:1 -inf:1:62:1 1:nan:63:nan 2:inf:64:inf");
    ASSERT_EQ (rig.roll.notes.size(), 2u);
    EXPECT_EQ (rig.roll.notes[0].note, 63);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].length, 1.0 / 64.0);
    EXPECT_FLOAT_EQ (rig.roll.notes[0].velocity, 0.01f);
    EXPECT_EQ (rig.roll.notes[1].note, 64);
    EXPECT_DOUBLE_EQ (rig.roll.notes[1].length, 1022.0);
    EXPECT_FLOAT_EQ (rig.roll.notes[1].velocity, 1.0f);

    // Numbers far outside any range, and long digit runs, read without overflow.
    rig.roll.restoreExtraState ("PR1 1e400:1:65:1 1e-400:1:66:0.5 3:1:99999999999999999999999:1 +2:1e999999999999:-7:1 "
                                "x:1:1:1");
    ASSERT_EQ (rig.roll.notes.size(), 4u);
    EXPECT_EQ (rig.roll.notes[0].start, 0.0); // "x" reads as 0
    EXPECT_EQ (rig.roll.notes[0].note, 1);
    EXPECT_EQ (rig.roll.notes[1].start, 0.0);
    EXPECT_EQ (rig.roll.notes[1].note, 66);
    EXPECT_EQ (rig.roll.notes[2].start, 2.0);
    EXPECT_EQ (rig.roll.notes[2].note, 0);
    EXPECT_DOUBLE_EQ (rig.roll.notes[2].length, 1022.0);
    EXPECT_EQ (rig.roll.notes[3].note, 127);
}

namespace
{
// Reaches the roll's publishing lock, as the message thread would hold it.
struct LockOf : PianoRollModule
{
    // Naming the member through LockOf gives access to it from a derived class, while the pointer
    // still has the base class's type. It therefore works on any PianoRollModule without casting
    // the roll to LockOf.
    static juce::SpinLock& of (PianoRollModule& roll) { return roll.*(&LockOf::publishedLock); }
};
} // namespace

TEST (PianoRoll, ABlockStartNeverWaitsForTheListLock)
{
    RollRig rig;
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f } });
    play (rig);
    {
        // While the lock is held the player keeps the copy it has (none yet:
        // silence) and does not wait; the next block takes the new list.
        const juce::SpinLock::ScopedLockType held (LockOf::of (rig.roll));
        rig.roll.seekRequest.store (0.0);
        rig.run (10);
        EXPECT_TRUE (rig.events.empty());
    }
    // Puts the playhead back on beat 0. The note starts there, and a playhead that had moved on
    // during the silent block would miss it until the loop came round.
    rig.roll.seekRequest.store (0.0);
    rig.run (10);
    expectEvents (rig.events, { { 10, 60, true } });
}
