/*
 * Converts control values, mostly 0..127, into frequencies, times, gains, cents and filter
 * settings, and formats such values as text. Most curves limit the input, find the two
 * neighbouring table points and interpolate in a linear, decibel or logarithmic scale before
 * converting to the final unit. The functions keep no state beyond constant tables, some of them
 * built on first use. The saturation functions build on each other: the cached compensation runs
 * the drive factor and the shaper to fill its table. The text functions share fixedText for their
 * decimals.
 */
#include "hosted/wavelorn/engine/Curves.h"

#include "engine/DecimalText.h"
#include "hosted/wavelorn/engine/BreakpointCurves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_wavelorn::curves
{
namespace
{
// NaN fails both comparisons and passes through, so a caller that turns the result into an index
// has to filter it first.
inline float clamp127 (float x) noexcept { return x < 0.0f ? 0.0f : (x > 127.0f ? 127.0f : x); }
inline float unit (float x) noexcept { return clamp127 (x) / 127.0f; }

// Sixteen values at x = 0, 8, .. 120, read linearly for x in 0..120.
float every8 (const float (&v)[16], float x) noexcept
{
    x = std::clamp (x, 0.0f, 120.0f);
    // The cap at 14 lets x = 120 read the last pair with a fraction of 1 and never past v[15]. For
    // x = 20 the result lies halfway between v[2] and v[3].
    const int i = std::min ((int) (x / 8.0f), 14);
    const float f = (x - 8.0f * (float) i) / 8.0f;
    return v[i] + (v[i + 1] - v[i]) * f;
}

// Interpolates by ratio: halfway between 1 and 4 is 2. Both ends must be above zero, since their
// logarithms are taken.
float logLerp (float a, float b, float f) noexcept
{
    return std::exp (std::log (a) + (std::log (b) - std::log (a)) * f);
}
} // namespace

// Points lie 8 apart up to 120, while the last span covers only the 7 steps to 127. Inputs outside
// 0..127 continue along the slope of the end span. With logDomain all entries must be positive;
// cutoffTable at x = 4 then gives about 31.6, the geometric mean of 25.5 and 39.2.
float interpolateCurve17 (const float (&t)[17], float x, bool logDomain) noexcept
{
    auto value = [&] (int i) { return logDomain ? std::log (t[i]) : t[i]; };
    float r;
    if (x <= 0.0f)
        r = value (0) + (x / 8.0f) * (value (1) - value (0));
    else if (x >= 120.0f)
        r = value (15) + ((x - 120.0f) / 7.0f) * (value (16) - value (15));
    else
    {
        const int i = (int) (x / 8.0f);
        r = value (i) + ((x - 8.0f * (float) i) / 8.0f) * (value (i + 1) - value (i));
    }
    return logDomain ? std::exp (r) : r;
}

// Entry i belongs to control value 8 * i, and the last one to 127, so 64 gives 797.
const float cutoffTable[17] = { 25.5f,   39.2f,   60.3f,   92.8f,   142.9f,  220.1f,   338.9f,   520.6f,  797.0f,
                                1226.0f, 1901.5f, 2928.0f, 4489.0f, 6908.0f, 10670.0f, 16483.0f, 21970.0f };
// Falls as the control rises, unlike the other tables beside it.
const float envelopeRateTable[17] = { 6000.0f, 1500.0f, 442.0f, 197.0f, 116.5f, 75.0f, 51.5f, 36.3f, 25.9f,
                                      18.6f,   13.0f,   9.1f,   6.2f,   4.08f,  2.59f, 1.6f,  1.0f };
const float lfoRateTable[17] = { 0.001f, 0.048f, 0.08f, 0.13f, 0.221f, 0.34f,  0.525f, 0.76f, 1.09f,
                                 1.57f,  2.27f,  3.35f, 4.97f, 8.2f,   13.45f, 30.0f,  86.3f };
const float resonanceQTable[17] = { 0.629f, 0.706f, 0.806f, 1.033f, 1.428f, 1.834f, 2.545f, 3.265f, 4.529f,
                                    5.803f, 8.036f, 10.46f, 14.97f, 26.28f, 87.5f,  121.7f, 260.0f };

// At -100 dB and below the gain is exactly zero, so a floor value means true silence; -20 dB gives
// 0.1.
float dbToGain (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }

// The range is not symmetric: 0 gives -1 but 127 gives 63/64. eqGainDb therefore spans -16 to
// +15.75 dB.
float centeredToBipolar (float x) noexcept { return std::clamp ((x - 64.0f) / 64.0f, -1.0f, 1.0f); }
float eqGainDb (float x) noexcept { return centeredToBipolar (x) * 16.0f; }
float normToCutoffHz (float v) noexcept
{
    // The upper limit takes effect before the end of the range: from about v = 0.974 the result
    // stays at 20000.
    return std::clamp (25.9f * std::exp2 (std::clamp (v, 0.0f, 1.0f) * 127.0f / 12.9f), 20.0f, 20000.0f);
}
// Doubles every 7.65 steps, from 0.22 ms at 0 to roughly 22 seconds at 127.
float envTimeMsNative (float x) noexcept { return 0.22f * std::exp2 (clamp127 (x) / 7.65f); }
float lfoRateHzNative (float x) noexcept { return 0.1f * std::pow (1000.0f, unit (x)); }
float fadeInSeconds (float x) noexcept
{
    const float u = unit (x);
    // Zero means no fade at all; just above it the time starts at 0.02 seconds and grows with the
    // square to 8.02.
    return u > 0.0f ? 8.0f * u * u + 0.02f : 0.0f;
}
float arpNoteLengthFraction (float x) noexcept { return 0.05f + 0.95f * unit (x); }
float delayTimeMsNative (float x) noexcept
{
    const float u = unit (x);
    // The square gives finer control over short times: the middle of the range is about 376 ms,
    // not 750.
    return 1.0f + 1499.0f * u * u;
}
// Rates and frequencies of this form start at the first factor, and the base of the power is the
// ratio of top to bottom. Here 0.1 rises to 10 Hz, and equal control steps multiply the rate
// equally.
float chorusRateHz (float x) noexcept { return 0.1f * std::pow (100.0f, unit (x)); }
float chorusDelayMs (float x) noexcept { return 1.0f + 19.0f * unit (x); }
float phaserRateHz (float x) noexcept { return 0.05f * std::pow (200.0f, unit (x)); }
float phaserFrequencyHz (float x) noexcept { return 100.0f * std::pow (100.0f, unit (x)); }
float lowEqFrequencyHz (float x) noexcept { return 32.0f * std::pow (32.0f, unit (x)); }
float midEqFrequencyHz (float x) noexcept { return 20.0f * std::pow (1000.0f, unit (x)); }
float highEqFrequencyHz (float x) noexcept { return 1000.0f * std::pow (20.0f, unit (x)); }
float midEqQ (float x) noexcept { return 0.3f * std::pow (33.0f, unit (x)); }
float bandCenterHz (float x) noexcept { return 100.0f * std::pow (50.0f, unit (x)); }
// Each bound belongs to the next larger count: 79 gives 3 voices and 80 gives 5.
int unisonVoiceCount (float d) noexcept { return d < 16.0f ? 1 : d < 80.0f ? 3 : d < 112.0f ? 5 : d < 120.0f ? 7 : 9; }

// From 32 upwards the time doubles every 8.13 steps and passes 98.8 ms at 64. Below that a table
// holds the base-2 logarithm of the milliseconds, so 16 gives 2 to the power -0.89, about 0.54 ms.
// The two parts nearly meet at 32, with about 6.45 and 6.5 ms.
float attackTimeMs (float x) noexcept
{
    x = clamp127 (x);
    if (x >= 32.0f)
        return 98.8f * std::exp2 ((x - 64.0f) / 8.13f);
    if (x <= 0.0f)
        return std::exp2 (-6.0f);
    static const float xs[13] = { 0, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32 };
    static const float es[13] = { -6.0f,  -5.0f, -4.3f, -3.47f, -2.47f, -1.64f, -0.89f,
                                  -0.22f, 0.44f, 0.96f, 1.47f,  2.21f,  2.7f };
    return std::exp2 (evaluateBreakpoints (xs, es, x));
}

float sustainLevelGain (float x) noexcept
{
    x = clamp127 (x);
    if (x < 8.0f)
        return x / 8.0f * std::pow (10.0f, -1.485f);
    static const float db[16] = { -60.0f, -29.7f, -23.49f, -19.68f, -16.89f, -14.63f, -12.73f, -11.05f,
                                  -9.54f, -8.14f, -6.84f,  -5.61f,  -4.44f,  -3.29f,  -2.18f,  -1.09f };
    // The last 7 steps climb from -1.09 dB to 0, which makes 127 exactly unity gain.
    const float d = x <= 120.0f ? every8 (db, x) : -1.09f + (x - 120.0f) / 7.0f * 1.09f;
    return dbToGain (d);
}

// The slope is zero at 64, negative below and positive above, and each side has its own table
// indexed by the distance from 64.
float sustainSlopeDbPerSecond (float x) noexcept
{
    x = clamp127 (x);
    static const float below[9] = { 0.0f, 0.56f, 1.36f, 4.5f, 10.0f, 25.0f, 80.0f, 200.0f, 1000.0f };
    static const float above[9] = { 0.0f, 0.5f, 1.6f, 4.2f, 8.5f, 17.7f, 47.0f, 150.0f, 1000.0f };
    const float* T = x < 64.0f ? below : above;
    const float b = std::abs (x - 64.0f);
    const int c = (int) (b / 8.0f);
    // At x = 0 the distance is 64 and c is 8, one past the last span. The cap with f = 1 then
    // reads the final entry.
    const int k = std::min (c, 7);
    const float f = std::min ((b - 8.0f * (float) k) / 8.0f, 1.0f);
    // The first span is linear because its table entry of 0 has no logarithm. Further out the
    // slope grows by ratio: 84 lies halfway between 1.6 and 4.2 and gives about 2.59.
    const float r = c == 0 ? f * T[1] : logLerp (T[k], T[k + 1], f);
    return x < 64.0f ? -r : r;
}

// Beyond either end the curve goes on exponentially, doubling or halving every 12.86 steps, so a
// modulated value outside 0..127 still moves the frequency. Both branches start from the table's
// end values, which avoids a jump.
float cutoffHz (float x) noexcept
{
    if (x < 0.0f)
        return 25.5f * std::exp2 (x / 12.86f);
    if (x > 127.0f)
        return 21970.0f * std::exp2 ((x - 127.0f) / 12.86f);
    return interpolateCurve17 (cutoffTable, x, true);
}

float resonanceScaleByCutoff (float x) noexcept
{
    if (x < 0.0f)
        return 0.641f;
    if (x >= 120.0f)
        return 0.562f;
    static const float v[16] = { 0.641f, 0.64f,  0.64f,  0.64f, 0.639f, 0.639f, 0.638f, 0.635f,
                                 0.629f, 0.613f, 0.558f, 0.56f, 0.56f,  0.559f, 0.562f, 0.562f };
    return every8 (v, x);
}

// Mode 3 leaves the level alone, mode 2 adds corrections to a falling straight line, and the
// remaining modes read a table in dB. For mode 2 at 64 the sum is 3.1 - 3.712 - 1.2 = -1.812 dB, a
// gain of about 0.81.
float resonanceGainByMode (int mode, float x) noexcept
{
    if (mode == 3)
        return 1.0f;
    if (mode == 2)
    {
        static const float xs[9] = { 0, 32, 64, 80, 96, 104, 112, 120, 127 };
        static const float ys[9] = { 0.0f, 0.0f, -1.2f, 0.8f, 0.0f, -3.5f, -6.8f, -6.8f, -7.5f };
        const float cx = clamp127 (x);
        return dbToGain (3.1f - 0.058f * cx + evaluateBreakpoints (xs, ys, cx));
    }
    if (x < 0.0f)
        return 1.0f;
    static const float db[16] = { 0.0f,  -0.6f, -0.9f, -1.1f, -1.2f, -1.9f, -2.4f, -3.3f,
                                  -4.0f, -4.8f, -5.7f, -6.5f, -7.6f, -8.4f, -9.1f, -10.2f };
    x = clamp127 (x);
    return dbToGain (x <= 120.0f ? every8 (db, x) : -10.2f - (x - 120.0f) / 7.0f * 1.5f);
}

// The curve works on the size of v and restores the sign at the end, so both directions match. An
// amount of 0.5 becomes 63.5 and gives about 48.1 steps; sizes above 1 stay at 106.5.
float envAmountToCutoffSteps (float v) noexcept
{
    const float a = std::min (std::abs (v) * 127.0f, 127.0f);
    static const float s[16] = { 0.0f,  4.0f,  9.8f,  13.5f, 17.2f, 25.0f, 32.7f,  40.6f,
                                 48.6f, 58.7f, 68.8f, 78.5f, 88.1f, 95.6f, 103.2f, 105.0f };
    const float r = a < 120.0f ? every8 (s, a) : 105.0f + (a - 120.0f) / 7.0f * 1.5f;
    return v < 0.0f ? -r : r;
}

float pitchModCents (float v) noexcept
{
    const float b = std::clamp (std::abs (v), 0.0f, 1.0f);
    static const float xs[9] = { 0.0f, 0.125f, 0.25f, 0.5f, 0.53125f, 0.5625f, 0.625f, 0.75f, 1.0f };
    static const float ys[9] = { 0.0f, 9.5f, 60.0f, 236.0f, 250.0f, 292.0f, 399.0f, 870.0f, 3490.0f };
    float r;
    // A square covers the first part, since the entry of 0 cannot be interpolated by ratio. It
    // ends at 9.5 cents, where the next span begins.
    if (b <= xs[1])
    {
        const float q = b / 0.125f;
        r = 9.5f * q * q;
    }
    else
    {
        int k = 2;
        while (k < 8 && b > xs[k])
            ++k;
        // An amount of 0.375 lies halfway between 60 and 236 cents and gives about 119 by ratio.
        r = logLerp (ys[k - 1], ys[k], (b - xs[k - 1]) / (xs[k] - xs[k - 1]));
    }
    return v < 0.0f ? -r : r;
}

// Zero at 64, with different steepness on each side: 0 gives -2, 80 gives 0.5 and 127 gives 2.
float keyfollowAmount (float x) noexcept
{
    static const float xs[5] = { 0, 64, 96, 120, 127 };
    static const float ys[5] = { -2.0f, 0.0f, 1.0f, 1.75f, 2.0f };
    return evaluateBreakpoints (xs, ys, x);
}

float detuneCents (float x) noexcept
{
    if (x < 0.0f)
        return 0.0f;
    x = std::min (x, 127.0f);
    static const float c[16] = { 0.0f,  0.5f,  1.2f,  2.4f,  4.0f,  5.6f,  8.0f,  10.4f,
                                 12.5f, 14.8f, 18.0f, 21.5f, 25.0f, 31.0f, 38.0f, 47.5f };
    // Continues from the last table value over 7 steps, so 127 reaches 58.5 cents.
    return x <= 120.0f ? every8 (c, x) : 47.5f + (x - 120.0f) / 7.0f * 11.0f;
}

float unisonDetuneAmount (float x) noexcept
{
    if (x < 0.0f)
        return 0.0f;
    x = std::min (x, 127.0f);
    static const float c[16] = { 0.0f, 0.3f, 0.6f, 1.4f,  2.3f,  3.3f,  4.2f,  5.2f,
                                 6.2f, 7.8f, 9.4f, 11.3f, 13.3f, 16.3f, 20.0f, 25.5f };
    return x <= 120.0f ? every8 (c, x) : 25.5f + (x - 120.0f) / 7.0f * 6.5f;
}

float oscVolumeGain (float x) noexcept
{
    if (x < 0.0f)
        return 0.0f;
    // Full level is already reached at 64, and the upper half adds nothing. A value of 32 gives
    // about 0.41.
    return x < 64.0f ? std::pow (x / 64.0f, 1.3f) : 1.0f;
}

// Zero is handled first because its logarithm is not finite. Below 32 the level falls along a
// logarithmic line to about -45.9 dB at 16; above it, dB values are interpolated over the
// logarithm of x. The parts meet at -30.5 dB, and 127 gives 0 dB.
float patchVolumeGain (float x) noexcept
{
    if (x <= 0.0f)
        return 0.0f;
    x = std::min (x, 127.0f);
    if (x < 32.0f)
        return dbToGain (51.0f * std::log10 (x / 32.0f) - 30.5f);
    static const float lx[4] = { std::log (32.0f), std::log (64.0f), std::log (100.0f), std::log (127.0f) };
    static const float db[4] = { -30.5f, -16.8f, -6.6f, 0.0f };
    return dbToGain (evaluateBreakpoints (lx, db, std::log (x)));
}

// Rows: cutoff 30, 40, .. 120; columns: resonance 0, 16, 32, 48, 64, 80, 96, 104, 112, 120, 127.
const float ladderFeedbackGrid[10][11] = {
    { 0, 1.22f, 2.47f, 3.12f, 3.51f, 3.92f, 4.57f, 5, 5.4f, 5.8f, 6.2f },
    { 0, 1.6f, 2.69f, 3.6f, 4.3f, 4.62f, 4.69f, 5, 5.4f, 5.8f, 6.2f },
    { 0, 1.11f, 1.71f, 2.44f, 2.87f, 3.2f, 3.67f, 4.6f, 5, 5.4f, 5.8f },
    { 0, 0.79f, 1.29f, 1.8f, 2.26f, 2.7f, 3.05f, 4.6f, 5, 5.4f, 5.8f },
    { 0, 0.49f, 0.84f, 1.19f, 1.53f, 1.86f, 2.19f, 4.6f, 5, 5.4f, 5.8f },
    { 0, 0.25f, 0.45f, 0.65f, 0.85f, 1.03f, 1.21f, 3.6f, 4.6f, 5, 5.4f },
    { 0, 0.02f, 0.11f, 0.2f, 0.28f, 0.36f, 0.43f, 1.1f, 2.3f, 4, 4.4f },
    { 0, 0, 0, 0, 0, 0, 0, 1.1f, 2, 2.7f, 4.2f },
    { 0, 0, 0, 0, 0.11f, 0.24f, 0.37f, 1.28f, 2.01f, 2.71f, 3.74f },
    { 0, 0, 0, 0, 0.05f, 0.13f, 0.2f, 0.86f, 1.47f, 1.75f, 1.75f },
};
// Uses the same rows and columns as the feedback grid. Entries are zero up to resonance 96, so a
// lookup starts to rise only beyond that column.
const float ladderInputCutGrid[10][11] = {
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0, 0, 0, 7.67f, 12.24f, 12.14f, 19.31f },
    { 0, 0, 0, 0, 0, 0, 0, 7.68f, 12.94f, 12.27f, 17.28f },
    { 0, 0, 0, 0, 0, 0, 0, 5.54f, 12.37f, 11.44f, 12.95f },
    { 0, 0, 0, 0, 0, 0, 0, 2.66f, 5.57f, 9.6f, 10.16f },
    { 0, 0, 0, 0, 0, 0, 0, 0, 1.28f, 1.55f, 7.95f },
    { 0, 0, 0, 0, 0, 0, 0, 0.36f, 0.38f, 0, 1.16f },
    { 0, 0, 0, 0, 0, 0, 0, 0.18f, 0.15f, 0.15f, 0 },
    { 0, 0, 0, 0, 0, 0, 0, 0.19f, 0.23f, 0.34f, 0.52f },
    { 0, 0, 0, 0, 0, 0, 0, 0.31f, 0.33f, 0.38f, 0.44f },
};
const float ladderOutputGainGrid[10][11] = {
    { 8.84f, -1.76f, -6.0f, -7.99f, -9.23f, -10.43f, -12.2f, -18.14f, -17.78f, -20.98f, -22.94f },
    { 3.71f, -6.89f, -9.47f, -10.84f, -12.53f, -16.01f, -16.67f, -17.05f, -17.7f, -20.84f, -23.13f },
    { 3.06f, -5.01f, -7.63f, -10.14f, -11.66f, -12.15f, -11.84f, -15.69f, -16.07f, -19.75f, -22.71f },
    { 1.41f, -4.13f, -6.51f, -8.39f, -9.91f, -11.33f, -12.65f, -15.76f, -14.99f, -18.7f, -22.63f },
    { -0.03f, -3.03f, -5.04f, -6.67f, -8.06f, -9.24f, -10.33f, -15.45f, -17.86f, -17.38f, -21.7f },
    { 0.46f, -1.84f, -3.33f, -4.61f, -5.72f, -6.7f, -7.59f, -14.57f, -17.29f, -20.16f, -18.76f },
    { 0.58f, -1.02f, -2.03f, -2.96f, -3.76f, -4.47f, -5.18f, -10.01f, -13.66f, -20.4f, -20.6f },
    { -0.63f, -1.53f, -2.33f, -3.06f, -3.71f, -4.36f, -4.95f, -10.14f, -13.68f, -16.26f, -20.63f },
    { -1.83f, -2.73f, -3.7f, -4.56f, -5.51f, -6.4f, -7.17f, -12.35f, -16.05f, -18.65f, -22.79f },
    { -2.28f, -3.18f, -3.91f, -4.54f, -5.23f, -5.92f, -6.53f, -10.83f, -14.14f, -16.55f, -20.44f },
};

