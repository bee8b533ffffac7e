#include "engine/ModuleRegistry.h"
#include "modules/spectral/BinLanes.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <cmath>

namespace brimvale
{
namespace
{
enum Param
{
    pCharacter,
    pFreeze,
    pFreezeMode,
    pEvolveRate,
    pDiffusion,
    pStretchTime,
    pDryWet,
    pGainMatch,
    pFirstCurve
};

enum FreezeMode
{
    stretchMode = 6
};

constexpr float twoPi = 6.2831855f;

float wrapPhase (float x) noexcept { return x - twoPi * std::nearbyint (x / twoPi); }

// wrapPhase of four lanes: the conversion rounds to nearest, even on ties,
// as nearbyint does; false where a lane lies beyond what it converts.
bool wrapPhaseLanes (__m128 x, float* out) noexcept
{
    const __m128 q = _mm_div_ps (x, _mm_set1_ps (twoPi));
    const __m128 inRange = _mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), q), _mm_set1_ps (4194304.0f));
    if (_mm_movemask_ps (inRange) != 15)
        return false;
    const __m128 n = _mm_cvtepi32_ps (_mm_cvtps_epi32 (q));
    _mm_storeu_ps (out, _mm_sub_ps (x, _mm_mul_ps (_mm_set1_ps (twoPi), n)));
    return true;
}
} // namespace

static ModuleInfo makeSpecFreezeInfo()
{
    auto m = makeSpectralEffectInfo (
        "fx.specfreeze", "Spectral Freeze",
        "Cepstrally smooths the live magnitude spectrum every hop into a smooth, crisp envelope, then can freeze or "
        "granularly stretch that spectrum on command. Character sets how much detail survives the smoothing; Freeze "
        "Mode picks Static/Evolving/Continuous magnitude behaviour crossed with whether Gain Match keeps Following the "
        "live input while frozen or Holds the level it had at the instant freeze engaged, plus a granular Stretch mode.",
        23);
    m.params.push_back (ParamInfo ("character", "Character", 0.0f, 100.0f, 25.0f, 0, "%"));
    m.params.push_back (ParamInfo::makeChoice ("freeze", "Freeze", { "Off", "On" }, 0, 0, 1));
    m.params.push_back (ParamInfo::makeChoice ("freezeMode", "Freeze Mode",
                                               { "Static Hold", "Evolving Hold", "Continuous Hold", "Static Follow",
                                                 "Evolving Follow", "Continuous Follow", "Stretch" },
                                               0, 0, 2));
    m.params.push_back (ParamInfo ("evolveRate", "Evolve Rate", 0.0f, 100.0f, 5.0f, 1, "%"));
    m.params.push_back (ParamInfo ("diffusion", "Diffusion", 0.0f, 100.0f, 30.0f, 1, "%"));
    m.params.push_back (ParamInfo ("stretchTime", "Stretch Time", 0.25f, 4.0f, 1.0f, 1, "s", true));
    m.params.push_back (ParamInfo ("dryWet", "Mix", 0.0f, 100.0f, 50.0f, 2, "%"));
    m.params.push_back (ParamInfo::makeChoice ("gainMatch", "Gain Match", { "Off", "On" }, 1, 2, 1));
    addSpectralParams (m, 0.5f);
    return m;
}

