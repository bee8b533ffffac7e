#pragma once

// "filter.belleq": three peaking bells in series, designed once per block
// and glided per sample, with a drag-and-wheel curve display. No engine
// creates it; it is reached through the factory only.

#include "hosted/wavelorn/modules/ModuleSupport.h"
#include "modules/filter/BellEQPlaneView.h"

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

// How the curve display reaches its module.
struct BellEQCard
{
    using Base = brimvale::SynthModule;
    using CableTargets = brimvale::CustomParamCableTargets;
    using Module = BellEQModule;
    static Module* module (Base* m) { return dynamic_cast<BellEQModule*> (m); }
    static float stored (const Module& m, const juce::String& id) { return m.getValue (m.getParameterIndex (id)); }
    static void set (Module& m, const juce::String& id, float value) { m.setParameter (id, value); }
    static juce::String freqId (int band) { return BellEQModule::freqId (band); }
    static juce::String gainId (int band) { return BellEQModule::gainId (band); }
    static juce::String qId (int band) { return BellEQModule::qId (band); }
};

// The curve display: one dot per bell on a frequency/gain plane over the
// summed response.
class BellEQDisplay : public ::brimvale::belleq::PlaneView<BellEQCard>
{
public:
    using PlaneView::PlaneView;
};

} // namespace brvl_wavelorn
