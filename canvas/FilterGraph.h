#pragma once

// The card's small spectrum analyser: what goes into a module against what
// comes out, from the module's scope ring, 20 times a second.
//
// Threads: message thread. The audio thread keeps writing the ring; the view
// reads a recent window of it without a lock and never blocks the writer.

#include "engine/SynthModule.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class FilterGraph : public juce::Component, private juce::Timer
{
public:
    FilterGraph (brimvale::SynthModule* module, std::function<juce::Colour()> colourSource);
    ~FilterGraph() override;

    void paint (juce::Graphics&) override;

    // One analysis step (the timer runs it every 50 ms while the view shows).
    void update();

    static constexpr int fftSize = 4096;

    std::vector<float> inputCurve, outputCurve;
    bool hasSignal = false;

private:
    void timerCallback() override;
    void powerSpectrum (std::vector<float>& samples, std::vector<float>& power);

    juce::WeakReference<brimvale::SynthModule> module;
    std::function<juce::Colour()> colourSource;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window, smoothedInput, smoothedOutput;
    std::vector<float> input, output, work, newInput, newOutput;
};
