// Quillon's shared effect and filter DSP: sizes, the pinned values, the
// behaviour of the insert effect's 41 algorithms on hostile input, the
// reverb, the voice filter and the processor pieces that stand on their own.

#include "SignalTestSupport.h"
#include "engine/Lcg48.h"
#include "hosted/quillon/QuillonCommon.h"
#include "hosted/quillon/dsp/LowPass24.h"
#include "hosted/quillon/dsp/QuillonEffects.h"
#include "hosted/quillon/dsp/QuillonFilter.h"
#include "hosted/quillon/dsp/QuillonNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brvl_quillon;
using brimvale::test::toneAmplitude;

namespace
{
constexpr float badNan = std::numeric_limits<float>::quiet_NaN();
constexpr float badInf = std::numeric_limits<float>::infinity();

struct Noise
{
    std::uint32_t state = 1;
    float next() noexcept { return nextQuillonNoise (state); }
};

// The left outputs of `n` samples of one algorithm fed a sine on both sides.
std::vector<float> runInsertOnSine (QuillonInsertFx& fx, int algorithm, float variation, double hz, int n,
                                    float amplitude = 0.1f, double rate = 48000.0)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
    {
        float l = amplitude * (float) std::sin (6.283185307179586 * hz * i / rate), r = l;
        fx.process (l, r, algorithm, variation, 1.0f, 0.0f);
        out.push_back (l);
    }
    return out;
}
} // namespace

TEST (QuillonDsp, BufferSizesFollowTheSampleRate)
{
    const struct
    {
        double rate;
        int lineLength;
    } cases[] = { { 44100.0, 28630 }, { 48000.0, 31116 }, { 96000.0, 61721 } };
    for (const auto& c : cases)
    {
        QuillonReverb reverb;
        reverb.prepare (c.rate);
        EXPECT_EQ (reverb.getLineLength(), c.lineLength) << c.rate;
    }

    QuillonReverb reverb;
    reverb.prepare (48000.0);
    const int allpasses[] = { 226, 173, 610, 447 };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (reverb.getAllpassLength (ch, i), allpasses[i]);

    QuillonInsertFx fx;
    fx.prepare (48000.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (fx.longLine (ch).length, 57608);
        EXPECT_EQ (fx.shortLine (ch).length, 2408);
        EXPECT_EQ (fx.pitchLine (ch).length, 4808);
        EXPECT_EQ (fx.innerReverb().getLineLength(), 31116);
    }
}

TEST (QuillonDsp, InsertMixAtTheThresholdLeavesSamplesBitIdentical)
{
    for (int algorithm : { 0, 1, 23, 40 })
    {
        QuillonInsertFx fx;
        fx.prepare (48000.0);
        Noise noise;
        for (int i = 0; i < 2000; ++i)
        {
            const float inL = noise.next(), inR = noise.next();
            float l = inL, r = inR;
            fx.process (l, r, algorithm, 0.7f, 0.0001f, 0.0f);
            ASSERT_EQ (l, inL);
            ASSERT_EQ (r, inR);
        }
    }
}

// Out-of-range algorithm numbers and variation plus effect modulation run
// the nearest real setting, sample for sample.
TEST (QuillonDsp, InsertClampsAlgorithmAndVariation)
{
    const struct
    {
        int algorithm;
        float variation, effectMod;
        int sameAlgorithm;
        float sameVariation;
    } cases[] = { { 41, 0.4f, 0.0f, 40, 0.4f },  { 1000, 0.4f, 0.0f, 40, 0.4f }, { -3, 0.4f, 0.0f, 0, 0.4f },
                  { 9, 0.0f, 2.0f, 9, 1.0f },    { 9, 0.9f, -4.0f, 9, 0.0f },   { 30, 0.2f, 0.4f, 30, 0.4f } };
    for (const auto& c : cases)
    {
        QuillonInsertFx a, b;
        a.prepare (48000.0);
        b.prepare (48000.0);
        Noise noise;
        for (int i = 0; i < 3000; ++i)
        {
            float l1 = noise.next(), r1 = noise.next(), l2 = l1, r2 = r1;
            a.process (l1, r1, c.algorithm, c.variation, 0.8f, c.effectMod);
            b.process (l2, r2, c.sameAlgorithm, c.sameVariation, 0.8f, 0.0f);
            ASSERT_EQ (l1, l2) << c.algorithm << " sample " << i;
            ASSERT_EQ (r1, r2) << c.algorithm << " sample " << i;
        }
    }
}

