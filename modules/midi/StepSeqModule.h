#pragma once

// "util.stepseq": a 16-step pitch and gate sequencer for the whole patch,
// clocked by a cable or by the patch tempo. The pattern lives in parameters
// (s0..s15 pitches, g0..g15 gates), edited on the card's display.

#include "engine/SynthModule.h"
#include "modules/midi/SequencerSteps.h"

#include <atomic>

class StepSeqModule : public brimvale::SynthModule
{
public:
    static constexpr int numSteps = 16;
    static constexpr int firstPitchParam = 4;
    static constexpr int firstGateParam = 20;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 96; }

    // The step being played, for the display (message thread reads it).
    int getShownStep() const noexcept { return shownStep.load (std::memory_order_relaxed); }

private:
    void advanceStep (int steps, int direction) noexcept;

    brimvale::midi::SequencerClock clock;
    brimvale::midi::StepChance chance;
    int currentStep = 0;
    bool pendulumForward = true;
    float gateLevel = 0.0f;
    juce::Random random;
    std::atomic<int> shownStep { 0 };
};

// The pattern on the card: pitch bars above, gate cells below; drag paints
// pitches, a click on a gate cell toggles it, a double click zeroes a pitch.
class StepSeqDisplay : public juce::Component, private juce::Timer
{
public:
    explicit StepSeqDisplay (StepSeqModule& module);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void timerCallback() override { repaint(); }
    int columnAt (int x) const noexcept;
    float centreLine() const noexcept { return (float) (getHeight() - 20) / 2.0f; }
    void setPitchFromY (int column, int y);

    juce::WeakReference<brimvale::SynthModule> module;
    int dragColumn = -1;
};
