/*
 * A sine LFO sweeps one allpass coefficient that both channels share, and each chain's output is
 * mixed with its input to make moving notches. process() handles one sample per call: it advances
 * the phase, derives the coefficient and feeds each chain its input plus a part of its own last
 * output. reset() clears that feedback, the chains and the phase.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param
{
    pRate,
    pDepth,
    pCentre,
    pFeedback,
    pDryWet,
    pStages
};

constexpr int stageCounts[6] = { 2, 4, 6, 8, 10, 12 };
} // namespace

static ModuleInfo makePhaserInfo()
{
    ModuleInfo m;
    m.id = "fx.phaser";
    m.name = "Phaser";
    m.description =
        "Two to twelve allpass stages per channel swept by an LFO around a centre frequency, with feedback.";
    m.category = effects;
    m.sortOrder = 3;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("rate", "Rate", 0.05f, 10.0f, 0.5f, 0, "Hz", true));
    p.push_back (ParamInfo ("depth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo ("centre", "Center", 100.0f, 10000.0f, 800.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 100.0f, 20.0f, 0, "%"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo::makeStepped ("stages", "Stages", { "2", "4", "6", "8", "10", "12" }, 1, 1));
    return m;
}

namespace
{
class PhaserModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        chainL.clear();
        chainR.clear();
        lastOutL = lastOutR = 0.0f;
        phase = 0.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int n = stageCounts[std::clamp ((int) getParamValue (pStages), 0, 5)];
        phase += getParamValue (pRate) / sampleRate;
        phase -= std::floor (phase);
        const float sweep = (float) std::sin (twoPi * phase);
        // Depth 100 % sweeps two octaves to either side: a centre of 800 Hz moves between 200 and
        // 3200 Hz. The line below then holds f between 30 Hz and 0.45 of the sample rate.
        double f = getParamValue (pCentre) * std::pow (2.0, (double) (2.0f * getParamValue (pDepth) * 0.01f * sweep));
        f = f < 30.0 ? 30.0 : std::min (f, 0.45 * sampleRate);
        const float c = allpassCoefficient (f, sampleRate);
        // At most 0.9 of the last output returns, so with allpass stages the loop gain stays below
        // 1 and the resonance dies away.
        const float fb = getParamValue (pFeedback) * 0.01f * 0.9f;
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);

        lastOutL = chainL.process (fb * lastOutL + inL, c, n);
        lastOutR = chainR.process (fb * lastOutR + inR, c, n);
        const float mix = getParamValue (pDryWet) * 0.01f;
        // Full mix is half input and half chain, where the notches are deepest; 50 % is 0.75 input
        // and 0.25 chain.
        out[0] = { (lastOutL + in[0].left) * 0.5f * mix + (1.0f - mix) * in[0].left,
                   (lastOutR + in[0].right) * 0.5f * mix + (1.0f - mix) * in[0].right };
    }

private:
    // The capacity has to cover the largest entry of stageCounts.
    AllpassChain<12> chainL, chainR;
    float lastOutL = 0.0f, lastOutR = 0.0f;
    double phase = 0.0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (PhaserModule, makePhaserInfo)

} // namespace brimvale
