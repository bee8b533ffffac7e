/*
 * Turns a MIDI file held in memory into per-track event lists in ticks, and then into one sequence
 * in seconds. readMidiFileNotes has readMidiFileTracks parse the file with isPlayedOrTempoEvent as
 * its filter, because tempo events are needed to convert ticks, then merges tracks, converts times
 * and pairs notes in a single walk. A failure comes back as a sentence and leaves `notes` empty.
 * The appendMidiInOrder functions stand apart: they write records straight into a
 * juce::MidiBuffer's bytes.
 */
#include "engine/MidiFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>

namespace brimvale
{
namespace
{
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }
} // namespace

bool isNoteOrTempoEvent (const juce::MidiMessage& m) { return m.isNoteOnOrOff() || m.isTempoMetaEvent(); }

bool isPlayedOrTempoEvent (const juce::MidiMessage& m)
{
    const auto status = *m.getRawData();
    return (status >= 0x80 && status < 0xf0) || m.isTempoMetaEvent();
}

// When this fails part way, `out` keeps the time format and the tracks read up to there, so a
// caller must look at the returned sentence before using it.
juce::String readMidiFileTracks (const void* data, size_t size, MidiFileTracks& out, MidiEventFilter keep)
{
    out = {};
    const auto* d = static_cast<const juce::uint8*> (data);
    // A RIFF-wrapped file holds the header within its first words.
    if (d != nullptr && size >= 4 && std::memcmp (d, "RIFF", 4) == 0)
        for (size_t at = 4; at <= 32 && at + 4 <= size; at += 4)
            if (std::memcmp (d + at, "MThd", 4) == 0)
            {
                d += at;
                size -= at;
                break;
            }
    // Fourteen bytes are the id, the header's size and its three 16-bit fields, so the reads up to
    // d + 13 below stay inside the data and size - 8 cannot wrap.
    if (d == nullptr || size < 14 || std::memcmp (d, "MThd", 4) != 0)
        return "The file is not a MIDI file.";

    const auto headerSize = bigEndian32 (d + 4);
    const int fileType = bigEndian16 (d + 8), numTracks = bigEndian16 (d + 10);
    if (headerSize < 6 || headerSize > size - 8 || fileType > 2 || (fileType == 0 && numTracks != 1))
        return "The MIDI file's header is damaged.";
    out.timeFormat = (int) (juce::int16) (juce::uint16) bigEndian16 (d + 12);
    size_t pos = 8 + headerSize;

    // One track's events, every one of them, while the track is sorted: the
    // order JUCE gives a track depends on all its events.
    std::vector<juce::MidiMessage> track;
    for (int t = 0; t < numTracks; ++t)
    {
        // pos never passes size, as the header and each chunk are checked before it moves, so this
        // unsigned subtraction cannot wrap.
        if (size - pos < 8)
            return "The MIDI file is cut short.";
        const auto chunkSize = (size_t) bigEndian32 (d + pos + 4);
        const bool isTrack = std::memcmp (d + pos, "MTrk", 4) == 0;
        pos += 8;
        if (chunkSize > size - pos)
            return "The MIDI file is cut short.";
        if (! isTrack)
        {
            pos += chunkSize;
            continue;
        }

        track.clear();
        const auto* p = d + pos;
        // JUCE's reader takes a track's size as an int.
        int left = (int) juce::jmin (chunkSize, (size_t) std::numeric_limits<int>::max());
        double time = 0.0;
        // Running status: an event may leave out its status byte and take that of the channel
        // event before it. Each track starts afresh, and the test below keeps meta and system
        // exclusive events from replacing it.
        juce::uint8 lastStatus = 0;
        size_t kept = 0;
        while (left > 0)
        {
            const auto delay = juce::MidiMessage::readVariableLengthValue (p, left);
            // An unreadable delay or event ends this track without an error. The events before it
            // stay, and the next chunk is still found because pos moves by chunkSize, not by the
            // bytes read.
            if (! delay.isValid())
                break;
            p += delay.bytesUsed;
            left -= delay.bytesUsed;
            time += delay.value;
            if (left <= 0)
                break;

            int used = 0;
            juce::MidiMessage message (p, left, used, lastStatus, time);
            if (used <= 0)
                break;
            p += used;
            left -= used;
            const auto first = *message.getRawData();
            if ((first & 0xf0) != 0xf0)
                lastStatus = first;
            if (keep == nullptr || keep (message))
                ++kept;
            track.push_back (std::move (message));
        }
        pos += chunkSize;

        // Offs ahead of ons at one time, so a note ending where the next
        // one starts is not cut.
        std::stable_sort (track.begin(), track.end(), [] (const juce::MidiMessage& a, const juce::MidiMessage& b) {
            if (a.getTimeStamp() != b.getTimeStamp())
                return a.getTimeStamp() < b.getTimeStamp();
            return a.isNoteOff() && b.isNoteOn();
        });
        auto& into = out.tracks.emplace_back();
        into.reserve (kept);
        for (auto& m : track)
            if (keep == nullptr || keep (m))
                into.push_back (std::move (m));
    }
    if (pos != size)
        return "The MIDI file is damaged: bytes follow its last track.";
    return {};
}

