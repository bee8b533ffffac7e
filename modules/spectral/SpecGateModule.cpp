/*
 * Passes or mutes bins by comparing their magnitudes with the drawn curve taken relative to the
 * frame's peak. The open or shut decision is only a target: a stored gain per channel and bin
 * glides toward it and scales the bin. Those gains last from frame to frame until the base's reset
 * clears them through resetBinState.
 */
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <cmath>

namespace brimvale
{
namespace
{
enum Param
{
    pInvert,
    pSmooth,
    pDryWet
};
} // namespace

static ModuleInfo makeSpecGateInfo()
{
    auto m = makeSpectralEffectInfo ("fx.specgate", "Spectral Gate",
        "Each bin passes only while its magnitude is above the drawn per-bin threshold, relative to the frame's "
        "loudest bin. Invert turns it into a residual/noise extractor, and Smooth ramps each bin between frames, "
        "taming the metallic musical-noise artefact of hard spectral gating.",
                                     20);
    m.params.push_back (ParamInfo::makeChoice ("invert", "Invert", { "Off", "On" }, 0, 0, 1));
    m.params.push_back (ParamInfo ("smooth", "Smooth", 0.0f, 500.0f, 30.0f, 0, "ms", true));
    m.params.push_back (makeDryWetParam());
    addSpectralParams (m, 0.3f);
    return m;
}

class SpecGateModule : public SpectralModuleBase
{
public:
    SpecGateModule() : SpectralModuleBase (1, 0.3f) {}

    void processBins (int channel, std::complex<float>* x, const std::complex<float>*) override
    {
        const float peak = framePeak (x);

        const float s = getParamValue (pSmooth);
        // Share of the remaining way covered in one hop: 30 ms at 48 kHz with a hop of 256 gives 1
        // - exp (-256 / 1440) = 0.163. Under 0.5 ms the gain jumps, which also keeps 0 out of the
        // divisor.
        const float a = s < 0.5f ? 1.0f : 1.0f - std::exp (-(float) hopSize / (s * 0.001f * (float) sampleRate));
        const bool invert = getParamValue (pInvert) > 0.5f;
        float* g = gain[channel];
        for (int i = 0; i < numBins; ++i)
        {
            // curveLevel reaches 3 dB above the peak, so with Invert off a point at 1 shuts even
            // the loudest bin.
            const float threshold = curveLevel[(size_t) i] * peak;
            const float magnitude = std::abs (x[i]);
            const bool open = invert ? magnitude < threshold : magnitude >= threshold;
            g[i] += ((open ? 1.0f : 0.0f) - g[i]) * a;
            x[i] *= g[i];
        }
    }

    void resetBinState() override { std::fill (&gain[0][0], &gain[0][0] + 2 * maxBins, 0.0f); }
    float wetAmount() override { return getParamValue (pDryWet) / 100.0f; }
    int firstCurveParam() const override { return 3; }

private:
    float gain[2][maxBins] = {};
};
BRIMVALE_REGISTER_MODULE (SpecGateModule, makeSpecGateInfo)
} // namespace brimvale
