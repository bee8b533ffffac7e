#pragma once

// ShiftwellEQ as stage modules: a band (one morphing bell, its place between
// start and end on Morph Out) and the last stage (Wet Only and the hard
// limit). The split of a card lays seven bands in series before the output.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/shiftwelleq/ShiftwellShaping.h"
#include "modules/filter/FilterMath.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_shiftwelleq
{
ModuleInfo makeShiftwellBandInfo();
ModuleInfo makeShiftwellOutputInfo();

class ShiftwellEQBandModule : public brimvale::SynthModule
{
public:
    ShiftwellEQBandModule();
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    float getMorphPosition() const noexcept { return morph; }
    double getPhase() const noexcept { return phase; }

private:
    void update() noexcept;

    brimvale::filtermath::BiquadCoefficients<float> coefficients;
    brimvale::filtermath::BiquadState<float> left, right;
    double phase = 0.0;
    RandomSpots spots;
    brimvale::Lcg48 draws;
    float morph = 0.0f;
    int countdown = 0;
};

class ShiftwellEQOutputModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame* in, StereoFrame* out) override;
};

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_shiftwelleq
