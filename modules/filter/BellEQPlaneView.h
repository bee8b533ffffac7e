#pragma once

// The curve display of a three-bell EQ card: one dot per bell on a
// frequency/gain plane over the summed response. A drag moves a dot's
// frequency and gain, the wheel over a dot its Q, and a cable dropped on a
// dot lands on that bell's frequency. Message thread only; it does nothing
// once its module is gone.
//
// `Card` says how the display reaches its module:
//   using Base = ...;                  // the module base class
//   using CableTargets = ...;          // the card's cable drop interface
//   using Module = ...;
//   static Module* module (Base*);
//   static float stored (const Module&, const juce::String& id);
//   static void set (Module&, const juce::String& id, float value);
//   static juce::String freqId (int band), gainId (int band), qId (int band);

#include "modules/filter/BellEQCore.h"

namespace brimvale::belleq
{
template <class Card>
class PlaneView : public juce::Component, public Card::CableTargets, private juce::Timer
{
public:
    explicit PlaneView (typename Card::Base& m) : module (&m) { startTimer (50); }

    float frequencyToX (double frequency) const noexcept { return plane().frequencyToX (frequency); }
    double xToFrequency (float x) const noexcept { return plane().xToFrequency (x); }
    float gainToY (double gainDb) const noexcept { return plane().gainToY (gainDb); }
    int getSelectedBand() const noexcept { return selected; }

    juce::Point<int> bandPosition (int band) const
    {
        auto* m = getModule();
        if (m == nullptr || band < 0 || band >= numBands)
            return { -1, -1 };
        return { (int) frequencyToX (Card::stored (*m, Card::freqId (band))),
                 (int) gainToY (Card::stored (*m, Card::gainId (band))) };
    }

    int bandAt (juce::Point<int> position) const
    {
        if (getModule() == nullptr)
            return -1;
        return Plane::bandAt (position, [this] (int n) { return bandPosition (n); });
    }

    juce::String paramAt (juce::Point<int> position) override
    {
        const int band = bandAt (position);
        return band >= 0 ? Card::freqId (band) : juce::String();
    }

    juce::Point<int> positionOf (const juce::String& paramId) override
    {
        for (int n = 0; n < numBands; ++n)
            if (Card::freqId (n) == paramId)
                return bandPosition (n);
        return { -1, -1 };
    }

    void paint (juce::Graphics& g) override
    {
        if (auto* m = getModule())
            plane().paint (
                g, [m] (double f) { return m->responseDb (f); }, [this] (int n) { return bandPosition (n); },
                selected);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (getModule() == nullptr || e.mods.isRightButtonDown())
            return;
        selected = bandAt (e.getPosition());
        repaint();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        auto* m = getModule();
        if (m == nullptr || e.mods.isRightButtonDown() || selected < 0)
            return;
        const auto [frequency, gain] = plane().dragTarget (e.position);
        Card::set (*m, Card::freqId (selected), frequency);
        Card::set (*m, Card::gainId (selected), gain);
        edited();
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        selected = -1;
        repaint();
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        auto* m = getModule();
        if (m == nullptr)
            return;
        const int band = bandAt (e.getPosition());
        if (band < 0)
            return;
        Card::set (*m, Card::qId (band), Plane::wheelQ (Card::stored (*m, Card::qId (band)), wheel.deltaY));
        edited();
    }

protected:
    // A dot was moved or its Q wheeled here.
    virtual void edited() { repaint(); }

private:
    typename Card::Module* getModule() const { return Card::module (module.get()); }
    Plane plane() const noexcept { return { getWidth(), getHeight() }; }
    void timerCallback() override { repaint(); }

    juce::WeakReference<typename Card::Base> module;
    int selected = -1;
};
} // namespace brimvale::belleq
