#pragma once

// A Binsqueeze processor driven as its card drives it (32-sample stereo
// blocks at 48 kHz), with plain-value parameter setting and the state bytes.

#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace BinsqueezeTest
{
using brvl_binsqueeze::BinsqueezeAudioProcessor;

inline void setPlain (BinsqueezeAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float plainOf (BinsqueezeAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

inline juce::MemoryBlock stateOf (BinsqueezeAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Plays `samples` of input(t, channel) through the processor in 32-sample
// blocks and returns what came out. With the side bus enabled, channels 2
// and 3 are the side input.
inline Stereo play (BinsqueezeAudioProcessor& p, int samples, const std::function<float (int, int)>& input,
                    int channels = 2)
{
    Stereo out;
    out.left.reserve ((size_t) samples);
    out.right.reserve ((size_t) samples);
    juce::AudioBuffer<float> buffer (channels, 32);
    juce::MidiBuffer midi;
    for (int start = 0; start < samples; start += 32)
    {
        const int n = juce::jmin (32, samples - start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input (start + i, c));
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

inline Stereo playWithSide (BinsqueezeAudioProcessor& p, int samples, const std::function<float (int, int)>& input)
{
    return play (p, samples, input, 4);
}

// A sine whose FFT bin reads `levelDb` in the processor's magnitude scale
// (2 / N times the transform of the Hann-windowed frame).
inline float amplitudeForBinLevel (float levelDb, int fftSize)
{
    return std::pow (10.0f, levelDb / 20.0f) * 2.0f * (float) fftSize / (float) (fftSize - 1);
}
} // namespace BinsqueezeTest
