/*
 * Exercises the piano roll's MIDI file export and import, from raw bytes up to the messages a user
 * sees. Most tests go through a small fixture that owns one module and turns it into bytes or
 * feeds bytes to it. Input files are put together by hand from track bytes, so that broken and
 * unusual ones can be made too, while exported files are parsed by JUCE and flattened to a line of
 * text for comparison. The later tests add very large inputs, a stream that never ends, and real
 * files and folders on disk. Two of them change state shared by the whole process, the environment
 * and the message interceptor, and put it back at their end.
 */
#include "engine/FileBytes.h"
#include "engine/MidiFiles.h"
#include "engine/ModuleRegistry.h"
#include "modules/midi/PianoRollModule.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A module together with its concrete type. The order of the members matters: they are initialised
// as declared, and the reference is taken from the pointer above it, so it stays good for as long
// as this object lives.
struct Roll
{
    std::unique_ptr<brimvale::SynthModule> owned = createModule (getModuleRegistry(), "util.pianoroll");
    PianoRollModule& roll = *dynamic_cast<PianoRollModule*> (owned.get());

    // Serialises the notes as they stand now, so two calls with no change between them can be
    // compared byte for byte. The check inside is an EXPECT because gtest's ASSERT macros return
    // void and cannot be used in a function that returns a value.
    juce::MemoryBlock exported() const
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (roll.writeMidiFile (out));
        return out.getMemoryBlock();
    }

    bool import (const juce::MemoryBlock& bytes, juce::String* problem = nullptr)
    {
        // The stream reads the caller's memory without copying it, which is fine here as it does
        // not outlive this call.
        juce::MemoryInputStream in (bytes, false);
        return roll.readMidiFile (in, problem);
    }
};

// A Standard MIDI File built byte by byte: header, then each track's raw
// event bytes (delta times included) in an MTrk chunk.
juce::MemoryBlock smf (int format, int division, const std::vector<std::vector<juce::uint8>>& tracks)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    // The header's length field covers the three 16-bit values that follow: format, track count
    // and division.
    out.writeIntBigEndian (6);
    out.writeShortBigEndian ((short) format);
    // The count is taken from the vector, so header and chunks agree; a file that breaks this rule
    // has to be damaged after it is built.
    out.writeShortBigEndian ((short) tracks.size());
    out.writeShortBigEndian ((short) division);
    for (auto& t : tracks)
    {
        out.write ("MTrk", 4);
        // The chunk length is the number of bytes given, whether or not they form whole events or
        // end in an end-of-track event. That lets a case hold a track that breaks off.
        out.writeIntBigEndian ((int) t.size());
        out.write (t.data(), t.size());
    }
    return out.getMemoryBlock();
}

// Carries its own delta time of 0, so what it is joined to must end on a complete event, not on a
// delta.
const std::vector<juce::uint8> endOfTrack { 0x00, 0xff, 0x2f, 0x00 };

// Joins byte strings so that tracks read left to right. The left side is taken by value and grown,
// leaving the caller's vector as it was.
std::vector<juce::uint8> operator+ (std::vector<juce::uint8> a, const std::vector<juce::uint8>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Tempo meta event at delta 0.
std::vector<juce::uint8> tempo (int microsPerQuarter)
{
    // Three data bytes, highest first. 500000 is 0x07a120 and gives 07 a1 20; each cast keeps just
    // the low eight bits of the shifted value.
    return { 0x00, 0xff, 0x51, 0x03, (juce::uint8) (microsPerQuarter >> 16), (juce::uint8) (microsPerQuarter >> 8),
             (juce::uint8) microsPerQuarter };
}

// One parsed event, with its time kept as an absolute tick instead of the delta stored in the
// file.
struct TrackEvent
{
    int tick;
    juce::String what; // "on 60 100", "off 60", "name ...", "tempo N", "timesig", "end"
};

// The events of the first track with their ticks, in a compact text form.
std::vector<TrackEvent> eventsOf (const juce::MemoryBlock& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    // The false stops JUCE from adding note-offs for notes that lack one, so the list shows what
    // the file really holds.
    EXPECT_TRUE (file.readFrom (in, false));
    std::vector<TrackEvent> events;
    // A file without tracks gives an empty list, and getTrack (0) is not dereferenced.
    if (file.getNumTracks() < 1)
        return events;
    for (auto* h : *file.getTrack (0))
    {
        const auto& m = h->message;
        // Time stamps are still ticks at this point, since nothing has converted them to seconds.
        const int tick = (int) m.getTimeStamp();
        if (m.isNoteOn())
            events.push_back ({ tick, "on " + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity()) });
        else if (m.isNoteOff())
            events.push_back ({ tick, "off " + juce::String (m.getNoteNumber()) });
        else if (m.isTextMetaEvent())
            events.push_back ({ tick, "text" + juce::String (m.getMetaEventType()) + " " + m.getTextFromTextMetaEvent() });
        else if (m.isTempoMetaEvent())
            events.push_back ({ tick, "tempo " + juce::String (juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6)) });
        else if (m.isTimeSignatureMetaEvent())
        {
            // The second byte is the denominator as a power of two, so 4/4 shows up as "4 2".
            const auto* d = m.getMetaEventData();
            events.push_back ({ tick, juce::String::formatted ("timesig %d %d %d %d", d[0], d[1], d[2], d[3]) });
        }
        else if (m.isEndOfTrackMetaEvent())
            events.push_back ({ tick, "end" });
    }
    return events;
}

