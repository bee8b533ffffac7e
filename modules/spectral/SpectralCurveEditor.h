#pragma once

// The card strip of every spectral-base module: the live input spectrum
// behind the drawn curve, which the mouse draws. The curve is the module's
// 64 hidden parameters, so patches, undo and modulation carry it.
// Message thread only.

#include "engine/SynthModule.h"

namespace brimvale
{
class SpectralModuleBase;

class SpectralCurveEditor : public juce::Component, private juce::Timer
{
public:
    explicit SpectralCurveEditor (SynthModule& module);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Sets the curve point under (x, y); a stroke that jumped over points
    // since the last one fills them along a straight line.
    void editAt (int x, int y);

private:
    void timerCallback() override { repaint(); }
    SpectralModuleBase* getModule() const noexcept;

    juce::WeakReference<SynthModule> module;
    int lastPoint = -1;
    float lastValue = 0.0f;
};
} // namespace brimvale
