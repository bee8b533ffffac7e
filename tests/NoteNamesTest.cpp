/*
 * Checks the names given to MIDI notes and pitch classes, including input out of range, where the
 * two rules differ: notes clamp, pitch classes wrap.
 */
#include "engine/NoteNames.h"

#include <gtest/gtest.h>

TEST (NoteNames, NamesAndClamping)
{
    const struct { int note; const char* name; } cases[] = {
        { 0, "C-1" }, { 60, "C4" }, { 61, "C#4" }, { 69, "A4" }, { 127, "G9" },
        { -5, "C-1" }, { 500, "G9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getMidiNoteName (c.note), juce::String (c.name)) << c.note;

    EXPECT_EQ (getMidiNoteNames().size(), 128);
    EXPECT_EQ (getMidiNoteNames()[60], "C4");
    // Wraps by octave: -1 + 12 = 11 is B, 13 - 12 = 1 is C#.
    EXPECT_STREQ (getPitchClassName (-1), "B");
    EXPECT_STREQ (getPitchClassName (13), "C#");
    EXPECT_EQ (getPitchClassNames().joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
}