// Puts a whole track into one string such as "0:on 60 100, 960:off 60", so a single comparison
// checks ticks, order and contents, and a failure prints both tracks in full.
juce::String describe (const std::vector<TrackEvent>& events)
{
    juce::StringArray parts;
    for (auto& e : events)
        parts.add (juce::String (e.tick) + ":" + e.what);
    return parts.joinIntoString (", ");
}
} // namespace

// Pins the exact layout of an export: the order of the events at tick 0, how beats become ticks
// and how velocities are rounded.
TEST (PianoRollMidiFile, ExportWritesOneTrackAt960WithItsMetaEvents)
{
    {
        SCOPED_TRACE ("an empty 4-bar roll");
        Roll r;
        const auto bytes = r.exported();
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // The header chunk takes 4 + 4 + 6 = 14 bytes. This has to be an ASSERT, because the lines
        // below index up to b[13].
        ASSERT_GE (bytes.getSize(), 14u);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) b, 4), "MThd");
        EXPECT_EQ ((b[8] << 8) | b[9], 1);     // format 1
        EXPECT_EQ ((b[10] << 8) | b[11], 1);   // one track
        EXPECT_EQ ((b[12] << 8) | b[13], 960); // ticks per quarter note
        // The end event sits at the end of the loop, not at tick 0: 4 bars x 4 beats x 960 ticks =
        // 15360. A tempo of 120 BPM is 500000 microseconds per quarter note.
        EXPECT_EQ (describe (eventsOf (bytes)), "0:text3 Brimvale Piano Roll, 0:tempo 500000, 0:timesig 4 2 1 96, 15360:end");
    }
    {
        SCOPED_TRACE ("note ticks, velocities, an off ahead of an on, the tempo, and the end after the last off");
        Roll r;
        r.roll.setParameter ("tempo", 90.0f);
        r.roll.setParameter ("bars", 1.0f);
        // Velocities are scaled by 127 and rounded: 0.8 gives 101.6, so 102, and 0.01 gives 1.27,
        // so 1. The last note runs from beat 4 to 5.5, past the single bar of 3840 ticks, which is
        // why the end moves out to 5280.
        r.roll.setNotes ({ { 0.0, 1.0, 60, 0.8f }, { 1.0, 1.0, 60, 0.01f }, { 0.5, 0.25, 62, 1.0f },
                           { 4.0, 1.5, 64, 0.5f } });
        // At tick 960 the first note 60 ends just as the next one begins. The off has to come
        // first, or a reader would take it as the end of the new note.
        EXPECT_EQ (describe (eventsOf (r.exported())),
                   "0:text3 Brimvale Piano Roll, 0:tempo 666667, 0:timesig 4 2 1 96, 0:on 60 102, 480:on 62 127, "
                   "720:off 62, 960:off 60, 960:on 60 1, 1920:off 60, 3840:on 64 64, 5280:off 64, 5280:end");
    }
    {
        SCOPED_TRACE ("a host-synced roll writes the tempo it last played at");
        Roll r;
        r.roll.setParameter ("sync", 1.0f);
        // The host's tempo must be in place before the block is begun and played, since the export
        // is expected to use the tempo of that playback: 60000000 / 150 = 400000.
        r.roll.transport.hostTempoValid = true;
        r.roll.transport.hostBpm = 150.0;
        r.roll.setParameter ("playing", 1.0f);
        r.roll.prepare (48000.0);
        r.roll.beginBlock();
        MidiNoteEvent out[160];
        r.roll.generateMidi (48000.0, out, 160);
        // Index 1 is the tempo event, as the track name comes before it.
        EXPECT_EQ (eventsOf (r.exported())[1].what, "tempo 400000");
    }
}

