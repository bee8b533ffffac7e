// The modelled engine's signal blocks against their measured behaviour:
// envelope stage lengths and release scaling, LFO shapes and its bounded
// catch-up, the pitch curve, table bands, cutoff coefficients, filter, drive,
// chorus and limiter.

#include "hosted/pinecrest/engine/PinecrestOriginalDsp.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace brvl_pinecrest;

namespace
{
// Samples until the envelope leaves `stage`.
int samplesInStage (PinecrestEnvelope& e, const PinecrestEnvelopeParams& p, int stage, int limit = 10'000'000)
{
    int n = 0;
    while (e.stage == stage && n < limit)
    {
        e.process (p);
        ++n;
    }
    return n;
}
} // namespace

TEST (PinecrestOriginalEnvelope, StageLengthsFollowTheTimes)
{
    PinecrestEnvelope e;
    e.prepare (44100.0);
    EXPECT_EQ (e.period, 576);
    PinecrestEnvelopeParams p; // 1 ms attack, decay and release, sustain 1
    e.start (p);
    EXPECT_EQ (samplesInStage (e, p, 1), 44);
    EXPECT_DOUBLE_EQ (e.level, 1.0);
    EXPECT_EQ (samplesInStage (e, p, 2), 44);
    EXPECT_EQ (e.stage, 3);

    // A release begun in the attack at 0.125 lasts half the release time.
    p.attack = 1.0;
    p.release = 1.0;
    e.level = 0.0;
    e.start (p);
    while (e.level < 0.125)
        e.process (p);
    const double level = e.level;
    e.noteOff (p);
    EXPECT_NEAR (e.releaseScale, std::cbrt (level), 1e-12);
    EXPECT_NEAR (samplesInStage (e, p, 4), std::round (44100.0 * std::cbrt (level)), 1.0);
    EXPECT_EQ (e.level, 0.0);

    // noteOff on an idle or releasing envelope changes nothing.
    e.noteOff (p);
    EXPECT_EQ (e.stage, 0);
}

TEST (PinecrestOriginalEnvelope, SustainFades)
{
    struct Case
    {
        double sustain, fade, after, expected;
    };
    // After the 1 ms decay: fade 0 follows the live setting, -5 falls to 0
    // in 5 s and stays, +10 lasts one sample, +5 from sustain 1 stays at 1.
    for (const auto& c : { Case { 0.5, 0.0, 1.0, 0.5 }, Case { 0.6, -5.0, 5.5, 0.0 }, Case { 0.6, -5.0, 2.5, -1.0 },
                           Case { 0.3, 10.0, 0.01, 1.0 }, Case { 1.0, 5.0, 3.0, 1.0 } })
    {
        SCOPED_TRACE (c.fade);
        PinecrestEnvelope e;
        e.prepare (44100.0);
        PinecrestEnvelopeParams p;
        p.sustain = c.sustain;
        p.fade = c.fade;
        e.start (p);
        for (int i = 0; i < 88 + (int) (c.after * 44100.0); ++i)
            e.process (p);
        if (c.expected < 0.0)
            EXPECT_TRUE (e.level > 0.0 && e.level < c.sustain) << e.level;
        else
            EXPECT_NEAR (e.level, c.expected, 1e-9);
    }
    PinecrestEnvelope e;
    e.prepare (44100.0);
    PinecrestEnvelopeParams p;
    e.start (p);
    for (int i = 0; i < 100; ++i)
        e.process (p);
    p.sustain = 0.25;
    EXPECT_DOUBLE_EQ (e.process (p), 0.25) << "a held sustain follows the setting";
}

