#include "engine/MidiFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brimvale
{
namespace
{
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

juce::String tooMany (int limit, const char* what)
{
    return "The MIDI file holds more than " + juce::String (limit) + " " + what + ", more than can be played.";
}

struct TimedEvent
{
    double ticks;
    int track;
    const juce::MidiMessage* message;
};
} // namespace

juce::String readMidiFileTracks (const void* data, size_t size, MidiFileTracks& out, const MidiFileLimits& limits)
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
    if (d == nullptr || size < 14 || std::memcmp (d, "MThd", 4) != 0)
        return "The file is not a MIDI file.";
    if (size > limits.maxBytes)
        return "The MIDI file is too large (the limit is " + juce::String ((int) (limits.maxBytes >> 20)) + " MB).";

    const auto headerSize = bigEndian32 (d + 4);
    if (headerSize < 6 || headerSize > size - 8)
        return "The MIDI file's header is damaged.";
    const int numTracks = (d[10] << 8) | d[11];
    out.timeFormat = (int) (juce::int16) (juce::uint16) ((d[12] << 8) | d[13]);
    size_t pos = 8 + headerSize;

    int events = 0, tempoEvents = 0;
    for (int t = 0; t < numTracks; ++t)
    {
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

        auto& track = out.tracks.emplace_back();
        const auto* p = d + pos;
        int left = (int) chunkSize;
        double time = 0.0;
        juce::uint8 lastStatus = 0;
        while (left > 0)
        {
            const auto delay = juce::MidiMessage::readVariableLengthValue (p, left);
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
            if (++events > limits.maxEvents)
                return tooMany (limits.maxEvents, "events");
            if (message.isTempoMetaEvent() && ++tempoEvents > limits.maxTempoEvents)
                return tooMany (limits.maxTempoEvents, "tempo changes");
            const auto first = *message.getRawData();
            if ((first & 0xf0) != 0xf0)
                lastStatus = first;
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
    if (auto problem = readMidiFileTracks (data, size, file, limits); problem.isNotEmpty())
        return problem;

    const int format = file.timeFormat;
    if (format == 0)
        return "The MIDI file's timing is broken: it has 0 ticks per quarter note.";
    double smpteTicksPerSecond = 0.0;
    if (format < 0)
    {
        const int framesPerSecond = -(format >> 8), ticksPerFrame = format & 0xff;
        if (framesPerSecond <= 0 || ticksPerFrame <= 0)
            return "The MIDI file's timing is broken: its SMPTE frames have 0 ticks, so no time in it is finite.";
        smpteTicksPerSecond = (double) framesPerSecond * ticksPerFrame;
    }

    // Every event of every track in one list, ordered by tick (the tracks'
    // order kept at one tick), and the tempo map from the same list.
    std::vector<TimedEvent> all, tempo;
    size_t total = 0;
    for (auto& t : file.tracks)
        total += t.size();
    all.reserve (total);
    for (int t = 0; t < (int) file.tracks.size(); ++t)
        for (auto& m : file.tracks[(size_t) t])
            all.push_back ({ m.getTimeStamp(), t, &m });
    std::stable_sort (all.begin(), all.end(), [] (const TimedEvent& a, const TimedEvent& b) { return a.ticks < b.ticks; });
    for (auto& e : all)
        if (e.message->isTempoMetaEvent())
            tempo.push_back (e);

    // Ticks to seconds in one walk: the tempo changes before an event apply
    // to it, as they do in JUCE's conversion.
    const double tickLength = format > 0 ? 1.0 / (format & 0x7fff) : 0.0;
    double lastTick = 0.0, seconds = 0.0, secondsPerTick = 0.5 * tickLength;
    size_t nextTempo = 0;
    std::vector<juce::MidiMessage> played;
    played.reserve (all.size());
    for (auto& e : all)
    {
        double at;
        if (smpteTicksPerSecond > 0.0)
        {
            at = e.ticks / smpteTicksPerSecond;
        }
        else
        {
            while (nextTempo < tempo.size() && tempo[nextTempo].ticks < e.ticks)
            {
                seconds += (tempo[nextTempo].ticks - lastTick) * secondsPerTick;
                lastTick = tempo[nextTempo].ticks;
                secondsPerTick = tickLength * tempo[nextTempo].message->getTempoSecondsPerQuarterNote();
                ++nextTempo;
            }
            at = seconds + (e.ticks - lastTick) * secondsPerTick;
        }
        if (e.message->isMetaEvent() || e.message->isSysEx())
            continue;
        if (! std::isfinite (at))
            return "The MIDI file's times are not finite numbers, so it cannot be played.";
        auto m = *e.message;
        m.setTimeStamp (at);
        played.push_back (std::move (m));
    }

    // The densest stretch of one block.
    constexpr double blockSeconds = 512.0 / 44100.0;
    for (size_t first = 0, last = 0; last < played.size(); ++last)
    {
        while (played[last].getTimeStamp() - played[first].getTimeStamp() >= blockSeconds)
            ++first;
        if ((int) (last - first + 1) > limits.maxEventsPerBlock)
            return "The MIDI file has more than " + juce::String (limits.maxEventsPerBlock)
                   + " events within 12 ms (at " + juce::String (played[first].getTimeStamp(), 2)
                   + " s), more than can be played.";
    }

    // Pairing in one pass: the open note-on of each channel and key.
    std::vector<juce::MidiMessageSequence::MidiEventHolder*> open (16 * 128, nullptr);
    for (auto& m : played)
    {
        if (m.isNoteOnOrOff())
        {
            const auto key = (size_t) ((juce::jlimit (1, 16, m.getChannel()) - 1) * 128 + (m.getNoteNumber() & 127));
            if (auto* on = open[key])
            {
                if (m.isNoteOn())
                {
                    // A restrike ends the sounding note first.
                    on->noteOffObject = notes.addEvent (
                        juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber()).withTimeStamp (m.getTimeStamp()));
                }
                else
                {
                    on->noteOffObject = notes.addEvent (m);
                    open[key] = nullptr;
                    continue;
                }
                open[key] = nullptr;
            }
            if (m.isNoteOn())
            {
                open[key] = notes.addEvent (m);
                continue;
            }
        }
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
    data.insertMultiple (start, 0, size + (int) sizeof (juce::int32) + (int) sizeof (juce::uint16));
    auto* d = data.begin() + start;
    const auto position = (juce::int32) samplePosition;
    const auto length = (juce::uint16) size;
    std::memcpy (d, &position, sizeof (position));
    std::memcpy (d + sizeof (position), &length, sizeof (length));
    std::memcpy (d + sizeof (position) + sizeof (length), bytes, (size_t) size);
}
} // namespace brimvale