// Every hop each channel's magnitude spectrum is replaced by its cepstrally
// smoothed envelope; on command that envelope is held, drifted, diffused or
// stretched between snapshots. Global: one instance for all voices.
class SpecFreezeModule : public SpectralModuleBase
{
public:
    SpecFreezeModule() : SpectralModuleBase (1, 0.5f)
    {
        fftSizeChanged();
        resetBinState();
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override { return nullptr; }
    int getExtraContentHeight() const override { return 0; }

    float wetAmount() override { return getParamValue (pDryWet) / 100.0f; }
    int firstCurveParam() const override { return pFirstCurve; }
    void fftSizeChanged() override
    {
        cepstralFft.setOrder (juce::roundToInt (std::log2 ((double) fftSize)));
        const int n = fftSize, hop = hopSize;
        for (int j = 0; j < numBins; ++j)
        {
            const float omega = twoPi * (float) j / (float) n;
            expectedAdvance[(size_t) j] = (float) hop * omega;
        }
    }

    void resetBinState() override
    {
        for (auto& s : channels)
        {
            for (auto* a : { &s.previousPhase, &s.phaseAccumulator, &s.frozenMagnitude, &s.frozenAdvance,
                             &s.previousLog, &s.nextLog, &s.previousAdvance, &s.nextAdvance })
                a->fill (0.0f);
            s.hopCounter = 0;
            s.wasFrozen = false;
            s.gain = 1.0f;
        }
    }

    // Smoothed log magnitudes of `logMagnitude` into `smoothed` (numBins each).
    void smoothLogSpectrum (const float* logMagnitude, float* smoothed, float character) noexcept
    {
        const int n = fftSize, k = n / 2;
        for (int j = 0; j < numBins; ++j)
            cepstrumIn[(size_t) j] = { logMagnitude[j], 0.0f };
        cepstralFft.inverseReal (cepstrumIn.data(), cepstrum.data());

        int lifter = (int) ((float) (k - 2) * character + 2.0f);
        lifter = juce::jlimit (2, k, lifter);
        std::fill (liftered.begin(), liftered.begin() + n, 0.0f);
        liftered[0] = cepstrum[0];
        for (int i = 1; i < lifter; ++i)
            liftered[(size_t) i] = 2.0f * cepstrum[(size_t) i];
        if (lifter == k)
            liftered[(size_t) k] = cepstrum[(size_t) k];
        cepstralFft.forwardReal (liftered.data(), smoothedSpectrum.data());
        for (int j = 0; j < numBins; ++j)
            smoothed[j] = smoothedSpectrum[(size_t) j].real();
    }

    // m[0]² + m[K]² + 2·Σ m[i]² over the inner bins.
    double oneSidedEnergy (const float* m) const noexcept
    {
        const int k = fftSize / 2;
        double e = (double) m[0] * m[0] + (double) m[k] * m[k];
        for (int i = 1; i < k; ++i)
            e += 2.0 * (double) m[i] * m[i];
        return e;
    }

    void processBins (int channel, std::complex<float>* bins, const std::complex<float>*) override
    {
        auto& st = channels[(size_t) (channel & 1)];
        const int hop = hopSize;

        binlanes::binMagnitudes (bins, numBins, magnitude.data());
        binlanes::binPhases (bins, numBins, phase.data());
        for (int j = 0; j < numBins; ++j)
            logMagnitude[(size_t) j] = std::log (std::max (magnitude[(size_t) j], 1e-8f));
        smoothLogSpectrum (logMagnitude.data(), smoothedLog.data(), getParamValue (pCharacter) / 100.0f);

        int j = 0;
        for (; j + 4 <= numBins; j += 4)
        {
            const __m128 expected = _mm_loadu_ps (expectedAdvance.data() + j);
            const __m128 d = _mm_sub_ps (_mm_sub_ps (_mm_loadu_ps (phase.data() + j), _mm_loadu_ps (st.previousPhase.data() + j)),
                                         expected);
            alignas (16) float wrapped[4];
            if (wrapPhaseLanes (d, wrapped))
                _mm_storeu_ps (advance.data() + j, _mm_add_ps (expected, _mm_load_ps (wrapped)));
            else
                for (int i = j; i < j + 4; ++i)
                    advance[(size_t) i] = expectedAdvance[(size_t) i]
                                          + wrapPhase (phase[(size_t) i] - st.previousPhase[(size_t) i] - expectedAdvance[(size_t) i]);
        }
        for (; j < numBins; ++j)
            advance[(size_t) j] =
                expectedAdvance[(size_t) j] + wrapPhase (phase[(size_t) j] - st.previousPhase[(size_t) j] - expectedAdvance[(size_t) j]);

        const bool freeze = getParamValue (pFreeze) > 0.5f;
        const int mode = juce::jlimit (0, 6, (int) getParamValue (pFreezeMode));
        const int mode3 = mode % 3;
        const bool follow = mode >= 3 && mode <= 5;
        const float evolve = getParamValue (pEvolveRate) / 100.0f;
        const float diffusion = getParamValue (pDiffusion) / 100.0f;
        const bool match = getParamValue (pGainMatch) > 0.5f;
        const bool capture = freeze && ! st.wasFrozen;

        float blend = 0.0f;
        if (freeze && mode == stretchMode)
        {
            const int snapshotHops = std::max (2, (int) std::nearbyint (sampleRate * getParamValue (pStretchTime) / hop));
            if (capture)
            {
                std::copy_n (smoothedLog.begin(), numBins, st.previousLog.begin());
                std::copy_n (smoothedLog.begin(), numBins, st.nextLog.begin());
                std::copy_n (advance.begin(), numBins, st.previousAdvance.begin());
                std::copy_n (advance.begin(), numBins, st.nextAdvance.begin());
                st.hopCounter = 0;
            }
            else if (++st.hopCounter >= snapshotHops)
            {
                st.previousLog = st.nextLog;
                st.previousAdvance = st.nextAdvance;
                std::copy_n (smoothedLog.begin(), numBins, st.nextLog.begin());
                std::copy_n (advance.begin(), numBins, st.nextAdvance.begin());
                st.hopCounter = 0;
            }
            const float t = juce::jlimit (0.0f, 1.0f, (float) st.hopCounter / (float) snapshotHops);
            blend = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * t);
        }

        for (int k = 0; k < numBins; ++k)
        {
            const auto b = (size_t) k;
            const float live = std::exp (smoothedLog[b]);
            if (capture)
            {
                st.frozenAdvance[b] = advance[b];
                st.frozenMagnitude[b] = live;
                st.phaseAccumulator[b] = phase[b];
            }
            if (! freeze)
            {
                outMagnitude[b] = live;
                st.phaseAccumulator[b] = phase[b];
                outPhase[b] = phase[b];
                continue;
            }
            if (mode == stretchMode)
            {
                const float logM = st.previousLog[b] + (st.nextLog[b] - st.previousLog[b]) * blend;
                const float adv = st.previousAdvance[b] + (st.nextAdvance[b] - st.previousAdvance[b]) * blend;
                outMagnitude[b] = std::exp (logM);
                st.phaseAccumulator[b] += adv;
            }
            else if (mode3 == 0)
            {
                outMagnitude[b] = st.frozenMagnitude[b];
                st.phaseAccumulator[b] += st.frozenAdvance[b];
            }
            else if (mode3 == 1)
            {
                st.frozenMagnitude[b] += (live - st.frozenMagnitude[b]) * evolve;
                outMagnitude[b] = st.frozenMagnitude[b];
                st.phaseAccumulator[b] += st.frozenAdvance[b];
            }
            else
            {
                outMagnitude[b] = live;
                const float u = st.random.nextFloat();
                st.phaseAccumulator[b] += st.frozenAdvance[b] + (u - 0.5f) * twoPi * diffusion;
            }
            // Held phases grow without bound over a long freeze; wrapping keeps
            // their float precision (and leaves the angle as it is).
            st.phaseAccumulator[b] = wrapPhase (st.phaseAccumulator[b]);
            outPhase[b] = st.phaseAccumulator[b];
        }
        std::copy_n (phase.begin(), numBins, st.previousPhase.begin());
        st.wasFrozen = freeze;

        float gain = 1.0f;
        if (match)
        {
            if (! freeze || follow)
            {
                const double inEnergy = oneSidedEnergy (magnitude.data());
                const double outEnergy = oneSidedEnergy (outMagnitude.data());
                const float target = outEnergy > 1e-12 ? juce::jlimit (0.1f, 8.0f, (float) std::sqrt (inEnergy / outEnergy)) : 1.0f;
                st.gain += (target - st.gain) * (1.0f - std::exp (-(float) hop / (0.05f * (float) sampleRate)));
            }
            gain = st.gain;
        }

        for (int k = 0; k < numBins; ++k)
            bins[k] = std::polar (gain * outMagnitude[(size_t) k], outPhase[(size_t) k]);
    }

private:
    using BinArray = std::array<float, maxBins>;

    struct ChannelState
    {
        BinArray previousPhase {}, phaseAccumulator {}, frozenMagnitude {}, frozenAdvance {};
        BinArray previousLog {}, nextLog {}, previousAdvance {}, nextAdvance {};
        int hopCounter = 0;
        bool wasFrozen = false;
        float gain = 1.0f;
        juce::Random random; // seeded from the system: patterns differ between runs
    };

    std::array<ChannelState, 2> channels;
    BinArray magnitude {}, phase {}, logMagnitude {}, smoothedLog {}, advance {}, outMagnitude {}, outPhase {};
    BinArray expectedAdvance {}; // a hop's phase advance at each bin's own frequency
    std::array<std::complex<float>, maxBins> cepstrumIn {}, smoothedSpectrum {};
    std::array<float, maxFftSize> cepstrum {}, liftered {};
    SpectralFft cepstralFft;
};
BRIMVALE_REGISTER_MODULE (SpecFreezeModule, makeSpecFreezeInfo)
} // namespace brimvale