TEST (PinecrestOriginalLfo, ShapesSeedsAndAttack)
{
    PinecrestLfo lfo;
    const double dt = 1.0 / 1024.0; // exact quarters
    for (auto [wave, values] : { std::pair { 1, std::vector<float> { 0.0f, 1.0f, 0.0f, -1.0f } },
                                 std::pair { 2, std::vector<float> { 1.0f, 0.5f, 0.0f, -0.5f } },
                                 std::pair { 3, std::vector<float> { 1.0f, 1.0f, -1.0f, -1.0f } } })
    {
        lfo.seed (1);
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            EXPECT_NEAR (lfo.process (wave, 1.0, 0.0, dt), values[(size_t) quarter], 1e-9) << wave << " " << quarter;
            for (int i = 1; i < 256; ++i)
                lfo.process (wave, 1.0, 0.0, dt);
        }
    }

    lfo.seed (1);
    for (int i = 0; i < 1024; ++i)
        lfo.process (1, 0.0, 2.0, dt);
    lfo.phase = 0.25;
    EXPECT_NEAR (lfo.process (1, 0.0, 2.0, dt), 0.5, 1e-3) << "half the attack after one second";

    // The same note counter draws the same random values, eight pairs a cycle.
    PinecrestLfo a, b;
    a.seed (77);
    b.seed (77);
    std::uint32_t before = a.randomState;
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (a.process (4, 1.0, 0.0, dt), b.process (4, 1.0, 0.0, dt));
        ASSERT_EQ (a.process (5, 1.0, 0.0, dt), b.process (5, 1.0, 0.0, dt));
    }
    EXPECT_NE (a.randomState, before);
    PinecrestLfo counter;
    counter.seed (5);
    before = counter.randomState;
    for (int i = 0; i < 1024; ++i)
        counter.process (4, 1.0, 0.0, dt);
    PinecrestLfo replay;
    replay.seed (5);
    for (int k = 0; k < 8; ++k)
        replay.randomState = 1664525u * (1664525u * replay.randomState + 1013904223u) + 1013904223u;
    EXPECT_EQ (counter.randomState, replay.randomState);
}

// Past half the sample rate the cycle goes on at its own speed: several
// eighths, each one random pair, pass within one sample. The reference is the
// LFO stepped eighth by eighth.
TEST (PinecrestOriginalLfo, AFastLfoDrawsEveryEighthItPasses)
{
    struct Stepped
    {
        double phase = 0.0;
        int step = 0;
        std::uint32_t state = 0;
        float from = 0.0f, to = 0.0f, held = 0.0f;
        static float value (std::uint32_t s) { return (float) (s >> 8) * (1.0f / 8388608.0f) - 1.0f; }
        explicit Stepped (std::int32_t n)
        {
            const std::uint32_t s0 = 12345u + 2654435761u * (std::uint32_t) n;
            const std::uint32_t s1 = 1664525u * s0 + 1013904223u, s2 = 1664525u * s1 + 1013904223u;
            to = value (s1);
            held = value (s2);
            state = s2;
        }
        float process (int wave, double rate, double dt)
        {
            const double e = 8.0 * phase;
            const float v = wave == 4 ? (float) (from + (to - from) * (e - std::floor (e))) : held;
            phase += rate * dt;
            for (const double k = std::floor (8.0 * phase); step < k;)
            {
                ++step;
                from = to;
                const std::uint32_t s1 = 1664525u * state + 1013904223u, s2 = 1664525u * s1 + 1013904223u;
                to = value (s1);
                held = value (s2);
                state = s2;
            }
            if (phase >= 1.0)
            {
                phase -= std::floor (phase);
                step = (int) std::floor (8.0 * phase);
            }
            return v;
        }
    };
    const double dt = 1.0 / 48000.0;
    for (double cyclesPerSample : { 0.3, 2.7, 40.3 })
        for (int wave : { 4, 5 })
        {
            PinecrestLfo lfo;
            lfo.seed (5);
            Stepped reference (5);
            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ (lfo.process (wave, cyclesPerSample / dt, 0.0, dt), reference.process (wave, cyclesPerSample / dt, dt))
                    << cyclesPerSample << " cycles a sample, wave " << wave << ", sample " << i;
        }
}

// Stepped eighth by eighth, one sample of the first rate would take 1e11 turns.
TEST (PinecrestOriginalLfo, AnAbsurdRateNeitherHangsNorLeavesTheCycle)
{
    PinecrestLfo lfo;
    lfo.seed (3);
    for (double rate : { 5.6e14, std::numeric_limits<double>::infinity(), std::nan (""), -4.0 })
        for (int i = 0; i < 48000; ++i)
        {
            const float v = lfo.process (4, rate, 0.0, 1.0 / 48000.0);
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_TRUE (lfo.phase >= 0.0 && lfo.phase < 1.0);
            ASSERT_TRUE (lfo.step >= 0 && lfo.step < 8);
        }
}

