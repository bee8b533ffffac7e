#pragma once

// Standard MIDI Files from outside, read in bounded time and memory: every
// step is linear (or n log n) in the number of events, and a file holding
// more than a synthesizer can play is refused with a sentence. JUCE's own
// reader pairs notes, merges tracks and converts ticks with quadratic steps.
//
// Threads: pure functions on the caller's thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace brimvale
{
struct MidiFileLimits
{
    size_t maxBytes = (size_t) 32 << 20;
    int maxEvents = 1 << 20;      // all tracks together, meta events included
    int maxTempoEvents = 1 << 16; // tempo changes
    // No more than this many events within one block of 512 samples at
    // 44.1 kHz (the longest block a render plays).
    int maxEventsPerBlock = 4096;
};

struct MidiFileTracks
{
    int timeFormat = 0; // as the header gives it: ticks per quarter note, or negative SMPTE
    // Each track as the file orders it (its times never go back), in ticks;
    // note-offs ahead of note-ons at one time.
    std::vector<std::vector<juce::MidiMessage>> tracks;
};

// Parses the header and tracks. Empty on success, else a sentence.
juce::String readMidiFileTracks (const void* data, size_t size, MidiFileTracks& out,
                                 const MidiFileLimits& limits = {});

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
