#pragma once

// What Opaltone registers at start-up besides its card: the preset-file
// loader and the random-preset generator, open to the tests.
//
// Threads: message thread.

#include "hosting/RandomPresetRegistry.h"

namespace brvl_opaltone
{
// The bank name of a preset file: its name before the last dot, or the whole
// name when there is no dot after its first character.
juce::String bankNameOfPresetFile (const juce::File& file);

class OPLTAudioProcessor;

// Loads the first 32-voice bank dump of a .syx file into the processor as its
// user bank. An empty text on success, else what went wrong; the processor is
// left as it was (a file holding only single-voice dumps loads nothing).
juce::String importOpaltoneSysExFile (OPLTAudioProcessor& processor, const juce::File& file);
bool loadOpaltonePresetFile (juce::AudioProcessor& processor, const juce::File& file);

brimvale::plugins::randompreset::Generator makeOpaltoneGenerator();
} // namespace brvl_opaltone