TEST (QuillonDsp, WetBeyondFullScaleLeavesAsItsSign)
{
    // The EQ at variation 0.5 has 0 dB gain, so the wet pair is the input
    // times the algorithm's gain 0.9: 3.5 comes out of the gain stage.
    QuillonInsertFx fx;
    fx.prepare (48000.0);
    for (float in : { 3.5f / 0.9f, -3.5f / 0.9f, 1.0e30f, -1.0e30f })
        for (int i = 0; i < 32; ++i)
        {
            float l = in, r = in;
            fx.process (l, r, 0, 0.5f, 1.0f, 0.0f);
            ASSERT_EQ (l, in > 0.0f ? 1.0f : -1.0f) << in;
            ASSERT_EQ (r, in > 0.0f ? 1.0f : -1.0f) << in;
        }
}

// Every algorithm through 2 s of noise far beyond full scale, then a NaN and
// an infinity: the output stays finite and within +-1, and each bad sample
// acts exactly as a 0 would have.
TEST (QuillonDsp, EveryAlgorithmSurvivesHotNoiseAndBadSamples)
{
    constexpr double rate = 48000.0;
    for (int algorithm = 0; algorithm < QuillonInsertFx::numAlgorithms; ++algorithm)
    {
        QuillonInsertFx fx;
        fx.prepare (rate);
        Noise noise;
        for (int i = 0; i < (int) (2 * rate); ++i)
        {
            float l = 8.0f * noise.next(), r = 8.0f * noise.next();
            fx.process (l, r, algorithm, 0.8f, 1.0f, 0.0f);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << algorithm;
            ASSERT_LE (std::abs (l), 1.0f) << algorithm;
            ASSERT_LE (std::abs (r), 1.0f) << algorithm;
        }

        QuillonInsertFx twin = fx;
        for (int i = 0; i < 400; ++i)
        {
            const bool bad = i == 0 || i == 1;
            const float in = bad ? 0.0f : 0.5f * noise.next();
            float l1 = i == 0 ? badNan : (i == 1 ? badInf : in), r1 = i == 0 ? -badInf : (i == 1 ? badNan : in);
            float l2 = in, r2 = in;
            fx.process (l1, r1, algorithm, 0.8f, 0.6f, 0.0f);
            twin.process (l2, r2, algorithm, 0.8f, 0.6f, 0.0f);
            ASSERT_EQ (l1, l2) << algorithm << " sample " << i;
            ASSERT_EQ (r1, r2) << algorithm << " sample " << i;
        }
    }
}

TEST (QuillonDsp, ParametricEqCutsAndBoostsSixDecibels)
{
    constexpr double rate = 48000.0;
    const struct
    {
        float variation;
        double hz, expectedGain;
    } cases[] = { { 0.0f, 200.0, 0.9 * std::pow (10.0, -6.0 / 20.0) },
                  { 1.0f, 6000.0, 0.9 * std::pow (10.0, 6.0 / 20.0) * std::pow (10.0, -6.0 / 40.0) } };
    for (const auto& c : cases)
    {
        QuillonInsertFx fx;
        fx.prepare (rate);
        const auto out = runInsertOnSine (fx, 0, c.variation, c.hz, 24000);
        EXPECT_NEAR (toneAmplitude (out, c.hz, rate, 12000) / 0.1, c.expectedGain, 0.01) << c.hz;
    }
}

