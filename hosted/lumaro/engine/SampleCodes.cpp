#include "hosted/lumaro/engine/SampleCodes.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
void int16ToFloat (float* destination, const int16_t* source, int count)
{
    const float k = 1.0f / 32767.0f;
    for (int i = 0; i < count; ++i)
        destination[i] = (float) source[i] * k;
}

void floatToInt16 (int16_t* destination, const float* source, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float scaled = source[i] * 32767.0f;
        // The comparisons fail for NaN, which therefore ends at the lower bound.
        const float clamped = scaled < 32767.0f ? (scaled > -32767.0f ? scaled : -32767.0f) : (scaled == scaled ? 32767.0f : -32767.0f);
        // A value read from 16 bits (n / 32767) scales back to n only within
        // float rounding: truncated, it would lose a step at every save.
        const float nearest = std::round (clamped);
        destination[i] = (int16_t) (std::abs (clamped - nearest) < 1.0f / 64.0f ? nearest : clamped);
    }
}
} // namespace brvl_lumaro

namespace brvl_lumaro::rozoz
{
float encodeOrderToFloat (const int* order)
{
    int code = 0;
    for (int i = 1; i < kNumEffects; ++i)
    {
        int greater = 0;
        for (int j = 0; j < i; ++j)
            greater += order[j] > order[i] ? 1 : 0;
        code = code * (i + 1) + greater;
    }
    return (float) code;
}

void decodeFloatToOrder (int* order, float code, int count)
{
    if (count <= 0)
        return;
    count = std::min (count, 12);
    int64_t factorial = 1;
    for (int i = 2; i <= count; ++i)
        factorial *= i;
    for (int i = 0; i < count; ++i)
        order[i] = i;
    int64_t a = 0;
    if (std::isfinite (code) && code > 0.0f)
        a = (int64_t) std::fmod ((double) code, (double) factorial);
    for (int j = 0; j < count; ++j)
    {
        const int r = count - j;
        const int end = r - 1;
        const int k = end - (int) (a % r);
        const int moved = order[k];
        for (int i = k; i < end; ++i)
            order[i] = order[i + 1];
        order[end] = moved;
        a /= r;
    }
}
} // namespace brvl_lumaro::rozoz
