// Bayrhythm's patterns, step timing and bus effects: the generator's fixed
// hits and seeds, the pattern text, swing and the event limit of the block
// renderer, and the delay, phaser, band-pass and drive of the bus.

#include "SignalTestSupport.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <gtest/gtest.h>

#include <complex>

using namespace brvl_bayrhythm;

namespace
{
// Density, variation and the sounds of the other six lanes stay at the defaults of
// GeneratorParams. Index 5 is the Cymbal lane and 7 the FX lane; their sound numbers also decide
// which hits the generator writes there.
GeneratorParams paramsWith (int bars, int cymbal = 0, int fx = 0, int style = 0)
{
    GeneratorParams g;
    g.bars = bars;
    g.style = style;
    g.sounds[5] = cymbal;
    g.sounds[7] = fx;
    return g;
}

// Lists (step, velocity) pairs in step order, with velocity 0 meaning no hit. The scan covers all
// 64 steps and not just p.bars, so a hit left over beyond the pattern's length would spoil the
// comparison too.
std::vector<std::pair<int, int>> hitsOf (const Pattern& p, int lane)
{
    std::vector<std::pair<int, int>> hits;
    for (int s = 0; s < Pattern::maxSteps; ++s)
        if (p.steps[lane][s].velocity > 0)
            hits.emplace_back (s, p.steps[lane][s].velocity);
    return hits;
}
} // namespace

TEST (BayrhythmPattern, TheGeneratorKeepsItsSeedsAndFixedHits)
{
    Pattern a, b;
    a.clear();
    b.clear();
    // The last argument is a lane mask with one bit for a lane: 1 is the Kick, 8 the Closed Hat,
    // 16 the Open Hat, 255 all eight. A xorshift state of 0 would stay 0, so seed 0 needs a
    // substitute, and the test pins it to 1.
    generatePattern (a, paramsWith (4), 0, 255);
    generatePattern (b, paramsWith (4), 1, 255);
    EXPECT_TRUE (a == b) << "seed 0 plays as seed 1";
    generatePattern (b, paramsWith (4), 2, 255);
    EXPECT_FALSE (a == b);

    Pattern p;
    p.clear();
    generatePattern (p, paramsWith (2, 9), 77, 255); // Cymbal "Swell"
    EXPECT_EQ (hitsOf (p, 5), (std::vector<std::pair<int, int>> { { 26, 110 } }));
    // p is not cleared between these calls, so generating a lane has to remove its former hits:
    // the Reverb's hit at step 32 must be gone once the one-bar Riser has been written.
    generatePattern (p, paramsWith (4, 0, 9), 77, 255); // FX "Reverb"
    EXPECT_EQ (hitsOf (p, 7), (std::vector<std::pair<int, int>> { { 0, 112 }, { 32, 100 } }));
    generatePattern (p, paramsWith (1, 0, 6), 77, 255); // FX "Riser"
    EXPECT_EQ (hitsOf (p, 7), (std::vector<std::pair<int, int>> { { 8, 104 } }));
}

