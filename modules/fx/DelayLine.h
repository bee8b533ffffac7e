#pragma once

// Building blocks of the delay, reverb and modulation effects: the
// power-of-two delay line with its cubic read, the loop filters and the
// saturators that keep feedback loops bounded, and the first-order allpass
// stages of the phasers.

#include "engine/UntouchedZeros.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace brimvale::fxdsp
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// std::floor (x) to the bit, through the truncating conversion where it is
// defined: the baseline x86-64 build has no rounding instruction.
inline double floorOf (double x) noexcept
{
    if (x != 0.0 && x > -2147483648.0 && x < 2147483648.0)
    {
        const double t = (double) (int) x;
        return t > x ? t - 1.0 : t;
    }
    return std::floor (x);
}

// Four-point Catmull-Rom cubic between x0 (t = 0) and x1 (t = 1).
inline float catmullRom (float xm, float x0, float x1, float x2, float t) noexcept
{
    return ((((x0 - x1) * 1.5f + (x2 - xm) * 0.5f) * t + (xm - 2.5f * x0 + 2.0f * x1 - 0.5f * x2)) * t
            + (x1 - xm) * 0.5f)
               * t
           + x0;
}

// Smallest power of two not below n (at least 1).
inline int nextPowerOfTwo (int n) noexcept
{
    int length = 1;
    while (length < n)
        length <<= 1;
    return length;
}

// Wraps any index, negative ones included, into 0 .. length - 1.
inline int wrapIndex (int index, int length) noexcept
{
    const int r = index % length;
    return r < 0 ? r + length : r;
}

// A float ring of power-of-two length. `writeIndex` is where the next sample
// goes; a read at delay d looks d samples behind it, so right after a write a
// delay of 1 is the sample just written.
struct DelayLine
{
    // Taken page by page as the line first writes them.
    UntouchedZerosVector<float> buffer;
    int writeIndex = 0;
    int mask = 0;

    // Allocates (message thread): the smallest power of two of at least
    // minLength samples, cleared.
    void allocate (int minLength)
    {
        assignZeros (buffer, (size_t) nextPowerOfTwo (std::max (1, minLength)));
        mask = (int) buffer.size() - 1;
        writeIndex = 0;
    }

    void clear() noexcept
    {
        zeroWritten (buffer);
        writeIndex = 0;
    }

    int length() const noexcept { return (int) buffer.size(); }
    bool empty() const noexcept { return buffer.empty(); }

    void write (float x) noexcept
    {
        buffer[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // The sample `samplesBack` behind the write position (1 = newest).
    float tap (int samplesBack) const noexcept { return buffer[(size_t) ((writeIndex - samplesBack) & mask)]; }

    float readCubic (double delay) const noexcept
    {
        const double p = (double) writeIndex - delay;
        const double n = floorOf (p);
        const float t = (float) (p - n);
        const int i = (int) n;
        return catmullRom (buffer[(size_t) ((i - 1) & mask)], buffer[(size_t) (i & mask)],
                           buffer[(size_t) ((i + 1) & mask)], buffer[(size_t) ((i + 2) & mask)], t);
    }

    float readLinear (double delay) const noexcept
    {
        const double p = (double) writeIndex - delay;
        const double n = floorOf (p);
        const float t = (float) (p - n);
        const int i = (int) n;
        const float a = buffer[(size_t) (i & mask)];
        return a + t * (buffer[(size_t) ((i + 1) & mask)] - a);
    }
};

// Reads of a ring of any length, `delay` samples behind `writeIndex`: the
// position is brought into the ring first, so any delay up to many lengths
// back lands on a valid index.
inline double ringPosition (int writeIndex, double delay, int length) noexcept
{
    double p = (double) writeIndex - delay;
    if (p < 0.0)
    {
        // Within one length back the quotient's ceiling is 1 (the common case
        // spared its division and rounding).
        const double l = length;
        p += (p >= -l && p <= -1.0e-300) ? l : std::ceil (-p / length) * length;
    }
    return p;
}

// wrapIndex for an index at most one length out of range on either side, as
// the wrapped readers' indices mostly are.
inline int wrapNear (int index, int length) noexcept
{
    if (index >= 0 && index < length)
        return index;
    return wrapIndex (index, length);
}

// `line`: a std::vector of floats, with any allocator.
template <typename Line>
inline float readLinearWrapped (const Line& line, int writeIndex, double delay) noexcept
{
    const int length = (int) line.size();
    const double p = ringPosition (writeIndex, delay, length), fl = floorOf (p);
    const int i0 = wrapNear ((int) fl, length);
    const int i1 = i0 + 1 == length ? 0 : i0 + 1;
    return line[(size_t) i0] + (float) (p - fl) * (line[(size_t) i1] - line[(size_t) i0]);
}

template <typename Line>
inline float readCubicWrapped (const Line& line, int writeIndex, double delay) noexcept
{
    const int length = (int) line.size();
    const double p = ringPosition (writeIndex, delay, length), fl = floorOf (p);
    const int i = wrapNear ((int) fl, length);
    return catmullRom (line[(size_t) wrapNear (i - 1, length)], line[(size_t) i],
                       line[(size_t) wrapNear (i + 1, length)], line[(size_t) wrapNear (i + 2, length)],
                       (float) (p - fl));
}

// The 48-bit linear congruential generator of juce::Random, with each draw as
// a double in [0, 1): state = state x 0x5DEECE66D + 11 mod 2^48, draw = the
// upper 32 bits / 2^32. Seeded, so a module sounds the same on every run.
struct Lcg48
{
    explicit Lcg48 (unsigned long long seed = 0) noexcept : state (seed) {}

    double next() noexcept
    {
        state = (state * 0x5DEECE66Dull + 11ull) & ((1ull << 48) - 1ull);
        return (double) (unsigned int) (state >> 16) / 4294967296.0;
    }

    unsigned long long state;
};

//==============================================================================
// x (x^6 + 378 x^4 + 17325 x^2 + 135135) / (28 x^6 + 3150 x^4 + 62370 x^2 + 135135)
// on x clamped to -3 .. 3: close to tanh, never beyond +-0.9951.
inline float rationalTanh (float x) noexcept
{
    x = std::clamp (x, -3.0f, 3.0f);
    const float x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
    return x * (x6 + 378.0f * x4 + 17325.0f * x2 + 135135.0f) / (28.0f * x6 + 3150.0f * x4 + 62370.0f * x2 + 135135.0f);
}

// Unchanged up to +-1, then bends towards +-2.
inline float tapeLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 1.0f)
        return x;
    const float y = 1.0f + std::tanh (a - 1.0f);
    return x < 0.0f ? -y : y;
}

