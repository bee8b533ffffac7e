#pragma once

// The circulator's chain of two-pole all-pass stages for both channels at
// once: the two channels side by side in the low two lanes, each the
// arithmetic of one channel alone (the high lanes stay zero), every operand
// a whole aligned register. Stage i's state: s1 at state[i][0..1], s2 at
// [4..5]; its coefficients at coef[i]: g, a, k + g, 2g and 2k, four floats
// each. Per stage and channel:
//   v = ((x - (k + g) s1) - s2) a g,  bp = s1 + v,
//   s1 <- v + bp,  s2 <- s2 + 2g bp,  x <- x - 2k bp.

#include <algorithm>
#include <emmintrin.h>

namespace brimvale::fxdsp
{
enum AllpassCoefficient { apG = 0, apA = 4, apKG = 8, apTwoG = 12, apTwoK = 16 };

__attribute__ ((always_inline)) inline __m128 runAllpassChain (float (*state)[8], const float (*coef)[20], int n,
                                                               __m128 x) noexcept
{
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i)
    {
        float* st = state[i];
        const float* c = coef[i];
        const __m128 s1 = _mm_load_ps (st), s2 = _mm_load_ps (st + 4);
        const __m128 v =
            _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (_mm_load_ps (c + apKG), s1)), s2), _mm_load_ps (c + apA)),
                        _mm_load_ps (c + apG));
        const __m128 bp = _mm_add_ps (s1, v);
        _mm_store_ps (st, _mm_add_ps (v, bp));
        _mm_store_ps (st + 4, _mm_add_ps (s2, _mm_mul_ps (_mm_load_ps (c + apTwoG), bp)));
        x = _mm_sub_ps (x, _mm_mul_ps (_mm_load_ps (c + apTwoK), bp));
    }
    return x;
}

// The same operations in the three-operand encoding, for a processor that
// has it (see hasThreeOperandEncoding): without register copies a sample's
// chain takes fewer slots, so more of the next sample's chain fits beside it.
// No fused multiply-add is enabled here, so every result rounds as above.
__attribute__ ((target ("avx"))) inline __m128 runAllpassChainVex (float (*state)[8], const float (*coef)[20], int n,
                                                                    __m128 x) noexcept
{
    return runAllpassChain (state, coef, n, x);
}

inline bool hasThreeOperandEncoding() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init(); // may run before the library's own start-up code
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return has;
}
} // namespace brimvale::fxdsp

namespace brimvale::fxdsp
{
// The same stages over a run of samples as a wavefront: lane j of register q
// holds stage 4q + j, which at step t works on sample t - (4q + j), so the
// four stages in a register never wait on one another and every register of
// a step is independent of the others. Each stage still sees its samples in
// order with its own state, so every value rounds as in the chain above.
// Per channel c: stage i's state at s1[c][i] and s2[c][i], its coefficients
// at coef[c][i / 4][offset + i % 4] (the offsets of AllpassCoefficient).
// Lanes past the last stage hold zero coefficients and are never read.
struct AllpassWave
{
    static constexpr int maxStages = 64, maxRegisters = maxStages / 4;
    alignas (16) float s1[2][maxStages] = {};
    alignas (16) float s2[2][maxStages] = {};
    alignas (16) float coef[2][maxRegisters][20] = {};
};

// `length` samples of both channels (x[c][t], 1 <= n <= 64) through n stages
// into y[c][t]; the state in `w` moves on by those samples.
__attribute__ ((always_inline)) inline void runAllpassWave (AllpassWave& w, int n, const float* const* x,
                                                            float* const* y, int length) noexcept
{
    const int registers = (n + 3) / 4, lastRegister = (n - 1) / 4, lastLane = (n - 1) % 4;
    const __m128i laneIndex = _mm_setr_epi32 (0, 1, 2, 3);
    __m128 outs[2][AllpassWave::maxRegisters];
    for (int c = 0; c < 2; ++c)
        for (int q = 0; q < registers; ++q)
            outs[c][q] = _mm_setzero_ps();

    for (int t = 0; t < length + n - 1; ++t)
    {
        // Stage i has a sample at step t when t - length < i <= t.
        const int first = t - length + 1;
        const int qLow = first <= 0 ? 0 : first / 4, qHigh = std::min (registers - 1, t / 4);
        for (int q = qHigh; q >= qLow; --q)
        {
            const bool whole = 4 * q >= first && 4 * q + 3 <= t;
            __m128 valid = _mm_setzero_ps();
            if (! whole)
                valid = _mm_castsi128_ps (_mm_and_si128 (_mm_cmpgt_epi32 (laneIndex, _mm_set1_epi32 (first - 4 * q - 1)),
                                                         _mm_cmplt_epi32 (laneIndex, _mm_set1_epi32 (t - 4 * q + 1))));
            for (int c = 0; c < 2; ++c)
            {
                // Each lane takes what the stage before it gave one step ago.
                const __m128 before =
                    q == 0 ? _mm_set_ss (t < length ? x[c][t] : 0.0f)
                           : _mm_castsi128_ps (_mm_srli_si128 (_mm_castps_si128 (outs[c][q - 1]), 12));
                const __m128 in = _mm_or_ps (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (outs[c][q]), 4)), before);
                float* s1p = w.s1[c] + 4 * q;
                float* s2p = w.s2[c] + 4 * q;
                const float* k = w.coef[c][q];
                const __m128 s1 = _mm_load_ps (s1p), s2 = _mm_load_ps (s2p);
                const __m128 v = _mm_mul_ps (
                    _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (in, _mm_mul_ps (_mm_load_ps (k + apKG), s1)), s2), _mm_load_ps (k + apA)),
                    _mm_load_ps (k + apG));
                const __m128 bp = _mm_add_ps (s1, v);
                const __m128 newS1 = _mm_add_ps (v, bp);
                const __m128 newS2 = _mm_add_ps (s2, _mm_mul_ps (_mm_load_ps (k + apTwoG), bp));
                outs[c][q] = _mm_sub_ps (in, _mm_mul_ps (_mm_load_ps (k + apTwoK), bp));
                if (whole)
                {
                    _mm_store_ps (s1p, newS1);
                    _mm_store_ps (s2p, newS2);
                }
                else
                {
                    _mm_store_ps (s1p, _mm_or_ps (_mm_and_ps (valid, newS1), _mm_andnot_ps (valid, s1)));
                    _mm_store_ps (s2p, _mm_or_ps (_mm_and_ps (valid, newS2), _mm_andnot_ps (valid, s2)));
                }
            }
        }
        const int sample = t - (n - 1);
        if (sample >= 0)
        {
            alignas (16) float lanes[2][4];
            _mm_store_ps (lanes[0], outs[0][lastRegister]);
            _mm_store_ps (lanes[1], outs[1][lastRegister]);
            y[0][sample] = lanes[0][lastLane];
            y[1][sample] = lanes[1][lastLane];
        }
    }
}
// The same in the three-operand encoding (see runAllpassChainVex).
__attribute__ ((target ("avx"))) inline void runAllpassWaveVex (AllpassWave& w, int n, const float* const* x,
                                                                 float* const* y, int length) noexcept
{
    runAllpassWave (w, n, x, y, length);
}
} // namespace brimvale::fxdsp
