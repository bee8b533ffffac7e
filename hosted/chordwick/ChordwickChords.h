#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace brvl_chordwick
{
// A chord never holds more than this many added notes: the fixed chord types
// give at most four and a scale stack fourteen; a custom text plays its first
// maxChordNotes offsets.
constexpr int maxChordNotes = 64;

// The notes of one chord, in the order they were added. Fixed storage so the
// audio thread can build and keep chords without allocating.
struct ChordNotes
{
    std::array<int, maxChordNotes> notes {};
    int size = 0;

    bool empty() const noexcept { return size == 0; }
    void clear() noexcept { size = 0; }
    void add (int note) noexcept
    {
        if (size < maxChordNotes)
            notes[(size_t) size++] = note;
    }
    bool contains (int note) const noexcept;
    void removeAt (int index) noexcept;
    void sort() noexcept;
    void removeRepeats() noexcept; // on a sorted list
    int operator[] (int i) const noexcept { return notes[(size_t) i]; }
    int* begin() noexcept { return notes.data(); }
    int* end() noexcept { return notes.data() + size; }
    const int* begin() const noexcept { return notes.data(); }
    const int* end() const noexcept { return notes.data() + size; }
};

// The scale table: degree counts and ascending offsets from the root.
constexpr int scaleCount = 18;
extern const int scaleDegrees[scaleCount];
extern const int scaleOffsets[scaleCount][7];
extern const char* const scaleNames[scaleCount];

// Semitones above the note of the fixed chord types 1 to 13 (0 is "None",
// 14 the pitch class's custom text).
constexpr int customChordType = 14;
struct ChordType
{
    int size;
    int offsets[4];
};
extern const ChordType chordTypes[customChordType];

// One scale at one root: membership and movement along it.
struct ScaleContext
{
    int root = 0;
    int scale = 0;

    int pitchClass (int note) const noexcept { return ((note % 12) - root + 12) % 12; }
    int degreeOf (int note) const noexcept; // -1 outside the scale
    bool isInScale (int note) const noexcept { return degreeOf (note) >= 0; }
    int scaleStep (int note, int degrees) const noexcept;
    int nearestScaleNote (int note) const noexcept;
};

// Raises the j lowest notes by an octave (a note that would pass 127 is
// dropped); the result is sorted.
void applyInversion (ChordNotes& chord, int j) noexcept;

// The offsets a custom chord text stands for: pieces between commas, each
// read as a leading whole number (a piece without digits reads as 0, empty
// pieces are skipped); only the first maxChordNotes count, and `cut` says the
// text holds more. Message thread.
struct CustomOffsets
{
    std::array<int, maxChordNotes> offsets {};
    int size = 0;
    bool cut = false;
};
CustomOffsets parseCustomChord (const juce::String& text);
} // namespace brvl_chordwick