// Reads a grid by two-way interpolation, with a choosing the row and b the column; values outside
// the axes use the edge. For a = 35 and b = 8, the feedback grid gives 0.61 in the upper row and
// 0.8 in the lower, so 0.705. The axes here must match the layout of the grids.
float gridLookup10x11 (const float (&grid)[10][11], float a, float b) noexcept
{
    static const float cols[11] = { 0, 16, 32, 48, 64, 80, 96, 104, 112, 120, 127 };
    auto locate = [] (const float* xs, int n, float x, int& i, float& f) {
        // Written as a negated comparison so that NaN also lands on the first point.
        if (! (x > xs[0]))
        {
            i = 0;
            f = 0.0f;
            return;
        }
        if (x >= xs[n - 1])
        {
            // The second last index with a fraction of 1 keeps the neighbour at i + 1 inside the
            // grid.
            i = n - 2;
            f = 1.0f;
            return;
        }
        i = 0;
        while (x > xs[i + 1])
            ++i;
        f = (x - xs[i]) / (xs[i + 1] - xs[i]);
    };
    static const float rows[10] = { 30, 40, 50, 60, 70, 80, 90, 100, 110, 120 };
    int r, c;
    float fr, fc;
    locate (rows, 10, a, r, fr);
    locate (cols, 11, b, c, fc);
    const float top = grid[r][c] + (grid[r][c + 1] - grid[r][c]) * fc;
    const float bottom = grid[r + 1][c] + (grid[r + 1][c + 1] - grid[r + 1][c]) * fc;
    return top + (bottom - top) * fr;
}