juce::String readMidiFileNotes (const void* data, size_t size, juce::MidiMessageSequence& notes,
                                const MidiFileLimits& limits)
{
    notes.clear();
    MidiFileTracks file;
    if (auto problem = readMidiFileTracks (data, size, file, isPlayedOrTempoEvent); problem.isNotEmpty())
        return problem;

    const int format = file.timeFormat;
    // A zero would otherwise give a tick length of 0.0 and put every event at 0 s.
    if (format == 0)
        return "The MIDI file's timing is broken: it has 0 ticks per quarter note.";
    double smpteTicksPerSecond = 0.0;
    if (format < 0)
    {
        // Header bytes 0xe728 arrive here as -6360: shifted by 8 that is -25, and the low byte is
        // 40, so 25 frames of 40 ticks make 1000 ticks per second.
        const int framesPerSecond = -(format >> 8), ticksPerFrame = format & 0xff;
        if (framesPerSecond <= 0 || ticksPerFrame <= 0)
            return "The MIDI file's timing is broken: its SMPTE frames have 0 ticks, so no time in it is finite.";
        smpteTicksPerSecond = (double) framesPerSecond * ticksPerFrame;
    }

    // The tracks merged by tick, the earlier track first at one tick (what a
    // stable sort of all their events by tick gives), one event at a time.
    using Head = std::pair<double, size_t>; // tick, track
    // Holds one head per track that has events left. std::greater puts the lowest pair on top: of
    // (96, 1) and (96, 0), track 0 goes first.
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    std::vector<size_t> next (file.tracks.size(), 0);
    for (size_t t = 0; t < file.tracks.size(); ++t)
        if (! file.tracks[t].empty())
            heads.push ({ file.tracks[t].front().getTimeStamp(), t });

    // Ticks to seconds in the same walk: a tempo change applies to the
    // events after it, as in JUCE's conversion.
    const double tickLength = format > 0 ? 1.0 / (format & 0x7fff) : 0.0;
    double lastTick = 0.0, seconds = 0.0, secondsPerTick = 0.5 * tickLength;

    // The times of the last events played, for the densest stretch of one block.
    constexpr double blockSeconds = 512.0 / 44100.0;
    const auto window = (size_t) juce::jmax (1, limits.maxEventsPerBlock);
    std::vector<double> recent (window, 0.0);
    size_t played = 0;

    // Pairing in the same pass: the open note-on of each channel and key.
    std::vector<juce::MidiMessageSequence::MidiEventHolder*> open (16 * 128, nullptr);
    auto fail = [&notes] (const juce::String& why) {
        notes.clear();
        return why;
    };

    while (! heads.empty())
    {
        const auto [ticks, t] = heads.top();
        heads.pop();
        auto& track = file.tracks[t];
        auto& m = track[next[t]];
        if (++next[t] < track.size())
            heads.push ({ track[next[t]].getTimeStamp(), t });

        if (m.isTempoMetaEvent())
        {
            if (smpteTicksPerSecond <= 0.0)
            {
                // Closes the stretch played at the old tempo. With 480 ticks per quarter note, the
                // starting 0.5 s per quarter and a change to 1 s at tick 480, seconds becomes 0.5,
                // and an event at tick 960 lands at 0.5 + 480 / 480 = 1.5 s.
                seconds += (ticks - lastTick) * secondsPerTick;
                lastTick = ticks;
                secondsPerTick = tickLength * m.getTempoSecondsPerQuarterNote();
            }
            continue;
        }
        const double at = smpteTicksPerSecond > 0.0 ? ticks / smpteTicksPerSecond
                                                    : seconds + (ticks - lastTick) * secondsPerTick;
        if (! std::isfinite (at))
            return fail ("The MIDI file's times are not finite numbers, so it cannot be played.");
        // Once the ring is full, this slot holds the time of the event `window` places earlier.
        // With a limit of 4096, event 4096 meets the time of event 0, and less than about 11.6 ms
        // between them means 4097 events in one block.
        auto& earlier = recent[played % window];
        if (played >= window && at - earlier < blockSeconds)
            return fail ("The MIDI file has more than " + juce::String (limits.maxEventsPerBlock)
                         + " events within 12 ms (at " + juce::String (earlier, 2) + " s), more than can be played.");
        earlier = at;
        ++played;
        m.setTimeStamp (at);

        if (m.isNoteOnOrOff())
        {
            // Channel 1 note 60 gives 60 and channel 2 note 60 gives 188; the index stays below 16
            // * 128.
            const auto key = (size_t) ((juce::jlimit (1, 16, m.getChannel()) - 1) * 128 + (m.getNoteNumber() & 127));
            if (auto* on = open[key])
            {
                open[key] = nullptr;
                // JUCE counts a note-on of velocity 0 as a note-off, so it ends the note here too.
                if (! m.isNoteOn())
                {
                    on->noteOffObject = notes.addEvent (m);
                    continue;
                }
                // A restrike ends the sounding note first.
                on->noteOffObject = notes.addEvent (
                    juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber()).withTimeStamp (at));
            }
            if (m.isNoteOn())
            {
                open[key] = notes.addEvent (m);
                continue;
            }
        }
        // Controllers and other channel events arrive here, and so does a note-off with no open
        // note, which is kept unpaired.
        notes.addEvent (m);
    }
    return {};
}

void appendMidiInOrder (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int samplePosition)
{
    appendMidiInOrder (buffer, message.getRawData(), message.getRawDataSize(), samplePosition);
}

void appendMidiInOrder (juce::MidiBuffer& buffer, const juce::uint8* bytes, int size, int samplePosition) noexcept
{
    if (bytes == nullptr || size <= 0 || size > 0xffff)
        return;
    auto& data = buffer.data;
    const int start = data.size();
    // A record is a 4-byte position, a 2-byte length and the bytes, so a 3-byte note-on takes 9.
    // The pointer is taken after the insert because growing can move the storage, and memcpy copes
    // with a record that starts at an odd address.
    data.insertMultiple (start, 0, size + (int) sizeof (juce::int32) + (int) sizeof (juce::uint16));
    auto* d = data.begin() + start;
    const auto position = (juce::int32) samplePosition;
    const auto length = (juce::uint16) size;
    std::memcpy (d, &position, sizeof (position));
    std::memcpy (d + sizeof (position), &length, sizeof (length));
    std::memcpy (d + sizeof (position) + sizeof (length), bytes, (size_t) size);
}
} // namespace brimvale
