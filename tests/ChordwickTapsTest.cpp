// What Chordwick's output feeds besides its MIDI port: the display's note
// mask, the audition tone, the recorder queue and the MIDI file it becomes.
#include "ChordwickTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"

#include "hosted/chordwick/ChordwickFiles.h"

#include <future>
#include <thread>

using ChordwickTest::Rig;
using ChordwickTest::TempoHead;
using Event = brvl_chordwick::ChordwickProcessor::RecordedEvent;

namespace
{
Event recorded (double seconds, const juce::MidiMessage& m) { return { seconds, m }; }

juce::MemoryBlock encoded (const std::vector<Event>& events, double bpm)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    EXPECT_TRUE (brvl_chordwick::encodeRecording (events, bpm, out));
    out.flush();
    return bytes;
}

juce::MidiFile readBack (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile file;
    EXPECT_TRUE (file.readFrom (in, false));
    return file;
}

// The microseconds per quarter note of the tempo track's first event.
int tempoOf (const juce::MemoryBlock& bytes)
{
    auto file = readBack (bytes);
    auto* track = file.getTrack (0);
    if (track == nullptr)
        return -1;
    for (auto* e : *track)
        if (e->message.isTempoMetaEvent())
            return juce::roundToInt (e->message.getTempoSecondsPerQuarterNote() * 1.0e6);
    return -1;
}
} // namespace

TEST (ChordwickTaps, TheNoteMaskFollowsTheOutput)
{
    Rig rig;
    rig.block (32, { { 0, Rig::on (60, 127) }, { 1, Rig::on (100, 64) } });
    EXPECT_EQ (rig.p.outputNoteMask[0].load(), (juce::uint64) 1 << 60);
    EXPECT_EQ (rig.p.outputNoteMask[1].load(), (juce::uint64) 1 << 36);
    EXPECT_DOUBLE_EQ (rig.p.outputVelocity[60].load(), 1.0);
    rig.block (32, { { 0, Rig::off (60) } });
    EXPECT_EQ (rig.p.outputNoteMask[0].load(), 0u);
    rig.block (32, { { 0, juce::MidiMessage::allNotesOff (3) } });
    EXPECT_EQ (rig.p.outputNoteMask[1].load(), 0u);
}

TEST (ChordwickTaps, AuditionIsASoftSinePerNoteThatFadesAndAddsUp)
{
    Rig rig;
    rig.p.previewEnabled = true;
    rig.block (512, { { 0, Rig::on (69, 127) } });
    rig.run (4096);
    // 5 ms from silence to full level: half of it by sample 120.
    EXPECT_LT (brimvale::test::peakOf (rig.left, 0, 120), 0.0705f);
    EXPECT_NEAR (brimvale::test::peakOf (rig.left, 240, 4000), 0.14f, 0.0005f);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (rig.left, 48000.0, 512), 440.0, 1.0);
    EXPECT_NEAR (brimvale::test::toneAmplitude (rig.left, 440.0, 48000.0, 512), 0.14, 0.005);

    const size_t released = rig.left.size();
    rig.block (512, { { 0, Rig::off (69) } });
    rig.run (1024);
    EXPECT_LT (brimvale::test::peakOf (rig.left, released, released + 240), 0.14f);
    EXPECT_EQ (brimvale::test::peakOf (rig.left, released + 240), 0.0f);

    // Prepared again while a note sounds: the next block starts silent, with
    // no tone left fading from before.
    rig.block (512, { { 0, Rig::on (69, 127) } });
    rig.run (1024);
    ASSERT_GT (brimvale::test::peakOf (rig.left, rig.left.size() - 512), 0.1f);
    rig.p.prepareToPlay (48000.0, 512);
    const size_t prepared = rig.left.size();
    rig.block (512);
    EXPECT_EQ (brimvale::test::peakOf (rig.left, prepared), 0.0f);

    // Switched off: silent at once.
    rig.block (512, { { 0, Rig::on (69, 127) } });
    rig.p.previewEnabled = false;
    const size_t off = rig.left.size();
    rig.run (1024);
    EXPECT_EQ (brimvale::test::peakOf (rig.left, off), 0.0f);

    // Twenty-four loud notes at once: each tone keeps its own 0.14 and its
    // 5 ms rise, and they add up untouched, past 1 where they meet.
    Rig dense;
    dense.p.previewEnabled = true;
    std::vector<std::pair<int, juce::MidiMessage>> keys;
    for (int k = 0; k < 24; ++k)
        keys.push_back ({ 0, Rig::on (48 + k, 127) });
    dense.block (512, keys);
    dense.run (9600);
    double worst = 0.0;
    for (size_t n = 0; n < dense.left.size(); ++n)
    {
        double expected = 0.0;
        for (int k = 0; k < 24; ++k)
        {
            const double w = 440.0 * std::pow (2.0, (48 + k - 69) / 12.0) * juce::MathConstants<double>::twoPi / 48000.0;
            expected += std::sin (w * (double) n) * 0.14 * juce::jmin (1.0, (double) (n + 1) / 240.0);
        }
        worst = juce::jmax (worst, std::abs ((double) dense.left[n] - expected));
    }
    EXPECT_LT (worst, 1.0e-4);
    EXPECT_GT (brimvale::test::peakOf (dense.left), 1.0f);
}