// The generator's draws, from the seed itself through a 32-bit xorshift
// (13 left, 17 right, 5 left): the kick's base bar writes its four beats at
// 122 + round(8 x bipolar), then bar 2 varies (chance v x 0.35: step 15 or 7
// at 72) and fills (chance v x 0.5: step 12 cleared, 14 at 110); the closed
// hat writes its even steps at 96 +- 8, then each odd one on a chance
// d x 0.75 + 0.25 at 68 +- 10.
TEST (BayrhythmPattern, TheDrawsOfASeedGiveItsHits)
{
    struct Draws
    {
        std::uint32_t x;
        // x is 32 bits wide, so the shifts drop what overflows. Its top 24 bits give 0 to
        // 16777215, mapped to -1 up to just below 1. Seed 1 becomes 270369, shifted down 1056, and
        // gives about -0.99987.
        double bipolar()
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return (double) (x >> 8) / 8388608.0 - 1.0;
        }
        double unit() { return (bipolar() + 1.0) * 0.5; }
        // Uses up one draw. Halves round away from zero on both sides, so -2.5 becomes -3 and 2.5
        // becomes 3. The lower limit of 1 keeps a drawn hit from becoming velocity 0, which means
        // no hit. Seed 1 with base 122 and spread 8 gives r of about -7.999 and so 114; an r of 8
        // would give 130, held to 127.
        int velocity (int base, double spread)
        {
            const double r = spread * bipolar();
            return std::clamp (base + (int) (r < 0.0 ? -std::floor (-r + 0.5) : std::floor (r + 0.5)), 1, 127);
        }
    };
    for (std::uint32_t seed : { 1u, 77u, 123456789u, 0xdeadbeefu })
    {
        SCOPED_TRACE ("seed " + juce::String ((juce::int64) seed));
        auto g = paramsWith (2);
        g.variation = 1.0f;
        g.density = 0.6f;
        Pattern p;
        p.clear();
        generatePattern (p, g, seed, 1);
        // The calls below follow the generator's order of draws. A chance that fails skips the
        // draws inside its branch, so one draw more or less shifts all the values after it.
        Draws d { seed };
        int kick[32] = {};
        for (int s : { 0, 4, 8, 12 })
            kick[s] = kick[16 + s] = d.velocity (122, 8);
        if (d.unit() < 0.35)
        {
            const int step = d.unit() < 0.5 ? 15 : 7;
            kick[16 + step] = d.velocity (72, 8);
        }
        if (d.unit() < 0.5)
        {
            kick[16 + 12] = 0;
            kick[16 + 14] = d.velocity (110, 8);
        }
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ (p.steps[0][s].velocity, kick[s]) << "kick step " << s;

        auto one = paramsWith (1);
        one.density = 0.6f;
        p.clear();
        // Mask 8 skips the lanes before the Closed Hat, yet the expected hits start again from the
        // seed itself: lanes that are not selected must use up no draws.
        generatePattern (p, one, seed, 8);
        Draws h { seed };
        int hat[16] = {};
        for (int t = 0; t < 16; t += 2)
            hat[t] = h.velocity (96, 8);
        // At density 0.6 the chance is 0.6 x 0.75 + 0.25 = 0.7. The even steps are drawn before
        // the first odd one, so merging the two loops would give other velocities.
        for (int t = 1; t < 16; t += 2)
            if (h.unit() < 0.6 * 0.75 + 0.25)
                hat[t] = h.velocity (68, 10);
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (p.steps[3][s].velocity, hat[s]) << "closed hat step " << s;
    }
}

TEST (BayrhythmPattern, EveryGeneratedPatternStaysInRange)
{
    for (int style = 0; style < 5; ++style)
        for (int bars : { 1, 2, 4 })
            for (std::uint32_t seed = 1; seed < 40; ++seed)
            {
                auto g = paramsWith (bars, (int) seed % 14, (int) (seed * 7) % 14, style);
                g.density = (float) (seed % 5) / 4.0f;
                g.variation = (float) (seed % 3) / 2.0f;
                for (int lane = 0; lane < 8; ++lane)
                    g.sounds[lane] = (int) (seed + (unsigned) lane) % 14;
                Pattern p;
                p.clear();
                generatePattern (p, g, seed, 255);
                ASSERT_EQ (p.bars, bars);
                for (int lane = 0; lane < 8; ++lane)
                    for (int s = 0; s < 64; ++s)
                    {
                        ASSERT_LE (p.steps[lane][s].velocity, 127);
                        if (s >= bars * 16)
                            ASSERT_EQ (p.steps[lane][s].velocity, 0) << "beyond the bars";
                        if (p.steps[lane][s].second)
                            ASSERT_TRUE (lane == 1 || lane == 6) << "only Bass and Perc play second notes";
                    }
                for (int s = 0; s < bars * 16; ++s)
                    if (p.steps[4][s].velocity > 0)
                        ASSERT_EQ (p.steps[3][s].velocity, 0) << "the open hat clears the closed one";
            }
}

