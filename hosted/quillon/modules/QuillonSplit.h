#pragma once

// A Quillon card taken apart into stage modules: for every Sound that is on,
// a Voice, two Osc and two Filter cards (and a Ring when the Sound rings),
// and one Bus, Insert FX, Reverb and Output shared by all. Message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

namespace brvl_quillon
{
// Each enabled Sound takes a band this high on the canvas.
constexpr int quillonSplitBandHeight = 1520;

brimvale::plugins::PatchPorts splitQuillonPreset (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                  juce::Point<int> origin);
// A ".quillon" preset into a Quillon processor; false for any other
// processor or a file that does not read.
bool loadQuillonPreset (juce::AudioProcessor& processor, const juce::File& file);
} // namespace brvl_quillon
