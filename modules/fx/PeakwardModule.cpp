/*
 * Every sample is driven into a hard clip, and a share of what the clip removed is filtered and
 * added back on top of the clipped sound. process() turns the parameters into gains, sets the
 * share from the side input and runs the same clip step for left and right, once at the engine
 * rate or twice between a half-band upsampler and its decimators. The filter memories and rings
 * are kept per side in a Channel, which reset() clears, and the filter coefficients follow the
 * rate that prepare() stores.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace brimvale
{
namespace
{
// process() reads parameters by position, so this order has to match the push_back order in
// makePeakwardInfo(); an entry added in one place only would shift the later ones.
enum Param
{
    pDrive,
    pThreshold,
    pPreserve,
    pOutput,
    pHpFreq,
    pLpFreq,
    pScGain,
    pHpOn,
    pLpOn,
    pOversample
};

constexpr int halfbandTaps = 31;

// A symmetric Blackman-windowed half-band low-pass, summing to 1.
const float* halfbandCoefficients()
{
    static const std::array<float, halfbandTaps> table = [] {
        std::array<float, halfbandTaps> h {};
        float sum = 0.0f;
        for (int i = 0; i < halfbandTaps; ++i)
        {
            const double e = (i - 15) * 3.141592653589793;
            // The middle tap is the limit of sin(e/2)/e at e = 0, where the division itself would
            // fail. Next to it e is pi and the value is 1/pi; at even distances the sine is
            // practically zero.
            const double s = i == 15 ? 0.5 : std::sin (e / 2.0) / e;
            const double w = 0.42 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / 30.0)
                             + 0.08 * std::cos (4.0 * 3.141592653589793 * i / 30.0);
            h[(size_t) i] = (float) (w * s);
            sum += h[(size_t) i];
        }
        for (auto& v : h)
            v /= sum;
        return h;
    }();
    return table.data();
}

// Both rings keep every value twice (at i and i + 31), so the FIR reads
// the newest 31 values without wrapping.
struct HalfbandOversampler
{
    float upRing[2 * halfbandTaps] = {}, downRing[2 * halfbandTaps] = {};
    int upIndex = 0, downIndex = 0;

    static void write (float* ring, int index, float v) noexcept { ring[index] = ring[index + halfbandTaps] = v; }

    static float evaluate (const float* ring, int newest) noexcept
    {
        const float* h = halfbandCoefficients();
        // Counting back from the upper copy stays inside the array even for newest = 0, which
        // reads elements 31 down to 1.
        const float* r = ring + newest + halfbandTaps;
        // Four running sums keep the multiply-adds independent of each other.
        float part[4] = {};
        for (int k = 0; k < 28; k += 4)
            for (int j = 0; j < 4; ++j)
                part[j] += h[k + j] * r[-(k + j)];
        return (part[0] + part[1]) + (part[2] + part[3]) + h[28] * r[-28] + h[29] * r[-29] + h[30] * r[-30];
    }
};

void upsample2x (HalfbandOversampler& o, float x, float& y1, float& y2) noexcept
{
    // The rate is doubled by writing each sample followed by a zero. The zeros halve the average
    // level, so x goes in doubled to make up for it.
    o.upIndex = (o.upIndex + 1) % halfbandTaps;
    HalfbandOversampler::write (o.upRing, o.upIndex, 2.0f * x);
    y1 = HalfbandOversampler::evaluate (o.upRing, o.upIndex);
    o.upIndex = (o.upIndex + 1) % halfbandTaps;
    HalfbandOversampler::write (o.upRing, o.upIndex, 0.0f);
    y2 = HalfbandOversampler::evaluate (o.upRing, o.upIndex);
}

// Both samples have to enter the ring although one output comes out, as the filter must see the
// full double-rate signal. Going up and down again centres an impulse 14.5 engine samples later.
float decimate2x (HalfbandOversampler& o, float a, float b) noexcept
{
    o.downIndex = (o.downIndex + 1) % halfbandTaps;
    HalfbandOversampler::write (o.downRing, o.downIndex, a);
    o.downIndex = (o.downIndex + 1) % halfbandTaps;
    HalfbandOversampler::write (o.downRing, o.downIndex, b);
    return HalfbandOversampler::evaluate (o.downRing, o.downIndex);
}

// A larger c means a lower cutoff: the state keeps c of its old value and takes 1 - c of the
// input, so a steady input settles at its own level.
float onePoleLowpass (float& state, float x, float c) noexcept
{
    state = (1.0f - c) * x + c * state;
    return state;
}

float onePoleHighpass (float& state, float x, float c) noexcept { return x - onePoleLowpass (state, x, c); }

float dbToGain (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
} // namespace

static ModuleInfo makePeakwardInfo()
{
    ModuleInfo m;
    m.id = "fx.peakward";
    m.name = "Clip Drive";
    m.description =
        "Peakward's detail-preserving clipper: Drive pushes the sound into a hard clip at Threshold, and "
        "Preserve of what the clip cut off - high-passed (HP), optionally low-passed (LP) - is folded back on "
        "top, so the hats and transients on a loud bass survive. A loud signal on Side In folds back more "
        "where it hits (SC Gain). Delta Out is the folded-back detail alone. It acts on its own lane only.";
    m.category = effects;
    m.sortOrder = 30;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("sideIn", "Side In"),
                PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::audioOut ("deltaOut", "Delta Out") };
    m.params.push_back (ParamInfo ("drive", "Drive", 0.0f, 40.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("threshold", "Threshold", -24.0f, 0.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("preserve", "Preserve", 0.0f, 100.0f, 50.0f, 0, "%"));
    m.params.push_back (ParamInfo ("output", "Output", -12.0f, 12.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("hpfreq", "HP Freq", 500.0f, 20000.0f, 8000.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("lpfreq", "LP Freq", 200.0f, 20000.0f, 8000.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("scgain", "SC Gain", 0.0f, 400.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo::makeChoice ("hpon", "HP", { "HP Off", "HP On" }, 1, 2, 1));
    m.params.push_back (ParamInfo::makeChoice ("lpon", "LP", { "LP Off", "LP On" }, 0, 2, 1));
    auto oversample = ParamInfo::makeChoice ("oversample", "Oversample", { "1x", "2x" }, 0, 2, 2);
    oversample.modulatable = false;
    m.params.push_back (oversample);
    return m;
}

namespace
{
class PeakwardModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        for (auto& c : channels)
            c = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float drive = dbToGain (getParamValue (pDrive));
        const float threshold = dbToGain (getParamValue (pThreshold));
        const float outGain = dbToGain (getParamValue (pOutput));
        const float preserve = getParamValue (pPreserve) * 0.01f;
        const float scGain = getParamValue (pScGain) * 0.01f;
        const bool oversampled = getParamValue (pOversample) > 0.5f;
        const double rate = oversampled ? 2.0 * sampleRate : sampleRate;

        const float hpFreq = getParamValue (pHpFreq), lpFreq = getParamValue (pLpFreq);
        // The rate is part of the test because Oversample doubles it: at 48 kHz an 8 kHz cutoff
        // gives 0.351, at 96 kHz 0.592. The starting values of -1 and 0 make the first call work
        // the coefficients out.
        if (hpFreq != cachedHp || lpFreq != cachedLp || rate != cachedRate)
        {
            cachedHp = hpFreq;
            cachedLp = lpFreq;
            cachedRate = rate;
            hpCoefficient = (float) std::exp (-2.0 * 3.141592653589793 * hpFreq / rate);
            lpCoefficient = (float) std::exp (-2.0 * 3.141592653589793 * lpFreq / rate);
        }

        float side = inputConnected[1] ? std::max (std::abs (in[1].left), std::abs (in[1].right)) : 0.0f;
        if (! std::isfinite (side))
            side = 0.0f;
        // With nothing on Side In the share is Preserve itself. Example: Preserve 50 %, SC Gain
        // 100 % and a side peak of 0.5 give (0.5 + 1) * 0.5 = 0.75; a peak of 1 gives the full 1.
        const float amount = juce::jlimit (0.0f, 1.0f, (side * scGain + 1.0f) * preserve);
        const bool hpOn = getParamValue (pHpOn) > 0.5f, lpOn = getParamValue (pLpOn) > 0.5f;

        float mainOut[2], deltaOut[2];
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[c];
            const float x = c == 0 ? in[0].left : in[0].right;

            // The sum can rise over the threshold again. Example: 0.5 with 12 dB of drive is 1.99;
            // at a 0 dB threshold clipped is 1 and cut 0.99, so with both filters off and amount
            // 0.5 the result is 1.495. Calls have to follow time order, because the filter states
            // move with them.
            auto clipStep = [&] (float v, float& residual) {
                const float driven = v * drive;
                const float clipped = juce::jlimit (-threshold, threshold, driven);
                float cut = driven - clipped;
                if (hpOn)
                    cut = onePoleHighpass (ch.hp2, onePoleHighpass (ch.hp1, cut, hpCoefficient), hpCoefficient);
                if (lpOn)
                    cut = onePoleLowpass (ch.lp2, onePoleLowpass (ch.lp1, cut, lpCoefficient), lpCoefficient);
                residual = cut * amount;
                return clipped + residual;
            };

            float main, delta;
            if (oversampled)
            {
                float u1, u2, r1, r2;
                upsample2x (ch.a, x, u1, u2);
                const float m1 = clipStep (u1, r1);
                const float m2 = clipStep (u2, r2);
                // ch.a has separate rings for up and down, so it serves the main path both ways;
                // the detail needs the down ring of ch.b. Both go through the same filter, so main
                // and delta stay in step.
                main = decimate2x (ch.a, m1, m2);
                delta = decimate2x (ch.b, r1, r2);
            }
            else
            {
                main = clipStep (x, delta);
            }

            main *= outGain;
            delta *= outGain;
            if (! std::isfinite (main) || ! std::isfinite (delta))
            {
                // A non-finite value would stay in the filters and rings: clear this channel.
                ch = {};
                main = delta = 0.0f;
            }
            mainOut[c] = main;
            deltaOut[c] = delta;
        }
        out[0] = { mainOut[0], mainOut[1] };
        out[1] = { deltaOut[0], deltaOut[1] };
    }

private:
    // Holds all the sound memory of one side, so assigning {} is a complete clear and leaves the
    // other side playing.
    struct Channel
    {
        float hp1 = 0.0f, hp2 = 0.0f, lp1 = 0.0f, lp2 = 0.0f;
        HalfbandOversampler a, b;
    };

    Channel channels[2];
    float hpCoefficient = 0.0f, lpCoefficient = 0.0f;
    float cachedHp = -1.0f, cachedLp = -1.0f;
    double cachedRate = 0.0;
};

} // namespace

BRIMVALE_REGISTER_MODULE (PeakwardModule, makePeakwardInfo)

} // namespace brimvale
