/*
 * Holds the scale and chord tables and the note arithmetic around them. A ScaleContext finds a
 * note's degree in the scale tables, and both stepping along a scale and snapping to it go through
 * that one lookup. Inversion works inside the fixed storage of ChordNotes and allocates nothing,
 * while reading a custom chord text builds strings.
 */
#include "hosted/chordwick/ChordwickChords.h"

#include "engine/PatchFiles.h"

#include <algorithm>

namespace brvl_chordwick
{
// Says how many entries of the same row in scaleOffsets count. Shorter scales are padded there
// with zeros, which would read as the root again, so the two tables must change together.
const int scaleDegrees[scaleCount] = { 7, 7, 5, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 6, 6, 7, 7 };

const int scaleOffsets[scaleCount][7] = {
    { 0, 2, 4, 5, 7, 9, 11 }, { 0, 2, 3, 5, 7, 8, 10 }, { 0, 2, 4, 7, 9, 0, 0 },  { 0, 3, 5, 7, 10, 0, 0 },
    { 0, 2, 4, 6, 7, 9, 11 }, { 0, 2, 4, 5, 7, 9, 10 }, { 0, 2, 3, 5, 7, 9, 10 }, { 0, 1, 3, 5, 7, 8, 10 },
    { 0, 1, 3, 5, 6, 8, 10 }, { 0, 2, 3, 5, 7, 8, 11 }, { 0, 2, 3, 5, 7, 9, 11 }, { 0, 2, 4, 6, 7, 9, 10 },
    { 0, 1, 4, 5, 7, 8, 10 }, { 0, 1, 3, 4, 6, 8, 10 }, { 0, 2, 4, 6, 8, 10, 0 }, { 0, 3, 5, 6, 7, 10, 0 },
    { 0, 1, 3, 5, 7, 9, 11 }, { 0, 1, 3, 5, 7, 8, 11 },
};

const char* const scaleNames[scaleCount] = { "Major",           "Minor",          "Penta Major",   "Penta Minor",
                                             "Lydian",          "Mixolydian",     "Dorian",        "Phrygian",
                                             "Locrian",         "Harmonic Minor", "Melodic Minor", "Lydian Dom.",
                                             "Phrygian Dom.",   "Altered",        "Whole Tone",    "Blues",
                                             "Neapolitan Maj.", "Neapolitan Min." };

const ChordType chordTypes[customChordType] = {
    { 0, {} },           { 2, { 4, 7 } },     { 3, { 4, 7, 11 } },     { 4, { 4, 7, 11, 14 } },
    { 2, { 3, 7 } },     { 3, { 3, 7, 10 } }, { 4, { 3, 7, 10, 14 } }, { 4, { 4, 7, 9, 14 } },
    { 3, { 4, 7, 10 } }, { 2, { 2, 7 } },     { 2, { 5, 7 } },         { 1, { 7 } },
    { 2, { 4, 8 } },     { 2, { 3, 6 } },
};

bool ChordNotes::contains (int note) const noexcept { return std::find (begin(), end(), note) != end(); }

// The index must lie within 0 to size - 1, as nothing here checks it. Later notes move down one
// place, so the order is kept.
void ChordNotes::removeAt (int index) noexcept
{
    std::copy (notes.begin() + index + 1, notes.begin() + size, notes.begin() + index);
    --size;
}

void ChordNotes::sort() noexcept { std::sort (begin(), end()); }

void ChordNotes::removeRepeats() noexcept { size = (int) (std::unique (begin(), end()) - begin()); }

// With root 2 and scale 0, note 64 has pitch class 4 - 2 = 2, found at index 1, so its degree is
// 1.
int ScaleContext::degreeOf (int note) const noexcept
{
    const int s = juce::jlimit (0, scaleCount - 1, scale);
    const int p = pitchClass (note);
    for (int i = 0; i < scaleDegrees[s]; ++i)
        if (scaleOffsets[s][i] == p)
            return i;
    return -1;
}

// A note outside the scale uses its first step to reach the next scale note: in C major, 61 moved
// by 1 gives 62. When no scale note is left in that direction, the note stays where it is.
int ScaleContext::scaleStep (int note, int degrees) const noexcept
{
    int n = juce::jlimit (0, 127, note);
    for (int t = 0; t < std::abs (degrees); ++t)
    {
        const int dir = degrees > 0 ? 1 : -1;
        for (int x = n + dir; x >= 0 && x <= 127; x += dir)
            if (isInScale (x))
            {
                n = x;
                break;
            }
    }
    return n;
}

int ScaleContext::nearestScaleNote (int note) const noexcept
{
    if (isInScale (note))
        return note;
    // The lower side is tried first at each distance, so a tie goes down: 61 in C major becomes
    // 60, not 62.
    for (int i = 1; i <= 127; ++i)
    {
        if (note - i >= 0 && isInScale (note - i))
            return note - i;
        if (note + i <= 127 && isInScale (note + i))
            return note + i;
    }
    return note;
}

void applyInversion (ChordNotes& chord, int j) noexcept
{
    for (int step = 0; step < j && ! chord.empty(); ++step)
    {
        // Sorted again at each step because a raised note can still be the lowest: { 60, 76 }
        // becomes { 72, 76 }, then { 76, 84 }.
        chord.sort();
        const int lowest = chord[0];
        chord.removeAt (0);
        if (lowest + 12 < 128)
            chord.add (lowest + 12);
    }
    chord.sort();
}

CustomOffsets parseCustomChord (const juce::String& text)
{
    CustomOffsets result;
    auto p = text.getCharPointer();
    // Walk the pieces in place: a 100 kB text must not be split into a
    // hundred thousand strings.
    while (! p.isEmpty() && result.size < maxChordNotes)
    {
        auto end = p;
        while (! end.isEmpty() && *end != ',')
            ++end;
        const auto piece = juce::String (p, end).trim();
        if (piece.isNotEmpty())
        {
            // Any offset past two octaves of the MIDI range gives no note
            // either way; clamping keeps the sum in range.
            const auto value = readLeadingInteger (piece);
            result.offsets[(size_t) result.size++] = (int) juce::jlimit<juce::int64> (-256, 256, value);
        }
        p = end;
        // Steps over the comma so the next piece starts behind it; "4, ,7" gives 4 and 7.
        if (! p.isEmpty())
            ++p;
    }
    // Any piece left that is not empty is an offset that was not read.
    for (; ! p.isEmpty() && ! result.cut; ++p)
        result.cut = *p != ',' && ! p.isWhitespace();
    return result;
}
} // namespace brvl_chordwick
