#pragma once

#include "modules/envutil/VectorModule.h"

// The X/Y pad of the vector mixer: shows the dot and the four corners, and
// sets X and Y when pressed or dragged (a double click centres the dot).
class VectorPad : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    explicit VectorPad (VectorModule& m);
    ~VectorPad() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override { setFrom (e.position); }
    void mouseDrag (const juce::MouseEvent& e) override { setFrom (e.position); }
    void mouseDoubleClick (const juce::MouseEvent&) override { centre(); }

    void setFrom (juce::Point<float> p);
    void centre();

private:
    VectorModule* getModule() const { return dynamic_cast<VectorModule*> (module.get()); }
    float scale() const noexcept { return (float) juce::jmin (getHeight() - 44, getWidth() - 90) / 2.0f; }
    void changed();
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    float lastX = 0.0f, lastY = 0.0f, lastKnobX = 0.0f, lastKnobY = 0.0f;
};
