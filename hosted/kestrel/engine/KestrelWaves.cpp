/*
 * Computes single samples of 32 oscillator waves from a phase and a shape. Some waves are worked
 * out by formula on the spot, others are read from cycles summed once into a shared static table
 * set, and the last three draw on the caller's noise state. The first call that needs the tables
 * builds them under a once-flag, measures the mean of the waves listed there with the same sample
 * function, and then publishes a pointer. Later calls read through that pointer, so the tables
 * must not change after publication.
 */
#include "hosted/kestrel/engine/KestrelWaves.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace brvl_kestrel
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

using CycleTable = std::array<float, 1024>;
using MorphTable = std::array<std::array<float, 256>, 21>;

// The morph tables hold one 256-value cycle for each 0.05 of shape, from row 0 at shape 0 to row
// 20 at shape 1. dc holds a mean per wave at 65 shapes and stays 0 for waves that tables() does
// not measure.
struct Tables
{
    CycleTable comb2 {}, comb3 {}, comb4 {};
    MorphTable fmSquare {}, fm {}, am {}, digital {}, syncNoise {};
    std::array<std::array<float, 65>, numWaves> dc {};
};

// A cycle of summed cosines and sines, scaled so that its highest point sits
// at `peak` after the mean is removed.
template <size_t N>
void fillAdditive (std::array<float, N>& table, const std::vector<std::pair<int, double>>& partials, double phaseSkew, double peak)
{
    std::vector<double> cycle (N, 0.0);
    for (size_t i = 0; i < N; ++i)
    {
        const double x = (double) i / (double) N;
        for (const auto& [harmonic, amplitude] : partials)
            cycle[i] += amplitude * std::cos (twoPi * harmonic * x + phaseSkew * harmonic);
    }
    double mean = 0.0;
    for (double v : cycle) mean += v;
    mean /= (double) N;
    // Only the highest point is scaled to `peak`; the trough falls where the spectrum puts it. The
    // tiny start value keeps a silent cycle from dividing by 0.
    double top = 1.0e-12;
    for (double& v : cycle) { v -= mean; top = std::max (top, v); }
    for (size_t i = 0; i < N; ++i)
        table[i] = (float) (cycle[i] * peak / top);
}

// The additive cycle bent by c (x + c (x^2 - mean x^2), which keeps the mean
// at 0 and an even-only spectrum even) so that its trough sits where `bend`
// puts it, then scaled to its peak.
void fillComb (CycleTable& table, const std::vector<std::pair<int, double>>& partials, double phaseSkew, double bend,
               double peak)
{
    CycleTable unit {};
    fillAdditive (unit, partials, phaseSkew, 1.0);
    double meanSquare = 0.0;
    for (float v : unit)
        meanSquare += (double) v * v;
    meanSquare /= (double) unit.size();
    std::array<double, 1024> bent {};
    // The peak is sought again because the bend can move it: with bend -0.704 the curve tops out
    // at x = 1 / 1.408 = 0.71, not at x = 1.
    double top = 1.0e-12;
    for (size_t i = 0; i < unit.size(); ++i)
    {
        const double x = unit[i];
        bent[i] = x + bend * (x * x - meanSquare);
        top = std::max (top, bent[i]);
    }
    for (size_t i = 0; i < unit.size(); ++i)
        table[i] = (float) (bent[i] * peak / top);
}

void buildCycleTables (Tables& t)
{
    // Spiky comb-like cycles: many partials in phase, a few of them strong.
    // Cmb2 spans -0.62..1.94, Cmb3 -1.00..1.69, Cmb4 -0.73..2.00.
    fillComb (t.comb2, { { 1, 0.25 }, { 2, 1.0 }, { 3, 0.3 }, { 4, 0.35 }, { 5, 0.2 }, { 6, 0.7 }, { 7, 0.2 }, { 8, 0.85 }, { 10, 0.3 }, { 12, 0.2 } }, 0.0, -0.142, 1.94);
    fillComb (t.comb3, { { 2, 1.0 }, { 4, 0.35 }, { 6, 0.8 }, { 8, 0.7 }, { 10, 0.3 }, { 12, 0.25 }, { 14, 0.15 } }, 0.3, -0.704, 1.69);
    fillComb (t.comb4, { { 2, 0.8 }, { 4, 0.3 }, { 6, 0.25 }, { 8, 0.3 }, { 10, 0.35 }, { 12, 0.5 }, { 14, 1.0 }, { 16, 0.9 }, { 18, 0.2 } }, 0.0, 0.017, 2.0);
}

