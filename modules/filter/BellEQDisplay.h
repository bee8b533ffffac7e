#pragma once

#include "engine/SynthModule.h"

namespace brimvale
{
class BellEQModule;

// The bell EQ's card display: one dot per bell on a frequency/gain plane over
// the summed curve. Message thread only; does nothing once the module is gone.
class BellEQDisplay : public juce::Component,
                      public CustomParamCableTargets,
                      public ExtraContentParamListener,
                      private juce::Timer
{
public:
    explicit BellEQDisplay (SynthModule& module);
    ~BellEQDisplay() override;

    float frequencyToX (double frequency) const noexcept;
    double xToFrequency (float x) const noexcept;
    float gainToY (double gainDb) const noexcept;
    juce::Point<int> bandPosition (int band) const;
    int bandAt (juce::Point<int> position) const;
    int getSelectedBand() const noexcept { return selected; }

    juce::String paramAt (juce::Point<int> position) override;
    juce::Point<int> positionOf (const juce::String& paramId) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void timerCallback() override { repaint(); }
    BellEQModule* getModule() const;
    void edited();

    juce::WeakReference<SynthModule> module;
    int selected = -1;
};
} // namespace brimvale