TEST (PinecrestOriginalCurves, PitchBandsAndCutoffCoefficients)
{
    for (auto [amount, semitones] :
         { std::pair { 0.0, 0.0 }, { 1.0, 47.893 }, { -1.0, -48.107 }, { 0.5, 24.104 }, { 2.0, 47.893 } })
        EXPECT_NEAR (originalPitchCurve (amount), semitones, 1e-9) << amount;
    const double twelve = pitchToConstantAmount (12.0);
    EXPECT_NEAR (originalPitchCurve (twelve), 12.0, 1e-9);
    EXPECT_NEAR (pitchToConstantAmount (100.0), 1.0, 1e-9);

    for (auto [f, band] : { std::pair { 100.0, 0 },
                            { 110.0, 1 },
                            { 220.0, 5 },
                            { 20000.0, 31 },
                            { std::nan (""), 31 },
                            { -5.0, 0 },
                            { std::numeric_limits<double>::infinity(), 31 } })
        EXPECT_EQ (bandIndexForFrequency (f), band) << f;

    EXPECT_NEAR (cutoffCoefficient44k (0.5), 0.0616267, 1e-7);
    EXPECT_NEAR (cutoffCoefficient (0.5, 48000.0), 0.0566209, 1e-7);
    EXPECT_EQ (cutoffCoefficient (0.5, 44100.9), cutoffCoefficient44k (0.5));
    EXPECT_EQ (cutoffCoefficient44k (0.0), 0.00116);
    EXPECT_EQ (cutoffCoefficient44k (0.995), 1.0);
    EXPECT_EQ (cutoffCoefficient44k (std::nan ("")), 0.00116);
    // The equivalent frequency of the 44.1 kHz law carries over to other rates.
    const double fc = std::asin (0.5 * cutoffCoefficient44k (0.7)) * 44100.0 / juce::MathConstants<double>::pi;
    EXPECT_NEAR (cutoffCoefficient (0.7, 96000.0), 2.0 * std::sin (juce::MathConstants<double>::pi * fc / 96000.0),
                 1e-12);
    EXPECT_LE (cutoffCoefficient (0.99, 22050.0), 1.0);
}

TEST (PinecrestOriginalFilter, TypesBehaveAsModelled)
{
    PinecrestFilter hp;
    double out = 1.0;
    for (int i = 0; i < 20000; ++i)
        out = hp.process (4, 0.5, 0.1, 0.5, 0.0);
    EXPECT_NEAR (out, 0.0, 1e-6) << "a high-pass forgets a constant";

    PinecrestFilter bp;
    for (int i = 0; i < 10; ++i)
    {
        const double y = bp.process (3, 1.0, 0.2, 0.8, 0.0);
        EXPECT_DOUBLE_EQ (y, 0.995 * bp.band);
    }

    PinecrestFilter lp;
    for (int i = 0; i < 5000; ++i)
    {
        lp.process (0, (i / 50) % 2 ? 500.0 : -500.0, 0.9, 0.01, 1.0);
        ASSERT_LE (std::abs (lp.low), 1.0);
    }
    lp.clear();
    EXPECT_FALSE (lp.hasRunAway());
    lp.band = std::nan ("");
    EXPECT_TRUE (lp.hasRunAway());
}

TEST (PinecrestOriginalDrive, BypassCeilingAndCache)
{
    PinecrestDrive drive;
    drive.prepare (0.0);
    EXPECT_EQ (drive.process (0.3), 0.3);
    drive.prepare (1.0);
    EXPECT_NEAR (drive.process (10.0), 0.3987, 1e-3);
    EXPECT_NEAR (drive.process (-10.0), -0.3987, 1e-3);
    EXPECT_EQ (drive.process (10.0), drive.process (4.0)) << "beyond 4 reads the last point";
    EXPECT_TRUE (std::isfinite (drive.process (std::nan (""))));
    drive.table[5] = 123.0f; // a second prepare with the same amount keeps the curve
    drive.prepare (1.0);
    EXPECT_EQ (drive.table[5], 123.0f);

    // Below the first measured amount the curve fades in over the dry signal.
    PinecrestDrive light, first;
    light.prepare (0.025);
    first.prepare (0.05);
    EXPECT_NEAR (light.process (0.5), 0.5 * 0.5 + 0.5 * first.process (0.5), 1e-6);
}

