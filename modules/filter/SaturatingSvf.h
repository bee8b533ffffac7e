#pragma once

// The saturating state-variable step that the dual filter shares with the
// Starwell instrument's filter.

#include "modules/filter/FastTanh.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
// Peak knob (0..1) to SVF damping: 2 at 0, held at 0.024 around 0.87..0.92,
// then negative (self-oscillation) up to -0.036 at 1.
inline float peakToDamping (float a) noexcept
{
    a = std::clamp (a, 0.0f, 1.0f);
    const float b = (1.0f - 0.35f * a) * (1.0f - a) * (1.0f - a);
    const float c = std::clamp ((a - 0.92f) / 0.08f, 0.0f, 1.0f);
    return 2.0f * std::max (b, 0.012f) - 0.06f * c;
}

struct SvfMemory
{
    float band = 0.0f, low = 0.0f;
};

struct SvfOutputs
{
    float low = 0.0f, high = 0.0f;
};

// One trapezoidal SVF step whose band memory is soft-clipped to +-1.6, so
// even negative damping stays bounded.
inline SvfOutputs saturatingSvfStep (SvfMemory& m, float x, double cutoff, float damping, double sampleRate) noexcept
{
    const double fc = std::clamp (cutoff, 8.0, 0.45 * sampleRate);
    const float g = (float) std::tan (3.141592653589793 * fc / sampleRate);
    const float k = damping;
    const float h = 1.0f / ((k + g) * g + 1.0f);
    const float band = h * m.band + g * h * (x - m.low);
    const float low = g * h * m.band + m.low + g * g * h * (x - m.low);
    m.band = 1.6f * fastTanh (0.625f * (2.0f * band - m.band));
    m.low = 2.0f * low - m.low;
    return { low, x - k * band - low };
}
} // namespace brimvale
