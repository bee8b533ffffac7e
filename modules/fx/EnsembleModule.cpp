/*
 * Makes a stereo chorus from one mono delay line read at two or three moving taps. Each process
 * call advances two LFO phases, writes the mono sum, reads the taps at evenly spaced phases,
 * matrixes them to left and right, softens the top and adds the dry signal. The mode changes only
 * the delay range, the number of taps and the share of the fast LFO.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param { pMode, pSpeed, pDepth, pSpread, pMix };
// Same order as the names of the Mode choice, since process compares the parameter's value with
// these.
enum Mode { chorusMode, phaseMode, ensembleMode };
} // namespace

static ModuleInfo makeEnsembleInfo()
{
    ModuleInfo m;
    m.id = "fx.ensemble";
    m.name = "Ensemble";
    m.description = "A vintage polysynth effect section: Chorus, Phase, or the three-phase BBD Ensemble with its slow "
                    "sweep and faster shimmer. Mono in, wide stereo out. Put it after the voices are summed (a Poly "
                    "Sum), before any other effect.";
    m.category = effects;
    m.family = 3;
    m.sortOrder = 40;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params = { ParamInfo::makeChoice ("mode", "Mode", { "Chorus", "Phase", "Ensemble" }, 2, 0, 2),
                 ParamInfo ("speed", "Speed", 0.0f, 10.0f, 3.5f, 0),
                 ParamInfo ("depth", "Depth", 0.0f, 100.0f, 85.0f, 1, "%"),
                 ParamInfo ("spread", "Spread", 0.0f, 100.0f, 80.0f, 1, "%"),
                 ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%") };
    return m;
}

namespace
{
class EnsembleModule : public SynthModule
{
public:
    // 0.08 Hz at Speed 0 to 2.5 Hz at 10; the shimmer LFO runs 9.3 times faster.
    static double slowRate (double speed) noexcept { return 0.08 * std::pow (31.25, speed / 10.0); }

    void prepare (double newSampleRate) override
    {
        sampleRate = sampleRateCopy = newSampleRate;
        // 30 ms is ample: the longest tap is 7 + 3.2 = 10.2 ms, about 490 samples at 48 kHz.
        line.allocate (4 + (int) (0.03 * newSampleRate));
        reset();
    }

    void reset() override
    {
        line.clear();
        slowPhase = 0.0;
        fastPhase = 0.25;
        toneL = toneR = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);
        if (line.empty())
        {
            out[0] = { inL, inR };
            return;
        }
        const int mode = std::clamp ((int) getParamValue (pMode), 0, 2);
        const float mix = getParamValue (pMix) / 100.0f;
        const float spread = getParamValue (pSpread) / 100.0f;
        const double depth = getParamValue (pDepth) / 100.0;
        const double sr = sampleRateCopy;

        const double r = slowRate (getParamValue (pSpeed));
        // Phases count cycles from 0 to 1. Both keep running in all modes, so switching to
        // Ensemble finds the fast LFO under way.
        slowPhase += r / sr;
        slowPhase -= std::floor (slowPhase);
        fastPhase += 9.3 * r / sr;
        fastPhase -= std::floor (fastPhase);

        line.write ((inL + inR) * 0.5f);

        // Centre and swing in ms. At full Depth, Phase sweeps 0.4 to 4 ms and the other modes 3.8
        // to 10.2 ms.
        const double base = mode == phaseMode ? 2.2 : 7.0;
        const double sweep = mode == phaseMode ? 1.8 : 3.2;
        // The two weights add up to one, so the shimmer takes its share from the slow sweep and
        // the delay stays within base plus or minus sweep.
        const double fastWeight = mode == ensembleMode ? 0.25 : 0.0;
        const int taps = mode == ensembleMode ? 3 : 2;
        float y[3] = {};
        for (int k = 0; k < taps; ++k)
        {
            // Spaces the taps evenly over the cycle: thirds for three taps, opposite halves for
            // two.
            const double o = (double) k / (double) taps;
            const double mod = std::sin (twoPi * (slowPhase + o)) * (1.0 - fastWeight)
                               + std::sin (twoPi * (fastPhase + o)) * fastWeight;
            y[k] = line.readCubic (std::max ((mod * depth * sweep + base) * 0.001 * sr, 2.0));
        }

        const float a = y[0];
        const float b = mode == ensembleMode ? y[2] : y[1];
        // The centre voice: the middle tap in Ensemble, the average of both taps otherwise.
        const float c = mode == ensembleMode ? y[1] : (y[0] + y[1]) * 0.5f;
        const float s = spread * 0.5f;
        // The spread terms cancel in left + right, which is c + (a + b) / 2 at any Spread. The
        // difference is (a - b) x (spread + 0.5), so Spread 0 narrows the image but does not make
        // it mono.
        const float left = (a - b) * s + (c + a) * 0.5f;
        const float right = (b - a) * s + (b + c) * 0.5f;

        // The cutoff is 9 kHz; the 0.45 cap takes over below a rate of 20 kHz and keeps tan
        // finite.
        const float g = (float) std::tan (pi * std::min (9000.0, 0.45 * sr) / sr);
        const float wetL = onePoleLowPass (toneL, left, g), wetR = onePoleLowPass (toneR, right, g);
        // The dry signal falls only to half at full Mix, since the taps need it to interfere with.
        out[0] = { (1.0f - mix * 0.5f) * inL + wetL * mix, (1.0f - mix * 0.5f) * inR + wetR * mix };
    }

private:
    DelayLine line;
    double slowPhase = 0.0, fastPhase = 0.0;
    float toneL = 0.0f, toneR = 0.0f;
    double sampleRateCopy = 48000.0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (EnsembleModule, makeEnsembleInfo)
} // namespace brimvale
