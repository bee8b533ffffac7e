#pragma once

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

namespace brvl_fernhollow
{
// Lays a hosted generator out as stage modules at `origin`; the ports the
// card's cables move to are the gate's "midiIn" and the output's "audioOut".
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin);
} // namespace brvl_fernhollow