TEST (BayrhythmPattern, RegeneratingOneLaneLeavesTheOthers)
{
    Pattern p;
    p.clear();
    for (auto& s : p.steps[3])
        s = { 50, 0 };
    generatePattern (p, paramsWith (2), 5, 1); // the kick only
    EXPECT_EQ (p.steps[3][2].velocity, 50) << "the closed hat is untouched under the open hat";
    EXPECT_FALSE (hitsOf (p, 0).empty());
    // Mask 16 writes the Open Hat, and its hits silence the Closed Hat at the same steps although
    // that lane's bit is not set. Step 2 falls to 0, while step 3, without an Open Hat, keeps the
    // 50 planted above.
    generatePattern (p, paramsWith (2), 5, 16); // the open hat
    EXPECT_EQ (p.steps[3][2].velocity, 0);
    EXPECT_EQ (p.steps[3][3].velocity, 50);
}

TEST (BayrhythmPattern, TheTextRoundTripsAndBadTextsChangeNothing)
{
    Pattern p;
    p.clear();
    generatePattern (p, paramsWith (4, 1, 3, 2), 1234, 255);
    // The largest byte, ff, in the last step of a lane tests the far end of the text. The length
    // is 2 characters for the bars plus 8 lanes of a separator and 64 two-digit steps: 2 + 8 x 129
    // = 1034.
    p.steps[6][63] = { 127, 1 };
    const auto text = p.toText();
    EXPECT_EQ (text.length(), 1034);
    Pattern back;
    back.clear();
    ASSERT_TRUE (back.fromText (text));
    EXPECT_TRUE (back == p);
    EXPECT_EQ (back.toText(), text);

    struct Case
    {
        juce::String text;
        bool accepted;
        int bars;
    };
    const juce::String lanes7 = "b2|ff|80|01|02|03|04|05";
    // Bar counts out of range are limited, 9 to 4 and 0 to 1, and upper-case digits, a lone digit
    // and a character that is no hex digit are accepted. A capital B at the front or fewer than
    // eight lane sections gets the text refused.
    for (const auto& c : { Case { "b9|ff|80||||||", true, 4 }, Case { "b0||||||||", true, 1 },
                           Case { "B2||||||||", false, 0 }, Case { lanes7, false, 0 }, Case { "b", false, 0 },
                           Case { "b2|FF|80|1|||||x", true, 2 } })
    {
        Pattern target = p;
        EXPECT_EQ (target.fromText (c.text), c.accepted) << c.text;
        if (! c.accepted)
        {
            EXPECT_TRUE (target == p) << "a rejected text leaves the pattern: " << c.text;
            continue;
        }
        EXPECT_EQ (target.bars, c.bars) << c.text;
        EXPECT_EQ (target.steps[0][0].velocity, c.text.startsWith ("b0") ? 0 : 127);
    }
    // A lane of more pairs than steps keeps its first 64 and reads over the
    // rest, however many.
    for (const int pairs : { 65, 129, 200000 })
    {
        juce::String lane;
        // The surplus pairs differ from the first 64, so a write that wrapped round would show as
        // 127 in lane 0. Velocity 0 at step 1 of lane 1 means that reading resumed at the
        // separator and no 7f pair spilled over.
        for (int s = 0; s < pairs; ++s)
            lane << (s < 64 ? "05" : "7f");
        Pattern target = p;
        ASSERT_TRUE (target.fromText ("b3|" + lane + "|ff||||||")) << pairs;
        EXPECT_EQ (target.bars, 3);
        for (int s = 0; s < Pattern::maxSteps; ++s)
            EXPECT_EQ (target.steps[0][s].velocity, 5) << pairs << " pairs, step " << s;
        EXPECT_EQ (target.steps[1][0].velocity, 127) << pairs;
        EXPECT_EQ (target.steps[1][1].velocity, 0) << pairs;
    }
    Pattern hex;
    ASSERT_TRUE (hex.fromText ("b1|ff|80||||||"));
    EXPECT_EQ (hex.steps[0][0].velocity, 127);
    EXPECT_EQ (hex.steps[0][0].second, 1);
    // A byte holds the velocity in its low seven bits and the second-note flag in the top one. 80
    // is therefore a flag without a hit, and the flag has to survive.
    EXPECT_EQ (hex.steps[1][0].velocity, 0);
    EXPECT_EQ (hex.steps[1][0].second, 1);
}

