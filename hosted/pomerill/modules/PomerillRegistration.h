#pragma once

// The workspace's two hosted records and its split into the mixer card and
// the part cards.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

namespace brvl_pomerill
{
const brimvale::plugins::HostedPluginInfo& getPomerillPluginInfo();
const brimvale::plugins::HostedPluginInfo& getPomerillMixerInfo();

// Adds the mixer card (carrying a copy of `hosted`'s state under a new split
// id) and the part cards that are registered; the ports the hosted card's
// cables move to.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin);
} // namespace brvl_pomerill
