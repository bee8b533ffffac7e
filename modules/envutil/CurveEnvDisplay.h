#pragma once

#include "engine/SynthModule.h"

class CurveEnvModule;

// The curve envelope's shape with the live level of the voice processed last.
class CurveEnvDisplay : public juce::Component, private juce::Timer
{
public:
    explicit CurveEnvDisplay (CurveEnvModule& module);
    ~CurveEnvDisplay() override;

    void paint (juce::Graphics&) override;

    // The outline in component coordinates, as painted (for a card of w x h).
    static juce::Path buildShape (const std::array<float, 9>& knobValues, float w, float h);

private:
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    std::array<float, 11> shown {};
};
