#pragma once

// The graph panel of a module without a response curve: a "Spectrum" tab (the
// spectrum view) and a "Wave" tab (the newest stretch of the module's input
// and output). The stored view value: 0 spectrum, 1 wave, 2 wave at a fixed
// -1 .. +1 scale.
//
// Threads: message thread; the scope ring is read without a lock.

#include "canvas/FilterGraph.h"

class TapWaveform : public juce::Component, private juce::Timer
{
public:
    TapWaveform (brimvale::SynthModule* module, std::function<juce::Colour()> colourSource);
    ~TapWaveform() override;

    void paint (juce::Graphics&) override;
    // One timer step: snapshots of the scope rings, trigger, window and scale.
    void update();

    bool fixedScale = false;
    bool hasSignal = false;
    std::vector<float> input, output;
    double triggerPosition = 0.0, windowSamples = 960.0, windowMs = 20.0;
    float driveGain = 1.0f, ceilingGain = 1.0f;
    float displayScale = 0.0f;

private:
    void timerCallback() override { update(); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::function<juce::Colour()> colourSource;
};

class TapGraphs : public juce::Component
{
public:
    TapGraphs (brimvale::SynthModule* module, std::function<juce::Colour()> colourSource, int storedView,
               std::function<void (int)> onViewChanged);

    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;

    int getMode() const noexcept { return mode; }
    bool isFixed() const noexcept { return fixed; }

    FilterGraph spectrum;
    TapWaveform wave;

private:
    void showMode();

    int mode = 1;
    bool fixed = false;
    std::function<void (int)> onViewChanged;
};