TEST (PianoRollMidiFile, ExportAndImportRoundTripTheNotesExactly)
{
    Roll source;
    source.roll.setParameter ("tempo", 133.0f);
    source.roll.setParameter ("bars", 3.0f);
    // Back-to-back notes, chords and every velocity step come back as they
    // were. Velocities are whole MIDI steps, as notes drawn in the card are.
    PianoRollModule::NoteList notes { { 0.0, 1.0, 60, 100 / 127.0f },     { 1.0, 0.5, 60, 64 / 127.0f },
                                      { 1.5, 0.25, 60, 2 / 127.0f },      { 2.0, 2.0, 60, 127 / 127.0f },
                                      { 0.0, 0.5, 64, 90 / 127.0f },      { 0.5, 0.5, 64, 91 / 127.0f },
                                      { 1.0 / 3.0, 1.0 / 6.0, 67, 64 / 127.0f }, { 11.0, 1.0 / 64.0, 127, 102 / 127.0f },
                                      { 8.0, 3.999, 0, 38 / 127.0f } };
    // Adds fourteen notes with velocities 2, 11, 20 and so on up to 119. Each start is a whole
    // tick, as v / 32 beats is 30 x v ticks, and at 9/32 of a beat apart the notes of 0.125 do not
    // overlap.
    for (int v = 2; v <= 127; v += 9)
        notes.push_back ({ 4.0 + v / 32.0, 0.125, 72, v / 127.0f });
    source.roll.setNotes (notes);
    // Taken from the roll after setNotes, not from the list above, because the loop below compares
    // by index and so needs the order in which the roll keeps its notes. It is a copy and does not
    // follow later changes.
    const auto expected = source.roll.notes;

    Roll copy;
    ASSERT_TRUE (copy.import (source.exported()));
    ASSERT_EQ (copy.roll.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        const double tick = 1.0 / 960.0;
        // Times go through whole ticks: a length not on a tick comes back on the nearest one.
        EXPECT_NEAR (copy.roll.notes[i].start, expected[i].start, 0.5 * tick);
        // A length is the distance between two times, each up to half a tick off, so its bound is
        // a full tick where a start has half of one. The 3.999 beat note is such a case: 3839.04
        // ticks.
        EXPECT_NEAR (copy.roll.notes[i].length, expected[i].length, tick);
        // Exact equality is asked just of notes whose start and length both fall on whole ticks.
        // Values such as 1.0 / 3.0 may miss by a rounding error in the last bit, and then the
        // bounds above are the check.
        if (std::fmod (expected[i].length * 960.0, 1.0) == 0.0 && std::fmod (expected[i].start * 960.0, 1.0) == 0.0)
        {
            EXPECT_DOUBLE_EQ (copy.roll.notes[i].start, expected[i].start);
            EXPECT_DOUBLE_EQ (copy.roll.notes[i].length, expected[i].length);
        }
        EXPECT_EQ (copy.roll.notes[i].note, expected[i].note);
        // Compared exactly: a velocity of the form v / 127 has to survive the trip to a MIDI step
        // and back without drift.
        EXPECT_EQ (copy.roll.notes[i].velocity, expected[i].velocity);
    }
    // A file holds microseconds per quarter note: 133 BPM comes back within a thousandth.
    EXPECT_NEAR (copy.roll.getKnobValue ("tempo"), 133.0f, 1.0e-3f);
    // The bar count is worked out from the notes: the last one ends at beat 11.999, which is
    // rounded up to 3 bars.
    EXPECT_EQ (copy.roll.loopBars(), 3);
    // And the written file is the same again.
    EXPECT_EQ (copy.exported(), source.exported());
}

// Every note is on channel 1. Where two notes of one pitch overlap, the
// second note-on closes the first ahead of itself, so that pitch has one
// note-off more than note-ons, and the file reads back with the first note
// ending where the second starts and the second ending at the first's off.
TEST (PianoRollMidiFile, OverlappingNotesOfOnePitchShareChannelOne)
{
    Roll source;
    source.roll.setParameter ("bars", 2.0f);
    source.roll.setNotes ({ { 0.0, 4.0, 60, 100 / 127.0f }, { 1.0, 1.0, 60, 64 / 127.0f },
                            { 1.5, 0.25, 60, 2 / 127.0f }, { 2.0, 2.0, 60, 1.0f }, { 0.5, 2.0, 62, 90 / 127.0f } });
    const auto bytes = source.exported();
    // Pitch 60 has four note-ons and six note-offs here. The extra offs are at 960 and 1440, where
    // a new note cuts into one still sounding. At 1920 there is a single off, as the note ending
    // there already frees the pitch for the next. The end falls at 2 bars, 7680 ticks.
    EXPECT_EQ (describe (eventsOf (bytes)),
               "0:text3 Brimvale Piano Roll, 0:tempo 500000, 0:timesig 4 2 1 96, 0:on 60 100, 480:on 62 90, "
               "960:off 60, 960:on 60 64, 1440:off 60, 1440:on 60 2, 1680:off 60, 1920:off 60, 1920:on 60 127, "
               "2400:off 62, 3840:off 60, 3840:off 60, 7680:end");

    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    ASSERT_TRUE (file.readFrom (in, false));
    for (auto* h : *file.getTrack (0))
        if (h->message.isNoteOnOrOff())
            EXPECT_EQ (h->message.getChannel(), 1) << h->message.getDescription();

    Roll copy;
    ASSERT_TRUE (copy.import (bytes));
    // Starts and lengths in beats, sorted by start. The first note shrinks from 4 beats to 1 and
    // the second from 1 to 0.5, while the offs left over at 1920 and 3840 find no open note and
    // change nothing.
    const std::vector<std::pair<double, double>> expected { { 0.0, 1.0 }, { 0.5, 2.0 }, { 1.0, 0.5 },
                                                            { 1.5, 0.25 }, { 2.0, 2.0 } };
    ASSERT_EQ (copy.roll.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ (copy.roll.notes[i].start, expected[i].first);
        EXPECT_DOUBLE_EQ (copy.roll.notes[i].length, expected[i].second);
    }
}

