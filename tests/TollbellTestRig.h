#pragma once

// A Tollbell processor with the few things its tests do to it: set a
// parameter in its own units, run audio through it in host blocks, and look
// at its saved state.

#include "hosted/tollbell/TollbellProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace TollbellTest
{
using brvl_tollbell::TollbellAudioProcessor;

inline void set (TollbellAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.getValueTreeState().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline float get (TollbellAudioProcessor& p, const juce::String& id)
{
    auto* value = p.getValueTreeState().getRawParameterValue (id);
    return value != nullptr ? value->load() : std::nanf ("");
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs `numSamples` of input made by `source (sample index, channel)` through
// the processor in blocks of `block`; `midiAt` may add events per block.
inline Stereo run (TollbellAudioProcessor& p, int numSamples, int block,
                   const std::function<float (int, int)>& source,
                   const std::function<void (int blockStart, juce::MidiBuffer&)>& midiAt = {}, int channels = 2)
{
    Stereo out;
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += block)
    {
        const int n = std::min (block, numSamples - start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, source ? source (start + i, c) : 0.0f);
        midi.clear();
        if (midiAt)
            midiAt (start, midi);
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (channels > 1 ? 1 : 0, i));
        }
    }
    return out;
}

// White noise from a fixed seed: a hash of the sample index and channel, so
// it does not depend on the order or size of the blocks that ask for it.
inline std::function<float (int, int)> noise (float level = 0.3f, unsigned seed = 1)
{
    return [level, seed] (int i, int c) {
        std::uint32_t h = (std::uint32_t) i * 2654435761u ^ ((std::uint32_t) c + seed) * 2246822519u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        h *= 3266489917u;
        h ^= h >> 16;
        return level * (float) ((double) (std::int32_t) h / 2147483648.0);
    };
}

inline std::function<float (int, int)> impulse (float level = 1.0f)
{
    return [level] (int i, int) { return i == 0 ? level : 0.0f; };
}

inline std::unique_ptr<juce::XmlElement> stateXml (TollbellAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

inline juce::MemoryBlock stateBytes (TollbellAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

// The analogue shape the waveguides' input filter stands for (type 0 low
// pass, 1 high pass, 2 band pass, 3 notch) at r, the frequency over the
// corner on the warped axis of the bilinear map: Q 0.7071 for low and high
// pass, 2/3 for band pass (0 dB at the centre) and notch.
inline double waveguideFilterShape (int type, double r)
{
    const double q = type <= 1 ? 1.0 / std::sqrt (2.0) : 2.0 / 3.0;
    const double d = std::sqrt ((1.0 - r * r) * (1.0 - r * r) + (r / q) * (r / q));
    switch (type)
    {
        case 0: return 1.0 / d;
        case 1: return r * r / d;
        case 2: return (r / q) / d;
        default: return std::abs (1.0 - r * r) / d;
    }
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace TollbellTest
