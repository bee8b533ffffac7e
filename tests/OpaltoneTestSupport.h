#pragma once

// A bare processor holding Opaltone's host parameters (any of the voice,
// effect and function groups, in the instrument's order) for the tests of
// the parameter layer, the effect rack and the chord pass; and the block
// loop and state copy the card tests share.

#include "HostedTestSupport.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/fx/FxRack.h"

#include <gtest/gtest.h>

namespace opaltone_test
{
using namespace brvl_opaltone;

struct ParameterHolder : brimvale::test::PlainTestProcessor
{
    explicit ParameterHolder (bool voice = true, bool fx = true, bool functions = true)
        : tree (*this, nullptr, "OPLT", [&] {
              ParameterLayout layout;
              if (voice)
                  addVoiceParameters (layout);
              if (fx)
                  addFxParameters (layout);
              if (functions)
                  addFunctionParameters (layout);
              return layout;
          }())
    {
    }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
    juce::String textAt (const juce::String& id, float raw)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (raw), 32);
    }
    void set (const juce::String& id, float raw) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (raw)); }

    juce::AudioProcessorValueTreeState tree;
};

// Blocks of 32 with the given events in the first; the left channel.
inline std::vector<float> play (OPLTAudioProcessor& p, const std::vector<juce::MidiMessage>& first, int samples,
                                int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, 32);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int start = 0; start < samples; start += 32)
    {
        midi.clear();
        if (start == 0)
            for (const auto& m : first)
                midi.addEvent (m, 0);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        for (int i = 0; i < 32; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace opaltone_test
