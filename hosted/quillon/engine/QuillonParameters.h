#pragma once

// Quillon's host parameters: the layout in creation order and the pointers
// through which the engine reads their plain values.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_quillon
{
// The 227 parameters in creation order.
juce::AudioProcessorValueTreeState::ParameterLayout makeQuillonParameterLayout();

// The choice lists the layout uses beside those of QuillonCommon.h.
const juce::StringArray& modulationSourceNames();  // 25
const juce::StringArray& tempoDivisionNames();     // 13, "Free" first
const juce::StringArray& velocityCurveNames();     // 6

// "evoPoint_07" and the like.
juce::String curvePointId (int index, bool curveB);
} // namespace brvl_quillon
