#pragma once

// Standard MIDI Files from outside, read in bounded time and memory: every
// step is linear (or n log n) in the number of events, and only the events a
// caller asks for are kept. They read what JUCE's reader reads (the same
// header, chunk and event rules), but JUCE's reader pairs notes, merges
// tracks and converts ticks with quadratic steps.
//
// Threads: pure functions on the caller's thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace brimvale
{
// What JUCE's MIDI file reader reads of a stream at most.
inline constexpr size_t midiFileReadBytes = (size_t) 200 << 20;

struct MidiFileLimits
{
    // No more than this many played events within one block of 512 samples
    // at 44.1 kHz (the longest block a render plays).
    int maxEventsPerBlock = 4096;
};

// Which events of a file a reader keeps; the others are read over.
using MidiEventFilter = bool (*) (const juce::MidiMessage&);
bool isNoteOrTempoEvent (const juce::MidiMessage&);
// Channel events (notes, controllers, programs, pressure, bends) and tempo changes.
bool isPlayedOrTempoEvent (const juce::MidiMessage&);

struct MidiFileTracks
{
    int timeFormat = 0; // as the header gives it: ticks per quarter note, or negative SMPTE
    // The kept events of each track as the file orders it (its times never
    // go back), in ticks; note-offs ahead of note-ons at one time, as JUCE
    // sorts a track with all its events.
    std::vector<std::vector<juce::MidiMessage>> tracks;
};

// Parses the header and tracks, keeping the events `keep` accepts (all of
// them without a filter). Empty on success, else a sentence.
juce::String readMidiFileTracks (const void* data, size_t size, MidiFileTracks& out, MidiEventFilter keep = nullptr);

// The channel events of every track (no meta or system exclusive events),
// merged in time order with times in seconds, a note-off added where a
// note-on strikes a note still sounding, and every note-on paired with its
// note-off. Empty on success, else a sentence (times that are not finite,
// more events in one block than a render can play).
juce::String readMidiFileNotes (const void* data, size_t size, juce::MidiMessageSequence& notes,
                                const MidiFileLimits& limits = {});

// Adds `message` at `samplePosition` behind everything in `buffer`, in
// constant time. The positions given since the buffer was cleared must not
// go back (JUCE's addEvent searches from the start, which makes a block of
// many events quadratic).
void appendMidiInOrder (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int samplePosition);
// The same for raw bytes; allocates nothing while the buffer has room.
void appendMidiInOrder (juce::MidiBuffer& buffer, const juce::uint8* data, int size, int samplePosition) noexcept;
} // namespace brimvale