// A table of small files, each with the notes, bar count and tempo it must give. Every case runs
// on a fresh roll.
TEST (PianoRollMidiFile, ImportReadsTimesTempoAndBars)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        std::vector<PianoRollNote> notes;
        int bars;
        float tempo; // 0: left as it was (77)
    };
    // Bytes with the top bit set continue a delta time, seven bits at a time: 0x81 0x70 is 1 x 128
    // + 112 = 240 ticks and 0x83 0x60 is 480, so at division 480 the first note starts at beat 0.5
    // and lasts 1. In the SMPTE case, 25 x 40 gives 1000 ticks a second, and 0x83 0x74 is 500 of
    // them, half a second. A velocity of 1 comes in as 0.01, not as 1 / 127, so 0.01 is the
    // expected value there.
    const std::vector<Case> cases = {
        { "division 480, a note from tick 240 to 720",
          smf (0, 480, { std::vector<juce::uint8> { 0x81, 0x70, 0x90, 60, 64, 0x83, 0x60, 0x80, 60, 0 } + endOfTrack }),
          { { 0.5, 1.0, 60, 64 / 127.0f } }, 1, 0.0f },
        { "a note-on without its off lasts a beat",
          smf (0, 96, { std::vector<juce::uint8> { 0x00, 0x90, 50, 127 } + endOfTrack }), { { 0.0, 1.0, 50, 1.0f } }, 1,
          0.0f },
        { "a second note-on of the pitch ends the first, velocity 0 is an off",
          smf (0, 96, { std::vector<juce::uint8> { 0x00, 0x90, 50, 10, 0x60, 0x90, 50, 20, 0x60, 0x90, 50, 0 } + endOfTrack }),
          { { 0.0, 1.0, 50, 10 / 127.0f }, { 1.0, 1.0, 50, 20 / 127.0f } }, 1, 0.0f },
        { "ending at beat 16 gives 4 bars, tempo 400 gives 300",
          smf (1, 1, { tempo (150000) + std::vector<juce::uint8> { 0x00, 0x90, 1, 1, 0x10, 0x80, 1, 0 } + endOfTrack }),
          { { 0.0, 16.0, 1, 0.01f } }, 4, 300.0f },
        { "ending at beat 16.5 gives 5 bars, tempo 10 gives 20",
          smf (1, 2, { tempo (6000000) + std::vector<juce::uint8> { 0x00, 0x90, 1, 1, 0x21, 0x80, 1, 0 } + endOfTrack }),
          { { 0.0, 16.5, 1, 0.01f } }, 5, 20.0f },
        { "two tracks on channels 1 and 10 are merged; the earliest tempo wins",
          smf (1, 96,
               { std::vector<juce::uint8> { 0x60, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40 } // 60 BPM at tick 96
                     + std::vector<juce::uint8> { 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 } + endOfTrack,
                 tempo (500000) + std::vector<juce::uint8> { 0x30, 0x99, 36, 90, 0x30, 0x89, 36, 0 } + endOfTrack }),
          { { 0.5, 0.5, 36, 90 / 127.0f }, { 1.0, 1.0, 60, 100 / 127.0f } }, 1, 120.0f },
        { "a broken delta time ends the track; the notes before it stay",
          smf (0, 96, { std::vector<juce::uint8> { 0x00, 0x90, 60, 100, 0x8f, 0xff, 0xff, 0xff, 0x7f } }),
          { { 0.0, 1.0, 60, 100 / 127.0f } }, 1, 0.0f },
        { "SMPTE 25 fps x 40 ticks: half a second is a beat at 120",
          smf (0, (int) (short) 0xe728,
               { std::vector<juce::uint8> { 0x83, 0x74, 0x90, 70, 50, 0x83, 0x74, 0x80, 70, 0 } + endOfTrack }),
          { { 1.0, 1.0, 70, 50 / 127.0f } }, 1, 0.0f },
        { "an earliest tempo of 0 microseconds gives the file no tempo, though a later one would",
          smf (1, 96,
               { tempo (0) + std::vector<juce::uint8> { 0x60, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } + endOfTrack,
                 std::vector<juce::uint8> { 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 } + endOfTrack }),
          { { 0.0, 1.0, 60, 100 / 127.0f } }, 1, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Roll r;
        // A tempo that no file in the table holds, so a case without a usable tempo shows that the
        // knob was left alone.
        r.roll.setParameter ("tempo", 77.0f);
        juce::String problem;
        ASSERT_TRUE (r.import (c.file, &problem)) << problem;
        ASSERT_EQ (r.roll.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (r.roll.notes[i].start, c.notes[i].start) << i;
            EXPECT_DOUBLE_EQ (r.roll.notes[i].length, c.notes[i].length) << i;
            EXPECT_EQ (r.roll.notes[i].note, c.notes[i].note) << i;
            EXPECT_FLOAT_EQ (r.roll.notes[i].velocity, c.notes[i].velocity) << i;
        }
        // Bars are rounded up to hold the end of the last note: 16 beats fill 4 bars exactly,
        // while 16.5 need a fifth.
        EXPECT_EQ (r.roll.loopBars(), c.bars);
        // A file's tempo is brought into the knob's range: 150000 microseconds is 400 BPM and
        // lands on 300, 6000000 is 10 BPM and lands on 20.
        EXPECT_EQ (r.roll.getKnobValue ("tempo"), c.tempo > 0.0f ? c.tempo : 77.0f);
    }

    {
        SCOPED_TRACE ("an import is one undo step, for the notes only");
        Roll r;
        r.roll.setNotes ({ { 2.0, 1.0, 40, 0.5f } });
        ASSERT_TRUE (r.import (cases[0].file));
        EXPECT_TRUE (r.roll.undo());
        ASSERT_EQ (r.roll.notes.size(), 1u);
        EXPECT_EQ (r.roll.notes[0].note, 40);
        // The second undo finds nothing, so the import made one step and the setNotes before it
        // made none.
        EXPECT_FALSE (r.roll.undo());
    }
}

