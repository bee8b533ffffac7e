#pragma once

// Small pieces the compressors and the limiter share.

#include <cmath>

namespace brimvale::dynamics
{
// 10^(dB/20), with -100 dB and below taken as silence.
inline float dbToGain (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f); }

// One-pole coefficient 1 - exp(-1 / (rate x seconds)).
inline float onePole (double sampleRate, double seconds) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
}

// Reduction in dB (positive) of a quadratic soft knee of width k around the
// threshold, for a level x dB above the threshold and ratio r.
inline float softKneeReduction (float x, float k, float r) noexcept
{
    const float slope = 1.0f - 1.0f / r;
    float reduction;
    if (2.0f * x < -k)
        reduction = 0.0f;
    else if (2.0f * x > k)
        reduction = x * slope;
    else
        reduction = slope * (k * 0.5f + x) * (k * 0.5f + x) / (2.0f * k);
    return reduction > 0.0f ? reduction : 0.0f;
}

inline float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// The output DC blocker of the optical and FET stages: o = o x coefficient +
// (x - previous x); a non-finite result is stored as 0.
struct DcBlocker
{
    float previous = 0.0f, out = 0.0f;

    float step (float x, float coefficient) noexcept
    {
        out = out * coefficient + (x - previous);
        previous = x;
        if (! std::isfinite (out))
            out = 0.0f;
        return out;
    }
};

// 1 - 2 pi x 5 Hz / rate: the DC blocker's pole at 5 Hz.
inline float dcBlockerCoefficient (double sampleRate) noexcept
{
    return (float) (1.0 - 2.0 * 3.141592653589793 * 5.0 / sampleRate);
}
} // namespace brimvale::dynamics
