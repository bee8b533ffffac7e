/*
 * Pulls bin magnitudes towards a drawn curve scaled by the frame's own level, so the effect
 * follows loud and quiet passages alike. Bins are scaled in place by a real factor, which keeps
 * their phase.
 */
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeSpecEnhanceInfo()
{
    auto m = makeSpectralEffectInfo ("fx.specenhance", "Spectral Enhance",
        "The drawn curve is a per-bin magnitude target: Boost lifts every bin below it up (an exciter - quiet "
        "partials bloom), Attenuate caps every bin above it down (a per-bin spectral ceiling).",
                                     21);
    m.params.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Boost", "Attenuate" }, 0, 0, 2));
    m.params.push_back (makeDryWetParam());
    addSpectralParams (m, 0.25f);
    return m;
}

class SpecEnhanceModule : public SpectralModuleBase
{
public:
    SpecEnhanceModule() : SpectralModuleBase (1, 0.25f) {}

    void processBins (int, std::complex<float>* x, const std::complex<float>*) override
    {
        // Taken before the loop, which overwrites the bins it is measured from.
        const float peak = framePeak (x);
        const bool attenuate = getParamValue (0) > 0.5f;
        for (int i = 0; i < numBins; ++i)
        {
            const float target = curveLevel[(size_t) i] * peak;
            const float magnitude = std::abs (x[i]);
            // With a peak of 2 and a level of 0.25 the target is 0.5: Boost multiplies a bin of
            // 0.1 by 5, Attenuate halves a bin of 1. The small floors avoid dividing by zero and
            // keep Boost from raising near-silent bins.
            if (attenuate ? (magnitude > target && magnitude > 1e-12f) : (magnitude > 1e-9f && magnitude < target))
                x[i] *= target / magnitude;
        }
    }

    float wetAmount() override { return getParamValue (1) / 100.0f; }
    int firstCurveParam() const override { return 2; }
};
BRIMVALE_REGISTER_MODULE (SpecEnhanceModule, makeSpecEnhanceInfo)
} // namespace brimvale