TEST (BayrhythmPattern, TheStepAtAPositionWrapsAndSurvivesBadPositions)
{
    Pattern p;
    p.clear();
    p.bars = 2;
    // Two bars are 32 steps: -1 wraps to 31, and 32.5 is floored to 32 and wraps to 0. 1.0e19 does
    // not fit a signed 64-bit integer, so the position has to be reduced before it is converted to
    // one.
    EXPECT_EQ (patternStepAt (p, -1.0), 31);
    EXPECT_EQ (patternStepAt (p, 32.5), 0);
    EXPECT_EQ (patternStepAt (p, std::nan ("")), 0);
    EXPECT_EQ (patternStepAt (p, std::numeric_limits<double>::infinity()), 0);
    const int far = patternStepAt (p, 1.0e19);
    EXPECT_TRUE (far >= 0 && far < 32);
    p.bars = 7;
    EXPECT_EQ (patternStepAt (p, 70.0), 6) << "a bar count of 7 loops every 64 steps";
}

//==============================================================================
// Timing: 120 BPM at 48 kHz is 6000 samples a step.
TEST (BayrhythmTiming, SwingDelaysOddStepsAndHitsAreMadeOnce)
{
    BayrhythmProcessor groove;
    groove.prepareToPlay (48000.0, 512);
    Pattern p;
    p.clear();
    for (int s = 0; s < 16; ++s)
        p.steps[0][s] = { 100, 0 };
    const double stepsPerSample = 120.0 / 60.0 * 4.0 / 48000.0;
    BayrhythmProcessor::StepEvent events[BayrhythmProcessor::maxEvents];

    struct Case
    {
        float swing;
        int secondOffset;
    };
    // Swing is the share of a two-step pair, 12000 samples, that passes before the odd step: 0.6
    // gives 7200. It is held between 0.5 and 0.75, so 0.3 plays as 0.5 and 0.9 as 0.75.
    for (auto c : { Case { 0.6f, 7200 }, Case { 0.5f, 6000 }, Case { 0.3f, 6000 }, Case { 0.9f, 9000 },
                    Case { 0.75f, 9000 } })
    {
        groove.swingAmount = c.swing;
        groove.renderChunk (p, nullptr, nullptr, 0, 0.0, 120.0, false); // stopped: the next call does not join
        const int n = groove.scheduleSteps (p, 0.0, stepsPerSample, 24000, events);
        ASSERT_EQ (n, 4) << c.swing;
        EXPECT_EQ (events[0].offset, 0);
        EXPECT_EQ (events[1].offset, c.secondOffset) << c.swing;
        EXPECT_EQ (events[2].offset, 12000);
    }

    // A hit at the very end of a call belongs to the next call, once.
    groove.swingAmount = 0.5f;
    groove.renderChunk (p, nullptr, nullptr, 0, 0.0, 120.0, false);
    // 3000 samples from position 0.5 end exactly at step 1. The end lies outside the call's span,
    // so the hit goes to the next call at offset 0; counted in both it would sound twice.
    EXPECT_EQ (groove.scheduleSteps (p, 0.5, stepsPerSample, 3000, events), 0);
    const int next = groove.scheduleSteps (p, 1.0, stepsPerSample, 3000, events);
    ASSERT_EQ (next, 1);
    EXPECT_EQ (events[0].offset, 0);

    // More than 256 hits in one call: the rest are dropped.
    for (auto& lane : p.steps)
        for (int s = 0; s < 16; ++s)
            lane[s] = { 90, 0 };
    groove.renderChunk (p, nullptr, nullptr, 0, 0.0, 120.0, false);
    // 240000 samples are 40 steps of the looping bar, in which eight lanes would make 320 hits.
    EXPECT_EQ (groove.scheduleSteps (p, 0.0, stepsPerSample, 6000 * 40, events), 256);

    // Positions that are not numbers, or far along the song, make no hits and end.
    for (double start : { std::nan (""), 1.0e19, -1.0e19, std::numeric_limits<double>::infinity() })
    {
        groove.renderChunk (p, nullptr, nullptr, 0, 0.0, 120.0, false);
        EXPECT_LE (groove.scheduleSteps (p, start, stepsPerSample, 512, events), 256) << start;
    }
}

