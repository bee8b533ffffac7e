#pragma once

// The small interpolation laws of Stormhold's knobs: logarithmic between
// break points (linear in the logarithm of the value) and linear.
// Allocation-free; any thread.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace brvl_stormhold::stormhold
{
// Break points (x rising, y above 0) at x; outside the range the end values.
template <size_t N>
inline float logInterpolate (const float (&xs)[N], const float (&ys)[N], float x) noexcept
{
    if (! (x > xs[0]))
        return ys[0];
    for (size_t i = 1; i < N; ++i)
        if (x <= xs[i])
        {
            const float t = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
            return ys[i - 1] * std::pow (ys[i] / ys[i - 1], t);
        }
    return ys[N - 1];
}

template <size_t N>
inline float linearInterpolate (const float (&xs)[N], const float (&ys)[N], float x) noexcept
{
    if (! (x > xs[0]))
        return ys[0];
    for (size_t i = 1; i < N; ++i)
        if (x <= xs[i])
            return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[N - 1];
}

// Five points at knob = 0, 0.25, 0.5, 0.75, 1 (knob held to 0..1): segment
// i = min(floor(4 knob), 3).
inline float fivePoint (const float (&ys)[5], float knob, bool logarithmic) noexcept
{
    knob = std::isfinite (knob) ? std::clamp (knob, 0.0f, 1.0f) : 0.0f;
    const int i = std::min ((int) (4.0f * knob), 3);
    const float t = 4.0f * knob - (float) i;
    if (logarithmic)
        return ys[i] * std::pow (ys[i + 1] / ys[i], t);
    return ys[i] + (ys[i + 1] - ys[i]) * t;
}

inline float clampUnit (float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// NaN becomes `fallback`.
inline float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }
} // namespace brvl_stormhold::stormhold