// A delta time or a length as a variable-length quantity.
std::vector<juce::uint8> varLength (juce::uint32 v)
{
    // The lowest seven bits form the last byte and carry no continuation bit. A value of 0 still
    // gives one byte, as the format needs.
    std::vector<juce::uint8> bytes { (juce::uint8) (v & 0x7f) };
    // Higher groups go in front with the top bit set. For 480 the first byte is 0x60, the shift
    // leaves 3, and the result is 0x83 0x60.
    while ((v >>= 7) != 0)
        bytes.insert (bytes.begin(), (juce::uint8) (0x80 | (v & 0x7f)));
    return bytes;
}

// A file and then zeros without end: read as far as JUCE's reader reads
// (200 MB), what follows the file's track makes it no MIDI file.
struct EndlessStream final : juce::InputStream
{
    // Takes over the bytes that are served before the zeros begin.
    explicit EndlessStream (juce::MemoryBlock b) : start (std::move (b)) {}
    juce::MemoryBlock start;
    juce::int64 position = 0;
    // A length of -1 tells the reader that the size is unknown, so it cannot reserve memory or
    // stop by it.
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return false; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }
    int read (void* dest, int n) override
    {
        // The whole request is zeroed first and the real bytes are laid over it. With 34 bytes at
        // the start, a read of 20 from position 20 copies 14 and leaves 6 zeros.
        std::memset (dest, 0, (size_t) n);
        if (position < (juce::int64) start.getSize())
            std::memcpy (dest, start.begin() + position,
                         (size_t) juce::jmin ((juce::int64) n, (juce::int64) start.getSize() - position));
        // Each read is reported as complete, so a reader that waits for a short read or for
        // exhaustion needs a limit of its own.
        position += n;
        return n;
    }
};