TEST (PinecrestOriginalChorusAndLimiter, SizesMixAndGain)
{
    for (auto [rate, length] : { std::pair { 44100.0, 1024 }, { 48000.0, 1024 }, { 96000.0, 2048 } })
    {
        PinecrestChorus c;
        c.prepare (rate);
        EXPECT_EQ ((int) c.buffer.size(), length) << rate;
    }
    PinecrestChorus chorus;
    chorus.prepare (44100.0);
    // Tap rates at a rate of 0.5: 0.5, 0.35, 0.65 and 0.5 Hz.
    chorus.reset (0.5);
    const double tapHz[4] = { 0.5, 0.35, 0.65, 0.5 };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (chorus.increment[k] * 44100.0, tapHz[k], 1e-9) << k;
    std::vector<float> left (512), right (512);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = (float) std::sin (0.05 * (double) i);
    const auto input = left;
    chorus.process (left.data(), right.data(), 512, 0.0, 2.0, 0.5);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
    chorus.process (left.data(), right.data(), 512, 1.0, std::nan (""), 0.5);
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));

    PinecrestLimiter limiter;
    limiter.prepare (44100.0);
    std::vector<float> l (44100, 4.2f), r (44100, -4.2f);
    limiter.process (l.data(), r.data(), 44100);
    EXPECT_NEAR (l.back(), 2.1f, 1e-3f);
    EXPECT_NEAR (r.back(), -2.1f, 1e-3f);
    std::vector<float> quiet (44100, 0.9f), quietRight (44100, 0.9f);
    limiter.process (quiet.data(), quietRight.data(), 44100);
    EXPECT_FLOAT_EQ (quiet.back(), 0.9f);
}

TEST (PinecrestOriginalWaves, BandLimitedCacheFollowsTheRateRules)
{
    using namespace original;
    int pairs = 0;
    for (int w = 0; w < numWaves; ++w)
        pairs += harmonicCounts[w];
    EXPECT_EQ (pairs, 5172);

    const float* cache = getBandLimitedWaves (44100.0);
    EXPECT_EQ (getBandLimitedWaves (44100.4), cache);
    const float* at48 = getBandLimitedWaves (48000.0);
    // Band 1 of a 238-harmonic wave keeps 183 harmonics at 48 kHz: the
    // sawtooth's table there differs from the 44.1 kHz one (168).
    const float* saw44 = bandLimitedTable (cache, 2, 1);
    const float* saw48 = bandLimitedTable (at48, 2, 1);
    bool differs = false;
    for (int i = 0; i < tableLength; ++i)
        differs = differs || saw44[i] != saw48[i];
    EXPECT_TRUE (differs);

    // A table is the peak-normalised sum A cos (2 pi h k / 1024 + phi) of the
    // harmonics its band keeps (58 in band 7 at 44.1 kHz).
    {
        std::vector<double> sum (tableLength);
        for (int h = 1; h <= 58; ++h)
            for (int k = 0; k < tableLength; ++k)
                sum[(size_t) k] +=
                    amplitudes[2][h - 1]
                    * std::cos (juce::MathConstants<double>::twoPi * h * k / tableLength + phases[2][h - 1]);
        double peak = 0.0;
        for (double v : sum)
            peak = juce::jmax (peak, std::abs (v));
        for (int k = 0; k < tableLength; ++k)
            ASSERT_NEAR (bandLimitedTable (cache, 2, 7)[k], sum[(size_t) k] / peak, 1e-5) << k;
    }

    for (const float* c : { cache, at48 })
        for (int w = 0; w < numWaves; ++w)
        {
            for (int i = 0; i < tableLength; ++i)
                ASSERT_EQ (bandLimitedTable (c, w, 31)[i], 0.0f) << w;
            for (int r = 0; r < numBands; ++r)
                ASSERT_EQ (bandLimitedTable (c, w, r)[tableLength], bandLimitedTable (c, w, r)[0]);
        }
    // Where one harmonic is kept, a wave with a tiny fundamental becomes a
    // full-scale sine and one without a fundamental stays silent.
    float organ1 = 0.0f, organ2 = 0.0f;
    for (int i = 0; i < tableLength; ++i)
    {
        organ1 = juce::jmax (organ1, std::abs (bandLimitedTable (cache, 6, 27)[i]));
        organ2 = juce::jmax (organ2, std::abs (bandLimitedTable (cache, 7, 27)[i]));
    }
    EXPECT_NEAR (organ1, 1.0f, 1e-6f);
    EXPECT_EQ (organ2, 0.0f);
}

