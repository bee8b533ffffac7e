#pragma once

// "filter.belleq": three peaking bells in series with a drag-and-wheel
// display. The id and coordinate helpers are shared with the hosted bell EQ
// of another instrument, so they are declared here.

#include "engine/SynthModule.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
juce::String freqParamId (int band);
juce::String gainParamId (int band);
juce::String qParamId (int band);

class BellEQModule : public SynthModule
{
public:
    using Coefficients = filtermath::BiquadCoefficients<float>;
    static constexpr int numBands = 3;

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
    void glideTowards (float& current, float target) const noexcept;

    Coefficients current[numBands], target[numBands];
    filtermath::BiquadState<float> state[numBands][2];
    float glide = 0.005f;
};
} // namespace brimvale
