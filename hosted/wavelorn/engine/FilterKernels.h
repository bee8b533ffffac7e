#pragma once

// The small filter building blocks both engines share: a biquad designer, a
// one-pole coefficient and one step of a trapezoidal state-variable filter.
// Stateless apart from the caller's states; safe on the audio thread.

#include <cmath>

namespace brvl_wavelorn
{

struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // divided by a0
};

struct SvfCoefficients
{
    float g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
};

enum class BiquadType : int
{
    lowShelf = 0,
    highShelf = 1,
    peak = 2,
    lowPass = 3,
    highPass = 4,
    bandPass = 5
};

// RBJ designs in double precision; any other type passes the signal through.
BiquadCoefficients filterCoefficients (int type, double sampleRate, double frequency, double q, double gainDb) noexcept;

float onePoleCoefficient (float frequency, double sampleRate) noexcept;

SvfCoefficients svfCoefficients (double frequency, double q, double sampleRate) noexcept;

// One sample; outputs 0 low-pass, 1 high-pass, 2 band-pass, 3 notch. A state
// that runs away (|s1| >= 50 or NaN) restarts the filter from silence.
float svfStep (float* state, float x, const SvfCoefficients& c, int outputType, int channel) noexcept;

} // namespace brvl_wavelorn
