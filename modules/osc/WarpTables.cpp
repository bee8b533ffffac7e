/*
 * Turns harmonic spectra into wave tables of falling bandwidth, and makes the random gains that
 * vary them. For the fixed shapes, one cycle is sampled, transformed to a spectrum and handed to
 * build, which fills row 0 from the spectrum as given and the other rows from it multiplied by the
 * gains. Row 0 has to come first, because its peak sets the scale for the rest. The shared shape
 * tables and gains are made once, on first use, and are only read afterwards.
 */
#include "modules/osc/WarpTables.h"
#include "modules/osc/OscVoiceHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brimvale
{

namespace
{
using Complex = juce::dsp::Complex<float>;

WarpSpectrum shapeSpectrum (int shape)
{
    // Sampling 16384 points for 1023 harmonics keeps the folded partials of the jumps small: the
    // lowest one that lands on harmonic 1023 is 15361.
    constexpr int order = 14, n = 1 << order;
    std::vector<Complex> time ((size_t) n), freq ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double x = (double) i / n;
        double v = 0.0;
        switch (shape)
        {
            case 0: v = std::sin (2.0 * juce::MathConstants<double>::pi * x); break;
            case 1: v = x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0); break;
            case 2: v = x < 0.5 ? 2.0 * x : 2.0 * x - 2.0; break;
            case 3: v = x < 0.5 ? 1.0 : -1.0; break;
            default: v = x < 0.25 ? 1.0 : -1.0; break;
        }
        time[(size_t) i] = Complex ((float) v, 0.0f);
    }

    juce::dsp::FFT fft (order);
    fft.perform (time.data(), freq.data(), false);

    WarpSpectrum spectrum (1024);
    for (int k = 1; k < 1024; ++k)
        spectrum[(size_t) k] = freq[(size_t) k] / (float) n;
    return spectrum;
}
} // namespace

float WarpTableSet::buildRow (int row, const WarpSpectrum& x, float factor)
{
    constexpr int order = 11;
    auto& out = rows[(size_t) row];
    if (out.empty())
        out.assign ((size_t) numLevels * levelStride, 0.0f);

    // The scratch lives per thread: a module may be built on the message
    // thread and on an offline render's thread at the same time.
    thread_local juce::dsp::FFT fft (order);
    thread_local std::vector<Complex> bins ((size_t) tableSize), time ((size_t) tableSize);

    const int K = (int) x.size() - 1;
    for (int level = 0; level < numLevels; ++level)
    {
        std::fill (bins.begin(), bins.end(), Complex());
        // The harmonics halve from level to level, 1023, 512, 256 and down to 1 at level 10,
        // unless the spectrum ends sooner. Bin 1024 is its own mirror in a 2048-point transform,
        // so the limit stops short of it.
        const int top = juce::jmin (1024 >> level, K, 1023);
        for (int k = 1; k <= top; ++k)
        {
            bins[(size_t) k] = x[(size_t) k];
            bins[(size_t) (tableSize - k)] = std::conj (x[(size_t) k]);
        }
        fft.perform (bins.data(), time.data(), true);

        // The library's inverse divides by N; the tables are the plain sum.
        float* dest = out.data() + (size_t) level * levelStride;
        for (int i = 0; i < tableSize; ++i)
            dest[i] = time[(size_t) i].real() * (float) tableSize;
        dest[tableSize] = dest[0];

        // A factor of zero or less asks for one to be measured on level 0, the fullest band; a
        // silent spectrum gets 1 instead of a division by zero. Scaling waits until after the loop
        // so that all levels share it.
        if (level == 0 && ! (factor > 0.0f))
        {
            float peak = 0.0f;
            for (int i = 0; i < tableSize; ++i)
                peak = juce::jmax (peak, std::abs (dest[i]));
            factor = peak > 1.0e-9f ? 1.0f / peak : 1.0f;
        }
    }

    for (auto& s : out)
        s *= factor;
    return factor;
}

void WarpTableSet::build (const WarpSpectrum& x)
{
    const auto& gains = getRandomAmpTable();

    double e0 = 0.0;
    for (size_t k = 1; k < x.size(); ++k)
        e0 += (double) std::norm (x[k]);

    const float factor = buildRow (0, x, 0.0f);

    WarpSpectrum shaped (x.size());
    for (int a = 1; a < numRows; ++a)
    {
        double e = 0.0;
        for (size_t k = 1; k < x.size(); ++k)
        {
            shaped[k] = k <= 1024 ? x[k] * gains[(size_t) a][k] : x[k];
            e += (double) std::norm (shaped[k]);
        }
        // Rows are matched to the energy of the given spectrum, not to its peak, so a shaped row
        // can peak above 1. A silent row skips the division.
        if (e > 1.0e-20)
        {
            const float scale = (float) std::sqrt (e0 / e);
            for (auto& s : shaped)
                s *= scale;
        }
        buildRow (a, shaped, factor);
    }
}

const std::array<WarpTableSet, 5>& getWarpShapeTables()
{
    static const std::array<WarpTableSet, 5> sets = [] {
        std::array<WarpTableSet, 5> s;
        for (int i = 0; i < 5; ++i)
            s[(size_t) i].build (shapeSpectrum (i));
        return s;
    }();
    return sets;
}

const RandomAmpTable& getRandomAmpTable()
{
    static const RandomAmpTable table = [] {
        RandomAmpTable g;
        for (auto& row : g)
            row.fill (1.0f);

        Lcg48 random (1380011344);
        for (int a = 1; a < 9; ++a)
        {
            const float b = (float) a / 8.0f;
            // The blend is complete from row 4 on, where 2.5 * 0.5 exceeds 1; row 1 takes only
            // 0.3125 of the random gain.
            const float c = juce::jmin (2.5f * b, 1.0f);
            const float d = 1.0f + 3.0f * b;

            float v[35];
            for (auto& x : v)
                x = random.nextFloat();

            float raw[1025] = {};
            double s1 = 0.0, s2 = 0.0;
            for (int k = 1; k <= 1024; ++k)
            {
                // This places three control points per octave: harmonic 2 sits on v[3] and
                // harmonic 1024 on v[30], with cosine easing in between.
                const float p = 3.0f * std::log2 ((float) k);
                const int i = juce::jlimit (0, 33, (int) p);
                const float s = v[i] + (v[i + 1] - v[i]) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (p - (float) i)));
                const float r = random.nextFloat();
                const float o = std::pow (0.25f * r + 0.75f * s, d);
                raw[k] = std::pow ((float) juce::jmin (k, 48), b) * o;
                s1 += 1.0 / ((double) k * k);
                s2 += (double) raw[k] * raw[k] / ((double) k * k);
            }
            // Harmonics are weighted by 1/k squared, the power of a saw, so the random gains keep
            // a saw's total power before the floor and the blend.
            const float norm = (float) std::sqrt (s1 / juce::jmax (s2, 1.0e-12));
            for (int k = 1; k <= 1024; ++k)
            {
                float scaled = norm * raw[k];
                if (k == 1)
                    scaled = juce::jmax (scaled, 0.35f);
                g[(size_t) a][(size_t) k] = (1.0f - c) + c * scaled;
            }
        }
        return g;
    }();
    return table;
}

WarpSpectrum defaultWarpSpectrum()
{
    WarpSpectrum s (65);
    for (int k = 1; k <= 64; ++k)
        s[(size_t) k] = { 0.0f, (float) ((k % 2 == 0 ? 1.0 : -1.0) / (k * juce::MathConstants<double>::pi)) };
    return s;
}

} // namespace brimvale
