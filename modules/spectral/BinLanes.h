#pragma once

// Per-bin arithmetic of the spectral effects in SSE2 lanes, each giving the
// bits of the C library call it stands for, so that a type keeps its sound to
// the bit.
//
// binMagnitudes: |bin|, as std::abs / std::hypot give it for floats: the
// square root in double precision of the squares' sum, rounded once to float
// (the library's hypotf, checked against it over 4e8 pairs of every
// magnitude); a NaN goes through the library call itself.

#include <cmath>
#include <complex>

#include <emmintrin.h>

namespace brimvale::binlanes
{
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
} // namespace brimvale::binlanes