TEST (QuillonDsp, EffectsChangeTheSoundTheyShould)
{
    constexpr double rate = 48000.0;
    // The resonant VCF at variation 0 sits at 150 Hz: a 3 kHz tone is cut hard.
    {
        QuillonInsertFx fx;
        fx.prepare (rate);
        const auto out = runInsertOnSine (fx, 28, 0.0f, 3000.0, 9600);
        EXPECT_LT (toneAmplitude (out, 3000.0, rate, 4800), 0.1 * 0.02);
    }
    // The multi-tap delay at variation 0 repeats an impulse on the left after
    // 600 and 1800 samples (a quarter and three quarters of 50 ms).
    {
        QuillonInsertFx fx;
        fx.prepare (rate);
        std::vector<float> left;
        for (int i = 0; i < 2000; ++i)
        {
            float l = i == 0 ? 0.5f : 0.0f, r = l;
            fx.process (l, r, 23, 0.0f, 1.0f, 0.0f);
            left.push_back (l);
        }
        EXPECT_NEAR (left[600], 0.7f * 0.7f * 0.85f * 0.5f, 1.0e-6f);
        // The second tap plus the right side's first echo fed back across.
        EXPECT_NEAR (left[1800], 0.7f * 0.7f * (0.5f * 0.5f + 0.85f * 0.1f * 0.65f * 0.5f), 1.0e-6f);
        EXPECT_EQ (left[300], 0.0f);
    }
    // The reverbs leave a tail long after the input stops.
    for (int algorithm : { 1, 4, 7 })
    {
        QuillonInsertFx fx;
        fx.prepare (rate);
        Noise noise;
        std::vector<float> left;
        for (int i = 0; i < 24000; ++i)
        {
            float l = i < 2400 ? 0.3f * noise.next() : 0.0f, r = l;
            fx.process (l, r, algorithm, 0.5f, 1.0f, 0.0f);
            left.push_back (l);
        }
        EXPECT_GT (brimvale::test::rmsOf (left, 7200, 12000), 1.0e-3) << algorithm;
    }
}

// A steady input settles to the level each chain's mixing coefficients and
// output gain give it: the EQ at variation 0.5 is flat; the chorus and the
// ensemble add their delayed copies to the direct sound; the detuner's two
// crossfaded reads always weigh 1 in sum; below the threshold the compressor
// only adds its make-up gain, above it it follows its ratio, and the gate
// opens fully; the ping-pong delay settles to 1 + 0.8 / (1 - feedback) times
// its input, the flanger to 0.7 / (1 - feedback) + 0.6 and the phaser, whose
// allpasses pass a steady level, to 0.7 / (1 - feedback) + 0.6 as well.
TEST (QuillonDsp, SteadyInputsSettleToTheLevelsOfTheirChains)
{
    constexpr double rate = 48000.0;
    const auto threshold = [] (float v) { return 0.3f - 0.25f * v; };
    const auto makeUp = [] (float v) { return 1.5f * v + 1.0f; };
    const auto pingPong = [] (float v) { return 1.0f + 0.8f / (1.0f - (0.6f * v + 0.15f)); };
    const struct
    {
        int algorithm;
        float v, input, expected;
    } cases[] = {
        { 0, 0.5f, 0.5f, 0.5f * 0.9f },
        { 9, 0.5f, 0.5f, (0.7f + 0.5f) * 0.5f * 0.9f },
        { 10, 0.5f, 0.25f, (4.0f * 0.32f + 0.45f) * 0.25f * 0.8f },
        { 30, 0.5f, 0.25f, (0.75f + 0.55f) * 0.25f * 0.85f },
        { 38, 0.5f, 0.1f, 0.1f * makeUp (0.5f) * 0.75f },
        { 38, 0.5f, 0.5f,
          0.5f * std::pow (0.5f / threshold (0.5f), 1.0f / (8.0f * 0.5f + 2.0f) - 1.0f) * makeUp (0.5f) * 0.75f },
        { 20, 0.5f, 0.05f, 0.05f * pingPong (0.5f) * (0.7f / (1.0f - (0.35f * 0.5f + 0.55f)) + 0.6f) * 0.75f },
        { 21, 0.0f, 0.05f, 0.05f * pingPong (0.0f) * (0.7f / (1.0f - 0.3f) + 0.6f) * 0.8f },
    };
    for (const auto& c : cases)
    {
        QuillonInsertFx fx;
        fx.prepare (rate);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 300000; ++i)
        {
            l = r = c.input;
            fx.process (l, r, c.algorithm, c.v, 1.0f, 0.0f);
        }
        EXPECT_NEAR (l, c.expected, 2.0e-5f) << "algorithm " << c.algorithm << " input " << c.input;
        EXPECT_NEAR (r, c.expected, 2.0e-5f) << "algorithm " << c.algorithm << " input " << c.input;
    }
}

