#pragma once

// What the drawn-curve spectral effects share: the spectral envelope of a
// magnitude spectrum (a moving average whose width grows with the bin, so it
// is about even on a logarithmic frequency axis), the boost limit of a morph
// toward another envelope, and the straight ramp a mouse stroke writes into
// a per-bin curve.
//
// Threads: pure functions, no allocation; any thread.

#include <algorithm>
#include <cmath>

namespace brimvale::spectral
{
// dst[k] = mean of src over bins k - h .. k + h (clipped to the spectrum),
// h = max(3, (int) (k x clarity)). `prefix` holds count + 1 doubles.
inline void smoothAcrossBins (const float* src, float* dst, int count, float clarity, double* prefix) noexcept
{
    if (count <= 0)
        return;
    prefix[0] = 0.0;
    for (int i = 0; i < count; ++i)
        prefix[i + 1] = prefix[i] + (double) src[i];
    for (int k = 0; k < count; ++k)
    {
        const int halfWidth = std::max (3, (int) ((float) k * clarity));
        const int lo = std::max (0, k - halfWidth);
        const int hi = std::min (count - 1, k + halfWidth);
        dst[k] = (float) ((prefix[hi + 1] - prefix[lo]) / (double) (hi - lo + 1));
    }
}

// The largest factor a morph of `amount` may apply to a bin: 50 at amount 1,
// more for gentler amounts, whose power shrinks it again.
inline float morphBoostLimit (float amount) noexcept { return std::pow (50.0f, 1.0f / std::max (0.01f, amount)); }

// A straight line of values between two bins of `curve` (numBins entries).
// Bins are clamped into the curve first, values into lo .. hi; reversed
// bins swap with their values, and equal bins take the first value.
// Values that are not finite write nothing.
inline void writeCurveRamp (float* curve, int numBins, int fromBin, int toBin, float fromValue, float toValue, float lo,
                            float hi) noexcept
{
    if (numBins < 1 || ! std::isfinite (fromValue) || ! std::isfinite (toValue))
        return;
    if (toBin < fromBin)
    {
        std::swap (fromBin, toBin);
        std::swap (fromValue, toValue);
    }
    fromBin = std::clamp (fromBin, 0, numBins - 1);
    toBin = std::clamp (toBin, 0, numBins - 1);
    fromValue = std::clamp (fromValue, lo, hi);
    toValue = std::clamp (toValue, lo, hi);
    if (fromBin == toBin)
    {
        curve[fromBin] = fromValue;
        return;
    }
    for (int i = fromBin; i <= toBin; ++i)
        curve[i] = fromValue + (toValue - fromValue) * (float) (i - fromBin) / (float) (toBin - fromBin);
}
} // namespace brimvale::spectral