float resonanceBoostDb (int filterType, float c, float r) noexcept
{
    static const float dx[4] = { 40, 70, 100, 101 };
    static const float dy[4] = { 0.54f, 0.12f, 0.0f, 0.0f };
    static const float ex[4] = { 40, 70, 100, 120 };
    static const float ey[4] = { 1.15f, 0.95f, 0.48f, 0.3f };
    const float d = evaluateBreakpoints (dx, dy, c);
    const float e = evaluateBreakpoints (ex, ey, c);
    float boost = 0.0f;
    // The boost is zero up to resonance 96, climbs to d at 112 and then moves towards e at 127.
    // With c = 70 and filter type 1, 127 gives 0.95 * 6.5, about 6.2 dB, while type 4 gets none.
    if (r > 96.0f)
        boost = r <= 112.0f ? (r - 96.0f) * d / 16.0f : d + (e - d) * (r - 112.0f) / 15.0f;
    static const float scale[4] = { 6.5f, 4.9f, 2.4f, 0.0f };
    return boost * scale[std::clamp (filterType, 1, 4) - 1];
}

BassShelves bassToneShelves (float intensity, float tune) noexcept
{
    static const float xs[5] = { 0, 32, 64, 96, 127 };
    static const float F[5] = { 6.5f, 8.2f, 9.0f, 9.35f, 9.65f };
    static const float H[5] = { 5.0f, 6.5f, 7.5f, 5.0f, 2.5f };
    static const float L[5] = { 0.0f, 0.0f, -2.0f, -4.5f, -7.5f };
    // An intensity of zero makes both shelf amounts zero whatever the tune. The frequency depends
    // on tune alone and is stored as a base-2 logarithm, so a tune of 64 gives 512.
    const float s = std::clamp (intensity / 127.0f, 0.0f, 1.0f);
    return { std::exp2 (interpolateBreakpoints5 (xs, F, tune)),
             interpolateBreakpoints5 (xs, H, tune) * std::pow (s, 0.75f),
             interpolateBreakpoints5 (xs, L, tune) * std::pow (s, 0.9f) };
}