// With AUD on, a block a host sends without samples (or without channels)
// is a block of the audition like any other: a held note keeps its velocity
// and sounds on at 0.14 afterwards, and a block of no channels runs the tones
// just as a block of two does, only without adding them anywhere.
TEST (ChordwickTaps, AnEmptyBlockLeavesTheAuditionSounding)
{
    Rig rig;
    rig.p.previewEnabled = true;
    rig.block (512, { { 0, Rig::on (69, 127) } });
    rig.block (0);
    EXPECT_DOUBLE_EQ (rig.p.outputVelocity[69].load(), 1.0);
    const size_t after = rig.left.size();
    rig.run (1024);
    EXPECT_NEAR (brimvale::test::peakOf (rig.left, after), 0.14f, 0.0005f);

    std::vector<float> heard[2];
    for (int channels : { 0, 2 })
    {
        Rig other;
        other.p.previewEnabled = true;
        other.block (100, { { 0, Rig::on (69, 127) } });
        juce::AudioBuffer<float> between (channels, 240);
        between.clear();
        juce::MidiBuffer midi;
        other.p.processBlock (between, midi);
        other.block (512);
        heard[channels / 2].assign (other.left.end() - 512, other.left.end());
    }
    EXPECT_EQ (heard[0], heard[1]);
    EXPECT_NEAR (brimvale::test::peakOf (heard[0]), 0.14f, 0.0005f);
}