//==============================================================================
// One-pole filters in topology-preserving form; g = tan(pi f / sr).
inline float prewarp (double frequency, double sampleRate) noexcept
{
    return (float) std::tan (pi * std::clamp (frequency, 1.0, 0.45 * sampleRate) / sampleRate);
}

inline float onePoleLowPass (float& state, float x, float g) noexcept
{
    const float v = (x - state) * g / (1.0f + g);
    const float low = state + v;
    state = low + v;
    return low;
}

inline float onePoleHighPass (float& state, float x, float g) noexcept { return x - onePoleLowPass (state, x, g); }

// Two-pole state-variable filter step (damping k, k = sqrt 2 for Butterworth);
// returns the low-pass output and leaves the high-pass in `highPass` and the
// band-pass in `bandPass`.
inline float svfStep (float& s1, float& s2, float x, float g, float k, float* highPass = nullptr,
                      float* bandPass = nullptr) noexcept
{
    const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const float y3 = x - s2;
    const float y1 = a1 * s1 + a2 * y3;
    const float y2 = s2 + a2 * s1 + a3 * y3;
    s1 = 2.0f * y1 - s1;
    s2 = 2.0f * y2 - s2;
    if (highPass != nullptr)
        *highPass = x - k * y1 - y2;
    if (bandPass != nullptr)
        *bandPass = y1;
    return y2;
}

inline float svfHighPass (float& s1, float& s2, float x, float g, float k) noexcept
{
    float hp = 0.0f;
    svfStep (s1, s2, x, g, k, &hp);
    return hp;
}

inline float svfLowPass (float& s1, float& s2, float x, float g, float k) noexcept { return svfStep (s1, s2, x, g, k); }

//==============================================================================
// RBJ cookbook sections in transposed direct form II, designed in double.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }

    void set (double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept
    {
        b0 = (float) (nb0 / a0);
        b1 = (float) (nb1 / a0);
        b2 = (float) (nb2 / a0);
        a1 = (float) (na1 / a0);
        a2 = (float) (na2 / a0);
    }

    void setLowPass (double f, double q, double sr) noexcept
    {
        const double w = twoPi * std::clamp (f, 10.0, 0.45 * sr) / sr, c = std::cos (w),
                     alpha = std::sin (w) / (2.0 * q);
        set ((1.0 - c) * 0.5, 1.0 - c, (1.0 - c) * 0.5, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    void setHighPass (double f, double q, double sr) noexcept
    {
        const double w = twoPi * std::clamp (f, 10.0, 0.45 * sr) / sr, c = std::cos (w),
                     alpha = std::sin (w) / (2.0 * q);
        set ((1.0 + c) * 0.5, -(1.0 + c), (1.0 + c) * 0.5, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    void setNotch (double f, double q, double sr) noexcept
    {
        const double w = twoPi * std::clamp (f, 10.0, 0.45 * sr) / sr, c = std::cos (w),
                     alpha = std::sin (w) / (2.0 * q);
        set (1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    // High shelf with slope 1 and linear gain A (the amplitude, not power).
    void setHighShelf (double f, double gainA, double sr) noexcept
    {
        const double A = gainA, w = twoPi * f / sr, c = std::cos (w), beta = std::sqrt (2.0 * A) * std::sin (w);
        set (A * ((A + 1.0) + (A - 1.0) * c + beta), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
             A * ((A + 1.0) + (A - 1.0) * c - beta), (A + 1.0) - (A - 1.0) * c + beta,
             2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - beta);
    }
};

//==============================================================================
// First-order allpass y = c x + s; s = x - c y, with c = (t - 1) / (t + 1) and
// t = tan(pi f / sr): 90 degrees of phase at f.
inline float allpassCoefficient (double frequency, double sampleRate) noexcept
{
    const float t = (float) std::tan (pi * frequency / sampleRate);
    return (t - 1.0f) / (t + 1.0f);
}

inline float allpassStage (float& state, float x, float c) noexcept
{
    const float y = c * x + state;
    state = x - c * y;
    return y;
}

// A chain of up to Capacity equal stages. Stages beyond the count in use keep
// their state, so a changed count picks them up where they were.
template <int Capacity>
struct AllpassChain
{
    float state[Capacity] = {};

    float process (float x, float c, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            x = allpassStage (state[i], x, c);
        return x;
    }

    void clear() noexcept { std::fill (std::begin (state), std::end (state), 0.0f); }
};
} // namespace brimvale::fxdsp
