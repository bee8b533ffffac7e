#pragma once

#include <cmath>

namespace brimvale
{
// Bends a progress 0..1: positive c rises slowly then fast, negative c fast then
// slowly; |c| < 0.01 is straight. Single precision on purpose (the card and the
// envelope must agree).
inline float segmentCurve (float x, float c) noexcept
{
    if (std::abs (c) < 0.01f)
        return x;
    return (std::exp (c * x) - 1.0f) / (std::exp (c) - 1.0f);
}
} // namespace brimvale
