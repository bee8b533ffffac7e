#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_chordwick
{
// The generator's 114 host parameters, in the order of the processor's
// parameter list.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

constexpr int parameterCount = 114;
constexpr int manualRows = 7;
constexpr int pitchClasses = 12;

// The MIDI velocities the velocity-step parameters index.
constexpr int velocitySteps[10] = { 8, 16, 24, 32, 48, 64, 80, 96, 112, 127 };
} // namespace brvl_chordwick
