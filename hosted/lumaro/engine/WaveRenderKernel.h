/*
 * Renders a span of samples for four lanes and returns the phase it ended on, which the caller
 * passes in again as the start of the next span. For each sample it steps the ramps and the phase,
 * lets the mode turn the phase into a read position, splits that into a table index and a
 * fraction, interpolates between four table points and adds or mixes the result into the output.
 * The parameters are read only; what changes is the output and, in a final mix, the two running
 * gains. Phases are 32-bit integers throughout, so wrapping at the cycle's end comes from integer
 * overflow.
 */
#pragma once

// The innermost loop of Lumaro's wavetable oscillator: four lanes, each
// with its own 32-bit phase (2^32 per cycle, wrapping), read from its own
// band-limited cycle with a four-point Catmull-Rom read at a position the
// distortion mode forms, crossfading from the previous cycle when asked.
// Mode, crossfade and finish are template arguments, so no per-sample
// branch on them remains.
//
// Conversions follow the SSE rule: float to int32 rounds to nearest, ties
// to even, and gives -2^31 outside the 32-bit range and for NaN.

#include "hosted/lumaro/engine/PolyFloat.h"

#include <emmintrin.h>

#include <cstdint>

namespace brvl_lumaro::rozoz
{
// Sync to Pulse have the values 1 to 6, the same numbers isPhaseWarp accepts as distortion types,
// so a mode inserted among them would break the match.
enum class WaveRenderMode
{
    None,
    Sync,
    Formant,
    Quantize,
    Bend,
    Squeeze,
    Pulse,
    FmPerLane,
    FmFromFirstVoice,
    FmFromSecondVoice,
    RmPerLane,
    RmFromFirstVoice,
    RmFromSecondVoice,
    kNumModes
};

// The mode of a distortion type: 0..6 their own, 7..9 FM and 10..12 RM by
// which voices play; anything else plays undistorted.
WaveRenderMode waveRenderModeFor (int distortionType, bool firstVoiceActive, bool secondVoiceActive);
// Takes a distortion type, not a mode: 0, negative numbers and everything from 7 up give false.
inline bool isPhaseWarp (int distortionType) { return distortionType >= 1 && distortionType <= 6; }

struct WaveRenderParams
{
    // The span is start up to but not including end. The per-sample arrays below are read at these
    // indices, while the output is written from index 0.
    int start = 0;
    int end = 0;
    // Length in samples of the Start to End ramps, counted from sample 0 and not from start, so
    // spans of one block continue the same line. It is a divisor and must not be 0.
    int rampLength = 1;
    __m128i phase = _mm_setzero_si128();
    poly_float incrementScaleEnd { 1.0f }, incrementScaleStart { 1.0f };
    // Lane masks that only the Octave shape reads.
    poly_lane_mask octaveUp, octaveDown;
    // Offsets in phase units, where 2^30 is a quarter of a cycle.
    __m128i phaseOffsetEnd = _mm_setzero_si128(), phaseOffsetStart = _mm_setzero_si128();
    poly_float distortionEnd, distortionStart;
    int crossfadeLength = 1;
    // Samples each lane has already faded. Nothing clamps the fade, so position plus span length
    // must not exceed crossfadeLength: with length 100, position 99 gives the last weight, exactly
    // 1.
    __m128i crossfadePosition = _mm_setzero_si128();
    // Read only by the FM and RM modes, so it may stay null for the others.
    const poly_float* modulator = nullptr;
    // Phase units per sample: 2^32 / 100 plays one cycle in 100 samples.
    const poly_float* increments = nullptr;
    // Added for every sample in every mode, so it needs an entry for the whole span even when
    // there is no modulation.
    const __m128i* phaseModulation = nullptr;
    // One cycle per lane. Indices run from 0 to 2047 and each read takes four floats, so 2051 must
    // be readable. Phase zero lands on element 1, with element 0 as its left neighbour.
    const float* fromFrames[4] = {};
    // Read only by the Crossfade and Octave shapes; Plain plays fromFrames alone.
    const float* toFrames[4] = {};
};

// The gains are pointers so that their running values carry over to the caller's next span. first
// scales the wave rendered here, others what the output already holds.
struct FinalMixGains
{
    poly_float* first;
    poly_float firstStep;
    poly_float* others;
    poly_float othersStep;
};

namespace kernel
{
inline __m128i toInt (__m128 x) { return _mm_cvtps_epi32 (x); }
inline __m128 toFloat (__m128i x) { return _mm_cvtepi32_ps (x); }
inline __m128i add (__m128i a, __m128i b) { return _mm_add_epi32 (a, b); }
inline __m128i sub (__m128i a, __m128i b) { return _mm_sub_epi32 (a, b); }
// Adding 2^31 moves a phase by half a cycle; since it wraps, adding and subtracting it are the
// same.
inline __m128i halfCycle() { return _mm_set1_epi32 (INT32_MIN); }
inline __m128 absf (__m128 x) { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }

// The parabolic half sine of the Formant window and the output stage.
inline __m128 parabolicSine (__m128 x)
{
    // One full sine over x from -0.5 to 0.5. For x = 0.25 this gives 0.25 * (8 - 4) = 1, and for 0
    // and 0.5 it gives 0.
    const __m128 y = _mm_mul_ps (x, _mm_sub_ps (_mm_set1_ps (8.0f), _mm_mul_ps (_mm_set1_ps (16.0f), absf (x))));
    // Bends the parabola towards a true sine and keeps the peak, as 0.776 + 0.224 = 1. At x =
    // 0.125, y is 0.75 and the result 0.708, against 0.7071 for the sine.
    return _mm_mul_ps (y, _mm_add_ps (_mm_set1_ps (0.776f), _mm_mul_ps (_mm_set1_ps (0.224f), absf (y))));
}

// Lanes 0 and 1 belong to the first voice, 2 and 3 to the second. A modulator (a, b, c, d) becomes
// (a, b, a, b) in the first-voice modes and (c, d, c, d) in the second-voice modes, so one voice
// modulates both.
template <WaveRenderMode mode>
inline __m128 arrangeModulator (__m128 m)
{
    if constexpr (mode == WaveRenderMode::FmFromFirstVoice || mode == WaveRenderMode::RmFromFirstVoice)
        return _mm_shuffle_ps (m, m, _MM_SHUFFLE (1, 0, 1, 0));
    else if constexpr (mode == WaveRenderMode::FmFromSecondVoice || mode == WaveRenderMode::RmFromSecondVoice)
        return _mm_shuffle_ps (m, m, _MM_SHUFFLE (3, 2, 3, 2));
    else
        return m;
}

constexpr bool usesAmount (WaveRenderMode mode) { return mode != WaveRenderMode::None; }
constexpr bool isFm (WaveRenderMode m)
{
    return m == WaveRenderMode::FmPerLane || m == WaveRenderMode::FmFromFirstVoice || m == WaveRenderMode::FmFromSecondVoice;
}
constexpr bool isRm (WaveRenderMode m)
{
    return m == WaveRenderMode::RmPerLane || m == WaveRenderMode::RmFromFirstVoice || m == WaveRenderMode::RmFromSecondVoice;
}

// Read position R and gain g of one sample: p the lane phase with its phase
// modulation, c the phase offset, e the amount in the mode's own unit.
template <WaveRenderMode mode>
inline __m128i readPosition (__m128i p, __m128i c, __m128 e, const poly_float* modulator, int s, __m128& g)
{
    // Powers of two are exact in float, so scaling by them adds no rounding error.
    constexpr float k2to32 = 4294967296.0f, k2toMinus32 = 1.0f / 4294967296.0f;
    if constexpr (mode == WaveRenderMode::Sync || mode == WaveRenderMode::Formant)
    {
        // The signed distance from mid-cycle, so the scaling below stretches the wave around its
        // middle.
        const __m128 k = toFloat (add (p, halfCycle()));
        // The shift multiplies by 16, so e = 1/16 leaves the phase unchanged and e up to 1 fits
        // the conversion. With e = 1/8 a quarter cycle gives k = -2^30, then -2^27, then -2^31,
        // and the half cycle added at the end makes it phase 0: the wave runs at twice the speed.
        const __m128i r = _mm_slli_epi32 (toInt (_mm_mul_ps (k, e)), 4);
        if constexpr (mode == WaveRenderMode::Formant)
        {
            // Maps the cycle to 0 to 0.5, half a sine: the gain is 0 at both ends of the cycle and
            // 1 in the middle, which hides the jump where the stretched wave restarts.
            const __m128 x = _mm_add_ps (_mm_mul_ps (toFloat (add (p, _mm_set1_epi32 (INT32_MAX))), _mm_set1_ps (1.0f / 8589934592.0f)),
                                         _mm_set1_ps (0.25f));
            g = parabolicSine (x);
        }
        return add (add (r, c), halfCycle());
    }
    else if constexpr (mode == WaveRenderMode::Quantize)
    {
        const __m128 x = toFloat (p);
        const __m128 o = _mm_mul_ps (toFloat (c), _mm_set1_ps (k2toMinus32));
        // e is the number of steps per cycle and must not be 0. With e = 4 and no offset, phase
        // 0.3 gives 1.2, rounds to 1 and is read at 0.25. The offset moves the grid of steps and
        // is taken out again below, so it is not added to the position.
        const __m128i k = toInt (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (k2toMinus32), _mm_mul_ps (x, e)), o));
        return toInt (_mm_div_ps (_mm_mul_ps (_mm_set1_ps (k2to32), _mm_sub_ps (toFloat (k), o)), e));
    }
    else if constexpr (mode == WaveRenderMode::Bend)
    {
        // Phase relative to the offset, moved to the range 0 to 1 for the cubic below.
        const __m128 x = _mm_add_ps (_mm_mul_ps (toFloat (sub (p, c)), _mm_set1_ps (k2toMinus32)), _mm_set1_ps (0.5f));
        const __m128 x2 = _mm_mul_ps (x, x), x3 = _mm_mul_ps (x2, x);
        const __m128 a = _mm_mul_ps (_mm_set1_ps (2.0f), _mm_sub_ps (e, _mm_mul_ps (e, e)));
        const __m128 e3 = _mm_mul_ps (_mm_set1_ps (3.0f), e);
        // A cubic Bezier curve from 0 to 1 with inner points (3e - a) / 3 and (3e + a) / 3. At e =
        // 0.5 these are 1/3 and 2/3 and the phase is unchanged; e = 0 gives x^3, so 0.5 reads at
        // 0.125, and e = 1 gives the mirrored curve.
        const __m128 y = _mm_add_ps (_mm_add_ps (x3, _mm_mul_ps (_mm_sub_ps (x2, x3), _mm_add_ps (a, e3))),
                                     _mm_mul_ps (_mm_add_ps (_mm_sub_ps (x, _mm_mul_ps (_mm_set1_ps (2.0f), x2)), x3), _mm_sub_ps (e3, a)));
        // y = 1 would be 2^31, which converts to -2^31: the same phase as y = 0, so the cycle
        // closes.
        return add (toInt (_mm_mul_ps (_mm_set1_ps (k2to32), _mm_sub_ps (y, _mm_set1_ps (0.5f)))), c);
    }
    else if constexpr (mode == WaveRenderMode::Squeeze)
    {
        const __m128 d = toFloat (sub (p, c));
        const __m128 a = absf (d);
        const __m128 half = _mm_set1_ps (2147483648.0f);
        // Upper and lower meet at a = e * 2^30, where both give 2^30, a quarter cycle. With e =
        // 0.5 that point is reached after an eighth of a cycle, and e = 1 changes nothing. Both
        // are computed for all lanes and the mask picks one; for e between 0 and 2, ends excluded,
        // neither divisor is 0.
        const __m128 upper = _mm_sub_ps (half, _mm_div_ps (_mm_sub_ps (half, a), _mm_sub_ps (_mm_set1_ps (2.0f), e)));
        const __m128 lower = _mm_div_ps (a, e);
        const __m128 useUpper = _mm_cmplt_ps (_mm_mul_ps (e, _mm_set1_ps (1073741824.0f)), a);
        __m128 s = _mm_or_ps (_mm_and_ps (useUpper, upper), _mm_andnot_ps (useUpper, lower));
        const __m128 positive = _mm_cmpgt_ps (d, _mm_setzero_ps());
        // Puts the sign back, as the curve was worked out on the distance alone; both halves of
        // the cycle are warped alike.
        s = _mm_or_ps (_mm_and_ps (positive, s), _mm_andnot_ps (positive, _mm_sub_ps (_mm_setzero_ps(), s)));
        return add (toInt (s), c);
    }
    else if constexpr (mode == WaveRenderMode::Pulse)
    {
        // With e = 2 the wave fits into half the cycle: phase 0.1 reads at 0.2, while 0.4 would
        // read at 0.8 and is clamped to half a cycle.
        const __m128 d = _mm_min_ps (_mm_set1_ps (2147483648.0f), _mm_max_ps (_mm_mul_ps (toFloat (p), e), _mm_set1_ps (-2147483648.0f)));
        const __m128i k = toInt (d);
        // Both clamp limits convert to -2^31, so one comparison finds the lanes past the squeezed
        // wave and silences them.
        g = _mm_andnot_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (k, halfCycle())), _mm_set1_ps (1.0f));
        return add (k, c);
    }
    else if constexpr (isFm (mode))
    {
        const __m128 m = arrangeModulator<mode> (modulator[s].value);
        // 2^29 times the 48 below is six cycles, so e * m = 0.05 shifts the read by 0.3 of a
        // cycle. Converting before the multiplication keeps products below 4 in range, and the
        // integer steps after it may wrap.
        const __m128i o = toInt (_mm_mul_ps (_mm_mul_ps (e, m), _mm_set1_ps (536870912.0f)));
        // 48 o as (o << 5) + (o << 4): SSE2 has no 32-bit multiply.
        return add (add (p, c), add (_mm_slli_epi32 (o, 5), _mm_slli_epi32 (o, 4)));
    }
    else if constexpr (isRm (mode))
    {
        const __m128 m = arrangeModulator<mode> (modulator[s].value);
        // Fades from no effect to full ring modulation: e = 0 gives gain 1, e = 1 gives m itself,
        // and e = 0.5 with m = -1 gives 0.
        g = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (e, _mm_sub_ps (m, _mm_set1_ps (1.0f))));
        return add (p, c);
    }
    else
        return add (p, c);
}

