#pragma once

// A bare processor holding Opaltone's host parameters (any of the voice,
// effect and function groups, in the instrument's order) for the tests of
// the parameter layer, the effect rack and the chord pass.

#include "HostedTestSupport.h"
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
} // namespace opaltone_test
