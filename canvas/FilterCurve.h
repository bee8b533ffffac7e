#pragma once

// The frequency response of a filtering module on its card, recomputed only
// when a knob value, the sample rate or the width changed.
//
// Threads: message thread; the module computes its response into local state.

#include "engine/SynthModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class FilterCurve : public juce::Component, private juce::Timer
{
public:
    FilterCurve (brimvale::SynthModule* module, std::function<juce::Colour()> colourSource);
    ~FilterCurve() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The hash of what the response depends on.
    juce::uint64 computeStateHash() const;
    void recompute();
    // The 50 ms check (also run by tests).
    void check();

    static float topLevelFor (float peak);

    float topLevel = 18.0f;
    juce::uint64 stateHash = 0;
    std::vector<float> frequencies, responses, columnMaxima, columnMinima;
    int computeCount = 0;

private:
    void timerCallback() override { check(); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::function<juce::Colour()> colourSource;
};
