#pragma once

// The double-precision sine (and cosine) of two lanes in one SSE2 pass, for the slow
// delay-line modulation of the reverbs: |x| up to 2^20, the argument brought
// to a quarter turn with pi/2 in three parts (the first two come off
// exactly, the rest is carried as a tail), then the classic odd and even
// polynomials of a quarter turn. Within one unit in the last place of the
// exact sine: it gives the C library's sin for about 97 of 100 arguments and
// differs in the last bit for the rest.

#include <emmintrin.h>

namespace brimvale::fxdsp
{
// sin x and cos x of two lanes.
inline void laneSinCos (__m128d x, __m128d& sine, __m128d& cosine) noexcept
{
    const __m128d twoOverPi = _mm_set1_pd (6.36619772367581382433e-01);
    // Nearest quarter turn, as an integer held in a double.
    const __m128d shifter = _mm_set1_pd (6755399441055744.0); // 1.5 * 2^52
    const __m128d n = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (x, twoOverPi), shifter), shifter);
    // x - n pi/2 as head + tail: the first two 33-bit parts of pi/2 come off
    // exactly, the rest is carried in the tail.
    const __m128d t0 = _mm_sub_pd (x, _mm_mul_pd (n, _mm_set1_pd (1.57079632673412561417e+00)));
    const __m128d w1 = _mm_mul_pd (n, _mm_set1_pd (6.07710050630396597660e-11));
    const __m128d r = _mm_sub_pd (t0, w1);
    const __m128d w = _mm_sub_pd (_mm_mul_pd (n, _mm_set1_pd (2.02226624879595063154e-21)),
                                  _mm_sub_pd (_mm_sub_pd (t0, r), w1));
    const __m128d head = _mm_sub_pd (r, w);
    const __m128d tail = _mm_sub_pd (_mm_sub_pd (r, head), w);

    const __m128d z = _mm_mul_pd (head, head);
    auto poly = [z] (double c, __m128d acc) { return _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (z, acc)); };
    const __m128d half = _mm_set1_pd (0.5);
    // sin = head - ((z (tail/2 - v p) - tail) - v S1), v = z head
    const __m128d ps = poly (8.33333333332248946124e-03,
                             poly (-1.98412698298579493134e-04,
                                   poly (2.75573137070700676789e-06,
                                         poly (-2.50507602534068634195e-08, _mm_set1_pd (1.58969099521155010221e-10)))));
    const __m128d v = _mm_mul_pd (z, head);
    const __m128d sinR = _mm_sub_pd (
        head, _mm_sub_pd (_mm_sub_pd (_mm_mul_pd (z, _mm_sub_pd (_mm_mul_pd (half, tail), _mm_mul_pd (v, ps))), tail),
                          _mm_mul_pd (v, _mm_set1_pd (-1.66666666666666324348e-01))));
    // cos = w + (((1 - w) - z/2) + (z pc - head tail)), w = 1 - z/2
    const __m128d pc = _mm_mul_pd (
        z, poly (4.16666666666666019037e-02,
                 poly (-1.38888888888741095749e-03,
                       poly (2.48015872894767294178e-05,
                             poly (-2.75573143513906633035e-07,
                                   poly (2.08757232129817482790e-09, _mm_set1_pd (-1.13596475577881948265e-11)))))));
    const __m128d one = _mm_set1_pd (1.0), hz = _mm_mul_pd (half, z), wc = _mm_sub_pd (one, hz);
    const __m128d cosR = _mm_add_pd (wc, _mm_add_pd (_mm_sub_pd (_mm_sub_pd (one, wc), hz),
                                                     _mm_sub_pd (_mm_mul_pd (z, pc), _mm_mul_pd (head, tail))));

    // Quadrant q: sin is sin r, cos r, -sin r, -cos r; cos is cos r, -sin r,
    // -cos r, sin r.
    const __m128i q = _mm_cvttpd_epi32 (n); // two integers in the low half
    const __m128i q64 = _mm_shuffle_epi32 (q, _MM_SHUFFLE (1, 1, 0, 0));
    auto bit = [] (__m128i qq, int b) {
        return _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (qq, _mm_set1_epi32 (b)), _mm_set1_epi32 (b)));
    };
    const __m128d odd = bit (q64, 1), signBit = _mm_set1_pd (-0.0);
    const __m128d sinNegative = bit (q64, 2), cosNegative = bit (_mm_add_epi32 (q64, _mm_set1_epi32 (1)), 2);
    const __m128d s = _mm_or_pd (_mm_and_pd (odd, cosR), _mm_andnot_pd (odd, sinR));
    const __m128d c = _mm_or_pd (_mm_and_pd (odd, sinR), _mm_andnot_pd (odd, cosR));
    sine = _mm_xor_pd (s, _mm_and_pd (sinNegative, signBit));
    cosine = _mm_xor_pd (c, _mm_and_pd (cosNegative, signBit));
}

inline __m128d laneSin (__m128d x) noexcept
{
    __m128d s, c;
    laneSinCos (x, s, c);
    return s;
}

// The phases of two modulated delay lines a step on (kept in [0, 1)), and
// their sines: turned on by the step's (cos, sin), or worked out afresh from
// the phases when `fresh`. Returns the sines; their cosines are kept beside
// them for the next turn.
inline __m128d stepLineSines (double* phase, __m128d step, double* sine, double* cosine, __m128d turnCos,
                              __m128d turnSin, bool fresh) noexcept
{
    const __m128d one = _mm_set1_pd (1.0);
    __m128d p = _mm_add_pd (_mm_load_pd (phase), step);
    p = _mm_sub_pd (p, _mm_and_pd (_mm_cmpge_pd (p, one), one)); // in [0, 2): minus its floor
    _mm_store_pd (phase, p);
    __m128d s, c;
    if (fresh)
    {
        laneSinCos (_mm_mul_pd (_mm_set1_pd (2.0 * 3.14159265358979323846), p), s, c);
    }
    else
    {
        const __m128d s0 = _mm_load_pd (sine), c0 = _mm_load_pd (cosine);
        s = _mm_add_pd (_mm_mul_pd (s0, turnCos), _mm_mul_pd (c0, turnSin));
        c = _mm_sub_pd (_mm_mul_pd (c0, turnCos), _mm_mul_pd (s0, turnSin));
    }
    _mm_store_pd (sine, s);
    _mm_store_pd (cosine, c);
    return s;
}
} // namespace brimvale::fxdsp
