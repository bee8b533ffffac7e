#pragma once

// Impulse responses and decay measurements of the delay, reverb and
// modulation effects, on top of the filter tests' module rig.

#include "FilterTestRig.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace brimvale::effecttest
{
using filtertest::ModuleRig;

struct StereoSignal
{
    std::vector<float> left, right;
};

// n samples of output after an impulse of `amplitude` on both inputs.
inline StereoSignal impulseResponse (ModuleRig& rig, int n, float amplitude = 1.0f)
{
    StereoSignal y;
    y.left.reserve ((size_t) n);
    y.right.reserve ((size_t) n);
    for (int s = 0; s < n; ++s)
    {
        const float x = s == 0 ? amplitude : 0.0f;
        const auto o = rig.step (x, x);
        y.left.push_back (o.left);
        y.right.push_back (o.right);
    }
    return y;
}

inline void runSilence (ModuleRig& rig, int n)
{
    for (int s = 0; s < n; ++s)
        rig.step (0.0f, 0.0f);
}

// Index of the largest magnitude in [start, end).
inline int peakIndex (const std::vector<float>& x, int start = 0, int end = -1)
{
    if (end < 0)
        end = (int) x.size();
    int best = start;
    for (int i = start; i < end; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

inline float peakBetween (const std::vector<float>& x, int start, int end)
{
    float p = 0.0f;
    for (int i = std::max (0, start); i < std::min (end, (int) x.size()); ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

// First index whose magnitude exceeds `threshold`, or -1.
inline int firstAbove (const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

// Magnitude of the component at `frequency` in x[start, start + length).
inline double componentAt (const std::vector<float>& x, double frequency, double sampleRate, int start, int length)
{
    const double w = 2.0 * 3.141592653589793 * frequency / sampleRate;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        re += (double) x[(size_t) (start + i)] * std::cos (w * i);
        im -= (double) x[(size_t) (start + i)] * std::sin (w * i);
    }
    return std::sqrt (re * re + im * im);
}

// When the component at `frequency` is loudest: the centre of the 10 ms Hann
// window where it peaks, in samples.
inline int arrivalOf (const std::vector<float>& x, double frequency, double sampleRate)
{
    const int window = (int) (0.01 * sampleRate);
    const double w = 2.0 * 3.141592653589793 * frequency / sampleRate;
    int best = 0;
    double bestLevel = -1.0;
    for (int t = 0; t + window <= (int) x.size(); t += 4)
    {
        double re = 0.0, im = 0.0;
        for (int k = 0; k < window; ++k)
        {
            const double h = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * k / window);
            re += h * x[(size_t) (t + k)] * std::cos (w * k);
            im -= h * x[(size_t) (t + k)] * std::sin (w * k);
        }
        const double level = re * re + im * im;
        if (level > bestLevel)
        {
            bestLevel = level;
            best = t + window / 2;
        }
    }
    return best;
}

// Decay time to -60 dB from the energy decay curve (backward-integrated
// squared response), extrapolated from its fall between -5 and -25 dB.
inline double reverbTime (const std::vector<float>& x, double sampleRate)
{
    std::vector<double> energy (x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        energy[i] = energy[i + 1] + (double) x[i] * x[i];
    const double total = energy[0];
    if (total <= 0.0)
        return 0.0;
    double t5 = -1.0, t25 = -1.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double db = 10.0 * std::log10 (std::max (energy[i] / total, 1e-30));
        if (t5 < 0.0 && db <= -5.0)
            t5 = (double) i / sampleRate;
        if (t25 < 0.0 && db <= -25.0)
        {
            t25 = (double) i / sampleRate;
            break;
        }
    }
    return t5 < 0.0 || t25 < 0.0 ? 0.0 : 3.0 * (t25 - t5);
}
} // namespace brimvale::effecttest
