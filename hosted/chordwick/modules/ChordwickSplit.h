#pragma once

// A Chordwick card (or a preset file) laid out as a chain of stage modules:
// note filter, the chord stage of its mode, transpose. Message thread.

#include "engine/HostedPlugins.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_chordwick
{
// The chain at `origin` from the settings `source` holds. An empty name when
// any of the three modules could not be added; nothing is then left behind.
brimvale::plugins::PatchPorts splitIntoStageModules (BrimvaleZuzaderAudioProcessor& patch,
                                                     juce::AudioProcessor& source, juce::Point<int> origin);

// The same with the three module types given, filter first.
brimvale::plugins::PatchPorts buildStageChain (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                               juce::Point<int> origin, const juce::String& filterType,
                                               const juce::String& chordType, const juce::String& transposeType);

// Loads a ".cwstate" file into a Chordwick processor; false for any other
// processor or a file that gives no preset.
bool importPreset (juce::AudioProcessor& processor, const juce::File& file);
} // namespace brvl_chordwick