TEST (ChordwickRecorder, StampsEventsByTheClockKeepsSysExAndDropsWhenFull)
{
    Rig rig;
    rig.p.startRecording();
    std::vector<juce::uint8> sysex (40, 0x22);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    const juce::uint8 shortSysEx[] = { 0xF0, 0xF7 }, clock[] = { 0xF8 }, reset[] = { 0xFF }, song[] = { 0xF2, 1, 2 };
    juce::MidiBuffer midi;
    midi.addEvent (Rig::on (60), 0);
    midi.addEvent (sysex.data(), (int) sysex.size(), 100);
    midi.addEvent (clock, 1, 120);
    midi.addEvent (reset, 1, 130);
    midi.addEvent (song, 3, 140);
    midi.addEvent (shortSysEx, 2, 200);
    midi.addEvent (Rig::on (64), 256);
    juce::AudioBuffer<float> audio (2, 512);
    rig.p.processBlock (audio, midi);
    EXPECT_NEAR (rig.p.recordTime.load(), 0.010667, 1.0e-6);

    // The system exclusive messages are recorded whole; the other system
    // messages, which a MIDI file cannot hold, are not.
    std::vector<Event> events;
    rig.p.readRecordedEvents (events);
    ASSERT_EQ (events.size(), 4u);
    EXPECT_DOUBLE_EQ (events[0].seconds, 0.0);
    EXPECT_TRUE (events[1].message.isSysEx());
    EXPECT_EQ (std::vector<juce::uint8> (events[1].message.getRawData(),
                                         events[1].message.getRawData() + events[1].message.getRawDataSize()),
               sysex);
    EXPECT_DOUBLE_EQ (events[1].seconds, 100.0 / 48000.0);
    EXPECT_EQ (events[2].message.getRawDataSize(), 2);
    EXPECT_NEAR (events[3].seconds, 0.005333, 1.0e-6);
    EXPECT_EQ (events[3].message.getNoteNumber(), 64);
    // Each copy carries its sample position in its block as its time stamp.
    for (auto [index, position] : { std::pair { 0, 0 }, { 1, 100 }, { 2, 200 }, { 3, 256 } })
        EXPECT_DOUBLE_EQ (events[(size_t) index].message.getTimeStamp(), position) << index;

    // 4,095 waiting: the next event is dropped until the queue is read.
    rig.block (64, { { 0, Rig::off (60) }, { 0, Rig::off (64) } });
    events.clear();
    rig.p.readRecordedEvents (events);
    ASSERT_EQ (events.size(), 2u);
    auto playEvents = [&] (int count) {
        std::vector<std::pair<int, juce::MidiMessage>> notes;
        for (int i = 0; i < count; ++i)
            notes.push_back ({ i, i % 2 == 0 ? Rig::on (20 + i % 50) : Rig::off (19 + i % 50) });
        rig.block (64, notes);
    };
    for (int b = 0; b < 81; ++b)
        playEvents (50);
    playEvents (45);
    EXPECT_EQ (rig.p.droppedEvents.load(), 0);
    playEvents (1);
    EXPECT_EQ (rig.p.droppedEvents.load(), 1);
    events.clear();
    rig.p.readRecordedEvents (events);
    EXPECT_EQ (events.size(), 4095u);
    rig.block (64, { { 0, Rig::on (31) } });
    events.clear();
    rig.p.readRecordedEvents (events);
    EXPECT_EQ (events.size(), 1u) << "recording goes on once the queue was read";
}

// Dumps pass through Chordwick's output and into the take: whole, in their
// order, however the byte queue wraps round, and into the MIDI file.
TEST (ChordwickRecorder, SysExDumpsReachTheTakeAndTheFile)
{
    Rig rig;
    brvl_chordwick::RecordingTake take;
    take.start (rig.p);
    std::vector<std::vector<juce::uint8>> sent;
    int notes = 0;
    // Each block: a note and a dump of 60,000 bytes (about the largest a
    // MIDI buffer carries is 65,535).
    const auto play = [&] (int dumps, juce::uint8 fill) {
        for (int n = 0; n < dumps; ++n)
        {
            std::vector<juce::uint8> d (60000, (juce::uint8) ((fill + n) & 0x7f));
            d.front() = 0xF0;
            d.back() = 0xF7;
            juce::MidiBuffer midi;
            midi.addEvent (Rig::on (40 + (notes++ % 40)), 0);
            midi.addEvent (d.data(), (int) d.size(), 10);
            juce::AudioBuffer<float> audio (2, 480);
            rig.p.processBlock (audio, midi);
            sent.push_back (std::move (d));
        }
    };
    // Read after every fifth dump: the byte queue wraps round several times.
    for (int round = 0; round < 8; ++round)
    {
        play (5, (juce::uint8) (round * 5));
        ASSERT_TRUE (take.collect (rig.p));
    }
    EXPECT_EQ (rig.p.droppedEvents.load(), 0);
    // Seventeen such dumps wait in a megabyte; the eighteenth finds it full
    // and is left out, the notes around it are kept.
    play (18, 0x60);
    EXPECT_EQ (rig.p.droppedEvents.load(), 1);
    sent.pop_back();
    ASSERT_TRUE (take.collect (rig.p));

    std::vector<std::vector<juce::uint8>> got;
    int gotNotes = 0;
    for (const auto& e : take.events())
        if (e.message.isSysEx())
            got.emplace_back (e.message.getRawData(), e.message.getRawData() + e.message.getRawDataSize());
        else
            gotNotes += e.message.isNoteOn() ? 1 : 0;
    EXPECT_TRUE (got == sent) << got.size() << " of " << sent.size();
    EXPECT_EQ (gotNotes, notes);

    juce::MemoryBlock file;
    EXPECT_EQ (take.finish (rig.p, file), brvl_chordwick::eventsDroppedText);
    const auto midiFile = readBack (file);
    ASSERT_EQ (midiFile.getNumTracks(), 2);
    std::vector<std::vector<juce::uint8>> inFile;
    for (auto* e : *midiFile.getTrack (1))
        if (e->message.isSysEx())
            inFile.emplace_back (e->message.getRawData(), e->message.getRawData() + e->message.getRawDataSize());
    EXPECT_TRUE (inFile == sent) << inFile.size() << " of " << sent.size();
}

