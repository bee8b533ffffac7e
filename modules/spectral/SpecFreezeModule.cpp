/*
 * Replaces each channel's magnitudes hop by hop with a smoothed version, and can hold, evolve or
 * stretch that version while freeze is on. processBins takes logs, smooths them in
 * smoothLogSpectrum, picks the output magnitudes by mode and applies a matched gain. Live bins
 * keep their own phases through rescaleBins; frozen ones get phases run on in phaseAccumulator
 * through polarBins. What must outlast a hop sits in ChannelState, one per channel, while the work
 * buffers are scratch that both channels overwrite. The lane helpers take two or four bins at once
 * and leave unusual values to library calls.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/LaneSine.h"
#include "modules/spectral/BinLanes.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <cmath>
#include <cstdint>

namespace brimvale
{
namespace
{
// Indices for getParamValue, so the order must match the order in which makeSpecFreezeInfo pushes
// the parameters. pFirstCurve is 8, the place of the first curve point that addSpectralParams
// appends after the eight above it.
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
    // Last entry of the Freeze Mode choice. 6 % 3 is 0, the same as a static hold, so code that
    // splits modes by their remainder has to test for stretch first.
    stretchMode = 6
};

constexpr float twoPi = 6.2831855f;

// Subtracts the nearest whole number of turns, leaving about -pi to pi: 7.0 is 1.11 turns, so one
// turn goes and 0.717 remains.
float wrapPhase (float x) noexcept { return x - twoPi * std::nearbyint (x / twoPi); }

//==============================================================================
// log and exp of whole spectra four bins a pass in float (the single
// precision polynomials of the classic math library: within a unit in the
// last place, equal to the C library's logf for all but about 1 bin in 200
// and to its expf for 9 in 10), and their polar form. A bin outside what a
// lane path takes goes through the library call.

inline __m128 splat (float f) noexcept { return _mm_set1_ps (f); }

// log x for positive normal x; false where a lane is not.
bool logLanes (__m128 x, float* out) noexcept
{
    // Positive floats sort as their bit patterns do when compared as signed integers. Zero and
    // subnormals fall at or under 0x007fffff, values with the sign set are negative, and positive
    // infinity and NaN start at 0x7f800000, so two comparisons turn them all away.
    const __m128i bits = _mm_castps_si128 (x);
    const __m128i normal = _mm_and_si128 (_mm_cmpgt_epi32 (bits, _mm_set1_epi32 (0x007fffff)),
                                          _mm_cmplt_epi32 (bits, _mm_set1_epi32 (0x7f800000)));
    if (_mm_movemask_epi8 (normal) != 0xffff)
        return false;
    // x = 2^e m, m in [sqrt 1/2, sqrt 2), then log (1 + (m - 1))
    __m128i e = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126));
    // Swapping the exponent field for that of 0.5 puts m in [0.5, 1), which is why e above
    // subtracts 126 and not 127.
    __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f000000)));
    const __m128 small = _mm_cmplt_ps (m, splat (0.707106781186547524f));
    // The mask reads as -1 in an integer lane, so e drops by one where m was small, and the next
    // line forms 2m - 1 there and m - 1 elsewhere. For x = 1, e = 1 and m = 0.5 become e = 0 and m
    // = 0, and the log comes out as exactly 0.
    e = _mm_add_epi32 (e, _mm_castps_si128 (small));
    m = _mm_add_ps (_mm_sub_ps (m, splat (1.0f)), _mm_and_ps (small, m));
    const __m128 ef = _mm_cvtepi32_ps (e), z = _mm_mul_ps (m, m);
    __m128 y = splat (7.0376836292E-2f);
    for (float c : { -1.1514610310E-1f, 1.1676998740E-1f, -1.2420140846E-1f, 1.4249322787E-1f, -1.6668057665E-1f,
                     2.0000714765E-1f, -2.4999993993E-1f, 3.3333331174E-1f })
        y = _mm_add_ps (_mm_mul_ps (y, m), splat (c));
    y = _mm_mul_ps (_mm_mul_ps (y, m), z);
    // ln 2 goes in as 0.693359375 - 0.000212194. The first part has so few bits that its product
    // with ef is exact; the tiny part joins y early and the large terms are added last, which
    // keeps rounding small.
    y = _mm_add_ps (y, _mm_mul_ps (ef, splat (-2.12194440e-4f)));
    y = _mm_sub_ps (y, _mm_mul_ps (z, splat (0.5f)));
    _mm_storeu_ps (out, _mm_add_ps (_mm_add_ps (m, y), _mm_mul_ps (ef, splat (0.693359375f))));
    return true;
}

// exp x for |x| <= 80; false where a lane is not.
bool expLanes (__m128 x, float* out) noexcept
{
    // Clearing the sign bit gives |x|. The comparison is false for NaN, so that is refused too.
    // Within 80, n stays between -115 and 115, and n + 127 is a normal exponent for the shift
    // below.
    if (_mm_movemask_ps (_mm_cmple_ps (_mm_andnot_ps (splat (-0.0f), x), splat (80.0f))) != 15)
        return false;
    // x = n ln 2 + r, |r| <= ln 2 / 2, ln 2 in two parts
    const __m128 fx = _mm_add_ps (_mm_mul_ps (x, splat (1.44269504088896341f)), splat (0.5f));
    // The conversion truncates toward zero, one too high for negative fractions: fx = -1.3 gives
    // -1, which the next line lowers to -2.
    __m128 n = _mm_cvtepi32_ps (_mm_cvttps_epi32 (fx));
    n = _mm_sub_ps (n, _mm_and_ps (_mm_cmpgt_ps (n, fx), splat (1.0f))); // floor
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (n, splat (0.693359375f)));
    r = _mm_sub_ps (r, _mm_mul_ps (n, splat (-2.12194440e-4f)));
    const __m128 z = _mm_mul_ps (r, r);
    __m128 y = splat (1.9875691500E-4f);
    for (float c : { 1.3981999507E-3f, 8.3334519073E-3f, 4.1665795894E-2f, 1.6666665459E-1f, 5.0000001201E-1f })
        y = _mm_add_ps (_mm_mul_ps (y, r), splat (c));
    y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (y, z), r), splat (1.0f));
    // n + 127 shifted into the exponent field is 2^n as a float. For x = 1: n = 1, r = 0.307, the
    // polynomial gives 1.359, and the scale of 2 makes it 2.718.
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23));
    _mm_storeu_ps (out, _mm_mul_ps (y, scale));
    return true;
}

// bins[k] = std::polar (gain * magnitude[k], arg (bins[k])), the bins'
// directions kept: each bin scaled by its new magnitude over its own.
void rescaleBins (std::complex<float>* bins, const float* magnitude, const float* own, float gain, int n) noexcept
{
    float* v = reinterpret_cast<float*> (bins);
    int k = 0;
    for (; k + 2 <= n; k += 2)
    {
        // Loads two floats into the low lanes and zeroes the upper two, so the mask test below
        // looks at two bits only.
        const __m128 m = _mm_castpd_ps (_mm_load_sd ((const double*) (own + k)));
        // A zero, infinite or NaN magnitude cannot serve as a divisor. A pair holding one is
        // rebuilt from its angle, which needs no division.
        const __m128 finite = _mm_and_ps (_mm_cmpgt_ps (m, _mm_setzero_ps()), _mm_cmplt_ps (m, splat (INFINITY)));
        if ((_mm_movemask_ps (finite) & 3) != 3)
        {
            for (int j = k; j < k + 2; ++j)
                bins[j] = std::polar (gain * magnitude[j], std::arg (bins[j]));
            continue;
        }
        const __m128 rho = _mm_mul_ps (splat (gain), _mm_castpd_ps (_mm_load_sd ((const double*) (magnitude + k))));
        const __m128 q = _mm_div_ps (rho, m);
        // unpacklo doubles each ratio to q0 q0 q1 q1, matching re, im, re, im, so both parts of a
        // bin scale alike and its angle stays.
        _mm_storeu_ps (v + 2 * k, _mm_mul_ps (_mm_loadu_ps (v + 2 * k), _mm_unpacklo_ps (q, q)));
    }
    // numBins is a power of two plus one, so with that count the last bin is done here.
    for (; k < n; ++k)
        bins[k] = std::polar (gain * magnitude[k], std::arg (bins[k]));
}

// bins[k] = std::polar (gain * magnitude[k], angle[k]) for |angle| <= 2^20.
void polarBins (std::complex<float>* bins, const float* magnitude, const float* angle, float gain, int n) noexcept
{
    int k = 0;
    for (; k + 2 <= n; k += 2)
    {
        const __m128 a = _mm_castpd_ps (_mm_load_sd ((const double*) (angle + k)));
        // A NaN angle fails this comparison as well and takes the library path. processBins passes
        // wrapped phases, far inside the limit.
        if ((_mm_movemask_ps (_mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), a), _mm_set1_ps (1048576.0f))) & 3) != 3)
        {
            bins[k] = std::polar (gain * magnitude[k], angle[k]);
            bins[k + 1] = std::polar (gain * magnitude[k + 1], angle[k + 1]);
            continue;
        }
        __m128d sine, cosine;
        fxdsp::laneSinCos (_mm_cvtps_pd (a), sine, cosine);
        const __m128 rho = _mm_mul_ps (_mm_set1_ps (gain), _mm_castpd_ps (_mm_load_sd ((const double*) (magnitude + k))));
        const __m128 c = _mm_cvtpd_ps (cosine), s = _mm_cvtpd_ps (sine);
        // (rho cos, rho sin) of both bins, interleaved
        _mm_storeu_ps (reinterpret_cast<float*> (bins + k), _mm_mul_ps (_mm_unpacklo_ps (rho, rho), _mm_unpacklo_ps (c, s)));
    }
    for (; k < n; ++k)
        bins[k] = std::polar (gain * magnitude[k], angle[k]);
}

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
    // The base constructor's own call of fftSizeChanged cannot reach this override, because the
    // derived part does not exist yet. Calling it here sets the cepstral transform and the advance
    // table for the starting size.
    SpecFreezeModule() : SpectralModuleBase (1, 0.5f)
    {
        fftSizeChanged();
        resetBinState();
    }

    float wetAmount() override { return getParamValue (pDryWet) / 100.0f; }
    int firstCurveParam() const override { return pFirstCurve; }
    void fftSizeChanged() override
    {
        cepstralFft.setOrder (juce::roundToInt (std::log2 ((double) fftSize)));
        const int n = fftSize, hop = hopSize;
        for (int j = 0; j < numBins; ++j)
        {
            // With a hop of a quarter frame this is j * pi / 2 per hop: bin 3 advances by 4.712.
            // The values are kept unwrapped, up to 804 for bin 512 of a 1024 frame.
            const float omega = twoPi * (float) j / (float) n;
            expectedAdvance[(size_t) j] = (float) hop * omega;
        }
    }

    void resetBinState() override
    {
        // With wasFrozen cleared, a freeze that is still switched on captures anew at the next
        // hop. The random generators keep running, and the gain restarts at unity.
        for (auto& s : channels)
        {
            for (auto* a : { &s.phaseAccumulator, &s.frozenMagnitude, &s.frozenAdvance, &s.previousLog, &s.nextLog,
                             &s.previousAdvance, &s.nextAdvance })
                a->fill (0.0f);
            s.previousBins.fill ({});
            s.hopCounter = 0;
            s.wasFrozen = false;
            s.gain = 1.0f;
        }
    }

    // Smoothed log magnitudes of `logMagnitude` into `smoothed` (numBins each).
    void smoothLogSpectrum (const float* logMagnitude, float* smoothed, float character) noexcept
    {
        // The log magnitudes are treated as a real, even spectrum, so their inverse transform is a
        // cepstrum: low indices hold the broad shape, high ones the fine ripple. Keeping the low
        // ones and transforming back gives the smooth curve.
        const int n = fftSize, k = n / 2;
        for (int j = 0; j < numBins; ++j)
            cepstrumIn[(size_t) j] = { logMagnitude[j], 0.0f };
        cepstralFft.inverseReal (cepstrumIn.data(), cepstrum.data());

        // Number of cepstral terms kept, from 2 at character 0 to k at 1. For a 1024 frame, k is
        // 512 and 25 % gives 510 * 0.25 + 2 = 129. Two terms leave the mean level and one slow
        // cosine across the spectrum.
        int lifter = (int) ((float) (k - 2) * character + 2.0f);
        lifter = juce::jlimit (2, k, lifter);
        std::fill (liftered.begin(), liftered.begin() + n, 0.0f);
        liftered[0] = cepstrum[0];
        // The cepstrum is symmetric, so the upper half is dropped and the inner terms doubled to
        // stand for both; the real part of the forward transform is then the same as with both
        // halves. Term 0 has no mirror and is taken once.
        for (int i = 1; i < lifter; ++i)
            liftered[(size_t) i] = 2.0f * cepstrum[(size_t) i];
        // Term k is its own mirror, hence no doubling. It is added only at full character, where
        // every term is kept and the input comes back unsmoothed.
        if (lifter == k)
            liftered[(size_t) k] = cepstrum[(size_t) k];
        cepstralFft.forwardReal (liftered.data(), smoothedSpectrum.data());
        for (int j = 0; j < numBins; ++j)
            smoothed[j] = smoothedSpectrum[(size_t) j].real();
    }

    // m[0]² + m[K]² + 2·Σ m[i]² over the inner bins.
    double oneSidedEnergy (const float* m) const noexcept
    {
        // An inner bin also stands for its mirror at negative frequency and counts twice, while DC
        // and Nyquist count once. With all magnitudes at 1 and k = 512 this gives 2 + 2 * 511 =
        // 1024.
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
        {
            // The 1e-8 floor bounds the log at about -18.4. A zero magnitude would otherwise give
            // minus infinity, which the transforms in smoothLogSpectrum would spread over the
            // whole spectrum.
            int j = 0;
            for (; j + 4 <= numBins; j += 4)
            {
                // std::max (m, 1e-8f), NaN passed on as it does
                const __m128 m = _mm_max_ps (_mm_set1_ps (1e-8f), _mm_loadu_ps (magnitude.data() + j));
                if (! logLanes (m, logMagnitude.data() + j))
                    for (int i = j; i < j + 4; ++i)
                        logMagnitude[(size_t) i] = std::log (std::max (magnitude[(size_t) i], 1e-8f));
            }
            for (; j < numBins; ++j)
                logMagnitude[(size_t) j] = std::log (std::max (magnitude[(size_t) j], 1e-8f));
        }
        smoothLogSpectrum (logMagnitude.data(), smoothedLog.data(), getParamValue (pCharacter) / 100.0f);

        const bool freeze = getParamValue (pFreeze) > 0.5f;
        const int mode = juce::jlimit (0, 6, (int) getParamValue (pFreezeMode));
        // Modes 0 to 2 hold the gain and 3 to 5 follow the input; the remainder picks static,
        // evolving or continuous in either group.
        const int mode3 = mode % 3;
        const bool follow = mode >= 3 && mode <= 5;
        const float evolve = getParamValue (pEvolveRate) / 100.0f;
        const float diffusion = getParamValue (pDiffusion) / 100.0f;
        const bool match = getParamValue (pGainMatch) > 0.5f;
        // True only on the first hop of a freeze. wasFrozen belongs to the channel, so each
        // channel captures for itself.
        const bool capture = freeze && ! st.wasFrozen;
        const bool stretching = freeze && mode == stretchMode;

        // The phases (and their advance since the last hop) are read only
        // where a freeze takes hold and while a stretch runs: taken there,
        // from this hop's bins and the last hop's, kept for it.
        if (capture || stretching)
        {
            binlanes::binPhases (bins, numBins, phase.data());
            binlanes::binPhases (st.previousBins.data(), numBins, previousPhase.data());
            advanceOfPhases();
        }
        // Kept on every hop, frozen or not, because a freeze may start at the next one and needs
        // this hop for its phase advance. It must come after previousBins has been read above and
        // before bins is overwritten at the end.
        std::copy_n (bins, numBins, st.previousBins.begin());

        float blend = 0.0f;
        if (stretching)
        {
            // Stretch time in hops: 1 s at 48 kHz with a hop of 256 is 187.5, rounded to the even
            // 188. At least 2, so that there is a step between two snapshots.
            const int snapshotHops = std::max (2, (int) std::nearbyint (sampleRate * getParamValue (pStretchTime) / hop));
            if (capture)
            {
                // Both snapshots start out equal, so the output stands still until the first
                // interval has passed and a second spectrum is taken.
                std::copy_n (smoothedLog.begin(), numBins, st.previousLog.begin());
                std::copy_n (smoothedLog.begin(), numBins, st.nextLog.begin());
                std::copy_n (advance.begin(), numBins, st.previousAdvance.begin());
                std::copy_n (advance.begin(), numBins, st.nextAdvance.begin());
                st.hopCounter = 0;
            }
            else if (++st.hopCounter >= snapshotHops)
            {
                // The old target becomes the start and the live spectrum the new target. The blend
                // falls back to 0 at the same moment, so the output carries on from the spectrum
                // it was nearing instead of jumping.
                st.previousLog = st.nextLog;
                st.previousAdvance = st.nextAdvance;
                std::copy_n (smoothedLog.begin(), numBins, st.nextLog.begin());
                std::copy_n (advance.begin(), numBins, st.nextAdvance.begin());
                st.hopCounter = 0;
            }
            // Position between the snapshots, shaped by a raised cosine that is flat at both ends:
            // a quarter of the way gives a blend of 0.146, halfway gives 0.5.
            const float t = juce::jlimit (0.0f, 1.0f, (float) st.hopCounter / (float) snapshotHops);
            blend = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * t);
        }

        // The live magnitudes, where anything reads them.
        if (! freeze || capture || (! stretching && mode3 != 0))
            expOf (smoothedLog.data(), live.data());

        // live holds this hop's spectrum only if the condition above let expOf run; a static hold
        // past its first hop and a running stretch skip it. A new mode that reads live has to be
        // added to that condition.
        const float* out = live.data(); // the magnitudes sent on
        if (freeze)
        {
            for (int k = 0; k < numBins; ++k)
            {
                const auto b = (size_t) k;
                if (capture)
                {
                    // Taken before the mode branches below, which read these values and add the
                    // first advance on this same hop.
                    st.frozenAdvance[b] = advance[b];
                    st.frozenMagnitude[b] = live[b];
                    st.phaseAccumulator[b] = phase[b];
                }
                if (mode == stretchMode)
                {
                    // Blending logs moves the level evenly in decibels: halfway between 0.1 and
                    // 0.001 lies 0.01, not 0.05. The exponentials are left until after the loop,
                    // where expOf takes four bins at a time.
                    stretchLog[b] = st.previousLog[b] + (st.nextLog[b] - st.previousLog[b]) * blend;
                    const float adv = st.previousAdvance[b] + (st.nextAdvance[b] - st.previousAdvance[b]) * blend;
                    st.phaseAccumulator[b] += adv;
                }
                else if (mode3 == 0)
                {
                    outMagnitude[b] = st.frozenMagnitude[b];
                    st.phaseAccumulator[b] += st.frozenAdvance[b];
                }
                else if (mode3 == 1)
                {
                    // Covers a fixed share of the remaining distance each hop. At 5 % about half
                    // the gap is closed after 14 hops; 0 behaves like a static hold and 100 %
                    // tracks the live spectrum. The pace therefore depends on the hop length.
                    st.frozenMagnitude[b] += (live[b] - st.frozenMagnitude[b]) * evolve;
                    outMagnitude[b] = st.frozenMagnitude[b];
                    st.phaseAccumulator[b] += st.frozenAdvance[b];
                }
                else
                {
                    outMagnitude[b] = live[b];
                    // The jitter is centred on zero and spans one turn at full diffusion; at 30 %
                    // it stays within 0.94 radians either way. It adds up in the accumulator, so
                    // neighbouring bins drift apart over time.
                    const float u = st.random.nextFloat();
                    st.phaseAccumulator[b] += st.frozenAdvance[b] + (u - 0.5f) * twoPi * diffusion;
                }
                // Held phases grow without bound over a long freeze; wrapping keeps
                // their float precision (and leaves the angle as it is).
                st.phaseAccumulator[b] = wrapPhase (st.phaseAccumulator[b]);
            }
            if (stretching)
                expOf (stretchLog.data(), outMagnitude.data());
            out = outMagnitude.data();
        }
        // Stored for the next hop's capture test. Releasing the freeze clears it, so a later
        // freeze takes a new snapshot.
        st.wasFrozen = freeze;

        float gain = 1.0f;
        if (match)
        {
            if (! freeze || follow)
            {
                // magnitude still holds the input, since bins has not been written yet. In the
                // hold modes and in stretch this part is skipped, and st.gain stays where it was
                // when the freeze began.
                const double inEnergy = oneSidedEnergy (magnitude.data());
                const double outEnergy = oneSidedEnergy (out);
                // Amplitude ratio from the energies: an input with four times the energy asks for
                // a gain of 2. The limits run from -20 dB to about +18 dB, and a nearly silent
                // output asks for 1 instead of dividing by almost nothing.
                const float target = outEnergy > 1e-12 ? juce::jlimit (0.1f, 8.0f, (float) std::sqrt (inEnergy / outEnergy)) : 1.0f;
                // Glides toward the target with a 50 ms time constant: at 48 kHz and a hop of 256
                // each hop covers 1 - exp (-256 / 2400), about 0.10 of the way.
                st.gain += (target - st.gain) * (1.0f - std::exp (-(float) hop / (0.05f * (float) sampleRate)));
            }
            gain = st.gain;
        }

        // Live, each bin keeps its own phase: scaled to its new magnitude.
        if (freeze)
            polarBins (bins, out, st.phaseAccumulator.data(), gain, numBins);
        else
            rescaleBins (bins, out, magnitude.data(), gain, numBins);
    }

    // advance = the hop's expected advance + the wrapped rest, per bin.
    void advanceOfPhases() noexcept
    {
        // A phase is known only up to whole turns, so the expected advance supplies the turns and
        // the wrapped rest the deviation. For bin 3, expecting 4.712, a phase going from 1.0 to
        // -0.5 leaves -6.212, which wraps to 0.071 and makes the advance 4.783. Snapshots thus
        // stay within about pi of the same expected value and can be blended.
        int j = 0;
        for (; j + 4 <= numBins; j += 4)
        {
            const __m128 expected = _mm_loadu_ps (expectedAdvance.data() + j);
            const __m128 d = _mm_sub_ps (_mm_sub_ps (_mm_loadu_ps (phase.data() + j), _mm_loadu_ps (previousPhase.data() + j)),
                                         expected);
            alignas (16) float wrapped[4];
            if (wrapPhaseLanes (d, wrapped))
                _mm_storeu_ps (advance.data() + j, _mm_add_ps (expected, _mm_load_ps (wrapped)));
            else
                for (int i = j; i < j + 4; ++i)
                    advance[(size_t) i] =
                        expectedAdvance[(size_t) i] + wrapPhase (phase[(size_t) i] - previousPhase[(size_t) i] - expectedAdvance[(size_t) i]);
        }
        for (; j < numBins; ++j)
            advance[(size_t) j] =
                expectedAdvance[(size_t) j] + wrapPhase (phase[(size_t) j] - previousPhase[(size_t) j] - expectedAdvance[(size_t) j]);
    }

    // out[k] = exp (x[k]) over the bins.
    void expOf (const float* x, float* out) const noexcept
    {
        // One lane beyond the range of expLanes sends its whole group of four through std::exp, so
        // the result does not depend on what the lanes left in out.
        int j = 0;
        for (; j + 4 <= numBins; j += 4)
            if (! expLanes (_mm_loadu_ps (x + j), out + j))
                for (int i = j; i < j + 4; ++i)
                    out[i] = std::exp (x[i]);
        for (; j < numBins; ++j)
            out[j] = std::exp (x[j]);
    }

private:
    using BinArray = std::array<float, maxBins>;

    // Memory of one channel from hop to hop. The log and advance pairs are the two snapshots of a
    // stretch, hopCounter counts the hops since the later one was taken, and gain is the smoothed
    // matching gain.
    struct ChannelState
    {
        std::array<std::complex<float>, maxBins> previousBins {}; // the last hop's spectrum
        BinArray phaseAccumulator {}, frozenMagnitude {}, frozenAdvance {};
        BinArray previousLog {}, nextLog {}, previousAdvance {}, nextAdvance {};
        int hopCounter = 0;
        bool wasFrozen = false;
        float gain = 1.0f;
        juce::Random random; // seeded from the system: patterns differ between runs
    };

    std::array<ChannelState, 2> channels;
    // Scratch, refilled for each channel in turn. Nothing here may be relied on at the next hop,
    // since the other channel will have written over it.
    BinArray magnitude {}, phase {}, previousPhase {}, logMagnitude {}, smoothedLog {}, advance {}, outMagnitude {};
    BinArray expectedAdvance {}; // a hop's phase advance at each bin's own frequency
    BinArray live {}, stretchLog {};
    std::array<std::complex<float>, maxBins> cepstrumIn {}, smoothedSpectrum {};
    std::array<float, maxFftSize> cepstrum {}, liftered {};
    SpectralFft cepstralFft;
};
BRIMVALE_REGISTER_MODULE (SpecFreezeModule, makeSpecFreezeInfo)
} // namespace brimvale