// Guards against limits that would cut a file short or drop the wrong notes without a word.
TEST (PianoRollMidiFile, LargeFilesAndManyNotesAreReadWhole)
{
    {
        SCOPED_TRACE ("a note behind 6 MB of text in its track");
        const std::vector<juce::uint8> text ((size_t) 6 << 20, (juce::uint8) 'a');
        // The text's length is itself a variable-length quantity, four bytes for 6 MB. A reader
        // that got it wrong would look for events inside the text.
        auto track = std::vector<juce::uint8> { 0x00, 0xff, 0x01 } + varLength ((juce::uint32) text.size()) + text
                     + std::vector<juce::uint8> { 0x00, 0x90, 64, 127, 0x60, 0x80, 64, 0 } + endOfTrack;
        Roll r;
        juce::String problem;
        ASSERT_TRUE (r.import (smf (0, 96, { track }), &problem)) << problem;
        ASSERT_EQ (r.roll.notes.size(), 1u);
        EXPECT_EQ (r.roll.notes[0].note, 64);
        EXPECT_DOUBLE_EQ (r.roll.notes[0].length, 1.0);
    }
    {
        // 40000 notes one tick apart from beat 1 on in the first track, and one
        // at beat 0 in the second: the roll keeps the 8192 that start first.
        SCOPED_TRACE ("more notes than a roll holds, over two tracks");
        std::vector<juce::uint8> first { 0x83, 0x60 }; // 480 ticks: beat 1
        for (int i = 0; i < 40000; ++i)
        {
            // Pitches cycle through 20 to 99, so neighbouring notes differ. Each off shares its
            // tick with the next on, and with equal pitches their order would matter.
            const auto pitch = (juce::uint8) (20 + i % 80);
            // Each group ends with the delta time of the next note-on, here 0. Note i therefore
            // starts at tick 480 + i and ends one tick later.
            first = first + std::vector<juce::uint8> { 0x90, pitch, 100, 0x01, 0x80, pitch, 0, 0x00 };
        }
        // Drops the delta left over after the last note, since the end-of-track bytes bring their
        // own.
        first.pop_back();
        first = first + endOfTrack;
        // This note starts first but is read last. It is kept only if the limit is applied after
        // both tracks are merged and sorted.
        const auto second = std::vector<juce::uint8> { 0x00, 0x90, 10, 100, 0x83, 0x60, 0x80, 10, 0 } + endOfTrack;
        Roll r;
        juce::String problem;
        ASSERT_TRUE (r.import (smf (1, 480, { first, second }), &problem)) << problem;
        ASSERT_EQ (r.roll.notes.size(), 8192u);
        EXPECT_EQ (r.roll.notes[0].note, 10);
        EXPECT_DOUBLE_EQ (r.roll.notes[0].start, 0.0);
        EXPECT_DOUBLE_EQ (r.roll.notes[1].start, 1.0);
        // Index 0 is the note from the second track, so index 8191 is note 8190 of the first, at
        // beat 1 + 8190 / 480.
        EXPECT_DOUBLE_EQ (r.roll.notes[8191].start, 1.0 + 8190.0 / 480.0);
    }
    {
        // Notes there are, but all past the longest loop: the roll is emptied,
        // Bars goes to 256, and Undo brings the old notes back.
        SCOPED_TRACE ("only notes past the longest loop");
        Roll r;
        r.roll.setParameter ("tempo", 99.0f);
        r.roll.setNotes ({ { 1.0, 2.0, 48, 0.6f } });
        juce::String problem;
        // 0x88 0x00 is 1024 ticks, and at division 1 that is beat 1024, exactly where a loop of
        // 256 bars ends. A note starting there is already outside.
        ASSERT_TRUE (r.import (smf (0, 1, { std::vector<juce::uint8> { 0x88, 0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0 }
                                            + endOfTrack }),
                               &problem))
            << problem;
        EXPECT_TRUE (r.roll.notes.empty());
        EXPECT_EQ (r.roll.loopBars(), 256);
        EXPECT_EQ (r.roll.getKnobValue ("tempo"), 99.0f);
        ASSERT_TRUE (r.roll.undo());
        ASSERT_EQ (r.roll.notes.size(), 1u);
        EXPECT_EQ (r.roll.notes[0].note, 48);
    }
}

// One track of a recording: controller 1 on every tick, with a note-on every
// 480 ticks that ends 240 ticks later.
std::vector<juce::uint8> controllerTrack (int track, int controllers)
{
    std::vector<juce::uint8> bytes;
    int last = 0;
    // Channels wrap after 16 tracks but keys do not, so two tracks that share a channel still use
    // different keys and do not end each other's notes.
    const auto channel = (juce::uint8) (track % 16), key = (juce::uint8) (30 + track);
    // Callers give absolute ticks and the delta is worked out from the event before, so ticks must
    // not go backwards. A note on the same tick as a controller gets delta 0.
    auto event = [&] (int tick, std::initializer_list<juce::uint8> e) {
        const auto delta = varLength ((juce::uint32) (tick - last));
        bytes.insert (bytes.end(), delta.begin(), delta.end());
        bytes.insert (bytes.end(), e.begin(), e.end());
        last = tick;
    };
    for (int i = 0; i < controllers; ++i)
    {
        // The mask keeps the value below 128; a data byte with its top bit set would be read as a
        // status byte.
        event (i, { (juce::uint8) (0xb0 | channel), 1, (juce::uint8) (i & 127) });
        if (i % 480 == 0)
            event (i, { (juce::uint8) (0x90 | channel), key, 100 });
        else if (i % 480 == 240)
            event (i, { (juce::uint8) (0x80 | channel), key, 0 });
    }
    return bytes + endOfTrack;
}