// Two and a half million events, two minutes of a dense cluster, are one
// take: none is cut and the file holds them all.
TEST (ChordwickRecorder, ATakeOfMillionsOfEventsIsKeptWhole)
{
    Rig rig;
    brvl_chordwick::RecordingTake take;
    take.start (rig.p);
    constexpr int perBlock = 200, blocks = 12500;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, 64);
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        for (int i = 0; i < perBlock; i += 2)
        {
            midi.addEvent (Rig::on (20 + (i / 2) % 80), 0);
            midi.addEvent (Rig::off (20 + (i / 2) % 80), 0);
        }
        rig.p.processBlock (audio, midi);
        if (b % 20 == 19)
            ASSERT_TRUE (take.collect (rig.p)) << "block " << b;
    }
    EXPECT_EQ (rig.p.droppedEvents.load(), 0);
    ASSERT_EQ (take.events().size(), (size_t) perBlock * blocks);
    juce::MemoryBlock file;
    EXPECT_EQ (take.finish (rig.p, file), juce::String());
    const auto midiFile = readBack (file);
    ASSERT_EQ (midiFile.getNumTracks(), 2);
    int notesOn = 0;
    for (auto* e : *midiFile.getTrack (1))
        notesOn += e->message.isNoteOn() ? 1 : 0;
    EXPECT_EQ (notesOn, perBlock / 2 * blocks);
}

// Four keys held under a Cluster of twelve low and twelve high notes every
// 10 ms send about 19,200 events a second: a quarter second of them does not
// fit the recorder's queue, so the editor collects it every 50 ms, when it
// holds under a thousand.
TEST (ChordwickRecorder, ADenseClusterOverflowsAQuarterSecondButNotFiftyMilliseconds)
{
    for (const int periodMs : { 250, 50 })
    {
        Rig rig;
        rig.scaleMode();
        rig.set ("animmode", 5.0f);
        rig.set ("animsync", 0.0f);
        rig.set ("animratefree", 10.0f);
        rig.set ("clustlownotes", 12.0f);
        rig.set ("clusthighnotes", 12.0f);
        rig.p.startRecording();
        rig.block (480, { { 0, Rig::on (60) }, { 0, Rig::on (62) }, { 0, Rig::on (64) }, { 0, Rig::on (65) } });
        std::vector<Event> events;
        size_t mostWaiting = 0;
        for (int b = 1; b < 200; ++b) // 2 s in 10 ms blocks
        {
            rig.block (480);
            if (b % (periodMs / 10) == 0)
            {
                const auto before = events.size();
                rig.p.readRecordedEvents (events);
                mostWaiting = juce::jmax (mostWaiting, events.size() - before);
            }
        }
        if (periodMs == 250)
        {
            EXPECT_GT (rig.p.droppedEvents.load(), 0) << "a quarter second of this cluster overflows the queue";
            EXPECT_EQ (mostWaiting, 4095u);
        }
        else
        {
            EXPECT_EQ (rig.p.droppedEvents.load(), 0);
            EXPECT_GT (mostWaiting, 700u);
            EXPECT_LT (mostWaiting, 1200u);
        }
    }
}