// Four-point reads of four lanes at their indices, as four vectors of
// sample k (k = 0..3) across the lanes.
inline void gather (const float* const* frames, __m128i index, __m128& y0, __m128& y1, __m128& y2, __m128& y3)
{
    alignas (16) int32_t i[4];
    _mm_store_si128 ((__m128i*) i, index);
    // Each load takes four neighbouring floats of one lane, at any alignment; the transpose then
    // turns lanes into rows, so y0 holds the first point of every lane.
    y0 = _mm_loadu_ps (frames[0] + i[0]);
    y1 = _mm_loadu_ps (frames[1] + i[1]);
    y2 = _mm_loadu_ps (frames[2] + i[2]);
    y3 = _mm_loadu_ps (frames[3] + i[3]);
    _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
}

// Interpolates between y1 and y2, with y0 and y3 shaping the slope. The weights add up to 1: t = 0
// gives y1 exactly, and t = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
inline __m128 catmullRom (__m128 t, __m128 y0, __m128 y1, __m128 y2, __m128 y3)
{
    const __m128 h = _mm_mul_ps (t, _mm_set1_ps (0.5f));
    const __m128 u = _mm_mul_ps (h, t), q = _mm_mul_ps (u, t);
    const __m128 w0 = _mm_sub_ps (_mm_sub_ps (_mm_add_ps (u, u), q), h);
    const __m128 w1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (3.0f), q), _mm_mul_ps (_mm_set1_ps (5.0f), u)), _mm_set1_ps (1.0f));
    const __m128 w2 = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (4.0f), u), h), _mm_mul_ps (_mm_set1_ps (3.0f), q));
    const __m128 w3 = _mm_sub_ps (q, u);
    return _mm_add_ps (_mm_add_ps (_mm_mul_ps (w0, y0), _mm_mul_ps (w1, y1)), _mm_add_ps (_mm_mul_ps (w2, y2), _mm_mul_ps (w3, y3)));
}