//==============================================================================
TEST (BayrhythmBus, TheDelayFollowsTheTempoWithinItsBuffer)
{
    BusEffects bus;
    bus.prepare (48000.0);
    struct Case
    {
        float sixteenths;
        double bpm, seconds;
    };
    // A sixteenth at 120 BPM lasts 0.125 s. Six of them at 20 BPM would be 4.5 s and are held to 4
    // s; a tempo that is not a number counts as 120.
    for (auto c : { Case { 1.0f, 120.0, 0.125 }, Case { 3.0f, 120.0, 0.375 }, Case { 6.0f, 20.0, 4.0 },
                    Case { 6.0f, 5.0, 4.0 }, Case { 1.0f, std::nan (""), 0.125 } })
    {
        bus.settings.delaySixteenths = c.sixteenths;
        EXPECT_NEAR (bus.delayTargetSamples (c.bpm) / 48000.0, c.seconds, 1.0e-9) << c.bpm;
    }

    // Ping-pong without feedback: one repeat, on the left only, 0.125 s late.
    bus.settings.delaySixteenths = 1.0f;
    bus.settings.delayFeedback = 0.0f;
    bus.settings.delayMix = 1.0f;
    bus.settings.delayPing = true;
    std::vector<float> left, right;
    // One impulse at sample 0 goes into both sides. At mix 1 the outputs carry the repeat without
    // the input, so once sample 6000 is zeroed the whole left side has to be silent, sample 0
    // included.
    for (int i = 0; i < 24000; ++i)
    {
        float l, r;
        bus.delay (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, 120.0, l, r);
        left.push_back (l);
        right.push_back (r);
    }
    EXPECT_NEAR (left[6000], 1.0f, 1.0e-6f);
    EXPECT_EQ (brimvale::test::peakOf (right), 0.0f);
    left[6000] = 0.0f;
    EXPECT_LT (brimvale::test::peakOf (left), 1.0e-6f);

    BusEffects unprepared;
    float l = 1, r = 1;
    unprepared.delay (1.0f, 1.0f, 120.0, l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST (BayrhythmBus, AnIdlePhaserAndBandPassPassBitExact)
{
    BusEffects bus;
    bus.prepare (48000.0);
    bus.settings.phaserAmount = 0.0f;
    bus.settings.filterMix = 0.0f;
    const auto tone = brimvale::test::sineTone (300.0, 48000.0, 4800, 0.5f);
    for (size_t i = 0; i < tone.size(); ++i)
    {
        float l = tone[i], r = -tone[i];
        bus.phaser (l, r);
        bus.motionFilter (l, r, (double) i / 6000.0);
        ASSERT_EQ (l, tone[i]);
        ASSERT_EQ (r, -tone[i]);
    }
}

// A phaser held at amount 0 leaves its sweep where it was: turned on after a
// second of rest it starts from the same point as a phaser that never rested.
TEST (BayrhythmBus, AnIdlePhaserKeepsItsSweepStill)
{
    BusEffects rested, fresh;
    for (auto* bus : { &rested, &fresh })
    {
        bus->prepare (48000.0);
        bus->settings.phaserRate = 2.7f; // 0.7 of a cycle in the rest
        bus->settings.phaserAmount = 0.8f;
    }
    rested.settings.phaserAmount = 0.0f;
    const auto tone = brimvale::test::sineTone (700.0, 48000.0, 48000, 0.5f);
    for (float x : tone)
    {
        float l = x, r = x;
        rested.phaser (l, r);
    }
    rested.settings.phaserAmount = 0.8f;
    double wetness = 0.0;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const float x = tone[i];
        float l1 = x, r1 = x, l2 = x, r2 = x;
        // Equal samples need more than an equal sweep phase: the all-pass stages must not have
        // kept any of the tone from the rest either, or their memory would differ from the fresh
        // phaser's.
        rested.phaser (l1, r1);
        fresh.phaser (l2, r2);
        ASSERT_EQ (l1, l2) << "sample " << i;
        ASSERT_EQ (r1, r2) << "sample " << i;
        wetness = std::max (wetness, (double) std::abs (l1 - x));
    }
    EXPECT_GT (wetness, 0.05) << "the phaser is heard once it is on";
}

TEST (BayrhythmBus, TheFixedBandPassLiftsItsCentreBy118Percent)
{
    BusEffects bus;
    bus.prepare (48000.0);
    bus.settings.filterMix = 1.0f;
    bus.settings.filterMotion = 0.0f;
    bus.settings.filterReso = 0.3f;
    bus.settings.filterFreq = 1800.0f;
    const auto tone = brimvale::test::sineTone (1800.0, 48000.0, 48000, 1.0f);
    std::vector<float> out;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        float l = tone[i], r = tone[i];
        bus.motionFilter (l, r, 0.0);
        out.push_back (l);
    }
    EXPECT_NEAR (brimvale::test::toneAmplitude (out, 1800.0, 48000.0, 24000), 1.18, 0.01);
}

