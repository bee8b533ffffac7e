// The engines' curves, filter kernels, wave table and output clipper: the
// numbers they are pinned to.

#include "hosted/wavelorn/engine/BreakpointCurves.h"
#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/FilterKernels.h"
#include "hosted/wavelorn/engine/ModelledCurves.h"
#include "hosted/wavelorn/engine/WaveTable.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

#include <gtest/gtest.h>

#include <complex>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace brvl_wavelorn;
using namespace brvl_wavelorn::curves;

TEST (WavelornCurves, PinnedCurveValues)
{
    struct Case
    {
        const char* what;
        // A tolerance of 0 demands exact equality. It is used where the result is a limit, a
        // switch or a value passed through, which leaves no room for rounding.
        float got, expected, tolerance;
    };
    // Some expectations show the rule behind the number. At 4, halfway between the points at 0 and
    // 8, the linear reading is (25.5 + 39.2) / 2 = 32.35, where a logarithmic one would give about
    // 31.62. Past 127 the cutoff doubles for every 12.86 steps. The sustain slope is not symmetric
    // about 64: four steps up give 0.25 and four down give -0.28.
    const Case cases[] = {
        { "soft clip of 1", Engine::softClip (1.0f), 0.8f + 0.19999999f * std::tanh (1.0f), 1e-7f },
        { "soft clip rounds 1 to 0.95232", Engine::softClip (1.0f), 0.95232f, 1e-5f },
        { "soft clip of 1e6", Engine::softClip (1e6f), 1.0f, 0.0f },
        { "soft clip of -1e6", Engine::softClip (-1e6f), -1.0f, 0.0f },
        { "soft clip passes 0.5", Engine::softClip (0.5f), 0.5f, 0.0f },
        { "cutoff curve at 64", interpolateCurve17 (cutoffTable, 64.0f, true), 797.0f, 0.01f },
        { "cutoff curve at 127", interpolateCurve17 (cutoffTable, 127.0f, true), 21970.0f, 0.1f },
        { "linear curve between points", interpolateCurve17 (cutoffTable, 4.0f, false), (25.5f + 39.2f) / 2.0f, 1e-4f },
        { "cutoffHz continuous at 0", cutoffHz (-1e-6f), 25.5f, 0.01f },
        { "cutoffHz beyond 127", cutoffHz (127.0f + 12.86f), 2.0f * 21970.0f, 0.5f },
        { "sustain slope at 64", sustainSlopeDbPerSecond (64.0f), 0.0f, 0.0f },
        { "sustain slope at 68", sustainSlopeDbPerSecond (68.0f), 0.25f, 1e-6f },
        { "sustain slope at 60", sustainSlopeDbPerSecond (60.0f), -0.28f, 1e-6f },
        { "sustain slope at 0", sustainSlopeDbPerSecond (0.0f), -1000.0f, 0.01f },
        { "sustain slope at 127", sustainSlopeDbPerSecond (127.0f), 789.0f, 1.0f },
        { "pitch mod -0.5", pitchModCents (-0.5f), -236.0f, 1e-3f },
        { "pitch mod 0.0625", pitchModCents (0.0625f), 2.375f, 1e-5f },
        { "attack 64", attackTimeMs (64.0f), 98.8f, 1e-3f },
        { "attack 127", attackTimeMs (127.0f), 21250.0f, 50.0f },
        { "native envelope time 64", envTimeMsNative (64.0f), 72.58f, 0.01f },
        { "native envelope time 127", envTimeMsNative (127.0f), 21873.29f, 1.0f },
        { "native LFO rate 48", lfoRateHzNative (48.0f), 1.36f, 0.005f },
        { "keyfollow 96", keyfollowAmount (96.0f), 1.0f, 0.0f },
        { "keyfollow beyond 127", keyfollowAmount (200.0f), 2.0f, 0.0f },
        { "detune 127", detuneCents (127.0f), 58.5f, 1e-4f },
        { "unison detune 127", unisonDetuneAmount (127.0f), 32.0f, 1e-4f },
        { "patch volume 127", patchVolumeGain (127.0f), 1.0f, 1e-5f },
        { "patch volume 0", patchVolumeGain (0.0f), 0.0f, 0.0f },
        { "saturation compensation of a clip inside range", saturationGainCompensation (5, 1.0f), 1.0f, 1e-6f },
        { "fade-in 0 is off", fadeInSeconds (0.0f), 0.0f, 0.0f },
        { "delay colour at 64 is off", (float) delayColourFilter (64.0f).mode, 0.0f, 0.0f },
        { "delay colour at 63 darkens", (float) delayColourFilter (63.0f).mode, 1.0f, 0.0f },
        { "delay colour at 65 thins", (float) delayColourFilter (65.0f).mode, 2.0f, 0.0f },
        { "delay colour at 65 near 5 Hz", delayColourFilter (65.0f).frequency, 5.8f, 0.1f },
        { "ladder grid corner", gridLookup10x11 (ladderOutputGainGrid, 0.0f, 200.0f), -22.94f, 1e-5f },
        { "ladder grid between rows", gridLookup10x11 (ladderFeedbackGrid, 35.0f, 16.0f), (1.22f + 1.6f) / 2.0f,
          1e-5f },
        { "resonance boost below 96", resonanceBoostDb (1, 40.0f, 96.0f), 0.0f, 0.0f },
        { "resonance boost at 112", resonanceBoostDb (1, 40.0f, 112.0f), 0.54f * 6.5f, 1e-5f },
        { "bass shelves frequency", bassToneShelves (127.0f, 0.0f).lowShelfHz, std::exp2 (6.5f), 1e-3f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (c.got, c.expected, c.tolerance) << c.what;
}

TEST (WavelornCurves, TheCompensationTableMatchesTheDirectSums)
{
    for (int type = 0; type <= 6; ++type)
        for (float x : { 0.0f, 40.0f, 64.0f, 80.0f, 100.0f, 127.0f })
        {
            // The direct path takes the drive factor for this type and amount and works out the
            // compensation from it. saturationGainCompensationAt has to reach the same value from
            // the type and the amount alone.
            const float exact = saturationGainCompensation (type, driveFactorByType (type, x));
            // The tolerance is absolute up to 1 and relative above it: a compensation of 20 may be
            // off by 0.002, while one of 0.5 may be off by 0.0001.
            EXPECT_NEAR (saturationGainCompensationAt (type, x), exact, 1e-4f * std::max (1.0f, exact))
                << type << " " << x;
        }
    // NaN has no place in a table, so the lookup must settle on a valid entry instead of using it
    // as an index or passing it on.
    EXPECT_TRUE (std::isfinite (saturationGainCompensationAt (3, std::numeric_limits<float>::quiet_NaN())));
}

TEST (WavelornCurves, NumberTexts)
{
    struct Case
    {
        juce::String got;
        const char* expected;
    };
    // The unit and the number of decimals are chosen before rounding. 999.9 is below 1000 and so
    // reads "1000 Hz", not "1.00 kHz", and 9.999 keeps the two decimals of values below 10. A
    // positive number gets a plus sign and zero gets none. 1.0e20 does not fit a 64-bit integer,
    // so the digits cannot be made by way of one.
    const Case cases[] = {
        { frequencyText (999.9), "1000 Hz" },
        { frequencyText (9.999), "10.00 Hz" },
        { frequencyText (12345.0), "12.3 kHz" },
        { frequencyText (1500.0), "1.50 kHz" },
        { frequencyText (440.0), "440 Hz" },
        { frequencyText (25.5), "25.5 Hz" },
        { timeText (98.8), "98.8 ms" },
        { timeText (21873.29), "21.9 s" },
        { signedText (2.5, " dB", 1), "+2.5 dB" },
        { signedText (-3.0, " st", 0), "-3 st" },
        { signedText (0.0, " ct", 0), "0 ct" },
        { percentText (0.507), "51 %" },
        // An exact tie rounds away from zero; a value just below one (0.15
        // is stored as 0.1499...) rounds down, as its digits say.
        { frequencyText (12.25), "12.3 Hz" },
        { timeText (1125.0), "1.13 s" },
        { signedText (-0.25, " dB", 1), "-0.3 dB" },
        { fixedText (0.15, 1), "0.1" },
        { fixedText (2.675, 2), "2.67" },
        { fixedText (1.0e20, 1), "100000000000000000000.0" },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.got, juce::String (c.expected));
}

// The six designs, each row worked from its formula in double precision and
// divided by a0, at a few frequencies, qualities and gains.
TEST (WavelornCurves, EachDesignGivesTheCoefficientsOfItsRow)
{
    struct Design
    {
        // The order matters, because the rows below fill the struct by position: the three
        // numerator terms first, then the three denominator terms, before division by a0.
        double b0, b1, b2, a0, a1, a2;
    };
    const auto design = [] (int type, double rate, double hz, double q, double gainDb) {
        // The frequency is held between 10 Hz and 0.45 of the rate, 19845 Hz at 44100. The
        // frequencies looped over below stay inside that range, so the limits themselves are
        // tested in FilterKernels.
        const double f = std::clamp (hz, 10.0, 0.45 * rate), w = 2.0 * M_PI * f / rate, c = std::cos (w), s = std::sin (w);
        // A is the square root of the linear gain, so the full gain is A squared: 12 dB gives A =
        // 1.995 and a gain of 3.98. Holding Q at 0.05 or more keeps alpha finite when Q is 0.
        const double alpha = s / (2.0 * std::max (q, 0.05)), A = std::pow (10.0, gainDb / 40.0), r = 2.0 * std::sqrt (A) * alpha;
        switch (type)
        {
            // Low shelf. Towards 0 Hz the numerator sums to 4 A^2 (1 - c) and the denominator to 4
            // (1 - c), which leaves a gain of A^2 there.
            case 0: return Design { A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - r),
                                    (A + 1) + (A - 1) * c + r, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - r };
            // High shelf, the mirror image of the row above: the sign of c is turned round and so
            // are the signs of b1 and a1, which moves the gain to the top of the spectrum.
            case 1: return Design { A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - r),
                                    (A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - r };
            // Peak. At the centre frequency the gain is (alpha A) / (alpha / A) = A^2. With 0 dB,
            // A is 1 and the numerator equals the denominator.
            case 2: return Design { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
            // Low-pass. The numerator and the denominator both sum to 2 (1 - c), so the gain at 0
            // Hz is 1. This row and the two after it do not use the gain argument.
            case 3: return Design { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
            case 4: return Design { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
            // Band-pass with a peak of 1: at the centre frequency only the alpha terms remain,
            // above and below the line.
            case 5: return Design { alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha };
            // Type 6 of the loop below lands here and must pass the signal through unchanged.
            default: return Design { 1, 0, 0, 1, 0, 0 };
        }
    };
    for (int type = 0; type <= 6; ++type)
        for (const double rate : { 44100.0, 96000.0 })
            for (const double hz : { 80.0, 1000.0, 12000.0 })
                for (const double q : { 0.3, 0.707, 6.0 })
                    for (const double gain : { -9.0, 0.0, 12.0 })
                    {
                        SCOPED_TRACE (juce::String::formatted ("type %d at %g Hz, %g Hz, Q %g, %g dB", type, rate, hz, q, gain)
                                          .toStdString());
                        const auto want = design (type, rate, hz, q, gain);
                        const auto got = filterCoefficients (type, rate, hz, q, gain);
                        // The coefficients come back as floats, so an exact match with the double
                        // result cannot be asked for. One part in a million is still well above a
                        // float's rounding error.
                        const auto near = [] (float value, double expected) {
                            return std::abs ((double) value - expected) <= 1.0e-6 * std::max (1.0, std::abs (expected));
                        };
                        // The filter hands back five coefficients with a0 divided out, so each
                        // expected value is divided by a0 before the comparison.
                        EXPECT_TRUE (near (got.b0, want.b0 / want.a0)) << got.b0 << " " << want.b0 / want.a0;
                        EXPECT_TRUE (near (got.b1, want.b1 / want.a0)) << got.b1 << " " << want.b1 / want.a0;
                        EXPECT_TRUE (near (got.b2, want.b2 / want.a0)) << got.b2 << " " << want.b2 / want.a0;
                        EXPECT_TRUE (near (got.a1, want.a1 / want.a0)) << got.a1 << " " << want.a1 / want.a0;
                        EXPECT_TRUE (near (got.a2, want.a2 / want.a0)) << got.a2 << " " << want.a2 / want.a0;
                    }
}

TEST (WavelornCurves, FilterKernels)
{
    // 0.45 x 48000 is 21600, so a request for 30000 Hz has to give exactly the coefficients of
    // 21600 Hz. The low end is checked in the same way with 5 and 10 Hz.
    const auto high = filterCoefficients (3, 48000.0, 30000.0, 0.7, 0.0);
    const auto limit = filterCoefficients (3, 48000.0, 21600.0, 0.7, 0.0);
    EXPECT_EQ (high.b0, limit.b0);
    EXPECT_EQ (high.a2, limit.a2);
    EXPECT_EQ (filterCoefficients (3, 48000.0, 5.0, 0.7, 0.0).a1, filterCoefficients (3, 48000.0, 10.0, 0.7, 0.0).a1);
    // Without a lower limit on Q this would divide by zero. A Q of 0 has to behave exactly as 0.05
    // does.
    EXPECT_EQ (filterCoefficients (5, 48000.0, 1000.0, 0.0, 0.0).b0,
               filterCoefficients (5, 48000.0, 1000.0, 0.05, 0.0).b0);
    // A peak of 0 dB must leave the signal alone. Then b1 equals a1, and b0 + b2 and 1 + a2 both
    // come to 2 / a0.
    const auto flat = filterCoefficients (2, 48000.0, 1000.0, 1.0, 0.0);
    EXPECT_FLOAT_EQ (flat.b1, flat.a1);
    EXPECT_FLOAT_EQ (flat.b0 + flat.b2, 1.0f + flat.a2);
    // A type outside the known ones passes the signal through, and the 6 dB asked for has no
    // effect.
    const auto pass = filterCoefficients (7, 48000.0, 1000.0, 1.0, 6.0);
    EXPECT_EQ (pass.b0, 1.0f);
    EXPECT_EQ (pass.b1 + pass.b2 + pass.a1 + pass.a2, 0.0f);
    // The coefficient is g / (1 + g) with g = tan (pi x 1000 / 48000) = 0.0655, which gives about
    // 0.0615.
    EXPECT_NEAR (onePoleCoefficient (1000.0f, 48000.0),
                 std::tan (3.14159265f / 48.0f) / (1.0f + std::tan (3.14159265f / 48.0f)), 1e-6f);
    // 0 Hz gives the coefficient of 5 Hz, so the filter never stands still with a coefficient of
    // 0.
    EXPECT_EQ (onePoleCoefficient (0.0f, 48000.0), onePoleCoefficient (5.0f, 48000.0));

    // A runaway state restarts from silence on the next sample.
    float state[4] = {};
    const auto c = svfCoefficients (1000.0, 0.7, 48000.0);
    const float first = svfStep (state, 1e5f, c, 0, 0);
    EXPECT_TRUE (std::isfinite (first));
    EXPECT_NE (first, 0.0f); // the sample itself is computed from the old states
    // Channel 0 keeps its pair of states at 0 and 2. Both began at 0, but an input of 1e5 would
    // leave large values in them if the step did not clear them.
    EXPECT_EQ (state[0], 0.0f);
    EXPECT_EQ (state[2], 0.0f);
    float nanState[4] = { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f };
    // The input is 0 here, so the NaN can only come from the state. Left in place it would feed
    // back into every later sample.
    svfStep (nanState, 0.0f, c, 2, 0);
    EXPECT_EQ (nanState[0], 0.0f);
}

// The trapezoidal state-variable filter is the bilinear image of the analog
// one with its corner prewarped (g = tan(pi f / rate)): at a frequency F with
// W = tan(pi F / rate) the high-pass (x - k band - low) passes W^2, the band
// (band) g W and the notch (x - k band) |g^2 - W^2|, each over
// |g^2 - W^2 + j k g W|. Two channels keep their own states.
TEST (WavelornCurves, StateVariableOutputsFollowTheirResponses)
{
    constexpr double rate = 48000.0, pi = 3.141592653589793;
    for (const double corner : { 1000.0, 6000.0 })
        for (const double q : { 0.7, 4.0 })
        {
            const auto c = svfCoefficients (corner, q, rate);
            // gc and w are tangents of the corner and the test frequency. The filter's frequency
            // warping is thus part of the expected value, and the results can be compared closely
            // even at 14000 Hz.
            const double gc = std::tan (pi * corner / rate), k = 1.0 / q;
            for (const double f : { 250.0, 1000.0, 3000.0, 6000.0, 14000.0 })
            {
                const double w = std::tan (pi * f / rate);
                const std::complex<double> denominator (gc * gc - w * w, k * gc * w);
                // The order is high-pass, band, notch, so type t reads expected[t - 1]. At the
                // corner itself the first two come to 1 / k = Q, which is 4 for the sharper
                // filter, and the notch comes to 0.
                const double expected[3] = { w * w / std::abs (denominator), gc * w / std::abs (denominator),
                                             std::abs (gc * gc - w * w) / std::abs (denominator) };
                for (int type = 1; type <= 3; ++type)
                {
                    // Each measurement starts from cleared states, so nothing of the previous type
                    // or frequency rings into it.
                    float state[4] = {};
                    std::complex<double> sum[2];
                    // The first half second lets the starting transient die away. The measured
                    // second then holds a whole number of cycles of each test frequency, so the
                    // sum below picks up no error from a partial cycle.
                    const int settle = 24000, n = 48000;
                    for (int i = 0; i < settle + n; ++i)
                    {
                        const double phase = 2.0 * pi * f * i / rate;
                        const float x = (float) (0.1 * std::sin (phase));
                        // Channel 1 gets half the level through the same state array. If the two
                        // channels shared a state, their gains would no longer agree.
                        const float y0 = svfStep (state, x, c, type, 0), y1 = svfStep (state, 0.5f * x, c, type, 1);
                        if (i >= settle)
                        {
                            // Multiplying by a rotating unit vector and summing picks out the part
                            // of the output at the test frequency, whatever its phase.
                            sum[0] += (double) y0 * std::polar (1.0, -phase);
                            sum[1] += (double) y1 * std::polar (1.0, -phase);
                        }
                    }
                    // A sine of amplitude a sums to a magnitude of a n / 2, so an output of 0.1
                    // gives 2400 and a gain of 2 x 2400 / 48000 / 0.1 = 1. Channel 1 is divided by
                    // its own input of 0.05.
                    const double gain = 2.0 * std::abs (sum[0]) / n / 0.1, second = 2.0 * std::abs (sum[1]) / n / 0.05;
                    SCOPED_TRACE ("corner " + juce::String (corner) + ", Q " + juce::String (q) + ", type " + juce::String (type)
                                  + " at " + juce::String (f) + " Hz");
                    // Both values come from the same literals, 1000.0 and 6000.0, so comparing
                    // them with == is exact.
                    if (type == 3 && f == corner)
                        EXPECT_LT (gain, 1.0e-3) << "the notch";
                    else
                        EXPECT_NEAR (gain, expected[type - 1], 1.0e-3 + 2.0e-3 * expected[type - 1]);
                    // The allowance grows with the gain: at a gain of 4 the two channels may
                    // differ by 0.0041.
                    EXPECT_NEAR (second, gain, 1.0e-4 + 1.0e-3 * gain) << "channel 1 on its own states";
                }
            }
        }
}

TEST (WavelornWaveTable, BuiltInWavesAndLevels)
{
    const auto& t = *buildWaveformTables();
    // A second call has to return the same address: the tables are built once and shared, not made
    // anew for each caller.
    EXPECT_EQ (&t, buildWaveformTables());
    for (int level = 0; level < WaveTable::numLevels; ++level)
    {
        const float* sine = t.row (0, level);
        float peak = 0.0f, error = 0.0f;
        for (int s = 0; s < WaveTable::rowLength; ++s)
        {
            peak = std::max (peak, std::abs (sine[s]));
            // One cycle of the wave spans 1024 samples, so s / 1024 is the phase.
            error = std::max (error, std::abs (sine[s] - (float) std::sin (2.0 * 3.141592653589793 * s / 1024.0)));
        }
        // The peak can be asked for exactly because sample 256 falls on a quarter cycle, where the
        // sine is 1.
        EXPECT_EQ (peak, 1.0f) << level;
        EXPECT_LT (error, 1e-6f) << level;
    }
    // The triangle at its coarsest level keeps harmonic 1 only: a sine too.
    const float* coarse = t.row (1, 7);
    // A triangle's harmonics give it corners. With harmonic 1 alone and the row scaled to a peak
    // of 1, it has to match the plain sine in every 64th sample.
    for (int s = 0; s < WaveTable::rowLength; s += 64)
        EXPECT_NEAR (coarse[s], std::sin (2.0 * 3.141592653589793 * s / 1024.0), 1e-6) << s;
    // Every row of every wave peaks at exactly 1.
    for (int w = 0; w < WaveTable::numWaves; ++w)
        for (int level = 0; level < WaveTable::numLevels; ++level)
        {
            float peak = 0.0f;
            for (int s = 0; s < WaveTable::rowLength; ++s)
                peak = std::max (peak, std::abs (t.row (w, level)[s]));
            EXPECT_FLOAT_EQ (peak, 1.0f) << w << " " << level;
        }
}

TEST (WavelornWaveTable, ReadsWrapWithoutLeavingTheRow)
{
    const auto& t = *buildWaveformTables();
    const float* row = t.row (5, 2);
    const float first = row[0], last = row[1023];
    // 0.9995 x 1024 is 1023.488, between the last sample and the first. The read has to blend
    // row[1023] with row[0] at a weight of 0.488 and not reach for a sample past the end of the
    // row.
    const float ahead = readWaveform (t, 5, 0.9995, 2);
    const float behind = readWaveform (t, 5, -0.0005, 2);
    const float mid = 0.5f * (first + last);
    EXPECT_NEAR (ahead, last + (first - last) * (float) (0.9995 * 1024 - 1023), 1e-6f);
    EXPECT_NEAR (behind, ahead, 1e-5f); // the same pair, from the other side
    EXPECT_TRUE (std::min (first, last) - 1e-6f <= mid);
    // Phases many cycles away from 0 .. 1, on both sides, must still be brought back into the row
    // before they become an index.
    for (double phase : { -3.75, -1e9, 1e12, 7.0 })
        EXPECT_TRUE (std::isfinite (readWaveform (t, 5, phase, 2))) << phase;
    // A phase that is NaN reads as phase 0, which gives the first sample exactly.
    EXPECT_EQ (readWaveform (t, 5, std::numeric_limits<double>::quiet_NaN(), 2), row[0]);
    // A wave number out of range is held to the nearest end: 99 reads wave 63 and -4 reads wave 0.
    EXPECT_EQ (readWaveform (t, 99, 0.25, 0), readWaveform (t, 63, 0.25, 0));
    EXPECT_EQ (readWaveform (t, -4, 0.25, 0), readWaveform (t, 0, 0.25, 0));

    struct Mip
    {
        double hz;
        int level;
    };
    // A higher pitch takes a coarser level with fewer harmonics, which keeps them from folding
    // back. The change from level 0 to 1 lies between 80 and 100 Hz at this rate, and a negative
    // frequency takes level 0, as 0 Hz does.
    for (auto m : { Mip { 80, 0 }, Mip { 100, 1 }, Mip { 5000, 6 }, Mip { 10000, 7 }, Mip { -80, 0 }, Mip { 0, 0 } })
        EXPECT_EQ (selectMipLevel (m.hz, 44100.0), m.level) << m.hz;
}

TEST (WavelornCurves, BreakpointTablesReadLinearlyAndHoldTheirEnds)
{
    // One ramp of breakpoints per table length, with uneven gaps and a fall
    // in the middle so a wrong segment or a wrong side of a breakpoint shows.
    struct Reader
    {
        int n;
        std::function<float (float)> read;
    };
    // These tables are static so that the lambdas below can use them without a capture. The values
    // ys10 belong to the positions xs10 by index.
    static const float xs10[10] = { -2, 0, 1, 3, 4, 8, 9, 12, 20, 50 };
    static const float ys10[10] = { 5, 7, 3, 4, 10, 0, 2, 6, 1, 9 };
    // The curve objects hold only the positions; the values are passed in with each read, so one
    // set of breakpoints can serve several value tables.
    static const BreakpointCurve10 c10 { { -2, 0, 1, 3, 4, 8, 9, 12, 20, 50 } };
    static const BreakpointCurve9 c9 { { -2, 0, 1, 3, 4, 8, 9, 12, 20 } };
    static const BreakpointCurve8 c8 { { -2, 0, 1, 3, 4, 8, 9, 12 } };
    // Each shorter table is the beginning of the ten-point one, for the positions as well as the
    // values. That is why one list of cases serves all five readers.
    static const float ys9[9] = { 5, 7, 3, 4, 10, 0, 2, 6, 1 };
    static const float ys8[8] = { 5, 7, 3, 4, 10, 0, 2, 6 };
    static const float xs5[5] = { -2, 0, 1, 3, 4 }, ys5[5] = { 5, 7, 3, 4, 10 };
    static const float xs4[4] = { -2, 0, 1, 3 }, ys4[4] = { 5, 7, 3, 4 };
    const Reader readers[] = {
        { 10, [] (float x) { return c10.evaluate (ys10, x); } },
        { 9, [] (float x) { return c9.evaluate (ys9, x); } },
        { 8, [] (float x) { return c8.evaluate (ys8, x); } },
        { 5, [] (float x) { return interpolateBreakpoints5 (xs5, ys5, x); } },
        { 4, [] (float x) { return interpolateBreakpoints4 (xs4, ys4, x); } },
    };
    for (const auto& r : readers)
    {
        SCOPED_TRACE (r.n);
        // The only expected value that depends on the length: 4 for four points, 10 for five, 6
        // for eight, 1 for nine and 9 for ten.
        const float last = ys10[r.n - 1];
        // The inner points lie at or below 2, inside the first three segments, which even the
        // four-point table has. At 0.25 the fall from 7 to 3 gives 7 - 0.25 x 4 = 6, and 2 is
        // halfway from 3 to 4, so 3.5.
        const struct
        {
            float x, expected;
        } cases[] = {
            { -100.0f, 5.0f },     // below the first breakpoint: the first value
            { -2.0f, 5.0f },       // on the first breakpoint
            { -1.0f, 6.0f },       // halfway up the first segment
            { 0.0f, 7.0f },        // on a breakpoint: the segment ending there
            { 0.25f, 6.0f },       // a falling segment
            { 2.0f, 3.5f },        // a two-wide segment
            { 1e9f, last },        // above the last: the last value, no extrapolation
            { xs10[r.n - 1], last } // on the last breakpoint
        };
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (r.read (c.x), c.expected) << c.x;
        // NaN compares false with every breakpoint, and the readers are expected to end at the
        // last value then, not to return NaN. Infinity has to be held before any interpolation,
        // where it would produce infinities or NaN.
        EXPECT_EQ (r.read (std::numeric_limits<float>::quiet_NaN()), last);
        EXPECT_EQ (r.read (std::numeric_limits<float>::infinity()), last);
        EXPECT_EQ (r.read (-std::numeric_limits<float>::infinity()), 5.0f);
    }
    // The segments past the first four, where only the long tables reach.
    EXPECT_FLOAT_EQ (c10.evaluate (ys10, 6.0f), 5.0f);  // 10 -> 0 over 4 .. 8
    EXPECT_FLOAT_EQ (c10.evaluate (ys10, 16.0f), 3.5f); // 6 -> 1 over 12 .. 20
    EXPECT_FLOAT_EQ (c10.evaluate (ys10, 35.0f), 5.0f); // 1 -> 9 over 20 .. 50
    // Halfway between 2 at 9 and 6 at 12, the last segment of the eight-point table.
    EXPECT_FLOAT_EQ (c8.evaluate (ys8, 10.5f), 4.0f);
}

// The modelled render's measured curves, each through its breakpoints: the
// value at every point, halfway between neighbours (in the logarithm where
// the curve is read so), and held beyond the ends.
TEST (WavelornCurves, TheModelledRendersCurvesPassThroughTheirPoints)
{
    using namespace brvl_wavelorn::modelled;
    struct Curve
    {
        const char* name;
        std::function<float (float)> read;
        std::vector<std::pair<float, double>> points;
        // The default lies above every position, so a curve is linear throughout unless it says
        // otherwise, and 0 makes it logarithmic throughout. The curve to oscillator 2 uses 24: it
        // starts at a value of 0, which has no logarithm, and changes over further up.
        float logFrom = 1.0e9f; // segments from here up are read in the logarithm
        bool holds = true;      // flat beyond the ends (the resonance table goes on: its input is held)
    };
    // The attack points are written as powers of two of a millisecond: -2 stands for 0.25 ms and
    // 14.05 for about 16962 ms. A straight line between the exponents is the logarithmic reading
    // of the times.
    const auto exp2Points = [] (std::vector<std::pair<float, double>> points) {
        for (auto& p : points)
            p.second = std::exp2 (p.second);
        return points;
    };
    const auto decayPoints = [] {
        const double ms[17] = { 6000, 1500, 442, 197, 116.5, 75, 51.5, 36.3, 25.9, 18.6, 13, 9.1, 6.2, 4.08, 2.59, 1.6, 1.0 };
        std::vector<std::pair<float, double>> points;
        // The points lie 8 apart, except that the last one sits at 127 and not at 128. The final
        // segment is therefore 7 wide, and a reader that assumed 8 would miss the end value.
        for (int i = 0; i < 17; ++i)
            points.push_back ({ i == 16 ? 127.0f : 8.0f * (float) i, ms[i] });
        return points;
    };
    const auto resonancePoints = [] {
        const double q[17] = { 0.629, 0.706, 0.806, 1.033, 1.428, 1.834, 2.545, 3.265, 4.529,
                               5.803, 8.036, 10.46, 14.97, 26.28, 87.5,  121.7, 260 };
        std::vector<std::pair<float, double>> points;
        for (int i = 0; i < 17; ++i)
            points.push_back ({ i == 16 ? 127.0f : 8.0f * (float) i, q[i] });
        return points;
    };
    const Curve curves[] = {
        { "filter envelope attack", filterEnvAttackMs,
          exp2Points ({ { 0, -2 }, { 8, 3.2 }, { 16, 5.2 }, { 24, 6.1 }, { 32, 7.3 }, { 40, 7.8 }, { 48, 8.5 },
                        { 64, 9.5 }, { 80, 10.5 }, { 105, 12.04 }, { 115, 12.81 }, { 127, 14.05 } }),
          0.0f },
        { "decay and release", decayTimeMs, decayPoints(), 0.0f },
        { "resonance", [] (float x) { return interpolateCurve17 (resonanceQTable, x, true); }, resonancePoints(), 0.0f, false },
        { "LFO 3 depth", lfo3DepthSemitones,
          { { 0, 0 }, { 64, 1.14 }, { 100, 2.8 }, { 108, 3.46 }, { 117, 5.2 }, { 127, 8.0 } } },
        { "filter envelope to oscillator 2", filterEnvPitchDepth,
          { { 0, 0 }, { 4, 0.05 }, { 8, 0.18 }, { 16, 0.645 }, { 24, 1.67 }, { 32, 4 }, { 40, 8 }, { 48, 16 },
            { 56, 32 }, { 63, 64 } },
          24.0f },
        { "FM depth", fmDepth, { { 0, 0 }, { 32, 1 }, { 64, 4 }, { 96, 8 }, { 124, 15 }, { 127, 16 } } },
        { "balance 1", balanceCurve1,
          { { 0, 1 }, { 16, 0.989 }, { 32, 0.944 }, { 48, 0.861 }, { 64, 0.75 }, { 80, 0.61 }, { 96, 0.442 },
            { 112, 0.234 }, { 127, 0 } } },
        { "balance 2", balanceCurve2,
          { { 0, 0 }, { 16, 0.243 }, { 32, 0.452 }, { 48, 0.631 }, { 64, 0.776 }, { 80, 0.881 }, { 96, 0.966 },
            { 112, 1 }, { 127, 1 } } },
        { "ring modulator", ringDepth, { { 0, 0 }, { 16, 0.06 }, { 32, 0.102 }, { 64, 0.266 }, { 96, 0.519 }, { 127, 1.0 } } },
        { "noise level", noiseLevel,
          { { 0, 0 }, { 16, 0.0385 }, { 32, 0.0861 }, { 48, 0.143 }, { 64, 0.219 }, { 80, 0.316 }, { 96, 0.452 },
            { 112, 0.661 }, { 127, 1.0 } } },
        { "punch", punchCurve,
          { { 0, 0 }, { 8, 0.24 }, { 16, 0.45 }, { 32, 0.82 }, { 48, 1.18 }, { 64, 1.58 }, { 80, 2.08 }, { 96, 2.74 },
            { 112, 3.62 }, { 127, 4.77 } } },
        { "LFO 1 gain at rest", lfoGainRest, { { 0, 1 }, { 0.25f, 0.64 }, { 0.5f, 0.48 }, { 0.75f, 0.316 }, { 1, 0.157 } } },
        { "LFO 1 gain swing", lfoGainSwing, { { 0, 0 }, { 0.25f, 0.145 }, { 0.5f, 0.235 }, { 0.75f, 0.33 }, { 1, 0.46 } } },
        { "noise low-pass cutoff", noiseLowPassHz,
          { { 0, 269 }, { 16, 360 }, { 32, 1174 }, { 48, 4258 }, { 64, 200000 } }, 0.0f },
        { "noise low-pass gain", noiseLowPassDb, { { 0, 9.3 }, { 16, 8.3 }, { 32, 6.1 }, { 48, 3.3 }, { 64, 0 } } },
        { "noise high-pass cutoff", noiseHighPassHz,
          { { 64, 4 }, { 80, 65 }, { 96, 399 }, { 112, 1396 }, { 127, 3797 } }, 0.0f },
        { "noise high-pass gain", noiseHighPassDb, { { 64, 0 }, { 96, 0.2 }, { 112, 0.2 }, { 127, -0.8 } } },
        { "ladder stage cutoff", ladderStageFactor,
          { { 30, 0.9 }, { 60, 0.9 }, { 70, 0.885 }, { 80, 0.84 }, { 90, 0.86 }, { 100, 0.865 }, { 110, 0.8 },
            { 120, 0.74 } } },
        { "drive by cutoff", driveCutoffScale, { { 70, 1 }, { 85, 0.5 }, { 100, 0 } } },
        { "drive onset", driveOnset, { { 40, 0.54 }, { 70, 0.12 }, { 100, 0 } } },
        { "drive top", driveTop, { { 40, 1.15 }, { 70, 0.95 }, { 100, 0.48 }, { 120, 0.3 } } },
        { "bit reducer step", bitReducerStep, { { 64, 0.05 }, { 80, 0.1 }, { 96, 0.2 }, { 112, 0.4 }, { 127, 0.92 } } },
    };
    for (const auto& c : curves)
    {
        SCOPED_TRACE (c.name);
        // The error allowed is relative above 1 and absolute below it, so one limit serves both
        // cutoffs of 200000 Hz and depths of 0.05.
        const auto near = [] (double got, double expected) {
            EXPECT_NEAR (got, expected, 1.0e-5 * std::max (1.0, std::abs (expected))) << "expected " << expected;
        };
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            const auto [x, y] = c.points[i];
            SCOPED_TRACE (testing::Message() << "at " << x);
            near (c.read (x), y);
            if (i + 1 < c.points.size())
            {
                const auto [x1, y1] = c.points[i + 1];
                // The left end of a segment decides how it is read. For the curve to oscillator 2
                // the segment from 24 to 32 is already logarithmic, while the one from 16 to 24 is
                // still linear.
                const bool logSegment = x >= c.logFrom;
                // The two readings are clearly apart: between 1.67 and 4 the logarithmic midpoint
                // is sqrt (6.68) = 2.58 and the linear one 2.835.
                near (c.read (0.5f * (x + x1)), logSegment ? std::sqrt (y * y1) : 0.5 * (y + y1));
                // The midpoint would come out right even if the two ends were swapped, so a point
                // a quarter of the way along is read too. For the FM depth between 32 and 64 that
                // is x = 40, with 0.75 x 1 + 0.25 x 4 = 1.75.
                near (c.read (0.75f * x + 0.25f * x1),
                      logSegment ? std::pow (y, 0.75) * std::pow (y1, 0.25) : 0.75 * y + 0.25 * y1);
            }
        }
        // The resonance curve is read straight from its table and does not flatten out beyond the
        // ends, so the two checks below do not apply to it.
        if (! c.holds)
            continue;
        // 50 steps past either end is far enough that a curve still following its last slope would
        // miss the end value.
        near (c.read (c.points.back().first + 50.0f), c.points.back().second);
        near (c.read (c.points.front().first - 50.0f), c.points.front().second);
    }
}