TEST (ChordwickRecorder, TheMidiFileHoldsTempoTicksAndPairedNotes)
{
    struct TickCase
    {
        double bpm, seconds;
        int tick;
    };
    for (auto c : { TickCase { 120.0, 1.5, 1440 }, TickCase { 90.0, 1.5, 1080 }, TickCase { 10.0, 1.5, 120 },
                    TickCase { 120.0, 0.0, 0 } })
    {
        const auto file = readBack (encoded ({ recorded (c.seconds, Rig::on (60)) }, c.bpm));
        ASSERT_EQ (file.getNumTracks(), 2);
        EXPECT_EQ (file.getTimeFormat(), 480);
        EXPECT_EQ ((int) file.getTrack (1)->getEventPointer (0)->message.getTimeStamp(), c.tick) << c.bpm;
    }

    // The tempo at 120 BPM is FF 51 03 07 A1 20.
    const auto bytes = encoded ({ recorded (0.0, Rig::on (60)) }, 120.0);
    const juce::uint8 tempo120[] = { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 };
    const juce::String hex = juce::String::toHexString (bytes.getData(), (int) bytes.getSize());
    EXPECT_TRUE (hex.contains (juce::String::toHexString (tempo120, 6))) << hex;
    struct TempoCase
    {
        double bpm;
        int micros;
    };
    for (auto c : { TempoCase { 140.0, 428571 }, TempoCase { 10.0, 6000000 }, TempoCase { 5000.0, 60060 },
                    TempoCase { 3.6, 16666666 }, TempoCase { 1.0, 0xFFFFFF },
                    TempoCase { 0.0, 500000 }, TempoCase { std::numeric_limits<double>::infinity(), 500000 } })
        EXPECT_EQ (tempoOf (encoded ({ recorded (0.0, Rig::on (60)) }, c.bpm)), c.micros) << c.bpm;

    // A note struck again while it sounds is ended at that moment; ties keep
    // their order; a note held at the end stays open.
    const auto file = readBack (encoded ({ recorded (0.0, Rig::on (60)), recorded (0.5, Rig::on (60)),
                                           recorded (0.5, Rig::on (62)), recorded (0.5, Rig::on (64)),
                                           recorded (1.0, Rig::off (60)) },
                                         120.0));
    std::vector<juce::String> seen;
    for (auto* e : *file.getTrack (1))
        if (e->message.isNoteOnOrOff())
            seen.push_back ((e->message.isNoteOn() ? "on " : "off ") + juce::String (e->message.getNoteNumber()) + "@"
                            + juce::String ((int) e->message.getTimeStamp()));
    EXPECT_EQ (seen, (std::vector<juce::String> { "on 60@0", "off 60@480", "on 60@480", "on 62@480", "on 64@480",
                                                  "off 60@960" }));
}

