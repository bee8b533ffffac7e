#pragma once

// "filter.belleq": three peaking bells in series with a drag-and-wheel
// display. The id and coordinate helpers are shared with the hosted bell EQ
// of another instrument, so they are declared here.

#include "engine/SynthModule.h"
#include "modules/filter/BellEQCore.h"

namespace brimvale
{
juce::String freqParamId (int band);
juce::String gainParamId (int band);
juce::String qParamId (int band);

class BellEQModule : public SynthModule
{
public:
    using Coefficients = belleq::Coefficients;
    static constexpr int numBands = belleq::numBands;

    ~BellEQModule() override;

    // One bell at the module's sample rate.
    Coefficients designBell (float frequency, float gainDb, float q) const noexcept;

    // Level in dB of the three bells summed, from the raw knob values.
    double responseDb (double frequency) const noexcept;

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 104; }

private:
    void designTargets() noexcept;

    belleq::Chain chain;
};
} // namespace brimvale