// The ping-pong delay (here before the EQ, flat at variation 0.5): the left
// echo after T = (0.52 v + 0.03) s, fed across at 0.6 v + 0.15 into the right
// line, read there after 1.02 T, and back again; each echo leaves at 0.8
// times the chain's gain 0.85.
TEST (QuillonDsp, PingPongEchoesBounceAcrossAtTheirTimes)
{
    constexpr double rate = 48000.0;
    QuillonInsertFx fx;
    fx.prepare (rate);
    std::vector<float> left, right;
    for (int i = 0; i < 43000; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = 0.0f;
        fx.process (l, r, 22, 0.5f, 1.0f, 0.0f);
        left.push_back (l);
        right.push_back (r);
    }
    const float out = 0.8f * 0.85f, feedback = 0.6f * 0.5f + 0.15f;
    // T = 13920 samples; 1.02 T = 14198.4 splits the right echo 0.6 / 0.4.
    const struct
    {
        const std::vector<float>& side;
        int at;
        float expected;
    } echoes[] = {
        { left, 0, 0.85f },
        { left, 13920, out },
        { right, 13920 + 14198, out * feedback * 0.6f },
        { right, 13920 + 14199, out * feedback * 0.4f },
        { left, 13920 + 14198 + 13920, out * feedback * feedback * 0.6f },
        { left, 13920 + 14199 + 13920, out * feedback * feedback * 0.4f },
    };
    float echoed = 0.0f;
    for (const auto& e : echoes)
    {
        EXPECT_NEAR (e.side[(size_t) e.at], e.expected, 1.0e-5f) << "sample " << e.at;
        echoed += std::abs (e.expected);
    }
    float total = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        total += std::abs (left[i]) + std::abs (right[i]);
    EXPECT_NEAR (total, echoed, 1.0e-4f) << "nothing sounds between the echoes";
}

// "Comp > DDL > Tremolo" on a steady input, once the echoes have died away:
// the compressor below its threshold adds only its make-up gain, the
// ping-pong delay at 0.6 v settles to 1 + 0.8 / (1 - feedback) times its
// input, and the tremolo swings both sides together at 0.3 Hz for variation
// 0, but pans them against each other at 11 v + 0.3 Hz from variation 0.5 up.
TEST (QuillonDsp, TremoloSwingsAtItsRateAndPansFromHalfwayUp)
{
    constexpr double rate = 48000.0;
    for (float v : { 0.0f, 0.5f })
    {
        const double input = 0.05, makeUp = 1.5 * v + 1.0, feedback = 0.6 * (0.6 * v) + 0.15;
        const double level = input * makeUp * (1.0 + 0.8 / (1.0 - feedback)) * 0.7;
        const double hz = 11.0 * v + 0.3;
        QuillonInsertFx fx;
        fx.prepare (rate);
        for (int n = 0; n < 240000; ++n)
        {
            float l = (float) input, r = (float) input;
            fx.process (l, r, 37, v, 1.0f, 0.0f);
            if (n < 200000 || n % 997 != 0)
                continue;
            const double c = 0.5 * std::sin (6.283185307179586 * hz * (n + 1) / rate);
            ASSERT_NEAR (l, level * (0.5 + c), 2.0e-5) << "variation " << v << " sample " << n;
            ASSERT_NEAR (r, level * (v < 0.5f ? 0.5 + c : 0.5 - c), 2.0e-5) << "variation " << v << " sample " << n;
        }
    }
}