// The top 11 bits select one of 2048 points, the low 21 the fraction, always below 1 and exact in
// a float. Half a cycle, 2^31, gives index 1024 and t = 0. The shift is unsigned, so no index is
// negative.
inline void splitPosition (__m128i r, __m128i& index, __m128& t)
{
    index = _mm_srli_epi32 (r, 21);
    t = _mm_mul_ps (toFloat (_mm_and_si128 (r, _mm_set1_epi32 ((1 << 21) - 1))), _mm_set1_ps (1.0f / 2097152.0f));
}

// Without gains the wave is added to the output, so several renders can pile up. With gains each
// is stepped before use and left at the last sample's value for the next span.
inline void finish (poly_float* out, int j, __m128 x, const FinalMixGains* gains)
{
    if (gains == nullptr)
        out[j].value = _mm_add_ps (out[j].value, x);
    else
    {
        *gains->first += gains->firstStep;
        *gains->others += gains->othersStep;
        out[j].value = _mm_add_ps (_mm_mul_ps (out[j].value, gains->others->value), _mm_mul_ps (x, gains->first->value));
    }
}

// Octave-shifted reads of the cycle faded from: twice the read phase in
// octave-up lanes, half of it (after the doubling) in octave-down lanes.
inline __m128i shiftOctave (__m128i r, const WaveRenderParams& params)
{
    // The shift drops the top bit, which is the wrap: phase 0.75 becomes 0.5.
    const __m128i doubled = _mm_slli_epi32 (r, 1);
    r = _mm_or_si128 (_mm_and_si128 (params.octaveUp.value, doubled), _mm_andnot_si128 (params.octaveUp.value, r));
    // An unsigned shift, so the halved phase covers only the first half of the cycle.
    const __m128i halved = _mm_srli_epi32 (r, 1);
    return _mm_or_si128 (_mm_and_si128 (params.octaveDown.value, halved), _mm_andnot_si128 (params.octaveDown.value, r));
}

