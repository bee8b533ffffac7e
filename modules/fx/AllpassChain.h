#pragma once

// The circulator's chain of two-pole all-pass stages for both channels at
// once: the two channels side by side in the low two lanes, each the
// arithmetic of one channel alone (the high lanes stay zero), every operand
// a whole aligned register. Stage i's state: s1 at state[i][0..1], s2 at
// [4..5]; its coefficients at coef[i]: g, a, k + g, 2g and 2k, four floats
// each. Per stage and channel:
//   v = ((x - (k + g) s1) - s2) a g,  bp = s1 + v,
//   s1 <- v + bp,  s2 <- s2 + 2g bp,  x <- x - 2k bp.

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