// The insert's reverb algorithms 1 to 8 set their inner reverb to rows of
// their own, the size scaled by 0.6 + 0.9 v and the feedback by 0.85 + 0.2 v
// (at most 0.97); the spinner rides on row 0.
TEST (QuillonDsp, InsertReverbsTakeTheirRowsScaledByTheVariation)
{
    // Size, feedback, damping, rate (Hz), depth (samples).
    const float rows[8][5] = {
        { 2.3f, 0.9f, 0.3f, 0.22f, 6.0f }, { 1.25f, 0.84f, 0.4f, 0.28f, 4.0f }, { 0.6f, 0.7f, 0.52f, 0.34f, 2.0f },
        { 1.4f, 0.88f, 0.1f, 0.5f, 4.0f }, { 0.8f, 0.8f, 0.14f, 0.55f, 3.0f },  { 1.1f, 0.92f, 0.2f, 0.2f, 3.0f },
        { 1.6f, 0.94f, 0.16f, 0.18f, 4.0f }, { 1.0f, 0.9f, 0.3f, 0.25f, 3.0f },
    };
    const struct
    {
        int algorithm, row;
    } cases[] = { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 5 }, { 7, 6 }, { 8, 7 }, { 18, 0 } };
    for (const auto& c : cases)
        for (float v : { 0.0f, 1.0f })
        {
            QuillonInsertFx fx;
            fx.prepare (48000.0);
            float l = 0.1f, r = 0.1f;
            fx.process (l, r, c.algorithm, v, 1.0f, 0.0f);
            const auto& t = fx.innerReverb().getCurrent();
            const float* row = rows[c.row];
            EXPECT_FLOAT_EQ (t.size, (0.6f + 0.9f * v) * row[0]) << c.algorithm << " v " << v;
            EXPECT_FLOAT_EQ (t.feedback, std::min ((0.85f + 0.2f * v) * row[1], 0.97f)) << c.algorithm << " v " << v;
            EXPECT_FLOAT_EQ (t.damping, row[2]) << c.algorithm << " v " << v;
            EXPECT_FLOAT_EQ (t.rate, row[3]) << c.algorithm << " v " << v;
            EXPECT_FLOAT_EQ (t.depth, row[4]) << c.algorithm << " v " << v;
        }
}

// The rotary speaker on a steady input: the horn is high-passed to nothing,
// so only the drum is heard, its level swinging by 0.2 around 0.8 in
// opposite senses on the two sides at 0.28 of the horn's 6.5 v + 0.8 Hz.
TEST (QuillonDsp, RotaryDrumSwingsAtItsShareOfTheHornSpeed)
{
    constexpr double rate = 48000.0;
    for (float v : { 0.0f, 1.0f })
    {
        const double input = 0.25, hz = (6.5 * v + 0.8) * 0.28;
        QuillonInsertFx fx;
        fx.prepare (rate);
        for (int n = 0; n < 72000; ++n)
        {
            float l = (float) input, r = (float) input;
            fx.process (l, r, 33, v, 1.0f, 0.0f);
            if (n < 24000 || n % 499 != 0)
                continue;
            const double s = std::sin (6.283185307179586 * hz * (n + 1) / rate);
            ASSERT_NEAR (l, 0.85 * input * (0.8 + 0.2 * s), 2.0e-5) << "variation " << v << " sample " << n;
            ASSERT_NEAR (r, 0.85 * input * (0.8 - 0.2 * s), 2.0e-5) << "variation " << v << " sample " << n;
        }
    }
}

