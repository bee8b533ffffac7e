#pragma once

// Note transformers that sound each incoming note as a chord remember, per
// input note, what its note-on started: its note-off (or a second note-on)
// releases exactly those notes, whatever the offsets say by then.

#include "engine/SynthModule.h"

#include <array>

namespace brimvale::midi
{
// The root first (when it lies in 0..127), then root + each non-zero offset in
// order, leaving out duplicates and notes outside 0..127 (those count as
// dropped). At most maxNotes notes; returns how many.
inline int buildChord (int root, const int* offsets, int numOffsets, int* notes, int maxNotes, int& dropped) noexcept
{
    dropped = 0;
    int count = 0;
    if (root >= 0 && root <= 127)
        notes[count++] = root;
    else
        ++dropped;

    for (int k = 0; k < numOffsets; ++k)
    {
        if (offsets[k] == 0)
            continue;
        const int n = root + offsets[k];
        if (n < 0 || n > 127)
        {
            ++dropped;
            continue;
        }
        bool seen = false;
        for (int i = 0; i < count; ++i)
            seen = seen || notes[i] == n;
        if (! seen && count < maxNotes)
            notes[count++] = n;
    }
    return count;
}

template <int maxNotes>
struct ChordMemory
{
    struct Chord
    {
        int notes[maxNotes] = {};
        int count = 0;
    };

    void forget() noexcept
    {
        for (auto& c : chords)
            c.count = 0;
    }

    // Releases the chord the event's note started, then, for a note-on,
    // strikes the new chord at the event's velocity. Returns the events written.
    int transform (const MidiNoteEvent& in, const int* offsets, int numOffsets, MidiNoteEvent* out,
                   int capacity) noexcept
    {
        const int r = juce::jlimit (0, 127, in.note);
        auto& chord = chords[(size_t) r];
        int written = 0;
        for (int i = 0; i < chord.count && written < capacity; ++i)
            out[written++] = { chord.notes[i], 0.0f, false };
        chord.count = 0;

        if (in.on)
        {
            int dropped = 0;
            chord.count = buildChord (r, offsets, numOffsets, chord.notes, maxNotes, dropped);
            for (int i = 0; i < chord.count && written < capacity; ++i)
                out[written++] = { chord.notes[i], in.velocity, true };
        }
        return written;
    }

    std::array<Chord, 128> chords {};
};
} // namespace brimvale::midi
