#pragma once

// The split of an Opaltone card into ordinary canvas modules that play its
// current voice: six DX operators wired in the voice's algorithm, the pitch
// envelope, the LFO, the function module, the chord module when the voice
// uses the chord section, the patch's MIDI controls with their bend switched
// off (the function module bends instead), the four effect stages of the rack
// and a volume at the end. Message thread; the card is only read.

#include "engine/HostedPlugins.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_opaltone
{
// The rack parameter of an effect stage's parameter: "reverbSize" -> "fxReverbSize".
juce::String opaltoneFxParamId (const juce::String& stageParamId);

// The output level of the split for a master volume in dB.
float splitVolumeLevel (float masterVolumeDb) noexcept;

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin);
} // namespace brvl_opaltone