TEST (QuillonDsp, ChatterBoxRandomSequenceCarriesOnAcrossReset)
{
    brimvale::Lcg48 expected { 5317391 };
    QuillonInsertFx fx;
    fx.prepare (48000.0);
    float l = 0.1f, r = 0.1f;
    fx.process (l, r, 31, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ (fx.getChatterVowel(), expected.nextFloat());
    EXPECT_EQ (fx.getChatterAmplitude(), expected.nextFloat() > 0.25f ? 1.0f : 0.15f);
    fx.reset();
    fx.process (l, r, 31, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ (fx.getChatterVowel(), expected.nextFloat());
    EXPECT_EQ (fx.getChatterAmplitude(), expected.nextFloat() > 0.25f ? 1.0f : 0.15f);
}

// Each chatter-box vowel and level holds for max (16, trunc (rate / (20 v + 4)))
// samples before the next two draws.
TEST (QuillonDsp, ChatterBoxHoldsEachVowelForItsHoldTime)
{
    const struct
    {
        double rate;
        float v;
        int hold;
    } cases[] = { { 48000.0, 0.5f, 3428 }, { 48000.0, 1.0f, 2000 }, { 44100.0, 0.0f, 11025 }, { 200.0, 1.0f, 16 } };
    for (const auto& c : cases)
    {
        brimvale::Lcg48 expected { 5317391 };
        QuillonInsertFx fx;
        fx.prepare (c.rate);
        float vowel = 0.0f, amplitude = 0.0f;
        for (int n = 0; n < 3 * c.hold; ++n)
        {
            if (n % c.hold == 0)
            {
                vowel = expected.nextFloat();
                amplitude = expected.nextFloat() > 0.25f ? 1.0f : 0.15f;
            }
            float l = 0.1f, r = 0.1f;
            fx.process (l, r, 31, c.v, 1.0f, 0.0f);
            ASSERT_EQ (fx.getChatterVowel(), vowel) << "rate " << c.rate << " v " << c.v << " sample " << n;
            ASSERT_EQ (fx.getChatterAmplitude(), amplitude) << "rate " << c.rate << " v " << c.v << " sample " << n;
        }
    }
}

TEST (QuillonDsp, ReverbPassesWhenUnpreparedOrDry)
{
    QuillonReverb unprepared;
    float l = 0.3f, r = -0.2f;
    unprepared.process (l, r, 1.0f);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);

    QuillonReverb reverb;
    reverb.prepare (48000.0);
    Noise noise;
    for (int i = 0; i < 1000; ++i)
    {
        const float inL = noise.next(), inR = noise.next();
        float a = inL, b = inR;
        reverb.process (a, b, 0.00005f);
        ASSERT_EQ (a, inL);
        ASSERT_EQ (b, inR);
        reverb.process (a, b, badNan);
        ASSERT_EQ (a, inL);
    }
}

TEST (QuillonDsp, ReverbVariationsClampAndGlide)
{
    // Size, feedback, damping, rate (Hz) and depth (samples) of "Smooth Plate",
    // "Large Hall", "Small Hall", "Big Room", "Small Room", "Reflections",
    // "Bright" and "Huge Place".
    const float rows[8][5] = {
        { 0.95f, 0.86f, 0.16f, 0.55f, 3.0f }, { 2.2f, 0.9f, 0.3f, 0.22f, 6.0f },  { 1.45f, 0.84f, 0.38f, 0.26f, 4.5f },
        { 1.1f, 0.8f, 0.44f, 0.3f, 3.5f },    { 0.55f, 0.66f, 0.55f, 0.35f, 2.0f }, { 0.4f, 0.35f, 0.3f, 0.1f, 1.0f },
        { 1.3f, 0.85f, 0.06f, 0.4f, 4.0f },   { 4.2f, 0.95f, 0.22f, 0.15f, 9.0f },
    };
    const struct
    {
        int asked, row;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 }, { 9, 7 }, { -2, 0 } };
    for (const auto& c : cases)
    {
        QuillonReverb reverb;
        reverb.setVariation (c.asked);
        const auto& t = reverb.getTarget();
        const float got[5] = { t.size, t.feedback, t.damping, t.rate, t.depth };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (got[i], rows[c.row][i]) << "variation " << c.asked << " value " << i;
    }
    // The current values glide with a 20 ms time constant: about 63 % of the
    // way after 20 ms, nearly all of it after 200 ms.
    QuillonReverb reverb;
    reverb.prepare (48000.0);
    reverb.setVariation (7);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 960; ++i)
        reverb.process (l, r, 1.0f);
    EXPECT_NEAR ((reverb.getCurrent().size - 1.0f) / (4.2f - 1.0f), 0.632f, 0.01f);
    for (int i = 0; i < 8640; ++i)
        reverb.process (l, r, 1.0f);
    EXPECT_NEAR (reverb.getCurrent().size, 4.2f, 0.01f);
}

