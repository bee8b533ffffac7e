#pragma once

// A Gullwind card as a wired patch of its stage modules, and ".gullwind"
// preset files read into a card. Message thread; the processor handed in is
// a private one that does not play.

#include "engine/HostedPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_gullwind
{
// Adds the stages of the instance's current program at `origin` and wires
// them; nothing that was in the patch moves or goes.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& instance, juce::Point<int> origin);

// True when the file held a Gullwind state and the instance took it; any
// other file leaves the instance as it was.
bool loadGullwindPreset (juce::AudioProcessor& instance, const juce::File& file);
} // namespace brvl_gullwind
