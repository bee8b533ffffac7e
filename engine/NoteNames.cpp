/*
 * Names MIDI notes from one table of twelve sharps and shares the name lists by reference once the
 * first call has built them.
 */
#include "engine/NoteNames.h"

namespace
{
const char* const pitchClassNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

const char* getPitchClassName (int pitchClass) noexcept
{
    // The % operator keeps the sign: -1 gives -1, then adding 12 makes 11, "B".
    const int wrapped = ((pitchClass % 12) + 12) % 12;
    return pitchClassNames[wrapped];
}

const juce::StringArray& getPitchClassNames()
{
    static const juce::StringArray names (pitchClassNames, 12);
    return names;
}

juce::String getMidiNoteName (int midiNote)
{
    // Clamping first keeps the table index valid; 61 gives index 1 and octave 4, "C#4".
    const int note = juce::jlimit (0, 127, midiNote);
    return juce::String (pitchClassNames[note % 12]) + juce::String (note / 12 - 1);
}

const juce::StringArray& getMidiNoteNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (int note = 0; note < 128; ++note)
            list.add (getMidiNoteName (note));
        return list;
    }();
    return names;
}