void buildMorphTables (Tables& t)
{
    for (int row = 0; row <= 20; ++row)
    {
        const double r = row / 20.0;
        for (int i = 0; i < 256; ++i)
        {
            const double x = i / 256.0;
            // Phase modulation whose index grows with the row.
            t.fm[(size_t) row][(size_t) i] = (float) (0.7 * std::sin (twoPi * x + r * 4.0 * std::sin (twoPi * 3.0 * x)));
            // A square-ish third harmonic, frequency modulated ever denser.
            t.fmSquare[(size_t) row][(size_t) i] = (float) (0.8 * std::tanh (3.0 * std::sin (twoPi * 3.0 * x + r * 6.0 * std::sin (twoPi * x))));
            // Ring-modulated: fundamental and second harmonic, a band around
            // the 8th and 9th in the middle rows; the last two rows a near-sine
            // from -0.86 to 1.19 (1.025 (sin - 0.161 cos 2x): its extremes
            // lie at the quarter cycles).
            if (row >= 19)
                t.am[(size_t) row][(size_t) i] = (float) (1.025 * (std::sin (twoPi * x) - 0.161 * std::cos (twoPi * 2.0 * x)));
            else
            {
                // The crossfade goes out and back: row 0 is base alone, row 10 is band alone, and
                // by row 18 middle is down to 0.31.
                const double middle = std::sin (r * 3.14159265358979);
                const double base = std::sin (twoPi * x) + 0.35 * std::cos (twoPi * 2.0 * x);
                const double band = std::sin (twoPi * 8.0 * x) * 0.6 + std::sin (twoPi * 9.0 * x) * 0.5;
                t.am[(size_t) row][(size_t) i] = (float) ((1.0 - middle) * base + middle * band * (0.6 + 0.4 * std::sin (twoPi * x)));
            }
            // Sync-like: a saw restarted every cycle at a higher, row-dependent ratio.
            const double ratio = 1.0 + 7.0 * r;
            // Row 10 has ratio 4.5: four full ramps and a fifth cut off halfway as the cycle ends.
            t.syncNoise[(size_t) row][(size_t) i] = (float) (0.75 * (2.0 * (ratio * x - std::floor (ratio * x)) - 1.0));
        }
        // Digital: a band-limited square first, then the even series, then
        // ever fewer partials up to the 16th alone; the last row is faint.
        for (int i = 0; i < 256; ++i)
        {
            const double x = i / 256.0;
            double v = 0.0;
            if (row == 0) // peaks of 1.78: eight odd partials of a unit square overshoot to 1.18
                for (int h = 1; h <= 15; h += 2) v += 1.78 / 1.18 * (4.0 / 3.14159265358979) * std::sin (twoPi * h * x) / h;
            else if (row == 1)
                for (int h = 2; h <= 16; h += 2) v += std::sin (twoPi * h * x) / (0.5 * h);
            else if (row < 20)
            {
                // Integer division drops the low partials step by step: row 2 starts at 1, row 10
                // at 1 + 135 / 18 = 8 and row 19 at 16. The 16th keeps amplitude 1, while the 15th
                // has 0.25 and lower ones less.
                const int lowest = std::min (16, 1 + (row - 1) * 15 / 18);
                for (int h = lowest; h <= 16; ++h) v += std::sin (twoPi * h * x) * (h == 16 ? 1.0 : 0.5 / (1 + 16 - h));
            }
            else
                v = 0.03 * std::sin (twoPi * 16.0 * x);
            t.digital[(size_t) row][(size_t) i] = (float) v;
        }
    }
}

// Published once every table is complete; the per-sample path reads it
// instead of going through the once-flag.
std::atomic<const Tables*> readyTables { nullptr };

// Declared ahead because tables() measures the waves with it, while its body stands further down.
double sampleWith (const Tables& t, int wave, double p, double s, double step, bool wrapped, KestrelNoiseState& state);

