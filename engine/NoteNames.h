#pragma once

// The one note-name routine: sharps, octave numbers with 60 = "C4" and
// 0 = "C-1". Every card, panel and option list that names a MIDI note uses it.
//
// Threads: getMidiNoteName and getMidiNoteNames are for the message thread
// (they build strings); getPitchClassName returns a static text and is safe
// anywhere.

#include <juce_core/juce_core.h>

// "C", "C#", "D", ... "B" for a pitch class; any integer is wrapped into 0..11
// (floor division, so -1 is "B").
const char* getPitchClassName (int pitchClass) noexcept;

// The twelve pitch-class names, C first, for lists without octave numbers.
const juce::StringArray& getPitchClassNames();

// The note clamped to 0..127, then its pitch-class name and octave note/12 - 1.
juce::String getMidiNoteName (int midiNote);

// The 128 names of notes 0..127, built on first use.
const juce::StringArray& getMidiNoteNames();
