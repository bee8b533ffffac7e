#pragma once

// Taking a Lumaro sound apart: the sound loaded in a hosted Lumaro is rebuilt
// on the canvas as a patch of Lumaro stage modules wired the way the preset
// is, with its modulation matrix as links and modulation connection modules.
// Message thread.

#include "hosting/PatchPlacer.h"

#include <nlohmann/json.hpp>

namespace brvl_lumaro
{
// The split of a hosted Lumaro card: empty ports for any other processor.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& main,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin);

namespace stages
{
// The rebuild from a preset as Lumaro writes it.
brimvale::plugins::PatchPorts buildStagesFromPreset (brimvale::plugins::PatchPlacer& placer, const nlohmann::json& preset);
// Lane count of every stage with lanes, from the preset's polyphony.
int splitLaneCount (double polyphony);
} // namespace stages
} // namespace brvl_lumaro
