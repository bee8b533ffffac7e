/*
 * Maps the oscillator's 0..1 amounts into the ranges its morph and distortion types work in, and
 * gives single-phase access to the render kernel's warping. The shape functions rewrite the rows
 * in place, so they must run once on fresh control values; a second pass would map them again.
 * Most exponential curves go through exponentialAmounts, which rests on the scalar fastExp2 and
 * fastLog2. warpPhase and distortionGain run the kernel for one phase at a time.
 */
#include "hosted/lumaro/engine/OscillatorAmounts.h"

#include "hosted/lumaro/engine/WaveRenderKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_lumaro::rozoz
{
float fastExp2 (float x)
{
    // Written as a negated comparison so that NaN enters the branch too; it would pass through
    // std::min and make the integer conversion below undefined.
    if (! (x >= -126.0f))
        x = std::isnan (x) ? 0.0f : -126.0f;
    x = std::min (x, 126.0f);
    // Splits x into a whole n and a remainder t within half a unit of zero, where the polynomial
    // is accurate. For x = 3.25, n is 3 and t is 0.25, giving 8 * 1.189 = 9.51.
    const float n = std::floor (x + 0.5f);
    const float t = x - n;
    // n + 127 is the biased exponent of a float with an empty mantissa, which is 2^n. The limits
    // on x keep it between 1 and 253.
    const uint32_t bits = (uint32_t) ((int) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return scale * (1.0f + t * (0.693134f + t * (0.24016665f + t * (0.05554875f + t * (0.0098027205f + t * 0.0013070294f)))));
}

float fastLog2 (float x)
{
    if (! (x > 0.0f) || ! std::isfinite (x))
        return 0.0f;
    int e = 0;
    // frexp returns a mantissa in [0.5, 1). Doubling it gives [1, 2), the range the polynomial is
    // made for, and e - 1 makes up for that. For x = 8, e is 4 and m is 1, so the result is 3.
    const float m = 2.0f * std::frexp (x, &e);
    return (float) (e - 1) + (((((0.032258064f * m - 0.33333334f) * m + 1.4285715f) * m - 3.3333333f) * m + 5.0f) * m - 2.7941628f);
}

namespace
{
template <typename F>
void eachValue (poly_float* rows, int count, F&& f)
{
    for (int k = 0; k < count; ++k)
        for (int lane = 0; lane < 4; ++lane)
            rows[k].set (lane, f (rows[k][lane]));
}

// Row 0 mapped and copied when no spread can make the rows differ.
template <typename F>
void eachRowOrCopy (poly_float* rows, int count, bool spread, F&& f)
{
    // Without spread the rows must already be equal, because row 0 overwrites the others. A count
    // of 0 touches nothing.
    eachValue (rows, spread ? count : std::min (count, 1), f);
    if (! spread)
        for (int k = 1; k < count; ++k)
            rows[k] = rows[0];
}
} // namespace

void exponentialAmounts (poly_float* rows, int count, float exponent, bool spread)
{
    // fastLog2 (2) is 1 to within rounding, so amounts 0, 0.5 and 1 give 2^-exponent, 1 and
    // 2^exponent. With exponent 4, an amount of 0.75 gives 2^2 = 4. A negative exponent reverses
    // the direction.
    const float scale = exponent * fastLog2 (2.0f);
    eachRowOrCopy (rows, count, spread, [scale] (float a) { return fastExp2 (scale * (2.0f * a - 1.0f)); });
}

void shapeMorphAmounts (int type, poly_float* rows, int count, bool spread)
{
    // Types without a case keep their raw 0..1 amounts. The cheap formulas map every row and
    // ignore spread; it only saves work for the exponentials.
    switch (type)
    {
        case 1: exponentialAmounts (rows, count, -1.0f, spread); break;
        case 2: exponentialAmounts (rows, count, -2.0f, spread); break;
        case 3: exponentialAmounts (rows, count, 4.0f, spread); break;
        case 4: exponentialAmounts (rows, count, 12.0f, spread); break;
        case 5: eachValue (rows, count, [] (float a) { const float b = 1.0f - a; return 1.0f - b * b * b; }); break;
        case 6: eachValue (rows, count, [] (float a) { return 15.0f * a; }); break;
        case 9: eachValue (rows, count, [] (float a) { return 0.05f * (1.0f - 2.0f * a); }); break;
        case 10: eachValue (rows, count, [] (float a) { return 1.0f - a; }); break;
        case 11: eachValue (rows, count, [] (float a) { return 16.0f * a * a; }); break;
        default: break;
    }
}

void shapeDistortionAmounts (int type, poly_float* rows, int count, bool spread)
{
    switch (type)
    {
        case 1:
        case 2:
            exponentialAmounts (rows, count, 4.0f, spread);
            // Runs over all rows, after any copying, so each is scaled once. The range 1/16..16
            // becomes 1/256..1, with 1/16 at an amount of 0.5.
            for (int k = 0; k < count; ++k)
                rows[k] *= 1.0f / 16.0f;
            break;
        case 3:
            eachRowOrCopy (rows, count, spread, [] (float a) {
                const float b = 1.0f - a;
                // Falls from 2^28.2 at amount 0 to 2 at amount 1; an amount of 0.5 gives 2^4.4,
                // about 21.
                return fastExp2 (27.2f * b * b * b + 1.0f);
            });
            break;
        case 5: eachValue (rows, count, [] (float a) { return 1.9f * a + (1.0f - 0.95f); }); break;
        // The floor of 2^-32 prevents a division by zero at amount 1, where the result peaks at
        // 2^32. An amount of 0.5 gives 2.
        case 6: eachValue (rows, count, [] (float a) { return 1.0f / std::max (1.0f - a, 1.0f / 4294967296.0f); }); break;
        case 7:
        case 8:
        case 9: eachValue (rows, count, [] (float a) { return a * a; }); break;
        default: break;
    }
}

namespace
{
template <WaveRenderMode mode>
uint32_t warpOne (uint32_t phase, float amount, int32_t offset, float* gain)
{
    // Starts at 1 so that a mode which leaves the gain alone reports unity. All four lanes get the
    // same input, so reading lane 0 is enough.
    __m128 g = _mm_set1_ps (1.0f);
    const __m128i r = kernel::readPosition<mode> (_mm_set1_epi32 ((int32_t) phase), _mm_set1_epi32 (offset),
                                                    _mm_set1_ps (amount), nullptr, 0, g);
    if (gain != nullptr)
        *gain = _mm_cvtss_f32 (g);
    return (uint32_t) _mm_cvtsi128_si32 (r);
}
} // namespace

uint32_t warpPhase (int type, uint32_t phase, float amount, int32_t offset)
{
    // The offset is taken off again in unsigned arithmetic, which wraps like the phase itself. The
    // default case never adds it and returns the phase as it came.
    const uint32_t c = (uint32_t) offset;
    switch (type)
    {
        case 1: return warpOne<WaveRenderMode::Sync> (phase, amount, offset, nullptr) - c;
        case 2: return warpOne<WaveRenderMode::Formant> (phase, amount, offset, nullptr) - c;
        case 3: return warpOne<WaveRenderMode::Quantize> (phase, amount, offset, nullptr) - c;
        case 4: return warpOne<WaveRenderMode::Bend> (phase, amount, offset, nullptr) - c;
        case 5: return warpOne<WaveRenderMode::Squeeze> (phase, amount, offset, nullptr) - c;
        case 6: return warpOne<WaveRenderMode::Pulse> (phase, amount, offset, nullptr) - c;
        default: return phase;
    }
}

float distortionGain (int type, uint32_t phase, uint32_t warped)
{
    if (type == 2)
    {
        float g = 1.0f;
        // Only the gain is wanted here, so the returned position is dropped. 1/16 is what
        // shapeDistortionAmounts gives this type for a control at 0.5.
        warpOne<WaveRenderMode::Formant> (phase, 1.0f / 16.0f, 0, &g);
        return g;
    }
    if (type == 6)
        return warped == 0x80000000u ? 0.0f : 1.0f;
    return 1.0f;
}
} // namespace brvl_lumaro::rozoz