Tables& tables()
{
    // Concurrent first callers wait at the flag until the build is done. The builder has to call
    // sampleWith() on `instance` directly: kestrelWaveSample() would find no published pointer and
    // enter the same call_once again.
    static std::once_flag once;
    static Tables instance;
    std::call_once (once, [] {
        buildCycleTables (instance);
        buildMorphTables (instance);
        // Only these 20 waves get an offset; adding or dropping one changes what waveDcOffset()
        // returns for it.
        const int withOffset[] = { 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
        for (int w : withOffset)
            for (int l = 0; l <= 64; ++l)
            {
                KestrelNoiseState fresh;
                double sum = 0.0;
                // Phases sit mid-step, so none lands on an edge at a multiple of 1 / 4096. Wave 2
                // gets 3072 samples of -1 and 1024 of 1, a mean of -0.5.
                for (int m = 0; m < 4096; ++m)
                    sum += sampleWith (instance, w, (m + 0.5) / 4096.0, l / 64.0, 1.0 / 4096.0, m == 0, fresh);
                instance.dc[(size_t) w][(size_t) l] = (float) (sum / 4096.0);
            }
        // The release store pairs with the acquire loads below: a reader that sees the pointer
        // also sees finished tables.
        readyTables.store (&instance, std::memory_order_release);
    });
    return instance;
}

// Interpolates along the cycle, wrapping from value 255 to 0, and then between two rows. k stops
// at 19 so that row k + 1 exists; s = 1 then gives a weight of 1, which is row 20 alone.
double morphTableSample (const MorphTable& table, double p, double s)
{
    const double x = p * 256.0;
    const int i = ((int) x) & 255;
    const double f = x - std::floor (x);
    const int j = (i + 1) & 255;
    const double r = std::clamp (s, 0.0, 1.0) * 20.0;
    const int k = std::min ((int) r, 19);
    const double y0 = table[(size_t) k][(size_t) i] + (table[(size_t) k][(size_t) j] - table[(size_t) k][(size_t) i]) * f;
    const double y1 = table[(size_t) k + 1][(size_t) i] + (table[(size_t) k + 1][(size_t) j] - table[(size_t) k + 1][(size_t) i]) * f;
    return y0 + (y1 - y0) * (r - k);
}

double saw (double x) { return 2.0 * (x - std::floor (x)) - 1.0; }

// A linear congruential step that relies on unsigned wrap-around. The top 24 bits are scaled to
// the range from -1 to just under 1, and equal seeds repeat the same sequence.
double noiseStep (KestrelNoiseState& state)
{
    state.seed = state.seed * 1664525u + 1013904223u;
    return (double) (state.seed >> 8) * (1.0 / 8388608.0) - 1.0;
}
} // namespace

// Two parabolas that meet at the half cycle, each with a height of 1: f = 0.25 gives 16 * 0.25 *
// 0.25 = 1. The whole part of x is dropped first, so the phase need not be wrapped.
double parabolicSine (double x)
{
    const double f = x - std::floor (x);
    return f < 0.5 ? 16.0 * f * (0.5 - f) : -16.0 * (f - 0.5) * (1.0 - f);
}

double squareWave (double x)
{
    return x - std::floor (x) < 0.5 ? -1.0 : 1.0;
}

// Does the whole build now, including over five million wave samples for the offsets, so that
// later sample calls find it done.
void prepareWaveTables() { (void) tables(); }

// Relies on the enum order: the single-cycle tables come first and comb4 is the last of them.
int storedWaveRows (StoredWave table)
{
    return table <= StoredWave::comb4 ? 1 : 21;
}

int storedWaveLength (StoredWave table)
{
    return table <= StoredWave::comb4 ? 1024 : 256;
}

float storedWaveValue (StoredWave table, int row, int index)
{
    if (row < 0 || row >= storedWaveRows (table) || index < 0 || index >= storedWaveLength (table))
        return 0.0f;
    const Tables& t = tables();
    const auto r = (size_t) row, i = (size_t) index;
    switch (table)
    {
        case StoredWave::comb2: return t.comb2[i];
        case StoredWave::comb3: return t.comb3[i];
        case StoredWave::comb4: return t.comb4[i];
        case StoredWave::fmSquare: return t.fmSquare[r][i];
        case StoredWave::fm: return t.fm[r][i];
        case StoredWave::am: return t.am[r][i];
        case StoredWave::digital: return t.digital[r][i];
        case StoredWave::syncNoise: return t.syncNoise[r][i];
    }
    return 0.0f;
}

