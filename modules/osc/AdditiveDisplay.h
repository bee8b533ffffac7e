#pragma once

#include "modules/osc/AdditiveModule.h"

// The partial bars of the additive oscillator: draws the levels of the
// selected set and edits them with the mouse through the module's parameters.
// Holds only a weak reference: once the module is gone it paints nothing and
// ignores the mouse.
class AdditiveDisplay : public juce::Component, private juce::Timer
{
public:
    explicit AdditiveDisplay (AdditiveModule& m);
    ~AdditiveDisplay() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // The press and drag rules at a position in whole pixels.
    void press (juce::Point<int> position);
    void drag (juce::Point<int> position);
    void resetLevels();

private:
    AdditiveModule* getModule() const { return dynamic_cast<AdditiveModule*> (module.get()); }
    void timerCallback() override { repaint(); }

    juce::WeakReference<brimvale::SynthModule> module;
    int lastIndex = -1;
    float lastValue = 0.0f;
};
