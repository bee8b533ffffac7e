/*
 * Multiplies each bin by a gain read off the drawn curve, alike for both channels. The base
 * refreshes the curve and then calls curveChanged, which turns it into the gain table; processBins
 * only applies that table. No state passes from frame to frame.
 */
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeSpecFilterInfo()
{
    auto m = makeSpectralEffectInfo ("fx.specfilter", "Spectral Filter",
        "The drawn curve is a per-bin gain across the whole spectrum: draw notches, brick walls, spectral holes or "
        "comb shapes freehand. Curve at 0.83 is unity; the top is +12 dB and the bottom is silence.",
                                     19);
    m.params.push_back (makeDryWetParam());
    addSpectralParams (m, 0.8333333f);
    return m;
}

class SpecFilterModule : public SpectralModuleBase
{
public:
    SpecFilterModule() : SpectralModuleBase (1, 0.8333333f) {}

    // Curve 0 is silence, 0.8333333 unity, 1 is +12 dB.
    static float gainOf (float curveValue) noexcept
    {
        // 72 dB spread over the curve from -60 up: 0.5 gives -24 dB, a gain of 0.063. Values up to
        // about 0.007 fall under the -59.5 cut and mute the bin outright.
        const float d = curveValue * 72.0f - 60.0f;
        return d <= -59.5f ? 0.0f : std::pow (10.0f, d / 20.0f);
    }

    void curveChanged() override
    {
        for (int i = 0; i < numBins; ++i)
            gain[(size_t) i] = gainOf (curve[(size_t) i]);
    }

    void processBins (int, std::complex<float>* x, const std::complex<float>*) override
    {
        for (int i = 0; i < numBins; ++i)
            x[i] *= gain[(size_t) i];
    }

    float wetAmount() override { return getParamValue (0) / 100.0f; }
    int firstCurveParam() const override { return 1; }

private:
    std::array<float, maxBins> gain {};
};
BRIMVALE_REGISTER_MODULE (SpecFilterModule, makeSpecFilterInfo)
} // namespace brimvale