// shapeIndex counts 64ths of the shape, so 32 stands for s = 0.5. Both arguments are clamped into
// the table.
float waveDcOffset (int wave, int shapeIndex)
{
    const Tables* ready = readyTables.load (std::memory_order_acquire);
    const Tables& t = ready != nullptr ? *ready : tables();
    return t.dc[(size_t) std::clamp (wave, 0, numWaves - 1)][(size_t) std::clamp (shapeIndex, 0, 64)];
}

double kestrelWaveSample (int wave, double p, double s, double step, bool wrapped, KestrelNoiseState& state)
{
    const Tables* ready = readyTables.load (std::memory_order_acquire);
    return sampleWith (ready != nullptr ? *ready : tables(), wave, p, s, step, wrapped, state);
}

namespace
{
// p must already be in [0, 1), since many cases compare it with break points without wrapping it.
// The shape moves those break points, and in several waves whole pieces shrink to nothing at s =
// 1.
double sampleWith (const Tables& t, int wave, double p, double s, double step, bool wrapped, KestrelNoiseState& state)
{
    switch (wave)
    {
        case 0: return 0.0;
        case 1: return squareWave (p);
        case 2: return p < 0.75 ? -1.0 : 1.0;
        case 3: return saw (p);
        case 4: return wrapped ? 2.0 : 0.0;
        case 5:
        {
            // A pulse of 2.5 as the last step passes t1 or t2. They lie at 0.25 and 0.75 for s = 0
            // and meet at 0.5 for s = 1, where one sample gets both and returns 5.
            const double t1 = 0.25 + s * 0.25, t2 = 0.75 - s * 0.25;
            int passed = 0;
            if (p >= t1 && t1 > p - step) ++passed;
            if (p >= t2 && t2 > p - step) ++passed;
            return 2.5 * passed;
        }
        case 6: return t.comb2[(size_t) (((int) (p * 1024.0)) & 1023)];
        case 7: return t.comb3[(size_t) (((int) (p * 1024.0)) & 1023)];
        case 8: return t.comb4[(size_t) (((int) (p * 1024.0)) & 1023)];
        // Ramps of 1/2, 1/4, 1/8 and 1/8 cycle, each rising from -1 towards 1.
        case 9:
            if (p < 0.5) return 4.0 * p - 1.0;
            if (p < 0.75) return 8.0 * (p - 0.5) - 1.0;
            if (p < 0.875) return 16.0 * (p - 0.75) - 1.0;
            return 16.0 * (p - 0.875) - 1.0;
        case 10: return 0.625 * parabolicSine (p);
        case 11:
        {
            const double u = p + s / 6.0 - std::floor (p + s / 6.0);
            return u < 0.5 + s / 2.0 ? 1.0 : -1.0;
        }
        // Two equal pulses at s = 0. The second narrows until it is gone at s = 0.5, while the
        // first grows to 0.75 of the cycle at s = 1.
        case 12: return (p < 0.25 + s / 2.0 || (s < 0.5 && p >= 0.5 && p < 0.75 - s / 2.0)) ? 0.8 : -0.8;
        case 13:
            // The first high piece closes at s = 1, where both its edges reach 1/6, and so does
            // the last, at 11/12.
            if (p < 0.125 + s / 24.0) return -1.0;
            if (p < 0.25 - s / 12.0) return 1.0;
            if (p < 0.375 - s / 12.0) return -1.0;
            if (p < 0.5 - s / 12.0) return 1.0;
            if (p < 0.75 + s / 6.0) return -1.0;
            if (p < 1.0 - s / 12.0) return 1.0;
            return -1.0;
        case 14:
            if (p < s / 2.0) return 0.0;
            if (p < 0.5) return 1.0;
            if (p < 0.5 + s / 2.0) return 0.0;
            return -1.4;
        case 15: return morphTableSample (t.fmSquare, p, s);
        case 16:
            // At s = 0 the two windows join into a plain saw; at s = 1 both are empty and the wave
            // is flat at -4/3.
            if ((p >= s / 2.0 && p < 2.0 / 3.0 - s / 6.0) || (p >= 2.0 / 3.0 + s / 6.0 && p < 1.0 - s / 6.0)) return saw (p);
            return -1.0 - s / 3.0;
        case 17:
        {
            // One saw fills d to b, the other runs from b across the wrap to d. At s = 1 both
            // points reach 2/3 and only the second is left, a full cycle long.
            const double d = 0.5 + s / 6.0, b = 1.0 - s / 3.0;
            if (p >= d && p < b) return 2.0 * (p - d) / (b - d) - 1.0;
            if (p >= b) return 2.0 * (p - b) / (1.0 - b + d) - 1.0;
            return 2.0 * (p + 1.0 - b) / (1.0 - b + d) - 1.0;
        }
        // s = 0.5 fits two ramps into the cycle. The floor of 0.001 limits this to 1000 ramps and
        // avoids dividing by 0 at s = 1.
        case 18: return saw (p / std::max (1.0 - s, 0.001));
        case 19:
            if ((p >= s / 3.0 && p < 0.5 - s / 6.0) || (p >= s / 3.0 + 0.5 && p < 1.0 - s / 6.0)) return p < 0.5 ? 3.0 * p : 3.0 * p - 3.0;
            return -1.5 - s / 2.0;
        case 20:
        {
            // Half-width of the windows around 0, 1/3, 2/3 and 1: 1/6 at s = 0 and nothing at s =
            // 1, where the wave rests at -2.
            const double v = (1.0 - s) / 6.0;
            bool inside = p > 1.0 - v;
            for (int i = 0; i <= 3 && ! inside; ++i)
                inside = std::abs (p - i / 3.0) < v;
            if (inside) return p < 0.5 ? 3.0 * p : 3.0 * p - 3.0;
            return -1.5 - s / 2.0;
        }
        case 21:
            if ((p >= s / 12.0 && p < 0.25 - s / 6.0) || (p >= s / 12.0 + 0.25 && p < 0.5 - s / 6.0)) return p < 0.5 ? 3.0 * p : 3.0 * p - 3.0;
            if (p >= 0.5 - s / 6.0 && p < 1.0 - s / 6.0) return 3.0 * p - 3.0;
            return -1.5 - s / 2.0;
        case 22:
        {
            // Phases from b on count as negative, so the fall begins before the wrap. s = 0 is an
            // even triangle; the rise then shortens until only the fall is left at s = 1.
            const double b = 1.0 - s / 3.0, d = 0.5 + s / 6.0;
            const double q = p >= b ? p - 1.0 : p;
            if (q < d) return 1.0 - 2.0 * (q - (b - 1.0)) / (d - (b - 1.0));
            return 2.0 * (q - d) / (b - d) - 1.0;
        }
        case 23:
        {
            // One sine squeezed into the first 1 - s of the cycle, then silence; the test on v
            // keeps s = 1 from dividing by 0.
            const double v = 1.0 - s;
            return (v > 0.000001 && p < v) ? 1.4 * parabolicSine (p / v) : 0.0;
        }
        case 24: return morphTableSample (t.fm, p, s);
        case 25: return morphTableSample (t.am, p, s);
        case 26: return 2.0 * parabolicSine (parabolicSine (7.0 * p) * 20.0 * s + p);
        case 27:
        {
            // A plain square at shape 0, otherwise the nearest row with no blend between rows. The
            // 0.05 floor makes row 1 the lowest one read here: s = 0.03 gives (int) 1.5 = 1.
            if (s <= 0.000001) return 1.4 * squareWave (p);
            const int k = std::clamp ((int) (std::clamp (std::max (s, 0.05), 0.0, 1.0) * 20.0 + 0.5), 0, 20);
            const double x = p * 256.0;
            const int i = ((int) x) & 255;
            const int j = (i + 1) & 255;
            const double f = x - std::floor (x);
            return t.digital[(size_t) k][(size_t) i] + (t.digital[(size_t) k][(size_t) j] - t.digital[(size_t) k][(size_t) i]) * f;
        }
        case 28: return morphTableSample (t.syncNoise, p, s);
        case 29:
        {
            // lastStep starts at -1, so the first call draws a level too; it then holds until the
            // phase enters another eighth.
            const int eighth = (int) (8.0 * p);
            if (eighth != state.lastStep)
            {
                state.lastStep = eighth;
                state.held = noiseStep (state);
            }
            return 0.515 * state.held;
        }
        case 30:
        {
            const double r = noiseStep (state);
            // A first-order high-pass: a steady input cancels in r - held and the output decays by
            // 0.54 per sample. held may be replaced only after y is computed.
            const double y = 0.54 * (r + state.lastOut - state.held);
            state.held = r;
            state.lastOut = y;
            return 0.285 * y;
        }
        case 31: return 0.349 * noiseStep (state);
        default: return saw (p);
    }
}
} // namespace
} // namespace brvl_kestrel