TEST (PianoRollMidiFile, LongAndDenseRecordingsAreReadWholeByTheRollAndTheRender)
{
    // A sample dump of 40 MB ahead of the notes, as a file with embedded
    // system exclusive holds it.
    std::vector<juce::uint8> dump { 0x00, 0xf0 };
    // The length counts the closing 0xf7 as well, which is why the filler below is one byte short
    // of 40 MB.
    dump = dump + varLength (40u << 20);
    dump.resize (dump.size() + ((size_t) 40 << 20) - 1, 0x11);
    dump.push_back (0xf7);
    // The notes follow one another, a beat each at 96 ticks: 100 beats, or 25 bars.
    for (int i = 0; i < 100; ++i)
        dump.insert (dump.end(), { 0x00, 0x90, (juce::uint8) (20 + i % 80), 100, 0x60, 0x80, (juce::uint8) (20 + i % 80), 0 });
    const auto bigFile = smf (0, 96, { dump + endOfTrack });
    ASSERT_GT (bigFile.getSize(), (size_t) 40 << 20);

    // An orchestral recording: 30 tracks with a controller on every tick, 1.5
    // million controller events in all, and their notes.
    std::vector<std::vector<juce::uint8>> tracks;
    for (int t = 0; t < 30; ++t)
        tracks.push_back (controllerTrack (t, 50'000));
    const auto dense = smf (1, 480, tracks);

    struct Case
    {
        const char* name;
        // A reference, so the table does not copy files of many megabytes. Both blocks are
        // declared before the table and outlive it.
        const juce::MemoryBlock& file;
        size_t notes;     // the roll's
        int controllers;  // the render's
        int noteEvents;   // the render's note-ons and note-offs
        int bars;
    };
    // Within 50000 ticks a track has 105 note-ons, the last at tick 49920, but 104 note-offs, as
    // the next would fall at 50160. That last note gets a beat, from 104 to 105, and 105 beats
    // need 27 bars.
    const Case cases[] = {
        { "a 40 MB file", bigFile, 100, 0, 200, 25 },
        { "1.5 million controller events with notes", dense, 30 * 105, 1'500'000, 30 * (105 + 104), 27 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            Roll r;
            juce::String problem;
            ASSERT_TRUE (r.import (c.file, &problem)) << problem;
            EXPECT_EQ (r.roll.notes.size(), c.notes);
            EXPECT_EQ (r.roll.loopBars(), c.bars);
        }
        juce::MidiMessageSequence played;
        // The render's reader returns its problem as text, and an empty string means that it
        // worked. Unlike the roll, it keeps the controllers.
        ASSERT_EQ (brimvale::readMidiFileNotes (c.file.getData(), c.file.getSize(), played), juce::String());
        int controllers = 0, noteEvents = 0;
        for (auto* e : played)
        {
            controllers += e->message.isController() ? 1 : 0;
            noteEvents += e->message.isNoteOnOrOff() ? 1 : 0;
        }
        EXPECT_EQ (controllers, c.controllers);
        // For the dense file this count also shows that no off is made up for the last note of a
        // track.
        EXPECT_EQ (noteEvents, c.noteEvents);
        EXPECT_EQ (played.getNumEvents(), c.controllers + c.noteEvents) << "nothing but channel events";
    }
}

// A refused file must change nothing: not the notes, the knobs, the edit counter or the undo
// history.
TEST (PianoRollMidiFile, MalformedFilesSayWhyAndLeaveTheRollAsItWas)
{
    const juce::String noNotes = "That file has no notes this Piano Roll can read.";
    const auto note = std::vector<juce::uint8> { 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 } + endOfTrack;
    auto truncated = smf (0, 96, { note });
    // The chunk still declares 12 bytes, but 9 are left.
    truncated.setSize (truncated.getSize() - 3);
    auto trailing = smf (0, 96, { note });
    trailing.append ("junk", 4);
    auto headerOnly = smf (0, 96, {});
    const juce::String garbage ("this is not a MIDI file at all");

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        juce::String message;
        // When set, the case reads from the endless stream and its file member is not used.
        bool endless = false;
    };
    // Velocity 0 counts as a note-off, so the last case holds no note at all, though its bytes
    // contain a note-on.
    const std::vector<Case> cases = {
        { "division 0: no time is a number", smf (0, 0, { note }), noNotes },
        { "SMPTE with 0 ticks per frame", smf (0, (int) (short) 0xe700, { note }), noNotes },
        { "a truncated track", truncated, noNotes },
        { "bytes after the last track", trailing, noNotes },
        { "a single-track file with two tracks", smf (0, 96, { note, note }), noNotes },
        { "a file type past 2", smf (3, 96, { note }), noNotes },
        { "no tracks", headerOnly, noNotes },
        { "an empty file", juce::MemoryBlock(), noNotes },
        { "a stream without an end", juce::MemoryBlock(), noNotes, true },
        { "not MIDI", juce::MemoryBlock (garbage.toRawUTF8(), garbage.getNumBytesAsUTF8()), noNotes },
        { "only a tempo", smf (0, 96, { tempo (400000) + endOfTrack }), noNotes },
        { "only note-ons of velocity 0", smf (0, 96, { std::vector<juce::uint8> { 0x00, 0x90, 60, 0 } + endOfTrack }),
          noNotes },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Roll r;
        r.roll.setParameter ("tempo", 99.0f);
        r.roll.setParameter ("bars", 7.0f);
        r.roll.setNotes ({ { 1.0, 2.0, 48, 0.6f } });
        // Taken after the set-up and before the import, so that any difference found later comes
        // from the import.
        const auto before = r.roll.saveExtraState();
        const int edits = r.roll.editCounter.load();

        juce::String problem;
        // Starts with a valid file of one note, so what gets it refused is the data that follows.
        EndlessStream endless (smf (0, 96, { note }));
        const bool read = c.endless ? r.roll.readMidiFile (endless, &problem) : r.import (c.file, &problem);
        EXPECT_FALSE (read);
        EXPECT_EQ (problem, c.message);
        EXPECT_EQ (r.roll.saveExtraState(), before);
        EXPECT_EQ (r.roll.editCounter.load(), edits);
        EXPECT_EQ (r.roll.getKnobValue ("tempo"), 99.0f);
        EXPECT_EQ (r.roll.loopBars(), 7);
        EXPECT_FALSE (r.roll.canUndo());
    }
}

TEST (PianoRollMidiFile, TheExportStartsInTheDocumentsFolderAndMakesNone)
{
    // A home of our own: with a Documents folder the name goes there; without
    // one the name stands alone (in the working folder, as JUCE takes a bare
    // name), and no folder is made for it.
    const auto home = juce::File::createTempFile ("home");
    // createTempFile just picks an unused name, so the folder has to be made here.
    ASSERT_TRUE (home.createDirectory().wasOk());
    // Both variables are read before either is changed. They belong to the process, and later
    // tests would otherwise see the temporary home.
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto oldXdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    const auto documents = home.getChildFile ("Documents");
    const auto withoutDocuments = PianoRollModule::defaultExportFile();
    // Checked after the call above, to show that asking for the default name did not create the
    // folder.
    EXPECT_FALSE (documents.exists());
    EXPECT_EQ (withoutDocuments, juce::File::getCurrentWorkingDirectory().getChildFile ("Piano Roll.mid"));
    ASSERT_TRUE (documents.createDirectory().wasOk());
    EXPECT_EQ (PianoRollModule::defaultExportFile(), documents.getChildFile ("Piano Roll.mid"));

    ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    // A variable that was not set reads as empty here and stays unset.
    if (oldXdg.isNotEmpty())
        ::setenv ("XDG_CONFIG_HOME", oldXdg.toRawUTF8(), 1);
    home.deleteRecursively();
}

TEST (PianoRollMidiFile, ChosenFilesAndPlacesGiveTheirMessages)
{
    std::vector<juce::String> messages;
    // The hook is reached through a static function and catches the messages. The lambda refers to
    // a local vector, so it must be removed before this test returns.
    PianoRollModule::messageInterceptor() = [&] (const juce::String& m) { messages.push_back (m); };
    const auto folder = juce::File::createTempFile ("roll-files");
    folder.createDirectory();

    Roll r;
    r.roll.setNotes ({ { 0.0, 1.0, 60, 100 / 127.0f } });
    const auto good = folder.getChildFile ("take.mid");
    r.roll.exportMidiTo (juce::URL (good));
    EXPECT_TRUE (messages.empty());
    // The file on disk is as long as an export to memory, so nothing was cut off or added.
    EXPECT_EQ (good.getSize(), (juce::int64) r.exported().getSize());

    r.roll.exportMidiTo (juce::URL (folder.getChildFile ("missing").getChildFile ("take.mid")));
    r.roll.exportMidiTo (juce::URL (folder)); // a folder is no file
    r.roll.exportMidiTo (juce::URL());        // cancelled: nothing
    // Three calls but two messages: an empty URL means that no place was chosen and is passed over
    // in silence.
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[0], "Could not write the MIDI file: the file could not be written.");
    EXPECT_EQ (messages[1], messages[0]);

    messages.clear();
    Roll other;
    other.roll.importMidiFrom (folder);                           // a folder: nothing
    other.roll.importMidiFrom (folder.getChildFile ("nope.mid")); // missing: nothing
    EXPECT_TRUE (messages.empty());
    const auto bad = folder.getChildFile ("bad.mid");
    // Begins with the right four letters, so looking at the start of the file is not enough to
    // turn it down.
    bad.replaceWithText ("MThd but not really");
    other.roll.importMidiFrom (bad);
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0], "That file has no notes this Piano Roll can read.");
    EXPECT_TRUE (other.roll.notes.empty());
    // The same roll that has just refused a file takes a good one and ends up with the state of
    // the roll that wrote it.
    other.roll.importMidiFrom (good);
    EXPECT_EQ (other.roll.saveExtraState(), r.roll.saveExtraState());

    // The result is the reason as text. An empty buffer is refused even though the place is valid.
    EXPECT_EQ (writeFileBytes (juce::URL (good), nullptr, 0), "there was nothing to write");
    EXPECT_EQ (writeFileBytes (juce::URL(), "x", 1), "no file was chosen");

    // Takes the lambda away while the vector it refers to still exists.
    PianoRollModule::messageInterceptor() = nullptr;
    folder.deleteRecursively();
}
