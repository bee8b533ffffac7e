#pragma once

// Fixed breakpoint tables read by linear interpolation, held flat beyond
// their ends. A NaN input gives the last value (every comparison fails).

namespace brvl_wavelorn
{

template <int N>
float evaluateBreakpoints (const float (&xs)[N], const float (&ys)[N], float x) noexcept
{
    if (x <= xs[0])
        return ys[0];
    for (int k = 1; k < N; ++k)
        if (x <= xs[k])
            return ys[k - 1] + (ys[k] - ys[k - 1]) * (x - xs[k - 1]) / (xs[k] - xs[k - 1]);
    return ys[N - 1];
}

template <int N>
struct BreakpointCurve
{
    float xs[N];
    float evaluate (const float (&ys)[N], float x) const noexcept { return evaluateBreakpoints (xs, ys, x); }
};

using BreakpointCurve10 = BreakpointCurve<10>;
using BreakpointCurve9 = BreakpointCurve<9>;
using BreakpointCurve8 = BreakpointCurve<8>;

inline float interpolateBreakpoints5 (const float (&xs)[5], const float (&ys)[5], float x) noexcept
{
    return evaluateBreakpoints (xs, ys, x);
}

inline float interpolateBreakpoints4 (const float (&xs)[4], const float (&ys)[4], float x) noexcept
{
    return evaluateBreakpoints (xs, ys, x);
}

} // namespace brvl_wavelorn
