/*
 * Designs filter coefficients and runs one step of a state-variable filter. The design functions
 * are pure; svfStep takes the result of svfCoefficients and keeps its memory in an array the
 * caller owns. The biquad and one-pole designs clamp their frequency, whereas svfCoefficients uses
 * its arguments as given.
 */
#include "hosted/wavelorn/engine/FilterKernels.h"

#include <algorithm>

namespace brvl_wavelorn
{

BiquadCoefficients filterCoefficients (int type, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    const double pi = 3.141592653589793;
    const double f = std::clamp (frequency, 10.0, 0.45 * sampleRate);
    const double w = 2.0 * pi * f / sampleRate;
    const double c = std::cos (w), s = std::sin (w);
    // The floor on q keeps the division finite when q is 0 or negative.
    const double alpha = s / (2.0 * std::max (q, 0.05));
    // A is the square root of the linear gain, because shelves and peak apply it twice: 12 dB
    // gives A of about 2 and a gain of about 4. The types from 3 on ignore it.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double rootA2alpha = 2.0 * std::sqrt (A) * alpha;
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    // The case numbers are the values of BiquadType and must change together with them.
    switch (type)
    {
        case 0:
            b0 = A * ((A + 1) - (A - 1) * c + rootA2alpha);
            b1 = 2 * A * ((A - 1) - (A + 1) * c);
            b2 = A * ((A + 1) - (A - 1) * c - rootA2alpha);
            a0 = (A + 1) + (A - 1) * c + rootA2alpha;
            a1 = -2 * ((A - 1) + (A + 1) * c);
            a2 = (A + 1) + (A - 1) * c - rootA2alpha;
            break;
        case 1:
            b0 = A * ((A + 1) + (A - 1) * c + rootA2alpha);
            b1 = -2 * A * ((A - 1) + (A + 1) * c);
            b2 = A * ((A + 1) + (A - 1) * c - rootA2alpha);
            a0 = (A + 1) - (A - 1) * c + rootA2alpha;
            a1 = 2 * ((A - 1) - (A + 1) * c);
            a2 = (A + 1) - (A - 1) * c - rootA2alpha;
            break;
        case 2:
            b0 = 1 + alpha * A;
            b1 = -2 * c;
            b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;
            a1 = -2 * c;
            a2 = 1 - alpha / A;
            break;
        case 3:
            b0 = (1 - c) / 2;
            b1 = 1 - c;
            b2 = (1 - c) / 2;
            a0 = 1 + alpha;
            a1 = -2 * c;
            a2 = 1 - alpha;
            break;
        case 4:
            b0 = (1 + c) / 2;
            b1 = -(1 + c);
            b2 = (1 + c) / 2;
            a0 = 1 + alpha;
            a1 = -2 * c;
            a2 = 1 - alpha;
            break;
        case 5:
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
            a0 = 1 + alpha;
            a1 = -2 * c;
            a2 = 1 - alpha;
            break;
        default: return {};
    }
    return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
}

// The result stays between 0 and 1: 1000 Hz at 48 kHz gives about 0.0615, and the upper limit of
// 0.45 times the rate about 0.863.
float onePoleCoefficient (float frequency, double sampleRate) noexcept
{
    const float f = frequency < 5.0f ? 5.0f : std::min (frequency, (float) (0.45 * sampleRate));
    const float t = std::tan (3.14159265f * f / (float) sampleRate);
    return t / (1.0f + t);
}

// The caller must keep q above 0 and the frequency below half the sample rate, where the tangent
// runs off. At a quarter of the rate with q = 1, g and k are 1 and a1, a2 and a3 are each 1/3.
SvfCoefficients svfCoefficients (double frequency, double q, double sampleRate) noexcept
{
    SvfCoefficients c;
    c.g = (float) std::tan (3.141592653589793 * frequency / sampleRate);
    c.k = (float) (1.0 / q);
    c.a1 = 1.0f / (1.0f + c.g * (c.g + c.k));
    c.a2 = c.g * c.a1;
    c.a3 = c.g * c.a2;
    return c;
}

// The state holds four floats, s1 for channels 0 and 1 and then s2 for both. With the coefficients
// of 1/3 above, an input of 1 from silence gives low, band and high of 1/3 each, a notch of 2/3,
// and leaves both states at 2/3.
float svfStep (float* state, float x, const SvfCoefficients& c, int outputType, int channel) noexcept
{
    const float s1 = state[channel], s2 = state[channel + 2];
    const float d = x - s2;
    const float band = c.a1 * s1 + c.a2 * d;
    const float low = s2 + c.a2 * s1 + c.a3 * d;
    state[channel] = 2.0f * band - s1;
    state[channel + 2] = 2.0f * low - s2;
    // The test is written as a negation because any comparison with NaN is false; a plain >= 50
    // would let NaN through.
    if (! (std::abs (state[channel]) < 50.0f))
        state[channel] = state[channel + 2] = 0.0f;
    switch (outputType)
    {
        case 1: return x - c.k * band - low;
        case 2: return band;
        case 3: return x - c.k * band;
        default: return low;
    }
}

} // namespace brvl_wavelorn
