#pragma once

// The spectrogram card: takes the module's queued frames oldest first and
// scrolls them into a picture, one column group per frame. Cyan, Pink and
// Yellow add up where they overlap. Message thread only.

#include "modules/spectral/ReassignedSpectrogramModule.h"

namespace brimvale::spectral
{
class SpectrogramView : public juce::Component, private juce::Timer
{
public:
    explicit SpectrogramView (ReassignedSpectrogramModule& module);

    void paint (juce::Graphics&) override;

    // One timer tick: drains the module's queue into the picture. Returns the
    // number of frames drawn.
    int takeFrames();

private:
    void timerCallback() override;
    void drawFrame (const ReassignedSpectrogramModule::Frame& frame, ReassignedSpectrogramModule& m);
    float frequencyToY (float hz, float low, float high, bool linear) const noexcept;

    juce::WeakReference<SynthModule> module;
    juce::Image picture;
    int builtGeneration = -1;
    float builtLow = 0, builtHigh = 0, builtLinear = -1;
};
} // namespace brimvale::spectral
