#include "hosted/jaggle/JaggleOscillator.h"

#include <emmintrin.h>

#include <algorithm>

namespace brvl_jaggle
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;

inline float sineOfCycles (float phase) noexcept { return std::sin (twoPi * phase); }

// sin (2 pi p) of four phases in cycles. The phase comes to [-1/4, 1/4] by
// its nearest whole turn and the half-turn symmetry, then the sine's series
// to the 11th power, which is within 10^-7 there. A phase of 2^22 or more is
// a multiple of a half turn in float, whose sine is 0.
inline __m128 laneSineOfCycles (__m128 p) noexcept
{
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 small = _mm_cmplt_ps (_mm_andnot_ps (signMask, p), _mm_set1_ps (4194304.0f));
    p = _mm_and_ps (p, small);
    __m128 r = _mm_sub_ps (p, _mm_cvtepi32_ps (_mm_cvtps_epi32 (p))); // [-1/2, 1/2]
    const __m128 quarter = _mm_set1_ps (0.25f), half = _mm_set1_ps (0.5f);
    const __m128 above = _mm_cmpgt_ps (r, quarter);
    const __m128 below = _mm_cmplt_ps (r, _mm_xor_ps (quarter, signMask));
    const __m128 mirrored = _mm_sub_ps (_mm_or_ps (_mm_and_ps (signMask, r), half), r); // +-1/2 - r
    r = _mm_or_ps (_mm_and_ps (_mm_or_ps (above, below), mirrored), _mm_andnot_ps (_mm_or_ps (above, below), r));
    const __m128 x = _mm_mul_ps (r, _mm_set1_ps (twoPi));
    const __m128 z = _mm_mul_ps (x, x);
    __m128 poly = _mm_set1_ps (-2.5052108385441718775e-8f);
    poly = _mm_add_ps (_mm_set1_ps (2.7557319223985890653e-6f), _mm_mul_ps (z, poly));
    poly = _mm_add_ps (_mm_set1_ps (-1.9841269841269841270e-4f), _mm_mul_ps (z, poly));
    poly = _mm_add_ps (_mm_set1_ps (8.3333333333333333333e-3f), _mm_mul_ps (z, poly));
    poly = _mm_add_ps (_mm_set1_ps (-1.6666666666666666667e-1f), _mm_mul_ps (z, poly));
    poly = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (z, poly));
    return _mm_mul_ps (x, poly);
}

// round (q) with halves away from zero, for |q| below 2^31.
inline __m128 laneRoundHalfAway (__m128 q) noexcept
{
    const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (q));
    const __m128 d = _mm_sub_ps (q, t);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 up = _mm_and_ps (_mm_cmpge_ps (d, _mm_set1_ps (0.5f)), one);
    const __m128 down = _mm_and_ps (_mm_cmple_ps (d, _mm_set1_ps (-0.5f)), one);
    return _mm_sub_ps (_mm_add_ps (t, up), down);
}

// foldAroundLimit of four frequencies, for a limit between 1 and 22000.
inline __m128 laneFold (__m128 x, __m128 period) noexcept
{
    const __m128 folded = _mm_sub_ps (x, _mm_mul_ps (laneRoundHalfAway (_mm_div_ps (x, period)), period));
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), folded);
}

inline __m128 laneFloor (__m128 p) noexcept
{
    const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (p));
    return _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, p), _mm_set1_ps (1.0f)));
}

// Phases a step on: `step` Hz over the rate, wrapped by the owner's rule.
template <Form form>
inline __m128 laneAdvance (__m128 phase, __m128 hertz, double sampleRate) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f);
    if constexpr (form == Form::voice)
    {
        const __m128d rate = _mm_set1_pd (sampleRate);
        const __m128d low = _mm_add_pd (_mm_cvtps_pd (phase), _mm_div_pd (_mm_cvtps_pd (hertz), rate));
        const __m128d high = _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (phase, phase)),
                                         _mm_div_pd (_mm_cvtps_pd (_mm_movehl_ps (hertz, hertz)), rate));
        const __m128 p = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
        return _mm_sub_ps (p, _mm_and_ps (_mm_cmpge_ps (p, one), one));
    }
    else
    {
        // Past 2^23 a float has no fraction left: the phase is then 0.
        const __m128 p = _mm_add_ps (phase, _mm_div_ps (hertz, _mm_set1_ps ((float) sampleRate)));
        const __m128 inRange = _mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), p), _mm_set1_ps (8388608.0f));
        return _mm_and_ps (_mm_sub_ps (p, laneFloor (p)), inRange);
    }
}

template <Form form>
inline float advance (float phase, float hertz, double sampleRate) noexcept
{
    if constexpr (form == Form::voice)
    {
        float p = (float) ((double) phase + (double) hertz / sampleRate);
        if (p >= 1.0f)
            p -= 1.0f;
        return p;
    }
    else
    {
        const float p = phase + hertz / (float) sampleRate;
        return std::abs (p) < 8388608.0f ? p - std::floor (p) : 0.0f;
    }
}