// Plain reads one set of cycles, Crossfade both at the same position, and Octave shifts only the
// read of the cycle being left.
enum class Shape
{
    Plain,
    Crossfade,
    Octave
};

// An empty or reversed span returns the phase as given and writes nothing.
template <WaveRenderMode mode, Shape shape, bool finalMix>
__m128i renderWaveLanes (const WaveRenderParams& params, poly_float* output, const FinalMixGains* gains)
{
    const int n = params.end - params.start;
    if (n <= 0)
        return params.phase;
    const float r = 1.0f / (float) params.rampLength;
    const __m128 startF = _mm_set1_ps ((float) params.start);
    // Step per sample. The ramp is stepped before it is used, so sample s gets (s + 1) /
    // rampLength of the way: with length 64 and start 16 the first sample is at 17/64, and sample
    // 63 reaches End.
    const __m128 ds = _mm_mul_ps (_mm_sub_ps (params.incrementScaleEnd.value, params.incrementScaleStart.value), _mm_set1_ps (r));
    __m128 sc = _mm_add_ps (params.incrementScaleStart.value, _mm_mul_ps (startF, ds));
    // The difference wraps and is read as signed, so the offset takes the short way round: from
    // 0.9 to 0.1 of a cycle it moves by +0.2.
    const __m128i dc = kernel::toInt (_mm_mul_ps (kernel::toFloat (kernel::sub (params.phaseOffsetEnd, params.phaseOffsetStart)), _mm_set1_ps (r)));
    // start x dc, wrapping, without a 32-bit multiply.
    __m128i c = params.phaseOffsetStart;
    {
        alignas (16) uint32_t d[4], c0[4];
        _mm_store_si128 ((__m128i*) d, dc);
        _mm_store_si128 ((__m128i*) c0, c);
        // Unsigned arithmetic because it wraps by definition; a negative step still comes out
        // right.
        for (int l = 0; l < 4; ++l)
            c0[l] += (uint32_t) params.start * d[l];
        c = _mm_load_si128 ((const __m128i*) c0);
    }
    __m128 de = _mm_setzero_ps(), e = _mm_setzero_ps();
    if constexpr (usesAmount (mode))
    {
        de = _mm_mul_ps (_mm_sub_ps (params.distortionEnd.value, params.distortionStart.value), _mm_set1_ps (r));
        e = _mm_add_ps (params.distortionStart.value, _mm_mul_ps (startF, de));
    }
    __m128 dv = _mm_setzero_ps(), v = _mm_setzero_ps();
    if constexpr (shape != Shape::Plain)
    {
        dv = _mm_set1_ps (1.0f / (float) params.crossfadeLength);
        // The first sample already gets one step of the fade, so the last of crossfadeLength
        // samples plays the new cycle alone.
        v = _mm_mul_ps (kernel::toFloat (_mm_add_epi32 (params.crossfadePosition, _mm_set1_epi32 (1))), dv);
    }
    __m128i ph = params.phase;
    // Without a final mix the gains argument is ignored and finish() adds to the output.
    const FinalMixGains* mix = finalMix ? gains : nullptr;

    for (int j = 0; j < n; ++j)
    {
        const int s = params.start + j;
        sc = _mm_add_ps (sc, ds);
        c = kernel::add (c, dc);
        if constexpr (usesAmount (mode))
            e = _mm_add_ps (e, de);
        // Stepped before the read, so the returned phase is that of the last sample rendered,
        // without its modulation: phaseModulation goes into p and never accumulates.
        ph = kernel::add (ph, kernel::toInt (_mm_mul_ps (params.increments[s].value, sc)));
        const __m128i p = kernel::add (ph, params.phaseModulation[s]);

        __m128 g = _mm_set1_ps (1.0f);
        // The octave-shift reads play the cycles undistorted, at the phase
        // and its phase modulation alone.
        const __m128i position = (shape == Shape::Octave) ? p : readPosition<mode> (p, c, e, params.modulator, s, g);
        __m128i index;
        __m128 t;
        splitPosition (position, index, t);
        __m128 y0, y1, y2, y3;
        __m128 x;
        if constexpr (shape == Shape::Plain)
        {
            gather (params.fromFrames, index, y0, y1, y2, y3);
            x = catmullRom (t, y0, y1, y2, y3);
        }
        else
        {
            __m128 z0, z1, z2, z3;
            gather (params.toFrames, index, z0, z1, z2, z3);
            const __m128 to = catmullRom (t, z0, z1, z2, z3);
            if constexpr (shape == Shape::Octave)
            {
                __m128i fromIndex;
                __m128 fromT;
                splitPosition (shiftOctave (position, params), fromIndex, fromT);
                gather (params.fromFrames, fromIndex, y0, y1, y2, y3);
                const __m128 from = catmullRom (fromT, y0, y1, y2, y3);
                x = _mm_add_ps (from, _mm_mul_ps (v, _mm_sub_ps (to, from)));
            }
            else
            {
                gather (params.fromFrames, index, y0, y1, y2, y3);
                const __m128 from = catmullRom (t, y0, y1, y2, y3);
                x = _mm_add_ps (from, _mm_mul_ps (v, _mm_sub_ps (to, from)));
            }
            v = _mm_add_ps (v, dv);
        }
        // Leaves out the multiplication where no mode has set a gain and g is still 1.
        if constexpr (shape != Shape::Octave && mode != WaveRenderMode::None)
            x = _mm_mul_ps (x, g);
        finish (output, j, x, mix);
    }
    return ph;
}
} // namespace kernel
} // namespace brvl_lumaro::rozoz