// The first member of the result names the side of the centre, and 0 stands for the narrow band
// around 64 with no colour. Frequencies are interpolated as logarithms: 40 lies between 1700 and
// 6000 and gives about 3194.
DelayColour delayColourFilter (float x) noexcept
{
    static const float darkX[4] = { 0, 32, 48, 64 };
    static const float thinX[4] = { 64, 80, 96, 127 };
    static const float darkLogF[4] = { std::log (340.0f), std::log (1700.0f), std::log (6000.0f), std::log (40000.0f) };
    static const float thinLogF[4] = { std::log (5.0f), std::log (60.0f), std::log (255.0f), std::log (4000.0f) };
    if (x < 63.5f)
        return { 1, std::exp (interpolateBreakpoints4 (darkX, darkLogF, x)) };
    if (x > 64.5f)
        return { 2, std::exp (interpolateBreakpoints4 (thinX, thinLogF, x)) };
    return { 0, 0.0f };
}

// Types 1 to 4 share one curve and differ only in the drive applied before it. Type 6 folds back
// once v passes a quarter turn, and unknown types return the input unchanged.
float shapeSample (int type, float v) noexcept
{
    if (type >= 1 && type <= 4)
        return std::atan (v);
    if (type == 5)
        return std::clamp (v, -1.0f, 1.0f);
    if (type == 6)
        return std::sin (v);
    return v;
}