namespace
{
// Which harmonics a modelled wave carries.
enum class Harmonics
{
    all,
    oddOnly,       // no even harmonic
    mainlyOdd,     // even harmonics at most a thousandth of the strongest
    evenOnly,      // odd harmonics at most a thousandth of the strongest
    noneAtTwoMod4, // 2, 6, 10, ... absent
};

// Relative magnitudes of harmonics 1..511 of one 1024-sample cycle.
std::vector<double> spectrumOf (const float* table)
{
    using namespace original;
    std::vector<double> magnitude (tableLength / 2);
    for (int h = 1; h < tableLength / 2; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int k = 0; k < tableLength; ++k)
        {
            const double angle = juce::MathConstants<double>::twoPi * (double) ((h * k) % tableLength) / tableLength;
            re += table[k] * std::cos (angle);
            im += table[k] * std::sin (angle);
        }
        magnitude[(size_t) h] = std::hypot (re, im);
    }
    const double strongest = *std::max_element (magnitude.begin(), magnitude.end());
    for (auto& m : magnitude)
        m /= strongest;
    return magnitude;
}
} // namespace

// The lowest band keeps every stored harmonic, so its table shows each wave's
// whole measured shape: how many harmonics, which ones, and the balance of
// the first four.
// Each table is accumulated in doubles over 1024-entry cosine and sine tables
// from the float products A cos phi and A sin phi, brought to a peak of 1
// and stored as floats, sample for sample.
TEST (PinecrestOriginalWaves, TablesAreTheDoubleSumsOfTheirHarmonics)
{
    using namespace original;
    std::vector<double> cosTable (tableLength), sinTable (tableLength);
    for (int i = 0; i < tableLength; ++i)
    {
        cosTable[(size_t) i] = std::cos (juce::MathConstants<double>::twoPi * i / tableLength);
        sinTable[(size_t) i] = std::sin (juce::MathConstants<double>::twoPi * i / tableLength);
    }
    struct Case
    {
        double rate;
        int wave, band, harmonics;
    };
    for (const auto& c : { Case { 44100.0, 2, 7, 58 }, Case { 44100.0, 6, 28, 1 }, Case { 48000.0, 2, 1, 183 },
                           Case { 44100.0, 26, 0, 238 } })
    {
        std::vector<double> sum (tableLength);
        for (int h = 1; h <= c.harmonics; ++h)
        {
            const float a = amplitudes[c.wave][h - 1];
            const float cs = std::cos (phases[c.wave][h - 1]) * a, sn = std::sin (phases[c.wave][h - 1]) * a;
            for (int k = 0; k < tableLength; ++k)
                sum[(size_t) k] += cs * cosTable[(size_t) (h * k % tableLength)] - sn * sinTable[(size_t) (h * k % tableLength)];
        }
        double peak = 0.0;
        for (double v : sum)
            peak = std::max (peak, std::abs (v));
        const float* table = bandLimitedTable (getBandLimitedWaves (c.rate), c.wave, c.band);
        for (int k = 0; k < tableLength; ++k)
            ASSERT_EQ (table[k], (float) (sum[(size_t) k] * (1.0 / peak)))
                << c.rate << " Hz, wave " << c.wave << ", band " << c.band << ", sample " << k;
        EXPECT_EQ (table[tableLength], table[0]);
    }
}

