/*
 * Reshapes the main input's spectrum so that its envelope leans toward the morph input's.
 * processBins smooths the magnitudes of both across frequency into envelopes and scales the main
 * bins by a power of the envelope ratio. The factors are real and never negative, so the main
 * phases stay, and nothing is carried from one frame to the next.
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
    pMorph,
    pSmooth,
    pDryWet
};

// Zero-phase one-pole smoothing across frequency: forward, then backward.
void smoothSpectrumTwoWay (const float* m, float* e, int n, float k) noexcept
{
    float a = m[0];
    for (int i = 0; i < n; ++i)
    {
        a += (m[i] - a) * k;
        e[i] = a;
    }
    // The forward pass smears peaks toward higher bins; running back from the top smears them the
    // other way, so they stay centred.
    float b = e[n - 1];
    for (int i = n - 1; i >= 0; --i)
    {
        b += (e[i] - b) * k;
        e[i] = b;
    }
}
} // namespace

static ModuleInfo makeSpecMorphInfo()
{
    ModuleInfo m;
    m.id = "fx.specmorph";
    m.name = "Spectral Morph";
    m.description =
        "Main In keeps its fine structure and phase while its spectral envelope is warped toward Morph In's - "
        "vocoder-like, but envelope-based. The drawn curve makes the amount per bin, so you can keep the bass and "
        "morph only the highs. Main In and Morph In both want audio; Smooth sets how broadly the envelope is read "
        "(wide = formants, narrow = fine detail).";
    m.category = effects;
    m.sortOrder = 23;
    m.ports = { PortInfo::audioIn ("mainIn", "Main In"), PortInfo::audioIn ("morphIn", "Morph In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("morph", "Morph", 0.0f, 100.0f, 60.0f, 0, "%"));
    m.params.push_back (ParamInfo ("smooth", "Smooth", 1.0f, 64.0f, 8.0f, 0, "", true));
    m.params.push_back (makeDryWetParam());
    addSpectralParams (m, 1.0f);
    return m;
}

class SpecMorphModule : public SpectralModuleBase
{
public:
    SpecMorphModule() : SpectralModuleBase (2, 1.0f) {}

    void processBins (int, std::complex<float>* x, const std::complex<float>* y) override
    {
        if (y == nullptr)
            return;
        for (int i = 0; i < numBins; ++i)
        {
            mainMag[(size_t) i] = std::abs (x[i]);
            morphMag[(size_t) i] = std::abs (y[i]);
        }
        // Smooth counts bins of a 1024 frame: 8 gives k = 1/8 there and 1/16 at 2048, where bins
        // are half as wide, so the width in Hz holds. The floor of 1 keeps k from passing 1, where
        // the smoother would overshoot.
        const float k = 1.0f / std::max (getParamValue (pSmooth) * (float) fftSize / 1024.0f, 1.0f);
        smoothSpectrumTwoWay (mainMag.data(), mainEnv.data(), numBins, k);
        smoothSpectrumTwoWay (morphMag.data(), morphEnv.data(), numBins, k);

        const float amount = getParamValue (pMorph) / 100.0f;
        for (int i = 0; i < numBins; ++i)
        {
            const float ex = mainEnv[(size_t) i], ey = morphEnv[(size_t) i];
            if (ex <= 1e-10f)
                continue;
            const float share = amount * curve[(size_t) i];
            if (share <= 0.0001f)
                continue;
            // A ratio of 4 with a share of 0.5 doubles the bin. The cap of 8 limits the boost to
            // about 18 dB where the main envelope is weak, and a silent morph envelope mutes the
            // bin, since share is above 0 here.
            const float r = ey > 1e-10f ? std::min (ey / ex, 8.0f) : 0.0f;
            x[i] *= std::pow (r, share);
        }
    }

    float wetAmount() override { return getParamValue (pDryWet) / 100.0f; }
    int firstCurveParam() const override { return 3; }

private:
    std::array<float, maxBins> mainMag {}, morphMag {}, mainEnv {}, morphEnv {};
};
BRIMVALE_REGISTER_MODULE (SpecMorphModule, makeSpecMorphInfo)
} // namespace brimvale
