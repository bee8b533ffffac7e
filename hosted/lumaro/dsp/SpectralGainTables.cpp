/*
 * Builds three gain tables once and answers lookups in them by interpolation. Lookups reach the
 * data through tables(), whose function-local static is filled by the Tables constructor, so a
 * lookup made before the start-up reference below is initialised still finds finished tables.
 * Inputs are clamped before a cell is picked, and the cell index stops one short of the last entry
 * so that its upper neighbour exists. Nothing is written after construction, so threads can share
 * the tables without a lock.
 */
#include "hosted/lumaro/dsp/SpectralGainTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_lumaro::rozoz::spectral_gains
{
namespace
{
constexpr float kContrastBreaks[kContrastLayers] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f };

struct Tables
{
    std::array<float, kWeights> weights {};
    std::array<float, kNormRows * kNormColumns> norm {};
    std::array<float, kContrastLayers * kContrastOctaves * kContrastLevels> contrast {};

    Tables()
    {
        // Entry 0 stays 0 and each entry builds on the one before it, so the loop has to run
        // upwards.
        for (int i = 1; i < kWeights; ++i)
            weights[(size_t) i] = weights[(size_t) (i - 1)] + std::pow ((float) i, -1.2f);

        // The filter's divisor: the band's energy grows with the amount
        // (a band higher up covers more harmonics) and falls as the phase
        // narrows it. Row 0 bends through its first three columns, the rest
        // is a smooth blend towards the last row.
        const float firstRow[3] = { 1.4119f, 1.7253f, 2.0006f };
        for (int r = 0; r < kNormRows; ++r)
        {
            const float a = (float) r / (float) (kNormRows - 1);
            for (int c = 0; c < kNormColumns; ++c)
            {
                // Both branches give 2.0006 at column 2, so row 0 has no jump where the straight
                // part takes over; it ends at 3.7623 in column 16.
                const float top = c < 3 ? firstRow[c] : 2.0006f + (3.7623f - 2.0006f) * (float) (c - 2) / 14.0f;
                const float bottom = 5.4222f + (4.1076f - 5.4222f) * (float) c / 16.0f;
                const float blend = a * a * (3.0f - 2.0f * a);
                norm[(size_t) (r * kNormColumns + c)] = top + (bottom - top) * blend;
            }
        }

        // Contrast: below the middle amount quiet harmonics are lifted more
        // than loud ones (less contrast), above it everything is cut and
        // the quiet ones most (more contrast); the middle layer is flat and
        // higher octaves react a little less.
        for (int s = 0; s < kContrastLayers; ++s)
        {
            // k runs from 1 at amount 0 through 0 at 0.5 to -1 at amount 1. In octave row 0 the
            // log gain goes from 1.488 (quietest) to 1.013 (loudest) at k = 1, and from -3.874 to
            // -3.151 at k = -1.
            const float k = (0.5f - kContrastBreaks[s]) * 2.0f;
            for (int r = 0; r < kContrastOctaves; ++r)
            {
                const float octave = 1.0f - 0.04f * (float) r;
                for (int c = 0; c < kContrastLevels; ++c)
                {
                    const float quiet = 1.0f - (float) c / (float) (kContrastLevels - 1);
                    const float value = k >= 0.0f ? k * (1.013f + (1.488f - 1.013f) * quiet)
                                                  : -k * (-3.151f + (-3.874f + 3.151f) * quiet);
                    contrast[(size_t) ((s * kContrastOctaves + r) * kContrastLevels + c)] = value * octave;
                }
            }
        }
    }

    float c (int s, int r, int l) const { return contrast[(size_t) ((s * kContrastOctaves + r) * kContrastLevels + l)]; }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

// Built with the program, before any audio runs.
[[maybe_unused]] const Tables& builtAtStartUp = tables();

// A NaN fails the first comparison and comes back as lo, so it never reaches an integer conversion
// or an index.
float clampSafe (float x, float lo, float hi) { return x >= lo ? (x <= hi ? x : hi) : lo; }
} // namespace

float weightUpTo (float x)
{
    const auto& w = tables().weights;
    // x = 1.5 gives p = 2.83, which reads 83% of the way from w[2] to w[3]. At p = 2048 the index
    // stays 2047 and the fraction becomes 1.
    const float p = clampSafe (std::exp2 (clampSafe (x, -30.0f, 30.0f)), 0.0f, 2048.0f);
    const int i = std::min ((int) p, 2047);
    return w[(size_t) i] + (w[(size_t) (i + 1)] - w[(size_t) i]) * (p - (float) i);
}

float totalWeight() { return tables().weights[kWeights - 1]; }

WeightPair harmonicWeights (float below, float above) { return { weightUpTo (below), totalWeight() - weightUpTo (above) }; }

float normalisationTable (float a, float b)
{
    const auto& n = tables().norm;
    const float u = clampSafe (a, 0.0f, 1.0f) * 40.0f, v = clampSafe (b, 0.0f, 1.0f) * 16.0f;
    const int h = std::min ((int) u, 39), k = std::min ((int) v, 15);
    const float fu = u - (float) h, fv = v - (float) k;
    auto at = [&] (int r, int c) { return n[(size_t) (r * kNormColumns + c)]; };
    const float top = at (h, k) + (at (h, k + 1) - at (h, k)) * fv;
    const float bottom = at (h + 1, k) + (at (h + 1, k + 1) - at (h + 1, k)) * fv;
    return top + (bottom - top) * fu;
}

float filterNormalisation (float a, float b)
{
    return (std::min (std::exp2 (-3.0f * b), a) + 1.0f) / std::max (normalisationTable (a, b), 1.0e-6f);
}

float contrastGain (float amount, float harmonic, float level)
{
    const auto& t = tables();
    const float g = clampSafe (amount, 0.0f, 1.0f);
    // The breaks are unevenly spaced, so the layer is searched for: amount 0.47 lands in layer 5
    // (0.45 to 0.5) with m = 0.4. Stopping at 11 keeps layer s + 1 valid.
    int s = 0;
    while (s < 11 && kContrastBreaks[s + 1] <= g)
        ++s;
    const float m = clampSafe ((g - kContrastBreaks[s]) / (kContrastBreaks[s + 1] - kContrastBreaks[s]), 0.0f, 1.0f);
    float oct = clampSafe (std::log2 (std::max (harmonic, 1.0f)), 0.0f, 9.0f);
    const int r = std::min ((int) oct, 8);
    oct -= (float) r;
    // The level axis is logarithmic: 0.001 and below map to column 0, 1 maps to column 39. The
    // floor of 1e-9 keeps the logarithm finite for a silent harmonic.
    const float l = clampSafe ((std::log (std::max (level, 1.0e-9f)) + 6.907755f) / 6.907755f * 39.0f, 0.0f, 39.0f);
    const int c = std::min ((int) l, 38);
    const float w = l - (float) c;
    auto level2 = [&] (int layer, int row) { return t.c (layer, row, c) + (t.c (layer, row, c + 1) - t.c (layer, row, c)) * w; };
    auto octave2 = [&] (int layer) { return level2 (layer, r) + (level2 (layer, r + 1) - level2 (layer, r)) * oct; };
    const float value = octave2 (s) + (octave2 (s + 1) - octave2 (s)) * m;
    return std::exp (value);
}
} // namespace brvl_lumaro::rozoz::spectral_gains
