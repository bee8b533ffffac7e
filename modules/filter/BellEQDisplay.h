#pragma once

#include "modules/filter/BellEQModule.h"
#include "modules/filter/BellEQPlaneView.h"

namespace brimvale
{
// How the catalogue's bell EQ card display reaches its module.
struct BellEQCard
{
    using Base = SynthModule;
    using CableTargets = CustomParamCableTargets;
    using Module = BellEQModule;
    static Module* module (SynthModule* m) { return dynamic_cast<BellEQModule*> (m); }
    static float stored (const Module& m, const juce::String& id) { return m.getKnobValue (id); }
    static void set (Module& m, const juce::String& id, float value) { m.SynthModule::setParameter (id, value); }
    static juce::String freqId (int band) { return freqParamId (band); }
    static juce::String gainId (int band) { return gainParamId (band); }
    static juce::String qId (int band) { return qParamId (band); }
};

// The bell EQ's card display: one dot per bell on a frequency/gain plane over
// the summed curve.
class BellEQDisplay : public belleq::PlaneView<BellEQCard>, public ExtraContentParamListener
{
public:
    using PlaneView::PlaneView;

private:
    // The knobs on the card follow a dot that was moved here.
    void edited() override
    {
        if (refreshControlsExceptHeld)
            refreshControlsExceptHeld();
        repaint();
    }
};
} // namespace brimvale