// A NaN or infinity into the reverb counts as 0: the tail of what came before
// carries on exactly as if a 0 had arrived.
TEST (QuillonDsp, ReverbIsNotPoisonedByBadSamples)
{
    QuillonReverb a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    a.setVariation (1);
    b.setVariation (1);
    Noise noise;
    std::vector<float> tail;
    for (int i = 0; i < 20000; ++i)
    {
        const float in = i < 2000 ? 0.5f * noise.next() : 0.0f;
        float l1 = (i == 2500 ? badNan : (i == 2501 ? badInf : in)), r1 = (i == 2500 ? -badInf : in);
        float l2 = in, r2 = in;
        a.process (l1, r1, 0.7f);
        b.process (l2, r2, 0.7f);
        ASSERT_EQ (l1, l2) << i;
        ASSERT_EQ (r1, r2) << i;
        tail.push_back (l1);
    }
    EXPECT_GT (brimvale::test::rmsOf (tail, 6000, 12000), 1.0e-3);
}

TEST (QuillonDsp, LowPass24PassesUntilSetThenFilters)
{
    LowPass24 fresh;
    Noise noise;
    for (int i = 0; i < 100; ++i)
    {
        const float x = noise.next();
        ASSERT_EQ (fresh.processLeft (x), x);
        ASSERT_EQ (fresh.processRight (-x), -x);
    }

    // Channels share coefficients, never history.
    LowPass24 a, b;
    a.setCutoff (1000.0f, 1.0f, 48000.0);
    b.setCutoff (1000.0f, 1.0f, 48000.0);
    for (int i = 0; i < 500; ++i)
    {
        const float x = noise.next();
        a.processRight (noise.next());
        ASSERT_EQ (a.processLeft (x), b.processLeft (x));
    }

    // 24 dB per octave: a tone three octaves above the cutoff is down by
    // about 72 dB, one an octave below passes (the sections' Q of 0.7071 and
    // 1.3066 lift it a little).
    const auto response = [] (double hz) {
        LowPass24 f;
        f.setCutoff (1000.0f, 1.0f, 48000.0);
        const auto in = brimvale::test::sineTone (hz, 48000.0, 24000);
        std::vector<float> out;
        for (float x : in)
            out.push_back (f.processLeft (x));
        return brimvale::test::toDb (toneAmplitude (out, hz, 48000.0, 12000));
    };
    EXPECT_NEAR (response (500.0), 0.0, 2.0);
    EXPECT_LT (response (8000.0), -65.0);

    // The angle is limited at both ends.
    LowPass24::Section low, lowest, high, highest;
    low.setLowPass (0.0f, 1.0f, 48000.0);
    lowest.setLowPass (0.001f * 48000.0f / 6.2831855f, 1.0f, 48000.0);
    high.setLowPass (0.495f * 48000.0f, 1.0f, 48000.0);
    highest.setLowPass (30000.0f, 1.0f, 48000.0);
    EXPECT_EQ (low.b0, lowest.b0);
    EXPECT_EQ (low.a1, lowest.a1);
    EXPECT_EQ (high.b0, highest.b0);
    EXPECT_EQ (high.a2, highest.a2);
}