TEST (PinecrestOriginalWaves, EachWaveKeepsItsMeasuredHarmonicShape)
{
    struct Shape
    {
        const char* name;
        int harmonics;
        Harmonics kind;
        double first[4];
    };
    using H = Harmonics;
    const Shape shapes[original::numWaves] = {
        { "Sine", 1, H::all, { 1, 0, 0, 0 } },
        { "Triangle", 91, H::oddOnly, { 0.8131, 0, 0.09032, 0 } },
        { "Sawtooth", 238, H::all, { 0.6141, 0.307, 0.2046, 0.1535 } },
        { "Square1", 237, H::oddOnly, { 1.219, 0, 0.4063, 0 } },
        { "Square2", 237, H::noneAtTwoMod4, { 0.8076, 0, 0.2691, 0.2691 } },
        { "Square3", 238, H::mainlyOdd, { 0.1594, 0.0000198, 0.09199, 0.0000266 } },
        { "Organ1", 238, H::evenOnly, { 0.0000138, 0.1127, 0.000023, 0.07969 } },
        { "Organ2", 158, H::evenOnly, { 0, 0.9851, 0.0001011, 0.2462 } },
        { "Organ3", 238, H::evenOnly, { 0, 0.6173, 0.00009214, 0.3086 } },
        { "RichSaw1", 238, H::all, { 0.07975, 0.05638, 0.04603, 0.03986 } },
        { "RichSaw2", 238, H::all, { 0.1594, 0.1461, 0.1594, 0.1948 } },
        { "RichSaw3", 238, H::all, { 0.0875, 0.07498, 0.08747, 0.1312 } },
        { "RichSaw4", 238, H::all, { 0.4206, 0.2103, 0.1402, 0.1051 } },
        { "SawSpec1", 238, H::all, { 0.2429, 0.1214, 0.08095, 0.06071 } },
        { "SawSpec2", 238, H::all, { 0.702, 0.2457, 0.2339, 0.1228 } },
        { "VintSaw1", 237, H::all, { 0.9607, 0.2401, 0.3201, 0.06002 } },
        { "VintSaw2", 238, H::all, { 0.8531, 0.3586, 0.216, 0.1508 } },
        { "VintSaw3", 92, H::all, { 0.9851, 0.2462, 0.1094, 0.06154 } },
        { "SawBass1", 238, H::all, { 0.8702, 0.435, 0.09666, 0.2175 } },
        { "SawBass2", 92, H::all, { 0.9851, 0.2462, 0.1094, 0.06154 } },
        { "SawBass3", 21, H::all, { 1.005, 0.1257, 0.03723, 0.0157 } },
        { "SawBass4", 92, H::all, { 0.5989, 0.2994, 0.1996, 0.1497 } },
        { "SawBass5", 92, H::all, { 0.7169, 0.3584, 0.2389, 0.04479 } },
        { "SawBass6", 8, H::all, { 0.5972, 0.2986, 0.199, 0.1493 } },
        { "SawBass7", 4, H::all, { 0.6547, 0.3273, 0.2182, 0.1636 } },
        { "SawBass8", 2, H::all, { 0.7697, 0.3848, 0, 0 } },
        { "Spectra1", 238, H::all, { 0.1964, 0.09818, 0.6545, 0.04908 } },
        { "Spectra2", 238, H::all, { 0.4291, 0.429, 0.143, 0.3575 } },
        { "Spectra3", 238, H::all, { 0.3879, 0.1939, 0.4308, 0.09693 } },
        { "Spectra4", 238, H::all, { 0.6604, 0.1321, 0.11, 0.11 } },
    };
    const float* cache = getBandLimitedWaves (44100.0);
    for (int w = 0; w < original::numWaves; ++w)
    {
        const auto& shape = shapes[w];
        SCOPED_TRACE (shape.name);
        ASSERT_STREQ (a3WaveNames[w], shape.name);
        const auto m = spectrumOf (bandLimitedTable (cache, w, 0));

        // Silent above the stored count (float rounding aside), and the last
        // stored harmonic, however faint, well above that floor.
        const double floor = 1e-6;
        const double above = shape.harmonics + 1 < (int) m.size()
                                 ? *std::max_element (m.begin() + shape.harmonics + 1, m.end())
                                 : 0.0;
        EXPECT_LT (above, floor);
        EXPECT_GT (m[(size_t) shape.harmonics], 10.0 * above);

        for (int h = 1; h <= shape.harmonics; ++h)
        {
            const bool absent = (shape.kind == H::oddOnly && h % 2 == 0) || (shape.kind == H::noneAtTwoMod4 && h % 4 == 2);
            if (absent)
                ASSERT_LT (m[(size_t) h], floor) << "harmonic " << h;
            if ((shape.kind == H::evenOnly && h % 2 == 1) || (shape.kind == H::mainlyOdd && h % 2 == 0))
                ASSERT_LT (m[(size_t) h], 1e-3) << "harmonic " << h;
        }

        // The first four in their measured proportions.
        const double loudest = *std::max_element (shape.first, shape.first + 4);
        const double scale = *std::max_element (m.begin() + 1, m.begin() + 5);
        for (int h = 1; h <= 4; ++h)
            EXPECT_NEAR (m[(size_t) h] / scale, shape.first[h - 1] / loudest, 1e-3) << "harmonic " << h;
    }
    // Wave 19 is wave 17's data.
    for (int k = 0; k < original::tableLength; ++k)
        ASSERT_EQ (bandLimitedTable (cache, 19, 0)[k], bandLimitedTable (cache, 17, 0)[k]);
}
