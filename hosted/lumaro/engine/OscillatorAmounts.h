#pragma once

// The wavetable oscillator's amount controls (0..1 per unison row) mapped
// into the units its frame renderers and kernels work in, and the fast
// exponential the oscillator and the filters share.

#include "hosted/lumaro/engine/PolyFloat.h"

namespace brvl_lumaro::rozoz
{
// 2^x from the exponent bits and a fifth-order polynomial (about 1e-4
// relative); x is held to +-126 so the exponent field stays valid and a
// NaN gives 2^0.
float fastExp2 (float x);
// log2 of a positive float from its exponent and a polynomial of the
// mantissa; 0 for anything not positive and finite.
float fastLog2 (float x);

constexpr int kOscillatorRows = 8;

void exponentialAmounts (poly_float* rows, int count, float exponent, bool spread);
void shapeMorphAmounts (int morphType, poly_float* rows, int count, bool spread);
void shapeDistortionAmounts (int distortionType, poly_float* rows, int count, bool spread);

// The display's form of the kernels' read positions, 32-bit phases:
// warpPhase gives the warped position minus the offset.
uint32_t warpPhase (int distortionType, uint32_t phase, float amount, int32_t offset);
float distortionGain (int distortionType, uint32_t phase, uint32_t warped);
} // namespace brvl_lumaro::rozoz

namespace brvl_lumaro::rozoz
{
// Four-lane fastExp2 with the same constants.
inline poly_float fastExp2 (poly_float x)
{
    __m128 v = _mm_min_ps (_mm_max_ps (x.value, _mm_set1_ps (-126.0f)), _mm_set1_ps (126.0f));
    const __m128 shifted = _mm_add_ps (v, _mm_set1_ps (0.5f));
    __m128i n = _mm_cvtps_epi32 (shifted);
    // Round to nearest, minus one where that went above: floor (x + 0.5).
    n = _mm_add_epi32 (n, _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (n), shifted)));
    const __m128 t = _mm_sub_ps (v, _mm_cvtepi32_ps (n));
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
    __m128 p = _mm_set1_ps (0.0013070294f);
    p = _mm_add_ps (_mm_mul_ps (p, t), _mm_set1_ps (0.0098027205f));
    p = _mm_add_ps (_mm_mul_ps (p, t), _mm_set1_ps (0.05554875f));
    p = _mm_add_ps (_mm_mul_ps (p, t), _mm_set1_ps (0.24016665f));
    p = _mm_add_ps (_mm_mul_ps (p, t), _mm_set1_ps (0.693134f));
    p = _mm_add_ps (_mm_mul_ps (p, t), _mm_set1_ps (1.0f));
    return _mm_mul_ps (scale, p);
}
} // namespace brvl_lumaro::rozoz
