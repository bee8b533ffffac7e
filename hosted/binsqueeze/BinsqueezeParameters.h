#pragma once

// Binsqueeze's 23 host parameters, their texts and the tables behind the
// FFT-size and overlap choices.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_binsqueeze
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Choice index to FFT size (512..8192) and overlap (2..16), the index
// clamped into the table.
int fftSizeForIndex (int index) noexcept;
int overlapForIndex (int index) noexcept;

// The ratio text: "off" at 1.005 and below, "4.00 : 1", "12.3 : 1".
juce::String ratioText (float ratio);
} // namespace brvl_binsqueeze
