#pragma once

// The float hyperbolic tangent of four lanes in one SSE2 pass. Each lane
// takes the steps of the C library's tanhf here (the classic expm1f-based
// one, float arithmetic throughout), branches turned into lane selects, so a
// voice gives the same bits in a lane as through std::tanh (checked over
// every float): a type may run some voices in lanes and others alone.

#include <cstdint>

#include <emmintrin.h>

namespace brimvale
{
namespace lanetanh
{
inline __m128i splat (std::int32_t i) noexcept { return _mm_set1_epi32 (i); }
inline __m128 splat (float f) noexcept { return _mm_set1_ps (f); }

inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

inline __m128i select (__m128i mask, __m128i a, __m128i b) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
}

inline __m128 maskOf (__m128i m) noexcept { return _mm_castsi128_ps (m); }

// y with k added to its exponent.
inline __m128 scaled (__m128 y, __m128i k) noexcept
{
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (y), _mm_slli_epi32 (k, 23)));
}

// expm1 of u, for the u tanh asks about: -2 < u < 0 or 2 <= u < 44.
inline __m128 expm1 (__m128 u) noexcept
{
    const __m128 one = splat (1.0f);
    const __m128i hu = _mm_and_si128 (_mm_castps_si128 (u), splat (0x7fffffff));
    const __m128 negative = _mm_cmplt_ps (u, _mm_setzero_ps());

    // Reduction to |r| <= ln 2 / 2: none below that, k = -1 up to 1.5 ln 2
    // (negative u only here), else k rounded from u / ln 2.
    const __m128i none = _mm_cmplt_epi32 (hu, splat (0x3eb17219));
    const __m128i minusOne = _mm_andnot_si128 (none, _mm_cmplt_epi32 (hu, splat (0x3f851592)));
    const __m128 half = select (negative, splat (-0.5f), splat (0.5f));
    const __m128i kRounded = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (splat (1.4426950216e+00f), u), half));
    const __m128i k = select (none, _mm_setzero_si128(), select (minusOne, splat (-1), kRounded));
    const __m128 t = _mm_cvtepi32_ps (kRounded);
    const __m128 ln2Hi = splat (6.9313812256e-01f), ln2Lo = splat (9.0580006145e-06f);
    const __m128 hi = select (maskOf (none), u,
                              select (maskOf (minusOne), _mm_add_ps (u, ln2Hi), _mm_sub_ps (u, _mm_mul_ps (t, ln2Hi))));
    const __m128 lo = select (maskOf (none), _mm_setzero_ps(),
                              select (maskOf (minusOne), _mm_sub_ps (_mm_setzero_ps(), ln2Lo), _mm_mul_ps (t, ln2Lo)));
    const __m128 x = _mm_sub_ps (hi, lo);
    const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, x), lo);

    const __m128 hfx = _mm_mul_ps (splat (0.5f), x);
    const __m128 hxs = _mm_mul_ps (x, hfx);
    __m128 r1 = _mm_add_ps (splat (4.0082177293e-06f), _mm_mul_ps (hxs, splat (-2.0109921195e-07f)));
    r1 = _mm_add_ps (splat (-7.9365076090e-05f), _mm_mul_ps (hxs, r1));
    r1 = _mm_add_ps (splat (1.5873016091e-03f), _mm_mul_ps (hxs, r1));
    r1 = _mm_add_ps (splat (-3.3333335072e-02f), _mm_mul_ps (hxs, r1));
    r1 = _mm_add_ps (one, _mm_mul_ps (hxs, r1));
    const __m128 t3 = _mm_sub_ps (splat (3.0f), _mm_mul_ps (r1, hfx));
    const __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, t3), _mm_sub_ps (splat (6.0f), _mm_mul_ps (x, t3))));

    const __m128 resultK0 = _mm_sub_ps (x, _mm_sub_ps (_mm_mul_ps (x, e), hxs));
    const __m128 e2 = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (x, _mm_sub_ps (e, c)), c), hxs);
    const __m128 resultKm1 = _mm_sub_ps (_mm_mul_ps (splat (0.5f), _mm_sub_ps (x, e2)), splat (0.5f));
    // k <= -2 or k > 56
    const __m128 resultFar = _mm_sub_ps (scaled (_mm_sub_ps (one, _mm_sub_ps (e2, x)), k), one);
    // 3 <= k < 23: 1 - 2^-k from the integer 2^(24 - k)
    const __m128 power = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (splat (127 + 24), k), 23));
    const __m128 oneLess = _mm_castsi128_ps (_mm_sub_epi32 (splat (0x3f800000), _mm_cvttps_epi32 (power)));
    const __m128 resultMid = scaled (_mm_sub_ps (oneLess, _mm_sub_ps (e2, x)), k);
    // 23 <= k <= 56
    const __m128 tiny = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (splat (0x7f), k), 23));
    const __m128 resultHigh = scaled (_mm_add_ps (_mm_sub_ps (x, _mm_add_ps (e2, tiny)), one), k);

    const __m128i far = _mm_or_si128 (_mm_cmplt_epi32 (k, splat (-1)), _mm_cmpgt_epi32 (k, splat (56)));
    const __m128i high = _mm_cmpgt_epi32 (k, splat (22));
    __m128 r = select (maskOf (high), resultHigh, resultMid);
    r = select (maskOf (far), resultFar, r);
    r = select (maskOf (_mm_cmpeq_epi32 (k, splat (-1))), resultKm1, r);
    r = select (maskOf (_mm_cmpeq_epi32 (k, _mm_setzero_si128())), resultK0, r);
    // Below 2^-25 expm1 is u itself.
    return select (maskOf (_mm_cmplt_epi32 (hu, splat (0x33000000))), u, r);
}
} // namespace lanetanh

inline __m128 laneTanh (__m128 x) noexcept
{
    using namespace lanetanh;
    const __m128 one = splat (1.0f), two = splat (2.0f);
    const __m128 signBit = splat (-0.0f);
    const __m128 sign = _mm_and_ps (x, signBit);
    const __m128 ax = _mm_andnot_ps (signBit, x);
    const __m128i ix = _mm_castps_si128 (ax);

    // tanh = 1 - 2 / (expm1 (2|x|) + 2) from 1 on, -t / (t + 2) with
    // t = expm1 (-2|x|) below.
    const __m128 big = maskOf (_mm_cmpgt_epi32 (ix, splat (0x3f7fffff)));
    const __m128 twice = _mm_mul_ps (two, ax);
    const __m128 t = expm1 (select (big, twice, _mm_mul_ps (splat (-2.0f), ax)));
    const __m128 q = _mm_div_ps (select (big, two, _mm_xor_ps (t, signBit)), _mm_add_ps (t, two));
    const __m128 z = _mm_xor_ps (select (big, _mm_sub_ps (one, q), q), sign);

    // From 22 on (infinities too) +-1; NaN stays NaN; zero and below 2^-55
    // x (1 + x).
    __m128 r = select (maskOf (_mm_cmpgt_epi32 (ix, splat (0x41afffff))), _mm_or_ps (one, sign), z);
    r = select (maskOf (_mm_cmplt_epi32 (ix, splat (0x24000000))), _mm_mul_ps (x, _mm_add_ps (one, x)), r);
    return select (_mm_cmpunord_ps (x, x), x, r);
}
} // namespace brimvale
