#pragma once

// "util.euclid": k pulses spread as evenly as possible over n steps, rotated,
// clocked by a cable or by the patch tempo.

#include "engine/SynthModule.h"
#include "modules/midi/SequencerSteps.h"

#include <atomic>

class EuclidModule : public brimvale::SynthModule
{
public:
    // Whether position `step` of an n-step cycle with k fills and a rotation
    // is a pulse (the first pulse of an unrotated pattern is on step 0).
    static bool isPulse (int step, int steps, int fills, int rotation) noexcept;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 20; }

    int getShownStep() const noexcept { return shownStep.load (std::memory_order_relaxed); }

private:
    void advance (int steps) noexcept;

    brimvale::midi::SequencerClock clock;
    brimvale::midi::StepChance chance;
    int currentStep = 0;
    float gateLevel = 0.0f;
    juce::Random random;
    std::atomic<int> shownStep { 0 };
};

// The cycle as a row of dots, pulses lit, a ring around the step now playing.
class EuclidDisplay : public juce::Component, private juce::Timer
{
public:
    explicit EuclidDisplay (EuclidModule& module);
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<brimvale::SynthModule> module;
};
