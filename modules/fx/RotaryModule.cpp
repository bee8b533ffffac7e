/*
 * Sums the input to mono, optionally saturates it, and splits it into a low band for the drum and
 * a high band for the horn. Each band gets its own level swing and left-right sweep from a rotor
 * phase, and the horn also runs through a moving delay tap. process() handles one frame per call:
 * it glides the rotor speeds first, then advances the phases, and everything after that reads
 * those phases. Rotor, filter and delay state carry over between calls until reset().
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Used as indices for both knobs[] and getParamValue(), so the order has to match m.params.
enum Param
{
    pSpeed,
    pRate,
    pInertia,
    pXover,
    pHornDepth,
    pHornThrob,
    pHornWidth,
    pDrumThrob,
    pDrumWidth,
    pDrive,
    pLevel,
    pMix
};

// Stop, Slow, Fast: rotor speeds in revolutions per second and the time each
// rotor takes to cover 90 % of the way to a new speed.
constexpr double drumSpeeds[3] = { 0.0, 0.588, 6.37 }, hornSpeeds[3] = { 0.0, 0.792, 7.68 };
// Picked by the speed being approached: going from Fast to Slow uses the Slow entries. process()
// multiplies them by the Inertia factor.
constexpr double drumTimes[3] = { 0.12, 0.27, 0.14 }, hornTimes[3] = { 0.1, 0.18, 0.09 };
// Has to stay a power of two, because indices wrap by masking with hornLength - 1.
constexpr int hornLength = 2048;
} // namespace

static ModuleInfo makeRotaryInfo()
{
    ModuleInfo m;
    m.id = "fx.rotary";
    m.name = "Rotary";
    m.description =
        "A rotating speaker cabinet: a bass drum and a treble horn, each spinning at its own speed with its own "
        "inertia, swinging the sound around the room - Throb is the level, Width the sweep across, Depth the horn's "
        "Doppler swirl. Speed switches Stop / Slow / Fast, the rotors speeding up and coasting down as real ones do; "
        "cable a Gate onto it to switch it from the keys.";
    m.category = effects;
    m.sortOrder = 21;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params = { ParamInfo::makeStepped ("speed", "Speed", { "Stop", "Slow", "Fast" }, 1, 0),
                 ParamInfo ("rate", "Rate", 10.0f, 200.0f, 100.0f, 0, "%"),
                 ParamInfo ("inertia", "Inertia", 0.0f, 100.0f, 60.0f, 0, "%"),
                 ParamInfo ("xover", "X-Over", 200.0f, 4000.0f, 800.0f, 0, "Hz", true),
                 ParamInfo ("hornDepth", "Horn Depth", 0.0f, 100.0f, 60.0f, 1, "%"),
                 ParamInfo ("hornThrob", "Horn Throb", 0.0f, 100.0f, 70.0f, 1, "%"),
                 ParamInfo ("hornWidth", "Horn Width", 0.0f, 100.0f, 70.0f, 1, "%"),
                 ParamInfo ("drumThrob", "Drum Throb", 0.0f, 100.0f, 50.0f, 2, "%"),
                 ParamInfo ("drumWidth", "Drum Width", 0.0f, 100.0f, 50.0f, 2, "%"),
                 ParamInfo ("drive", "Drive", 0.0f, 100.0f, 0.0f, 2, "%"),
                 ParamInfo ("level", "Level", -24.0f, 12.0f, 0.0f, 3, "dB"),
                 ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 3, "%") };
    return m;
}

namespace
{
class RotaryModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The cached crossover pole survives this: it depends only on xoverNorm, which already
        // includes the sample rate.
        reset();
    }

    // A new graph starts with the rotors already at the speed the knobs ask for.
    void reset() override
    {
        std::fill (std::begin (hornLine), std::end (hornLine), 0.0f);
        hornWrite = 0;
        lowState1 = lowState2 = 0.0f;
        hornPhase = 1.6;
        drumPhase = 0.0;
        const int index = speedIndex (knobs[(size_t) pSpeed]);
        const double scale = knobs[(size_t) pRate] / 100.0;
        drumSpeed = scale * drumSpeeds[index];
        hornSpeed = scale * hornSpeeds[index];
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);
        const double sr = sampleRate;
        const int index = speedIndex (getParamValue (pSpeed));
        const double rateScale = getParamValue (pRate) / 100.0;
        // Runs from 0.25 at Inertia 0 to 12 at 100. The default 60 gives about 2.55, so the horn
        // covers 90 % of a change to Fast in about 0.23 s.
        const double h = 0.25 * std::pow (48.0, getParamValue (pInertia) / 100.0);

        auto approach = [&] (double& speed, double target, double time) {
            const double tau = std::max (h * time, 0.001);
            // The remaining distance shrinks by c per frame; over tau * sr frames that multiplies
            // to 0.1, leaving 10 %.
            const double c = std::pow (10.0, -1.0 / (tau * sr));
            speed += (1.0 - c) * (rateScale * target - speed);
        };
        approach (drumSpeed, drumSpeeds[index], drumTimes[index]);
        approach (hornSpeed, hornSpeeds[index], hornTimes[index]);

        drumPhase += twoPi * drumSpeed / sr;
        hornPhase += twoPi * hornSpeed / sr;
        // One subtraction is enough because a frame adds far less than a turn, and the speeds
        // glide between non-negative targets, so no lower wrap is needed.
        if (drumPhase > twoPi)
            drumPhase -= twoPi;
        if (hornPhase > twoPi)
            hornPhase -= twoPi;

        // Cubing keeps the sign but narrows the peaks: 0.5 becomes 0.125. hc3 drives both horn
        // level and delay, so the horn is quietest where its delay is longest.
        const float hc = (float) std::cos (hornPhase), hc3 = hc * hc * hc, hs = (float) std::sin (hornPhase);
        const float dc = (float) std::cos (drumPhase), ds = (float) std::sin (drumPhase);

        float mono = (inL + inR) * 0.5f;
        const float dr = getParamValue (pDrive) / 100.0f;
        // Zero skips the shaper, since tanh would bend the signal even at k = 1. At full Drive k
        // is 12 and the division by about 5.7 takes back part of the added gain.
        if (dr > 0.0f)
        {
            const float k = 11.0f * dr * dr + 1.0f;
            mono = std::tanh (k * mono) / std::pow (k, 0.7f);
        }

        const float norm = (float) (std::clamp ((double) getParamValue (pXover), 60.0, 0.4 * sr) / sr);
        // The exponential is recomputed only when the normalised cutoff moves; 800 Hz at 48 kHz
        // gives a pole near 0.90.
        if (! xoverValid || norm != xoverNorm)
        {
            xoverNorm = norm;
            xoverPole = std::exp (-2.0f * (float) pi * norm);
            xoverValid = true;
        }
        const float p = xoverPole;
        lowState1 = (lowState1 - mono) * p + mono;
        lowState2 = (lowState2 - lowState1) * p + lowState1;
        // Taking the remainder as the high band makes low + high equal mono at any crossover
        // setting.
        const float low = lowState2, high = mono - low;

        const float hornThrob = getParamValue (pHornThrob) / 100.0f, drumThrob = getParamValue (pDrumThrob) / 100.0f;
        // The knob acts squared: a throb of 70 % swings the horn gain between about 0.56 and 1.44.
        const float horn = (1.0f - 0.9f * hornThrob * hornThrob * hc3) * high;
        const float drum = (1.0f - 0.9f * drumThrob * drumThrob * dc) * low;

        // The write index runs backwards, so a tap d samples old sits at +d.
        hornWrite = (hornWrite - 1) & (hornLength - 1);
        hornLine[hornWrite] = horn;
        const float hd = getParamValue (pHornDepth) / 100.0f;
        // Full depth at 48 kHz sweeps from 0 to about 126 samples. The upper limit keeps the
        // second tap, at whole + 1, within the 2048-sample line.
        const float d = std::clamp (hd * hd * (float) sr / 760.0f * (hc3 + 1.0f), 0.0f, 2044.0f);
        const int whole = (int) d, q = hornWrite + whole;
        const float a = hornLine[q & (hornLength - 1)];
        // Interpolates between two neighbouring samples, then adds the undelayed horn; at Depth 0
        // the two coincide and hornOut is twice horn.
        const float hornOut = a + (hornLine[(q + 1) & (hornLength - 1)] - a) * (d - (float) whole) + horn;

        const float hw = getParamValue (pHornWidth) / 100.0f, dw = getParamValue (pDrumWidth) / 100.0f;
        // The sine is a quarter turn from the throb's cosine, so the sweep is widest where the
        // throb is neutral. x and y enter left and right with opposite signs, so the widths leave
        // the sum of the two wet channels unchanged.
        const float x = hw * hw * hornOut * hs, y = dw * dw * drum * ds;
        const float sum = drum + hornOut;

        const float level = getParamValue (pLevel);
        const float gain = (level > -100.0f ? std::pow (10.0f, level / 20.0f) : 0.0f) * 0.95f;
        const float mix = std::clamp (getParamValue (pMix) / 100.0f, 0.0f, 1.0f);
        // Mix 0 returns the stereo input; at 100 the dry part cancels and only the cabinet, fed
        // from mono, is left.
        out[0] = { ((sum + x - y) * gain - inL) * mix + inL, ((sum - x + y) * gain - inR) * mix + inR };
    }

private:
    static int speedIndex (float speed) noexcept { return std::clamp ((int) std::lround (speed), 0, 2); }

    float hornLine[hornLength] = {};
    int hornWrite = 0;
    float lowState1 = 0.0f, lowState2 = 0.0f;
    double hornPhase = 1.6, drumPhase = 0.0;
    double hornSpeed = 0.0, drumSpeed = 0.0;
    float xoverNorm = 0.0f, xoverPole = 0.0f;
    bool xoverValid = false;
};
} // namespace

BRIMVALE_REGISTER_MODULE (RotaryModule, makeRotaryInfo)
} // namespace brimvale