// Compares the energy of an even ramp over -1..1 before and after shaping and returns the gain
// that restores its RMS level. Without shaping, a drive of 2 gives 0.5. If almost no output energy
// remains, the gain is 1 instead of a division by zero.
float saturationGainCompensation (int type, float drive) noexcept
{
    double sv = 0.0, ss = 0.0;
    for (int i = 0; i < 256; ++i)
    {
        const float v = (float) ((i + 0.5) * 2.0 / 256.0 - 1.0);
        const float s = type >= 1 && type <= 6 ? shapeSample (type, drive * v) : drive * v;
        sv += (double) v * v;
        ss += (double) s * s;
    }
    return ss > 1e-12 ? (float) std::sqrt (sv / ss) : 1.0f;
}

float saturationGainCompensationAt (int type, float x) noexcept
{
    constexpr int points = 1024;
    // Filled on the first call, with 7 times 1025 entries of 256 samples each, which makes that
    // call far slower than the later ones.
    static const auto tables = [] {
        std::array<std::array<float, points + 1>, 7> t {};
        for (int c = 0; c < 7; ++c)
            for (int i = 0; i <= points; ++i)
            {
                const float xi = 127.0f * (float) i / (float) points;
                t[(size_t) c][(size_t) i] = saturationGainCompensation (c, driveFactorByType (c, xi));
            }
        return t;
    }();
    const auto& row = tables[(size_t) std::clamp (type, 0, 6)];
    // A value that is not finite counts as 0, because converting NaN to an index would be
    // undefined. At 127 the position is 1024, and the cap below keeps the read at i + 1 inside the
    // row.
    const float pos = clamp127 (std::isfinite (x) ? x : 0.0f) / 127.0f * (float) points;
    const int i = std::min ((int) pos, points - 1);
    return row[(size_t) i] + (row[(size_t) i + 1] - row[(size_t) i]) * (pos - (float) i);
}

