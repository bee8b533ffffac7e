/*
 * Builds the built-in table by adding up sine harmonics, and reads any table of that layout with
 * linear interpolation. A caller picks a level from the oscillator's frequency first, then reads
 * the row at its phase.
 */
#include "hosted/wavelorn/engine/WaveTable.h"

#include <algorithm>
#include <cmath>

namespace brvl_wavelorn
{
namespace
{
// Wave 0 is a sine and wave 1 a triangle (1, -1/9, 1/25 on the odd harmonics). From wave 2 to 63,
// o runs from 0 to 1: the roll-off eases from k^-2.2 to k^-0.5 and the even harmonics grow from
// nothing to full weight.
double harmonicWeight (int wave, int k) noexcept
{
    if (wave == 0)
        return k == 1 ? 1.0 : 0.0;
    if (wave == 1)
        return (k % 2) == 0 ? 0.0 : ((k % 4) == 1 ? 1.0 : -1.0) / ((double) k * k);
    const double o = (wave - 2) / 61.0;
    const double tilt = 2.2 - 1.7 * o;
    const double g = (k % 2) == 1 ? 1.0 : o * o;
    return (0.45 * std::cos ((2.4 * o + 0.6) * k) + 0.55) * g * std::pow ((double) k, -tilt);
}

std::unique_ptr<WaveTable> makeBuiltInTable()
{
    constexpr int n = WaveTable::rowLength;
    // sin (2 pi k s / n) only ever needs (k s) mod n: one period, in double.
    std::vector<double> sine ((size_t) n);
    for (int i = 0; i < n; ++i)
        sine[(size_t) i] = std::sin (2.0 * 3.141592653589793 * i / n);

    auto table = std::make_unique<WaveTable>();
    std::vector<float> sum ((size_t) n);
    for (int w = 0; w < WaveTable::numWaves; ++w)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        int harmonics = 0;
        // Summing harmonics 1, 2, 3 .. in order, the running sum after 2, 4,
        // .. 256 harmonics is each level's row, coarsest first.
        for (int level = WaveTable::numLevels - 1; level >= 0; --level)
        {
            const int upTo = 256 >> level;
            for (int k = harmonics + 1; k <= upTo; ++k)
            {
                const double c = harmonicWeight (w, k);
                if (c == 0.0)
                    continue;
                // The mask stands in for a modulo and needs n to be a power of two.
                for (int s = 0; s < n; ++s)
                    sum[(size_t) s] += (float) (c * sine[(size_t) ((k * s) & (n - 1))]);
            }
            harmonics = upTo;

            float* row = table->row (w, level);
            float peak = 0.0f;
            for (int s = 0; s < n; ++s)
                peak = std::max (peak, std::abs (sum[(size_t) s]));
            // Each level is scaled by its own peak, while sum stays unscaled because the next
            // finer level goes on adding to it.
            for (int s = 0; s < n; ++s)
                row[s] = peak > 0.0f ? sum[(size_t) s] / peak : sum[(size_t) s];
        }
    }
    return table;
}
} // namespace

const WaveTable* buildWaveformTables()
{
    // The first call allocates and computes the whole table; later ones only return the pointer.
    static const std::unique_ptr<WaveTable> table = makeBuiltInTable();
    return table.get();
}

float readWaveform (const WaveTable& table, int wave, double phase, int level) noexcept
{
    constexpr int n = WaveTable::rowLength;
    const float* row =
        table.row (std::clamp (wave, 0, WaveTable::numWaves - 1), std::clamp (level, 0, WaveTable::numLevels - 1));
    // Checked before the integer conversion below, which is undefined for NaN or infinity.
    if (! std::isfinite (phase))
        return row[0];
    const double x = phase * n;
    const double fl = std::floor (x);
    // Flooring keeps the fraction in 0 to 1 for negative phases too: x = -0.5 gives fl = -1 and f
    // = 0.5, so samples 1023 and 0 are blended.
    const double f = x - fl;
    // Reduce in double first: a huge phase must not overflow the integer.
    const double wrapped = fl - std::floor (fl / n) * n;
    const int i = std::clamp ((int) wrapped, 0, n - 1);
    const int j = (i + 1) & (n - 1);
    return (float) ((1.0 - f) * row[i] + f * row[j]);
}

int selectMipLevel (double frequency, double sampleRate) noexcept
{
    // At 44100 Hz a 440 Hz tone has room for 50 harmonics, so level 3 with 32 is chosen. The
    // magnitude serves backward-running oscillators, and the 1 Hz floor avoids dividing by zero.
    const double harmonics = 0.5 * sampleRate / std::max (std::abs (frequency), 1.0);
    for (int level = 0; level < 7; ++level)
        if (harmonics >= (double) (256 >> level))
            return level;
    return 7;
}

} // namespace brvl_wavelorn
