#pragma once

// Tesselwave's sound settings: 135 parameters in the order hosts see them,
// the two drawn evolution curves among them (32 points each, at positions
// i / 31), and the three that hold settings rather than sound (editor width
// and the two cycle sizes).
//
// Threads: the layout is built on the message thread; the ids are constants.

#include "hosted/tesselwave/engine/TesselwaveWaves.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_tesselwave
{
constexpr int numParameters = 135;

// "evoPoint_07" (curve A) or "evoPointB_07" (curve B).
juce::String curvePointId (int index, bool curveB);

// The scan styles, in choice order.
juce::StringArray scanStyleNames();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The "Per-Voice Filter" switch (0 or 1), as the layout and the editor make it.
std::unique_ptr<juce::AudioParameterFloat> makePerVoiceFilterParameter (juce::NormalisableRange<float> range,
                                                                        float defaultValue);

// The point index named by a curve-point id, and which curve; -1 for any
// other id or an index outside 0..31.
int curvePointIndexOf (const juce::String& parameterId, bool& curveB);
} // namespace brvl_tesselwave