TEST (QuillonDsp, FilterKeepsItsDesignWithinTolerance)
{
    const struct
    {
        float cutoff, resonance;
        bool redesigns;
    } cases[] = { { 1001.0f, 1.0f, false }, { 1001.6f, 1.0f, true }, { 1000.0f, 1.0019f, false },
                  { 1000.0f, 1.0025f, true } };
    for (const auto& c : cases)
    {
        QuillonFilter f;
        f.setMode (0, 1000.0f, 1.0f, 48000.0);
        const float before = f.filter.first.b0;
        f.setMode (0, c.cutoff, c.resonance, 48000.0);
        EXPECT_EQ (f.filter.first.b0 != before, c.redesigns) << c.cutoff << " " << c.resonance;
    }

    // The three types: a 200 Hz tone at a 2 kHz band pass and high pass is cut,
    // at the low pass it passes.
    const auto level = [] (int type, double hz) {
        QuillonFilter f;
        f.setMode (type, 2000.0f, 1.0f, 48000.0);
        const auto in = brimvale::test::sineTone (hz, 48000.0, 24000);
        std::vector<float> out;
        for (float x : in)
            out.push_back (f.processLeft (x));
        return brimvale::test::toDb (toneAmplitude (out, hz, 48000.0, 12000));
    };
    EXPECT_NEAR (level (0, 200.0), 0.0, 1.0);
    EXPECT_LT (level (1, 200.0), -15.0);
    EXPECT_LT (level (2, 200.0), -60.0);
    EXPECT_NEAR (level (1, 2000.0), 0.0, 1.0);
    EXPECT_NEAR (level (2, 16000.0), 0.0, 1.0);

    // A sibling's design is taken only for exactly its inputs, and then it is
    // the very design the filter would have made itself, for every type.
    const auto coefficientsOf = [] (const QuillonFilter& f) {
        const auto& a = f.filter.first;
        const auto& b = f.filter.second;
        return std::vector<float> { a.b0, a.b1, a.b2, a.a1, a.a2, b.b0, b.b1, b.b2, b.a1, b.a2 };
    };
    for (int type = 0; type < 3; ++type)
        for (const float cutoff : { 1234.5f, 1300.0f })
        {
            QuillonFilter sibling, own, taking;
            sibling.setMode (type, 1234.5f, 2.5f, 48000.0);
            own.setMode (type, cutoff, 2.5f, 48000.0);
            taking.setMode (type, cutoff, 2.5f, 48000.0, &sibling);
            EXPECT_EQ (coefficientsOf (taking), coefficientsOf (own)) << type << " " << cutoff;
        }
}

TEST (QuillonDsp, FastPow2PinnedValues)
{
    const struct
    {
        float x, expected, tolerance;
    } cases[] = { { 0.0f, 1.0f, 0.0f },          { 1.0f, 2.0f, 0.0f },          { 0.5f, 1.4141694f, 1.0e-6f },
                  { 3.7f, 12.99409f, 1.0e-4f },  { 31.0f, 1073741824.0f, 0.0f }, { 30.0f, 1073741824.0f, 0.0f },
                  { -40.0f, std::ldexp (1.0f, -30), 0.0f }, { badNan, std::ldexp (1.0f, -30), 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (fastPow2 (c.x), c.expected, c.tolerance) << c.x;
}

TEST (QuillonDsp, NoiseSequenceStartsAtItsSeed)
{
    std::uint32_t state = quillonNoiseSeed;
    EXPECT_NEAR (nextQuillonNoise (state), -0.190735f, 1.0e-6f);
    EXPECT_NEAR (nextQuillonNoise (state), 0.646362f, 1.0e-6f);

    resetQuillonNoise();
    std::uint32_t mirror = quillonNoiseSeed;
    for (int i = 0; i < 1000; ++i)
    {
        const float v = drawQuillonNoise();
        ASSERT_EQ (v, nextQuillonNoise (mirror));
        ASSERT_TRUE (v >= -1.0f && v < 1.0f);
    }
}