TEST (ChordwickRecorder, ATakeGoesToItsFileAtTheHostTempo)
{
    brimvale::test::TemporaryFolder temp;
    Rig rig;
    TempoHead head;
    head.bpm = 1.0;
    rig.p.setPlayHead (&head);

    brvl_chordwick::RecordingTake take;
    juce::MemoryBlock file;
    take.start (rig.p);
    rig.run (1024);
    EXPECT_EQ (take.finish (rig.p, file), brvl_chordwick::nothingRecordedText);
    EXPECT_EQ (file.getSize(), 0u);

    take.start (rig.p);
    rig.block (512, { { 0, Rig::on (60) } });
    EXPECT_TRUE (take.collect (rig.p));
    rig.block (512, { { 0, Rig::off (60) } });
    EXPECT_EQ (take.finish (rig.p, file), juce::String());
    EXPECT_FALSE (rig.p.recording.load());
    EXPECT_EQ (take.events().size(), 2u);
    EXPECT_EQ (tempoOf (file), 0xFFFFFF) << "a 1 BPM host is written at the slowest tempo the file holds";
    rig.p.setPlayHead (nullptr);

    // Saved over a longer file: only the new bytes remain.
    const auto target = temp.folder.getChildFile ("Chordwick_recording.mid");
    juce::MemoryBlock longer (file.getSize() * 10, true);
    ASSERT_TRUE (target.replaceWithData (longer.getData(), longer.getSize()));
    EXPECT_EQ (brvl_chordwick::writeRecordingFile (target, file), juce::String());
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (target.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, file);

    EXPECT_EQ (brvl_chordwick::writeRecordingFile (temp.folder.getChildFile ("missing/folder/take.mid"), file),
               brvl_chordwick::writeFailedText);
    EXPECT_EQ (brvl_chordwick::writeRecordingFile (juce::File(), file), juce::String()) << "cancelled: nothing";
}

// A block that was already running on the audio thread when a take started
// writes nothing into it: the new take holds only what came after, timed from
// 0. The block is held inside the host's position query, after it saw the
// recorder running, while the message thread starts the take.
TEST (ChordwickRecorder, ABlockRunningWhenATakeStartsStaysOutOfIt)
{
    // Holds the block at its last position query, the recorder's.
    struct HeldHead : juce::AudioPlayHead
    {
        std::atomic<int> calls { 0 }, holdAt { -1 };
        std::promise<void> reached, release;
        juce::Optional<PositionInfo> getPosition() const override
        {
            auto* self = const_cast<HeldHead*> (this);
            if (++self->calls == self->holdAt.load())
            {
                self->reached.set_value();
                self->release.get_future().wait();
            }
            PositionInfo info;
            info.setBpm (120.0);
            return info;
        }
    };
    Rig rig;
    HeldHead head;
    rig.p.setPlayHead (&head);
    rig.p.startRecording();
    for (int b = 0; b < 100; ++b)
        rig.block (512, { { 0, Rig::on (40 + b % 20) }, { 256, Rig::off (40 + b % 20) } });
    ASSERT_GT (rig.p.recordTime.load(), 1.0);
    head.calls = 0;
    rig.block (512, { { 0, Rig::on (70) } });
    const int perBlock = head.calls.load();
    ASSERT_GE (perBlock, 1);

    head.calls = 0;
    head.holdAt = perBlock;
    std::thread audio ([&rig] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (Rig::on (72), 0);
        rig.p.processBlock (buffer, midi);
    });
    head.reached.get_future().wait();
    rig.p.startRecording();
    head.release.set_value();
    audio.join();

    const auto after = rig.block (512, { { 0, Rig::on (60) } });
    std::vector<Event> events;
    rig.p.stopRecording (events);
    ASSERT_FALSE (after.empty());
    // Exactly the notes of the block after the start, in their order.
    std::vector<int> recordedNotes, sentNotes;
    for (const auto& e : events)
    {
        EXPECT_LT (e.seconds, 0.011) << "an event of the block that ran on";
        if (e.message.isNoteOnOrOff())
            recordedNotes.push_back (e.message.getNoteNumber() * (e.message.isNoteOn() ? 1 : -1));
    }
    for (const auto& sent : after)
        sentNotes.push_back (sent.note * (sent.on ? 1 : -1));
    EXPECT_EQ (recordedNotes, sentNotes);
    EXPECT_LT (rig.p.recordTime.load(), 0.011);
    rig.p.setPlayHead (nullptr);
}