// The phaser with its sweep held at phase 0: the left channel's six
// all-passes break at the base frequency, the right one's a quarter cycle on
// at base × 2^(1.2 amount + 0.6); the cascade is fed 0.35 of its last output
// and mixed in at half the amount.
TEST (BayrhythmBus, ThePhaserMixesItsSixAllPassesAroundTheirBreakFrequencies)
{
    const double rate = 48000.0;
    for (float amount : { 0.5f, 1.0f })
        for (double hz : { 200.0, 600.0, 900.0, 1500.0, 3000.0, 6000.0 })
        {
            SCOPED_TRACE (testing::Message() << "amount " << amount << " at " << hz << " Hz");
            BusEffects bus;
            bus.prepare (rate);
            bus.settings.phaserAmount = amount;
            bus.settings.phaserRate = 0.0f;
            bus.settings.phaserBase = 900.0f;
            const auto tone = brimvale::test::sineTone (hz, rate, 48000, 0.5f);
            std::vector<float> left, right;
            for (float x : tone)
            {
                float l = x, r = x;
                bus.phaser (l, r);
                left.push_back (l);
                right.push_back (r);
            }
            const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * hz / rate);
            auto expected = [&] (double breakHz) {
                // This coefficient puts the 90-degree point of a first-order all-pass at breakHz;
                // for 900 Hz a is about -0.889.
                const double t = std::tan (M_PI * breakHz / rate), a = (t - 1.0) / (t + 1.0);
                const std::complex<double> chain = std::pow ((a + z1) / (1.0 + a * z1), 6);
                // The feedback runs through a delay of one sample. An all-pass has magnitude 1,
                // which keeps the loop gain at 0.35 and the divisor away from 0.
                const std::complex<double> wet = chain / (1.0 - 0.35 * z1 * chain);
                return std::abs ((1.0 - 0.5 * amount) + 0.5 * amount * wet);
            };
            // The right side breaks at 900 x 2^1.2, about 2068 Hz, for amount 0.5 and at 900 x
            // 2^1.8, about 3134 Hz, for amount 1. The absolute part of the tolerance matters in
            // the notches, where 1 % of a tiny gain is next to nothing.
            const double l = expected (900.0), r = expected (900.0 * std::pow (2.0, 1.2 * amount + 0.6));
            EXPECT_NEAR (brimvale::test::toneAmplitude (left, hz, rate, 24000) / 0.5, l, 0.01 * l + 1.0e-3);
            EXPECT_NEAR (brimvale::test::toneAmplitude (right, hz, rate, 24000) / 0.5, r, 0.01 * r + 1.0e-3);
        }
}
