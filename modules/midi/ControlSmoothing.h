#pragma once

// One-pole smoothing of controller values: a time below 0.05 ms (or a
// negative one) passes values through unsmoothed.

#include <cmath>

namespace brimvale::midi
{
inline float controlSmoothingCoefficient (float milliseconds, double sampleRate) noexcept
{
    const float m = milliseconds > 0.0f ? milliseconds : 0.0f;
    return m < 0.05f ? 1.0f : (float) (1.0 - std::exp (-1.0 / (m * 0.001 * sampleRate)));
}
} // namespace brimvale::midi
