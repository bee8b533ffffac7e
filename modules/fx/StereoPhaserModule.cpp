/*
 * Each call to process turns one stereo input frame into one output frame through a phaser with an
 * allpass chain per side. One LFO phase drives both sides, with the right side read at an offset,
 * and sets the allpass coefficient for the sample. The chain output is shaped, lowpassed and
 * stored, then fed back into that side's input on the next call. The registered info fixes
 * parameter order, and prepare must set the rate before the tuning is right for the host.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FastTanh.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// These enumerators are the indices passed to getParamValue, so their order has to match the
// push_back order in makeStereoPhaserInfo.
enum Param
{
    pRate,
    pLrPhase,
    pManual,
    pDepth,
    pResonance,
    pHighDamp,
    pDryWet,
    pStages,
    pShape
};

// Indexed by the Stages choice, so index 1 gives 6 stages. The largest entry must not exceed the
// 12 in AllpassChain<12>.
constexpr int stageCounts[4] = { 4, 6, 8, 12 };
} // namespace

static ModuleInfo makeStereoPhaserInfo()
{
    ModuleInfo m;
    m.id = "fx.stereophaser";
    m.name = "Stereo Phaser";
    m.description =
        "A stereo phaser: allpass chains per side, the right LFO up to 180 degrees behind the left so the notches move "
        "apart and the image swims. Manual sets the sweep centre, Resonance is bipolar feedback, High Damp darkens the "
        "feedback. Very slow Rates with high Manual make an airy shimmer on pads.";
    m.category = effects;
    m.family = 3;
    m.sortOrder = 41;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("rate", "LFO Freq", 0.02f, 20.0f, 0.5f, 0, "Hz", true));
    p.push_back (ParamInfo ("lrPhase", "L-R Phase", 0.0f, 180.0f, 90.0f, 0, "deg"));
    p.push_back (ParamInfo ("manual", "Manual", 50.0f, 19000.0f, 1000.0f, 1, "Hz", true));
    p.push_back (ParamInfo ("depth", "Depth", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (ParamInfo ("resonance", "Resonance", -100.0f, 100.0f, 30.0f, 1, "%"));
    p.push_back (ParamInfo ("highDamp", "High Damp", 1000.0f, 20000.0f, 20000.0f, 2, "Hz", true));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 2, "%"));
    p.push_back (ParamInfo::makeStepped ("stages", "Stages", { "4", "6", "8", "12" }, 1, 2));
    p.push_back (ParamInfo::makeChoice ("shape", "LFO Wave", { "Triangle", "Sine" }, 0, 3, 2));
    return m;
}

namespace
{
class StereoPhaserModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = rate = newSampleRate;
        reset();
    }

    void reset() override
    {
        for (int i = 0; i < 2; ++i)
        {
            chains[i].clear();
            feedbackSample[i] = damp[i] = 0.0f;
        }
        phase = 0.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int n = stageCounts[std::clamp ((int) getParamValue (pStages), 0, 3)];
        const bool sine = (int) getParamValue (pShape) != 0;
        phase += getParamValue (pRate) / rate;
        // Subtracting the floor keeps the phase in 0..1, so precision does not fade over a long
        // run.
        phase -= std::floor (phase);
        // Degrees become cycles: 180 degrees is 0.5, half an LFO period.
        const double offset = getParamValue (pLrPhase) / 360.0;
        const float manual = getParamValue (pManual), depth = getParamValue (pDepth) * 0.01f;
        const float resonance = getParamValue (pResonance) * 0.01f;
        const float mix = getParamValue (pDryWet) * 0.01f;
        double dampHz = getParamValue (pHighDamp);
        // The cap at 0.45 of the rate keeps the tangent below finite, about 6.3 at most, as it
        // grows without bound towards half the rate.
        dampHz = dampHz > 0.45 * rate ? 0.45 * rate : std::max (dampHz, 1.0);
        const float g = (float) std::tan (pi * dampHz / rate);
        const float input[2] = { in[0].left, in[0].right };
        float result[2];

        for (int i = 0; i < 2; ++i)
        {
            double p = i == 0 ? phase : phase + offset;
            p -= std::floor (p);
            // Both waves span -1..1. The triangle starts at -1, reaches 0 at p = 0.25 and peaks at
            // p = 0.5.
            const float v = sine ? (float) std::sin (twoPi * p) : (float) (p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
            // The sweep is in octaves, up to three each way at full depth. With Manual at 1000 Hz
            // and Depth at 50%, it runs from about 354 to 2828 Hz.
            double f = manual * std::pow (2.0, 3.0 * (double) (v * depth));
            f = f > 0.45 * rate ? 0.45 * rate : (f < 20.0 ? 20.0 : f);
            const float c = allpassCoefficient (f, rate);
            // The factor 0.95 keeps the loop gain below one even at 100% resonance.
            const float x = resonance * feedbackSample[i] * 0.95f + finiteOrZero (input[i]);
            const float y = chains[i].process (x, c, n);
            const float s = fastTanh (y);
            // A trapezoidal one-pole lowpass: damp holds the integrator state, and state plus u is
            // the output used as feedback next time.
            const float u = (s - damp[i]) * g / (1.0f + g);
            feedbackSample[i] = damp[i] + u;
            damp[i] += 2.0f * u;
            // Fully wet is still half input and half chain output, because the notches come from
            // the two cancelling.
            result[i] = input[i] * (1.0f - mix) + (input[i] + y) * 0.5f * mix;
        }
        out[0] = { result[0], result[1] };
    }

private:
    AllpassChain<12> chains[2];
    float feedbackSample[2] = {}, damp[2] = {};
    double phase = 0.0;
    double rate = 48000.0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (StereoPhaserModule, makeStereoPhaserInfo)

} // namespace brimvale
