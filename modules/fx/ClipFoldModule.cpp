/*
 * Folds or wraps a stereo signal back under a ceiling, one frame per process call. The driven
 * sample is divided by the ceiling, so the folding curves work on a fixed range of -1 to 1, and
 * the result is scaled back afterwards. To hold down aliasing, the output is the mean of the curve
 * between the last input and this one, taken from the curve's antiderivative. That needs one
 * stored input per channel, which reset marks as absent.
 */
#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
namespace
{
enum Param
{
    pMode,
    pDrive,
    pCeiling,
    pMix,
    pOutput
};

// A triangle of period 4: 1.5 gives 0.5 and 3 gives -1.
double mirrorFold (double v) noexcept { return std::abs ((v - 1.0) - 4.0 * std::floor ((v - 1.0) / 4.0) - 2.0) - 1.0; }
// A sawtooth of period 2: 1.25 gives -0.75, and exactly 1 already gives -1.
double wrapFold (double v) noexcept { return (v + 1.0) - 2.0 * std::floor ((v + 1.0) / 2.0) - 1.0; }

// Both pieces are 0 at y = 2, where they meet, and the ends at 0 and 4 are 0 too. The integral is
// therefore continuous across periods, which the differences in process rely on.
double mirrorAntiderivative (double v) noexcept
{
    const double y = (v - 1.0) - 4.0 * std::floor ((v - 1.0) / 4.0);
    return y <= 2.0 ? y - y * y / 2.0 : y * y / 2.0 - 3.0 * y + 4.0;
}

double wrapAntiderivative (double v) noexcept
{
    const double u = (v + 1.0) - 2.0 * std::floor ((v + 1.0) / 2.0);
    return u * u / 2.0 - u;
}

float dbToGain (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
} // namespace

static ModuleInfo makeClipFoldInfo()
{
    ModuleInfo m;
    m.id = "fx.clipfold";
    m.name = "Peakward";
    m.description =
        "Nothing is clipped away: what would go past the ceiling (0 dBFS, or lower with Ceiling) comes back "
        "into range. Mirror folds it back down from the ceiling (a sine's top turns upside down); Wrap brings "
        "it in again from the floor, going up (the tip appears at the bottom). However loud, it folds or wraps "
        "again and again until all of it lies inside. Drive pushes into it; anti-aliased, Mix and Output after "
        "it.";
    m.category = effects;
    m.sortOrder = 88;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Mirror", "Wrap" }, 0, 0, 2));
    m.params.push_back (ParamInfo ("drive", "Drive", -24.0f, 36.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("ceiling", "Ceiling", -24.0f, 0.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo ("output", "Output", -24.0f, 12.0f, 0.0f, 1, "dB"));
    return m;
}

namespace
{
class ClipFoldModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // A 10 ms time constant with one process call per sample: at 48 kHz the step is about
        // 1/480.
        smooth = 1.0f - std::exp (-1.0f / ((float) newSampleRate * 0.01f));
        reset();
    }

    void reset() override
    {
        for (int c = 0; c < 2; ++c)
        {
            xPrev[c] = 0.0;
            first[c] = true;
        }
        if (getNumParams() > pOutput)
        {
            driveGain = dbToGain (getParamValue (pDrive));
            ceilingGain = dbToGain (getParamValue (pCeiling));
        }
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        driveGain += (dbToGain (getParamValue (pDrive)) - driveGain) * smooth;
        ceilingGain += (dbToGain (getParamValue (pCeiling)) - ceilingGain) * smooth;
        const bool wrap = std::round (getParamValue (pMode)) == 1.0f;
        const float mix = getParamValue (pMix) * 0.01f;
        const float outGain = dbToGain (getParamValue (pOutput));
        const double c = std::max (ceilingGain, 0.0001f);

        float result[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float dry = ch == 0 ? in[0].left : in[0].right;
            if (! std::isfinite (dry))
                dry = 0.0f;
            double x = driveGain * dry / c;
            if (! std::isfinite (x))
                x = 0.0;
            // Bounds the argument so that a double still resolves the position inside one period.
            x = std::clamp (x, -1000000.0, 1000000.0);

            double y;
            if (first[ch])
            {
                y = wrap ? wrapFold (x) : mirrorFold (x);
                first[ch] = false;
            }
            else
            {
                const double p = xPrev[ch];
                // Mean of the curve from p to x: mirror from 0.5 to 1.5 gives (0.375 + 0.375) / 1
                // = 0.75. For nearly equal inputs the quotient would be rounding noise or 0/0, so
                // the curve is read at their midpoint.
                if (std::abs (x - p) > 0.000001)
                    y = wrap ? (wrapAntiderivative (x) - wrapAntiderivative (p)) / (x - p)
                             : (mirrorAntiderivative (x) - mirrorAntiderivative (p)) / (x - p);
                else
                    y = wrap ? wrapFold ((x + p) / 2.0) : mirrorFold ((x + p) / 2.0);
            }
            // The unfolded input is kept, so the history stays valid when Mode changes.
            xPrev[ch] = x;
            result[ch] = (((float) (y * c) - dry) * mix + dry) * outGain;
        }
        out[0] = { result[0], result[1] };
    }

private:
    double xPrev[2] = {};
    bool first[2] = { true, true };
    float driveGain = 1.0f, ceilingGain = 1.0f, smooth = 0.001f;
};

} // namespace

BRIMVALE_REGISTER_MODULE (ClipFoldModule, makeClipFoldInfo)

} // namespace brimvale