// The three columns belong to 64, 96 and 127, and values between them follow ratios: type 5 at 80
// gives about 5.17. At 64 and below, and for NaN, the first column applies.
float driveFactorByType (int type, float x) noexcept
{
    static const float T[7][3] = { { 1, 1, 1 },
                                   { 1, 1.77f, 3.93f },
                                   { 1.4f, 2.15f, 3.12f },
                                   { 1.9f, 3.29f, 6.56f },
                                   { 4.77f, 11.78f, 21.5f },
                                   { 1.87f, 14.3f, 60 },
                                   { 3.35f, 8.56f, 22.7f } };
    const auto& t = T[std::clamp (type, 0, 6)];
    if (! (x > 64.0f))
        return t[0];
    x = std::min (x, 127.0f);
    return x <= 96.0f ? logLerp (t[0], t[1], (x - 64.0f) / 32.0f) : logLerp (t[1], t[2], (x - 96.0f) / 31.0f);
}

// Uses the same three control points as driveFactorByType, but interpolates in dB and returns a
// gain. Type 5 at 80 lies between 0.9 and -1.4 dB, so at -0.25 dB, a gain of about 0.97.
float driveLevelByType (int type, float x) noexcept
{
    static const float D[7][3] = {
        { 0, 0, 0 },       { 0.2f, 1, 0.7f },      { -0.4f, 1.7f, 1.3f },  { 1.1f, 1.6f, 1.2f },
        { 1.1f, 1, 0.3f }, { 0.9f, -1.4f, -1.2f }, { -3.4f, -4.4f, -5.9f }
    };
    const auto& d = D[std::clamp (type, 0, 6)];
    x = std::clamp (x, 64.0f, 127.0f);
    const float db =
        x <= 96.0f ? d[0] + (d[1] - d[0]) * (x - 64.0f) / 32.0f : d[1] + (d[2] - d[1]) * (x - 96.0f) / 31.0f;
    return dbToGain (db);
}

