#pragma once

// Per-bin arithmetic of the spectral effects in SSE2 lanes, each giving the
// bits of the C library call it stands for, so that a type keeps its sound to
// the bit.
//
// binMagnitudes: |bin|, as std::abs / std::hypot give it for floats: the
// square root in double precision of the squares' sum, rounded once to float
// (the library's hypotf, checked against it over 4e8 pairs of every
// magnitude); a NaN goes through the library call itself.
//
// binPhases: arg (bin), as std::arg / std::atan2 give it for floats: the
// classic float atan2f and its atanf (argument reduction in five intervals,
// an odd polynomial of eleven terms, the quadrant from the signs), branches
// turned into lane selects; zeros, infinities, NaNs, x = 1 and quotients
// beyond 2^60 go through the library call itself (checked against the
// library over 2.3e8 pairs).

#include <cmath>
#include <complex>
#include <cstdint>

#include <emmintrin.h>

namespace brimvale::binlanes
{
namespace detail
{
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

inline __m128 splat (float f) noexcept { return _mm_set1_ps (f); }
inline __m128i splat (std::int32_t i) noexcept { return _mm_set1_epi32 (i); }
inline __m128 below (__m128i bits, std::int32_t limit) noexcept
{
    return _mm_castsi128_ps (_mm_cmplt_epi32 (bits, splat (limit)));
}

// atanf of a >= 0 (+inf included), a NaN excepted.
inline __m128 atanOfMagnitude (__m128 a) noexcept
{
    const __m128i ia = _mm_castps_si128 (a);
    const __m128 one = splat (1.0f), oneHalf = splat (1.5f);
    const __m128 lowest = below (ia, 0x3ee00000); // below 0.4375: no reduction
    const __m128 r0 = below (ia, 0x3f300000), r1 = below (ia, 0x3f980000), r2 = below (ia, 0x401c0000);
    // (2a - 1) / (2 + a), (a - 1) / (a + 1), (a - 1.5) / (1 + 1.5a), -1 / a
    const __m128 num = select (r0, _mm_sub_ps (_mm_mul_ps (splat (2.0f), a), one),
                               select (r1, _mm_sub_ps (a, one), select (r2, _mm_sub_ps (a, oneHalf), splat (-1.0f))));
    const __m128 den = select (r0, _mm_add_ps (splat (2.0f), a),
                               select (r1, _mm_add_ps (a, one), select (r2, _mm_add_ps (one, _mm_mul_ps (oneHalf, a)), a)));
    const __m128 x = select (lowest, a, _mm_div_ps (num, den));
    const __m128 hi = select (r0, splat (4.6364760399e-01f),
                              select (r1, splat (7.8539812565e-01f), select (r2, splat (9.8279368877e-01f), splat (1.5707962513e+00f))));
    const __m128 lo = select (r0, splat (5.0121582440e-09f),
                              select (r1, splat (3.7748947079e-08f), select (r2, splat (3.4473217170e-08f), splat (7.5497894159e-08f))));

    const __m128 z = _mm_mul_ps (x, x), w = _mm_mul_ps (z, z);
    auto step = [w] (float c, __m128 acc) { return _mm_add_ps (splat (c), _mm_mul_ps (w, acc)); };
    const __m128 s1 = _mm_mul_ps (
        z, step (3.3333334327e-01f,
                 step (1.4285714924e-01f,
                       step (9.0908870101e-02f, step (6.6610731184e-02f, step (4.9768779427e-02f, splat (1.6285819933e-02f)))))));
    const __m128 s2 = _mm_mul_ps (
        w, step (-2.0000000298e-01f,
                 step (-1.1111110449e-01f, step (-7.6918758452e-02f, step (-5.8335702866e-02f, splat (-3.6531571299e-02f))))));
    const __m128 xs = _mm_mul_ps (x, _mm_add_ps (s1, s2));
    __m128 r = select (lowest, _mm_sub_ps (x, xs), _mm_sub_ps (hi, _mm_sub_ps (_mm_sub_ps (xs, lo), x)));
    r = select (below (ia, 0x31000000), a, r);                                   // below 2^-29: a
    return select (below (ia, 0x4c000000), r, splat (1.5707962513e+00f + 7.5497894159e-08f)); // from 2^25 on
}
} // namespace detail

// atan2f (y, x) of four lanes; false (nothing written) where a lane needs
// the library's special cases.
inline bool atan2Lanes (__m128 y, __m128 x, float* out) noexcept
{
    using namespace detail;
    const __m128i hx = _mm_castps_si128 (x), hy = _mm_castps_si128 (y);
    const __m128i ix = _mm_and_si128 (hx, splat (0x7fffffff)), iy = _mm_and_si128 (hy, splat (0x7fffffff));
    // Zero, infinite or NaN, x = 1, |y / x| beyond 2^60 either way.
    const __m128i k = _mm_srai_epi32 (_mm_sub_epi32 (iy, ix), 23);
    __m128i special = _mm_or_si128 (_mm_cmpeq_epi32 (ix, _mm_setzero_si128()), _mm_cmpeq_epi32 (iy, _mm_setzero_si128()));
    special = _mm_or_si128 (special, _mm_cmpgt_epi32 (ix, splat (0x7f7fffff)));
    special = _mm_or_si128 (special, _mm_cmpgt_epi32 (iy, splat (0x7f7fffff)));
    special = _mm_or_si128 (special, _mm_cmpeq_epi32 (hx, splat (0x3f800000)));
    special = _mm_or_si128 (special, _mm_or_si128 (_mm_cmpgt_epi32 (k, splat (60)), _mm_cmplt_epi32 (k, splat (-60))));
    if (_mm_movemask_epi8 (special) != 0)
        return false;

    const __m128 signBit = splat (-0.0f);
    const __m128 z = atanOfMagnitude (_mm_andnot_ps (signBit, _mm_div_ps (y, x)));
    const __m128 piLo = splat (-8.7422776573e-08f), pi = splat (3.1415927410e+00f);
    const __m128 yNegative = _mm_castsi128_ps (_mm_srai_epi32 (hy, 31));
    const __m128 xNegative = _mm_castsi128_ps (_mm_srai_epi32 (hx, 31));
    // x > 0: z with y's sign; x < 0: pi - (z - pi_lo) or (z - pi_lo) - pi.
    const __m128 right = _mm_xor_ps (z, _mm_and_ps (yNegative, signBit));
    const __m128 zl = _mm_sub_ps (z, piLo);
    const __m128 left = select (yNegative, _mm_sub_ps (zl, pi), _mm_sub_ps (pi, zl));
    _mm_storeu_ps (out, select (xNegative, left, right));
    return true;
}

// out[k] = |bins[k]| for k < n. Real-time safe.
inline void binMagnitudes (const std::complex<float>* bins, int n, float* out) noexcept
{
    const float* x = reinterpret_cast<const float*> (bins);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 a = _mm_loadu_ps (x + 2 * k), b = _mm_loadu_ps (x + 2 * k + 4);
        auto pair = [] (__m128 v) {
            const __m128d lo = _mm_cvtps_pd (v), hi = _mm_cvtps_pd (_mm_movehl_ps (v, v));
            const __m128d l2 = _mm_mul_pd (lo, lo), h2 = _mm_mul_pd (hi, hi);
            const __m128d sum = _mm_add_pd (_mm_unpacklo_pd (l2, h2), _mm_unpackhi_pd (l2, h2));
            return _mm_cvtpd_ps (_mm_sqrt_pd (sum));
        };
        const __m128 m = _mm_movelh_ps (pair (a), pair (b));
        if (_mm_movemask_ps (_mm_cmpunord_ps (m, m)) == 0)
        {
            _mm_storeu_ps (out + k, m);
            continue;
        }
        for (int j = k; j < k + 4; ++j)
            out[j] = std::abs (bins[j]);
    }
    for (; k < n; ++k)
        out[k] = std::abs (bins[k]);
}

// out[k] = arg (bins[k]) for k < n. Real-time safe.
inline void binPhases (const std::complex<float>* bins, int n, float* out) noexcept
{
    const float* v = reinterpret_cast<const float*> (bins);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 a = _mm_loadu_ps (v + 2 * k), b = _mm_loadu_ps (v + 2 * k + 4);
        const __m128 re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        if (! atan2Lanes (im, re, out + k))
            for (int j = k; j < k + 4; ++j)
                out[j] = std::arg (bins[j]);
    }
    for (; k < n; ++k)
        out[k] = std::arg (bins[k]);
}
} // namespace brimvale::binlanes
