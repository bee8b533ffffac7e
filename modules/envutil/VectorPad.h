#pragma once

#include "modules/envutil/VectorModule.h"

// The X/Y pad of the vector mixer: the turned square with the four shares at
// its corners, the set point (the knobs) and the actual dot (after modulation
// and glide); pressing or dragging sets X and Y, a double click centres them.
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
    void centre() { setPosition (0.0f, 0.0f); }
    void setPosition (float x, float y);

    // Side of the pad square for a pad of w x h.
    static float sideFor (float w, float h) noexcept { return juce::jmin (h - 44.0f, w - 90.0f); }

private:
    VectorModule* getModule() const { return dynamic_cast<VectorModule*> (module.get()); }
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    // Outside the real range, so the first tick repaints.
    juce::Point<float> shownActual { 9.0f, 9.0f }, shownKnob { 9.0f, 9.0f };
};
