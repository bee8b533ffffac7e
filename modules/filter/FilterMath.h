#pragma once

// Small numeric helpers shared by the filter and distortion modules.

#include <algorithm>
#include <cmath>
#include <complex>

#include <emmintrin.h>

namespace brimvale::filtermath
{
constexpr double pi = 3.14159265358979323846;
constexpr float piF = 3.1415927f;

using Complex = std::complex<double>;

// Whether two 16-byte blocks (four floats of filter memory) hold the same
// bits, in one SSE compare.
inline bool sameBits16 (const void* a, const void* b) noexcept
{
    const __m128i x = _mm_loadu_si128 (static_cast<const __m128i*> (a));
    const __m128i y = _mm_loadu_si128 (static_cast<const __m128i*> (b));
    return _mm_movemask_epi8 (_mm_cmpeq_epi8 (x, y)) == 0xffff;
}

// Remembers the last argument and result of an expensive function; the
// result is the same as calling the function every time.
struct OneEntryCache
{
    float key = 0.0f;
    float value = 0.0f;
    bool valid = false;

    template <typename Fn>
    float get (float argument, Fn&& fn) noexcept
    {
        if (! (valid && key == argument))
        {
            key = argument;
            value = fn (argument);
            valid = true;
        }
        return value;
    }
};

// The card's curve level of a magnitude.
inline float levelDb (double magnitude) noexcept { return (float) (20.0 * std::log10 (std::max (magnitude, 1e-9))); }

// An explicit one-pole chain (y += p * (x - y)) with its feedback taken one
// sample late gets a real pole beyond -1 once the cutoff is high enough and
// then whistles at Nyquist for good. The loop gain at Nyquist is
// feedback * g^poles with g = p / (2 - p); holding it just below 1 removes
// that pole (a ring there dies away) and leaves the feedback untouched
// wherever the chain was stable anyway.
inline float limitNyquistFeedback (float feedback, double poleCoefficient, int poles) noexcept
{
    constexpr double highestStableGain = 0.99;
    const double g = poleCoefficient / (2.0 - poleCoefficient);
    double gain = 1.0;
    for (int i = 0; i < poles; ++i)
        gain *= g;
    if (gain <= 0.0)
        return feedback;
    return (float) std::min ((double) feedback, highestStableGain / gain);
}

// Second-order section in the form y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
template <typename T>
struct BiquadCoefficients
{
    T b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    Complex response (double w) const noexcept
    {
        const Complex z1 = std::polar (1.0, -w), z2 = z1 * z1;
        const Complex num = (double) b0 + (double) b1 * z1 + (double) b2 * z2;
        const Complex den = 1.0 + (double) a1 * z1 + (double) a2 * z2;
        return num / (std::abs (den) < 1e-12 ? Complex (1e-12) : den);
    }
};

// Transposed direct form II state of one channel of one section.
template <typename T>
struct BiquadState
{
    T z1 = 0, z2 = 0;

    T process (const BiquadCoefficients<T>& c, T x) noexcept
    {
        const T y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    // As process, but a result that is not a number clears the state (it
    // would stay there for good) and gives 0.
    T processFinite (const BiquadCoefficients<T>& c, T x) noexcept
    {
        const T y = process (c, x);
        if (std::isfinite (y))
            return y;
        z1 = z2 = 0;
        return 0;
    }
};

// Peaking (bell) section in double precision, with no allocation: the
// coefficients JUCE's makePeakFilter gives for (rate, frequency, q,
// gainFactor). A gain factor of 0 would divide by zero there, so the factor is
// held at 1e-5 (-100 dB) and below 1e6; q is held above 1e-6.
inline BiquadCoefficients<float> peakCoefficients (double sampleRate, double frequency, double q,
                                                   double gainFactor) noexcept
{
    const double a = std::sqrt (std::min (std::max (gainFactor, 1.0e-5), 1.0e6));
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * std::max (q, 1.0e-6));
    const double c2 = -2.0 * std::cos (w0);
    const double n = 1.0 / (1.0 + alpha / a);
    BiquadCoefficients<float> c;
    c.b0 = (float) ((1.0 + alpha * a) * n);
    c.b1 = (float) (c2 * n);
    c.b2 = (float) ((1.0 - alpha * a) * n);
    c.a1 = (float) (c2 * n);
    c.a2 = (float) ((1.0 - alpha / a) * n);
    return c;
}

inline bool isFinite (float v) noexcept { return std::isfinite (v); }
inline bool isFinite (double v) noexcept { return std::isfinite (v); }

} // namespace brimvale::filtermath
