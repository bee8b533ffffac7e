#pragma once

// Binwise's host parameters, in host order, and the four switches the
// editor shares with the processor.
//
// Threads: message thread (construction of the processor).

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brvl_binwise
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

std::unique_ptr<juce::AudioParameterBool> createHearDeltaParameter (bool defaultValue);
std::unique_ptr<juce::AudioParameterBool> createMonitorSideParameter (bool defaultValue);
std::unique_ptr<juce::AudioParameterBool> createEnhanceAttenuateParameter (bool defaultValue);
std::unique_ptr<juce::AudioParameterBool> createInterpolateParameter (bool defaultValue);

// 1024, 2048, 4096 or 8192 for the "FFT Size" choice 0..3; 0 for any other.
int fftSizeForChoice (int index) noexcept;
} // namespace brvl_binwise