// The 64 harmonics, each folded on its own: 0.5 x the sum of sin / k.
template <Form form>
float additiveSaw (OscState& state, float m, float limit, double sampleRate) noexcept
{
    const __m128 mv = _mm_set1_ps (m);
    const __m128 four = _mm_set1_ps (4.0f);
    const __m128 period = _mm_set1_ps (2.0f * limit);
    const bool folds = limit < noFoldLimit && limit > 1.0f;
    const bool silent = ! (limit >= noFoldLimit) && ! (limit > 1.0f);
    __m128 k = _mm_setr_ps (1.0f, 2.0f, 3.0f, 4.0f);
    __m128 sum = _mm_setzero_ps();
    for (int i = 0; i < numHarmonics; i += 4)
    {
        const __m128 phase = _mm_load_ps (state.harmonicPhases + i);
        sum = _mm_add_ps (sum, _mm_div_ps (laneSineOfCycles (phase), k));
        __m128 hertz = _mm_mul_ps (k, mv);
        if (folds)
            hertz = laneFold (hertz, period);
        else if (silent)
            hertz = _mm_setzero_ps();
        _mm_store_ps (state.harmonicPhases + i, laneAdvance<form> (phase, hertz, sampleRate));
        k = _mm_add_ps (k, four);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, sum);
    return 0.5f * ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
}
} // namespace

float foldAroundLimit (float x, float limit) noexcept
{
    if (limit >= noFoldLimit)
        return x;
    if (! (limit > 1.0f))
        return 0.0f;
    const float period = 2.0f * limit;
    return std::abs (x - std::round (x / period) * period);
}

int holdLengthFor (double sampleRate, float limit) noexcept
{
    const double h = std::round (sampleRate / (2.0 * (double) limit));
    return h >= 1.0 && h < 1.0e6 ? (int) h : (h >= 1.0e6 ? 1000000 : 1);
}

float quantumFor (float bits) noexcept { return std::pow (2.0f, bits - 1.0f); }

double sampleRootFor (int mode) noexcept
{
    return mode == 3 ? 8.176 : (mode == 4 ? 261.63 : 8372.0);
}

template <Form form>
float renderOscillator (OscState& s, int mode, float f, float fmAmount, float fmRatio, float limit, double sr,
                        const SampleView& sample) noexcept
{
    if constexpr (form == Form::module)
        mode = std::clamp (mode, 0, numModes - 1);
    else if (mode < 0)
        return 0.0f;

    const float g = sineOfCycles (s.fmPhase);
    {
        // The modulator is never folded and always subtracts one turn once.
        float p;
        if constexpr (form == Form::voice)
            p = (float) ((double) s.fmPhase + (double) f * (double) fmRatio / sr);
        else
            p = s.fmPhase + f * fmRatio / (float) sr;
        s.fmPhase = p >= 1.0f ? p - 1.0f : p;
    }
    const float m = f + g * fmAmount * f;

    switch (mode)
    {
        case 0:
            s.sawPhase = advance<form> (s.sawPhase, foldAroundLimit (m, limit), sr);
            return 2.0f * s.sawPhase - 1.0f;
        case 1:
            return additiveSaw<form> (s, m, limit, sr);
        case 2:
            s.harmonicPhases[0] = advance<form> (s.harmonicPhases[0], foldAroundLimit (m, limit), sr);
            return sineOfCycles (s.harmonicPhases[0]);
        default:
            break;
    }

    if (sample.data == nullptr || sample.length <= 0)
        return 0.0f;
    // The read index is the position truncated toward zero, so a position a
    // little below 0 (an FM sweep below 0 Hz with nothing folded) still reads
    // the first sample and moves on. Compared as a double first: a crafted
    // rate can carry the position far past what an int holds.
    if (! (s.samplePosition > -1.0 && s.samplePosition < (double) sample.length))
        return 0.0f;
    const float out = sample.data[(int) s.samplePosition];
    s.samplePosition += ((double) foldAroundLimit (m, limit) / sampleRootFor (mode)) * (sample.sourceRate / sr);
    return out;
}

template <Form form>
float renderChain (OscState& s, const ChainSettings& c, float f, double sr, const SampleView& sample) noexcept
{
    float x;
    if (c.sampleAndHold)
    {
        if (s.holdCounter < 1)
        {
            s.heldValue = renderOscillator<form> (s, c.mode, f, c.fmAmount, c.fmRatio, holdModeLimit, sr, sample);
            s.holdCounter = c.holdLength;
        }
        x = s.heldValue;
        s.holdCounter -= 1;
    }
    else
    {
        x = renderOscillator<form> (s, c.mode, f, c.fmAmount, c.fmRatio, c.limit, sr, sample);
    }
    if (c.wavefold)
        x = std::sin (x * halfPi);
    if (c.bits < 24.0f)
        x = std::round (x * c.quantum) / c.quantum;
    return x;
}

template float renderOscillator<Form::voice> (OscState&, int, float, float, float, float, double,
                                              const SampleView&) noexcept;
template float renderOscillator<Form::module> (OscState&, int, float, float, float, float, double,
                                               const SampleView&) noexcept;
template float renderChain<Form::voice> (OscState&, const ChainSettings&, float, double, const SampleView&) noexcept;
template float renderChain<Form::module> (OscState&, const ChainSettings&, float, double, const SampleView&) noexcept;
} // namespace brvl_jaggle