juce::String fixedText (double value, int decimals)
{
    if (decimals <= 0 || decimals > 6 || ! std::isfinite (value))
        return ::brimvale::decimalText (value, decimals);
    juce::int64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const double a = std::abs (value);
    const double p = a * (double) scale;
    // Below this limit a double can still hold a fraction of one half, which the rounding below
    // depends on. NaN never gets here.
    if (! (p < 4.0e15))
        return juce::String (value, decimals);
    // The scaled magnitude and the exact error of that product: a tie is a
    // product that lands on a half with nothing lost, and only then does the
    // rounding differ from the stream's (which takes an exact tie to even).
    const double error = std::fma (a, (double) scale, -p);
    double whole = std::floor (p);
    const double fraction = p - whole;
    // The error tells a true half from one that only arose in the multiplication. 2.675 is stored
    // slightly too low, its product rounds to 267.5 with a negative error, and the text becomes
    // 2.67; 0.125 is an exact tie and becomes 0.13.
    if (fraction > 0.5 || (fraction == 0.5 && error >= 0.0))
        whole += 1.0;
    const auto units = (juce::int64) whole;
    juce::String digits (units % scale);
    // Restores zeros lost in the remainder: 305 units at scale 100 leave 5, which must read 05 to
    // give 3.05.
    while (digits.length() < decimals)
        digits = "0" + digits;
    // The sign comes from the input because the digits were made from its magnitude.
    return (std::signbit (value) ? "-" : "") + juce::String (units / scale) + "." + digits;
}

namespace
{
juce::String scaledText (double value, const char* bigUnit, const char* smallUnit)
{
    if (value >= 1000.0)
    {
        const double k = value / 1000.0;
        return fixedText (k, value >= 10000.0 ? 1 : 2) + bigUnit;
    }
    if (value >= 100.0)
        return juce::String (juce::roundToInt (value)) + smallUnit;
    return fixedText (value, value >= 10.0 ? 1 : 2) + smallUnit;
}
} // namespace

juce::String frequencyText (double hz) { return scaledText (hz, " kHz", " Hz"); }
juce::String timeText (double ms) { return scaledText (ms, " s", " ms"); }

juce::String signedText (double value, const juce::String& suffix, int decimals)
{
    juce::String number = decimals > 0 ? fixedText (value, decimals) : juce::String (juce::roundToInt (value));
    // Only the plus is added here; a minus already comes with the number, and zero gets no sign.
    return (value > 0.0 ? "+" : "") + number + suffix;
}

juce::String percentText (double fraction) { return juce::String (juce::roundToInt (fraction * 100.0)) + " %"; }

} // namespace brvl_wavelorn::curves
