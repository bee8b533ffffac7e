#pragma once

// The scroll buttons of a juce::MidiKeyboardComponent drawn as JUCE draws
// them, except that the arrow at rest, JUCE's arrow colour at 0.4 on the
// button's ground (black on its light grey reads at 2.7:1), is made as much
// stronger as it must be to read at 3:1. Over and pressed it is stronger
// still, as in JUCE.
//
// Threads: message thread (paint).

#include <juce_audio_utils/juce_audio_utils.h>

namespace brimvale
{
void drawReadableUpDownButton (const juce::MidiKeyboardComponent&, juce::Graphics&, int w, int h, bool isMouseOver,
                               bool isButtonPressed, bool movesOctavesUp);
} // namespace brimvale
