#pragma once

// "filter.belleq": three peaking bells in series, designed once per block
// and glided per sample, with a drag-and-wheel curve display. No engine
// creates it; it is reached through the factory only.

#include "hosted/wavelorn/modules/ModuleSupport.h"
#include "modules/filter/BellEQCore.h"

namespace brvl_wavelorn
{

class BellEQModule : public brimvale::SynthModule
{
public:
    static constexpr int numBands = ::brimvale::belleq::numBands;

    static juce::String freqId (int band) { return "freq" + juce::String (band); }
    static juce::String gainId (int band) { return "gain" + juce::String (band); }
    static juce::String qId (int band) { return "q" + juce::String (band); }

    ::brimvale::belleq::Coefficients designBell (float frequency, float gainDb, float q) const noexcept;
    double responseDb (double frequency) const noexcept; // from the stored values

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override { designTargets(); }
    void process (const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int extraContentHeight() const override { return 104; }

private:
    void designTargets() noexcept;

    ::brimvale::belleq::Chain chain;
};

// The curve display: one dot per bell on a frequency/gain plane over the
// summed response. Message thread only; inert once its module is gone.
class BellEQDisplay : public juce::Component, public brimvale::CustomParamCableTargets, private juce::Timer
{
public:
    explicit BellEQDisplay (BellEQModule& module);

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
    BellEQModule* getModule() const { return dynamic_cast<BellEQModule*> (module.get()); }
    float storedValue (const juce::String& id) const;

    juce::WeakReference<brimvale::SynthModule> module;
    int selected = -1;
};

} // namespace brvl_wavelorn
