/*
 * Plays the host for a Voxmire processor without an audio device. A test fixes the bus layout and
 * prepares the processor first, then sets parameters and passes signals, written as functions of
 * the sample index, through it; the collected output goes to the level helper. The signal
 * generators depend on nothing but their arguments, so a run can be repeated exactly. The state
 * helpers yield binary blocks for save and restore checks.
 */
#pragma once

// What the Voxmire tests share: a prepared processor, blocks run through it
// with or without the modulator bus, and parameter access by id.

#include "ConditionWait.h"
#include "hosted/voxmire/VoxmireProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace VoxmireTest
{
// Takes the value in the parameter's own units and normalises it, since the host-notifying setter
// expects 0 to 1. A failed assertion leaves only this helper, and the calling test runs on.
inline void setParam (brvl_voxmire::VoxmireAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Reads the value in the parameter's own units, not 0 to 1. The id must exist, as the pointer is
// not checked.
inline float paramValue (brvl_voxmire::VoxmireAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// A processor with the modulator bus on (`modChannels` 1 or 2) or off (0).
inline void prepare (brvl_voxmire::VoxmireAudioProcessor& p, int modChannels, double rate = 48000.0, int block = 32)
{
    if (modChannels > 0)
    {
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (1) = modChannels == 1 ? juce::AudioChannelSet::mono()
                                                              : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (p.setBusesLayout (layout));
    }
    else
    {
        p.getBus (true, 1)->enable (false);
    }
    // Comes after the bus changes, so the processor prepares for the channel counts it will run
    // with.
    p.prepareToPlay (rate, block);
}

using Signal = std::function<float (int sample)>;

struct Rendered
{
    std::vector<float> left, right;
};

// `length` samples in blocks of `block`; the carrier on both sides unless
// `carrierRight` is given, the modulator on every channel of its bus.
inline Rendered render (brvl_voxmire::VoxmireAudioProcessor& p, int length, int block, const Signal& carrier,
                        const Signal& modulator = {}, const Signal& carrierRight = {})
{
    Rendered out;
    // Processing is in place, so one buffer must hold whichever side has more channels.
    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    const int mainIn = p.getBus (true, 0)->getNumberOfChannels();
    const int modIn = p.getBus (true, 1)->isEnabled() ? p.getBus (true, 1)->getNumberOfChannels() : 0;
    for (int start = 0; start < length; start += block)
    {
        const int n = juce::jmin (block, length - start);
        // The last block may be shorter: 100 samples in blocks of 32 run as 32, 32, 32 and 4.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        for (int j = 0; j < n; ++j)
        {
            buffer.setSample (0, j, carrier (start + j));
            if (mainIn > 1)
                buffer.setSample (1, j, carrierRight ? carrierRight (start + j) : carrier (start + j));
            for (int c = 0; c < modIn; ++c)
                buffer.setSample (mainIn + c, j, modulator ? modulator (start + j) : 0.0f);
        }
        p.processBlock (buffer, midi);
        for (int j = 0; j < n; ++j)
        {
            out.left.push_back (buffer.getSample (0, j));
            out.right.push_back (buffer.getSample (1, j));
        }
    }
    return out;
}

// Delivers every message posted so far (and no later one).
inline void dispatchPending() { EXPECT_TRUE (brimvale::test::runPostedMessages()); }

inline float sine (float hz, int j, double rate = 48000.0)
{
    return std::sin (2.0f * juce::MathConstants<float>::pi * hz * (float) j / (float) rate);
}

inline float noise (int j)
{
    // Unsigned arithmetic wraps by definition, so each index gives the same value on every run,
    // from -1 up to just below 1.
    std::uint32_t s = (std::uint32_t) j * 2654435761u + 12345u;
    s ^= s >> 13;
    s *= 0x5bd1e995u;
    s ^= s >> 15;
    return (float) (s & 0xffffff) / (float) 0x800000 - 1.0f;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    // An empty range divides by 1 and gives 0.
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace VoxmireTest
