#pragma once

// The hyperbolic tangent of four floats in one SSE2 pass, worked out in
// double and rounded once, so each lane is within half a float ulp of the
// true value bar a rare tie (the library's tanhf gives up to one ulp). The
// scalar form runs the same instructions on one lane: a type that keeps its
// voices in lanes and falls back to single voices gets the same bits on both
// paths.

#include <emmintrin.h>

namespace brimvale
{
namespace lanetanh
{
    // tanh of two doubles: expm1 (2|x|) = 2^k expm1 (r) + 2^k - 1 with
    // |r| <= ln 2 / 2, tanh = t / (t + 2), the sign put back. Beyond 10 every
    // float rounds to 1, so the argument is held there; NaN stays NaN.
    inline __m128d tanh2 (__m128d x) noexcept
    {
        const __m128d signBit = _mm_set1_pd (-0.0);
        const __m128d sign = _mm_and_pd (x, signBit);
        const __m128d nan = _mm_cmpunord_pd (x, x);
        const __m128d a = _mm_min_pd (_mm_andnot_pd (signBit, x), _mm_set1_pd (10.0));
        const __m128d u = _mm_add_pd (a, a);

        const __m128i k = _mm_cvtpd_epi32 (_mm_mul_pd (u, _mm_set1_pd (1.4426950408889634)));
        const __m128d kd = _mm_cvtepi32_pd (k);
        // ln 2 in two parts; k * ln2Hi is exact for the k met here.
        const __m128d r = _mm_sub_pd (_mm_sub_pd (u, _mm_mul_pd (kd, _mm_set1_pd (6.93147180369123816490e-01))),
                                      _mm_mul_pd (kd, _mm_set1_pd (1.90821492927058770002e-10)));

        // expm1 (r) to 1e-14: the Taylor series to r^11, in pairs so the
        // chain from r to the result stays short.
        const __m128d r2 = _mm_mul_pd (r, r), r4 = _mm_mul_pd (r2, r2), r8 = _mm_mul_pd (r4, r4);
        const auto pair = [r] (double a, double b) noexcept {
            return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (_mm_set1_pd (b), r));
        };
        const __m128d q0 = pair (1.0 / 2.0, 1.0 / 6.0), q1 = pair (1.0 / 24.0, 1.0 / 120.0),
                      q2 = pair (1.0 / 720.0, 1.0 / 5040.0), q3 = pair (1.0 / 40320.0, 1.0 / 362880.0),
                      q4 = pair (1.0 / 3628800.0, 1.0 / 39916800.0);
        const __m128d q01 = _mm_add_pd (q0, _mm_mul_pd (q1, r2)), q23 = _mm_add_pd (q2, _mm_mul_pd (q3, r2));
        const __m128d q = _mm_add_pd (_mm_add_pd (q01, _mm_mul_pd (q23, r4)), _mm_mul_pd (q4, r8));
        const __m128d p = _mm_add_pd (r, _mm_mul_pd (r2, q));

        // 2^k from its exponent bits.
        const __m128i biased = _mm_add_epi32 (k, _mm_set1_epi32 (1023));
        const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), 52));
        const __m128d t = _mm_add_pd (_mm_mul_pd (scale, p), _mm_sub_pd (scale, _mm_set1_pd (1.0)));
        const __m128d y = _mm_or_pd (_mm_div_pd (t, _mm_add_pd (t, _mm_set1_pd (2.0))), sign);
        return _mm_or_pd (_mm_and_pd (nan, x), _mm_andnot_pd (nan, y));
    }
} // namespace lanetanh

inline __m128 laneTanh (__m128 x) noexcept
{
    const __m128 low = _mm_cvtpd_ps (lanetanh::tanh2 (_mm_cvtps_pd (x)));
    const __m128 high = _mm_cvtpd_ps (lanetanh::tanh2 (_mm_cvtps_pd (_mm_movehl_ps (x, x))));
    return _mm_movelh_ps (low, high);
}

inline float laneTanh (float x) noexcept
{
    return _mm_cvtss_f32 (_mm_cvtpd_ps (lanetanh::tanh2 (_mm_set1_pd ((double) x))));
}
} // namespace brimvale
