#pragma once

// "io.midilearn": one control of a MIDI controller (a control change, pitch
// bend or channel pressure) as an absolute modulation source. Learn binds to
// the first control that moves; binding, last position and whether it has
// moved are parameters, so they are saved with the patch.

#include "engine/SynthModule.h"

#include <atomic>

class MidiLearnModule : public brimvale::SynthModule
{
public:
    enum LearnState
    {
        idle,
        requested,
        waiting
    };

    static constexpr int numSources = 131;

    // "CC 1 Mod Wheel" (long) or "CC 1" (short) for source 2, "Pitch Bend" /
    // "Bend" for 129, "Pressure" for 130; "-" or empty for none.
    static juce::String controlSourceName (int index, bool shortForm);

    void prepare (double newSampleRate) override;
    void reset() override { initialised = false; }
    bool hasAbsoluteOutputs() const override { return true; }
    bool hasAbsoluteValue() const override { return active; }
    juce::String getSubtitle() const override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 40; }

    // Message thread: Learn toggles between asking and idle.
    void toggleLearn() noexcept;

    std::atomic<int> learnState { idle };
    std::atomic<int> learnCount { 0 };
    std::atomic<float> shownValue { 0.0f };
    std::atomic<bool> shownActive { false };

private:
    float sourceValue (int index) const noexcept;
    void writeKnob (int index, float value) noexcept;

    bool initialised = false;
    bool active = false;
    int currentSource = -1;
    float lastRaw = -1.0f;
    float smoothed = 0.0f;
    int touchSnapshot = 0;
};

// The strip on the card: pulses while learning, else the bound control's
// name, its value and a bar. A click toggles Learn.
class MidiLearnDisplay : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    explicit MidiLearnDisplay (MidiLearnModule& module);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    int seenLearnCount = 0;
};
