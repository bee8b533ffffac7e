// Compressors and the limiter, driven straight from the registry.

#include "SignalTestSupport.h"
#include "modules/fx/Dynamics.h"
#include "modules/fx/GrMeter.h"

#include <cmath>
#include <limits>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

// Runs a global module on a constant stereo level and returns the left output.
std::vector<float> runGlobal (ModuleDriver& d, int n, const std::function<float (int)>& input, int port = 0)
{
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float x = input (i);
        d.inputs[0] = { x, x };
        d.global();
        y[(size_t) i] = d.outputs[(size_t) port].left;
    }
    return y;
}

int firstIndexAtOrBelow (const std::vector<float>& y, float level, int from)
{
    for (int i = from; i < (int) y.size(); ++i)
        if (y[(size_t) i] <= level)
            return i;
    return -1;
}
} // namespace

TEST (Compressor, StaticCurveGivesTheRatioOfTheOvershoot)
{
    // Threshold -18, ratio 4: a steady 0 dBFS peak is 18 dB over and is pulled
    // down by 13.5 dB.
    ModuleDriver d ("fx.compress", rate);
    const auto y = runGlobal (d, (int) rate, [] (int) { return 1.0f; });
    EXPECT_NEAR (toDb (y.back()), -13.5, 0.01);

    ModuleDriver unity ("fx.compress", rate);
    unity.set ("ratio", 1.0f);
    unity.set ("makeup", 6.0f);
    const auto z = runGlobal (unity, 4800, [] (int) { return 0.9f; });
    EXPECT_NEAR (z.back(), 0.9f * std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
}

TEST (Compressor, AttackAndReleaseAreTheirTimeConstants)
{
    const struct { float attackMs, releaseMs; } cases[] = { { 10.0f, 150.0f }, { 1.0f, 50.0f }, { 50.0f, 1000.0f } };
    for (const auto& c : cases)
    {
        ModuleDriver d ("fx.compress", rate);
        d.set ("attack", c.attackMs);
        d.set ("release", c.releaseMs);
        const int hold = (int) (rate * c.attackMs * 0.001 * 12.0) + 4800;
        const int tail = (int) (rate * c.releaseMs * 0.001 * 3.0);
        const auto y = runGlobal (d, hold + tail, [&] (int i) { return i < hold ? 1.0f : 0.001f; });

        // Reduction in dB from the output gain: 63 % of 13.5 dB after the
        // attack time, 37 % left after the release time.
        const auto reduction = [&] (int i) { return -toDb (y[(size_t) i] / (i < hold ? 1.0f : 0.001f)); };
        const int attackSamples = (int) std::lround (rate * c.attackMs * 0.001);
        EXPECT_NEAR (reduction (attackSamples - 1), 13.5 * (1.0 - std::exp (-1.0)), 13.5 * 0.01) << c.attackMs;
        const int releaseSamples = (int) std::lround (rate * c.releaseMs * 0.001);
        EXPECT_NEAR (reduction (hold + releaseSamples - 1), 13.5 * std::exp (-1.0), 13.5 * 0.01) << c.releaseMs;
    }
}

TEST (Limiter, NothingPassesAboveTheCeiling)
{
    ModuleDriver d ("fx.limiter", rate);
    const float c = std::pow (10.0f, -0.3f / 20.0f);
    auto y = runGlobal (d, 4800, [] (int i) { return i == 100 ? 2.0f : 0.0f; });
    EXPECT_EQ (y[100], c);
    EXPECT_EQ (y[99], 0.0f);

    // Afterwards the gain recovers toward 1 with the release time constant.
    ModuleDriver r ("fx.limiter", rate);
    const int release = (int) (rate * 0.080);
    y = runGlobal (r, 1 + release, [] (int i) { return i == 0 ? 2.0f : 0.5f; });
    // Envelope from 2.0 toward 0.5: after 80 ms 63 % of the way, 0.5 + 1.5 / e.
    const float envelope = 0.5f + 1.5f * std::exp (-1.0f);
    EXPECT_NEAR (y[(size_t) release], 0.5f * c / envelope, 2e-3f);

    ModuleDriver hot ("fx.limiter", rate);
    hot.set ("gain", 24.0f);
    juce::Random random (3);
    y = runGlobal (hot, (int) rate, [&] (int) { return random.nextFloat() * 2.0f - 1.0f; });
    EXPECT_LE (peakOf (y), c);

    ModuleDriver clean ("fx.limiter", rate);
    clean.set ("ceiling", 0.0f);
    const auto x = sineTone (440.0, rate, 4800, 0.99f);
    y = runGlobal (clean, 4800, [&] (int i) { return x[(size_t) i]; });
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], x[i]) << i;
}

TEST (ThreeBandComp, DepthZeroSumsTheBandsFlat)
{
    for (const double f : { 60.0, 120.0, 700.0, 2500.0, 9000.0 })
    {
        ModuleDriver d ("fx.threebandcomp", rate);
        d.set ("depth", 0.0f);
        d.set ("inGain", 6.0f);
        d.set ("outGain", -6.0f);
        const auto x = sineTone (f, rate, 48000, 0.5f);
        const auto y = runGlobal (d, 48000, [&] (int i) { return x[(size_t) i]; });
        EXPECT_NEAR (toDb (toneAmplitude (y, f, rate, 24000) / 0.5), 0.0, 0.05) << f;
    }
}

// Each band pulls its level down by the Downward ratio above its upper
// threshold and pushes it up by the Upward ratio between -75 dB and its lower
// threshold, and leaves it alone below -75 dB; Depth scales the change.
// Thresholds (upper, lower): low -26/-40, mid -28/-42, high -32/-46. A level
// held at the input (0 Hz, which the low band passes whole) gives the change
// exactly; a tone's detector sits between the tone's rectified mean and its
// peak, so its output lies between the changes for those two levels.
TEST (ThreeBandComp, EachBandCompressesDownwardAboveAndUpwardBelow)
{
    struct Case
    {
        double hz, inDb, upper, lower;
        float depth;
    };
    const double down = 1.0 + 11.0 * 0.8, up = 1.0 + 3.0 * 0.7; // Downward 80 %, Upward 70 %
    const Case cases[] = {
        { 0.0, -10.0, -26.0, -40.0, 100.0f },     { 0.0, -60.0, -26.0, -40.0, 100.0f },
        { 0.0, -10.0, -26.0, -40.0, 50.0f },      { 0.0, -85.0, -26.0, -40.0, 100.0f },
        { 0.0, -33.0, -26.0, -40.0, 100.0f },     { 1500.0, -10.0, -28.0, -42.0, 100.0f },
        { 1500.0, -55.0, -28.0, -42.0, 100.0f },  { 14000.0, -12.0, -32.0, -46.0, 100.0f },
        { 14000.0, -60.0, -32.0, -46.0, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz at " + juce::String (c.inDb) + " dB, depth " + juce::String (c.depth));
        ModuleDriver d ("fx.threebandcomp", rate);
        for (const char* band : { "lowGain", "midGain", "highGain" })
            d.set (band, 0.0f);
        d.set ("depth", c.depth);
        d.set ("time", 100.0f);
        d.set ("lowX", 400.0f);
        d.set ("highX", 4000.0f);
        const auto outDb = [&] (double detectedDb) {
            double change = 0.0;
            if (detectedDb > c.upper)
                change = (detectedDb - c.upper) / down + c.upper - detectedDb;
            else if (detectedDb > -75.0 && detectedDb < c.lower)
                change = std::min (c.lower - (c.lower - detectedDb) / up - detectedDb, 24.0);
            return c.inDb + change * c.depth / 100.0;
        };

        const float a = (float) std::pow (10.0, c.inDb / 20.0);
        const auto x = c.hz > 0.0 ? sineTone (c.hz, rate, 96000, a) : std::vector<float> (96000, a);
        const auto y = runGlobal (d, 96000, [&] (int i) { return x[(size_t) i]; });
        if (c.hz == 0.0)
        {
            EXPECT_NEAR (toDb (std::abs (y.back())), outDb (c.inDb), 0.05);
            continue;
        }
        const double atPeak = outDb (c.inDb), atMean = outDb (c.inDb + toDb (2.0 / juce::MathConstants<double>::pi));
        const double measured = toDb (toneAmplitude (y, c.hz, rate, 48000));
        EXPECT_GE (measured, std::min (atPeak, atMean) - 0.3);
        EXPECT_LE (measured, std::max (atPeak, atMean) + 0.3);
        EXPECT_GT (std::abs (measured - c.inDb), 5.0); // clearly changed either way
    }
}

// A High X below twice Low X acts as twice Low X, and Time below 2 % acts as
// 2 %. With the ratios at 1 the band gains are the knobs alone, so a tone
// between the crossovers shows where the high one sits: at 1414 Hz with
// crossovers at 1000 and 2000 Hz the low band takes 0.2 of it at -12 dB and
// the rest (0.8) splits 0.8 / 0.2 into mid (-12 dB) and high (+18 dB), about
// 1.43 in all; a high crossover left at 1000 Hz would give about 5.
TEST (ThreeBandComp, HighCrossoverKeepsAnOctaveAboveLowAndTimeBottomsOut)
{
    juce::Random random (11);
    std::vector<float> noise (24000);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;
    const auto render = [&] (std::initializer_list<std::pair<const char*, float>> settings) {
        ModuleDriver d ("fx.threebandcomp", rate);
        for (const auto& [id, value] : settings)
            d.set (id, value);
        return runGlobal (d, (int) noise.size(), [&] (int i) { return noise[(size_t) i]; });
    };
    const struct
    {
        const char* what;
        std::initializer_list<std::pair<const char*, float>> given, actsAs, differsFrom;
    } cases[] = {
        { "High X 1000 under Low X 1000", { { "lowX", 1000.0f }, { "highX", 1000.0f } },
          { { "lowX", 1000.0f }, { "highX", 2000.0f } }, { { "lowX", 1000.0f }, { "highX", 2100.0f } } },
        { "High X 1200 under Low X 700", { { "lowX", 700.0f }, { "highX", 1200.0f } },
          { { "lowX", 700.0f }, { "highX", 1400.0f } }, { { "lowX", 700.0f }, { "highX", 1500.0f } } },
        { "Time 0", { { "time", 0.0f } }, { { "time", 2.0f } }, { { "time", 3.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto y = render (c.given);
        EXPECT_EQ (y, render (c.actsAs));
        EXPECT_NE (y, render (c.differsFrom));
    }

    ModuleDriver d ("fx.threebandcomp", rate);
    for (const auto& [id, value] : { std::pair<const char*, float> { "upward", 0.0f }, { "downward", 0.0f },
                                     { "depth", 100.0f }, { "lowGain", -12.0f }, { "midGain", -12.0f },
                                     { "highGain", 18.0f }, { "lowX", 1000.0f }, { "highX", 1000.0f } })
        d.set (id, value);
    const auto x = sineTone (1414.2, rate, 24000, 0.1f);
    const auto y = runGlobal (d, 24000, [&] (int i) { return x[(size_t) i]; });
    const double gain = toneAmplitude (y, 1414.2, rate, 12000) / 0.1;
    EXPECT_GT (gain, 1.3);
    EXPECT_LT (gain, 1.6);
}

TEST (ThreeBandComp, CrossoversStayBelowNyquistAtLowRates)
{
    for (const double sr : { 22050.0, 44100.0 })
    {
        ModuleDriver d ("fx.threebandcomp", sr);
        d.set ("lowX", 1000.0f);
        d.set ("highX", 12000.0f);
        juce::Random random (5);
        const auto y = runGlobal (d, 20000, [&] (int) { return random.nextFloat() - 0.5f; });
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v)) << sr;
        EXPECT_GT (peakOf (y, 10000), 0.01f);
    }
}

// The lookahead holds the audio back by whole samples of the set time; the
// delay is not reported as latency.
TEST (SidechainComp, LookaheadDelaysTheAudioWithoutReportingIt)
{
    for (const float ms : { 0.0f, 2.5f, 10.0f })
    {
        ModuleDriver d ("fx.sidechaincomp", rate);
        d.set ("lookahead", ms);
        d.set ("mix", 0.0f);
        const auto y = runGlobal (d, 1000, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        const int expected = (int) (ms * 0.001 * rate);
        EXPECT_EQ (d->getLatencySamples(), 0);
        EXPECT_EQ (y[(size_t) expected], 1.0f) << ms;
    }
}

TEST (SidechainComp, GainOutLeavesOutMakeupAndMixBlendsTheDelayedDry)
{
    // A loud tone keys itself hard into reduction. Audio Out is the audio
    // delayed by the lookahead, blended with itself times Gain Out and the
    // makeup; Gain Out never carries the makeup, and Mix 0 passes the delayed
    // dry while Gain Out still shows the reduction.
    struct Case
    {
        float makeupDb, mixPercent, lookaheadMs;
    };
    const Case cases[] = { { 0.0f, 100.0f, 0.0f }, { 12.0f, 100.0f, 0.0f }, { 12.0f, 0.0f, 5.0f },
                           { 6.0f, 50.0f, 10.0f } };
    const auto tone = sineTone (1000.0, rate, 24000, 0.9f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "makeup " << c.makeupDb << " mix " << c.mixPercent << " lookahead "
                                         << c.lookaheadMs);
        ModuleDriver d ("fx.sidechaincomp", rate);
        d.set ("knee", 0.0f);
        d.set ("makeup", c.makeupDb);
        d.set ("mix", c.mixPercent);
        d.set ("lookahead", c.lookaheadMs);
        const int delay = (int) (c.lookaheadMs * 0.001 * rate);
        const float w = c.mixPercent * 0.01f, makeup = std::pow (10.0f, c.makeupDb / 20.0f);
        float lowestGain = 1.0f;
        for (int i = 0; i < (int) tone.size(); ++i)
        {
            d.inputs[0] = { tone[(size_t) i], tone[(size_t) i] };
            d.global();
            const float gain = d.outputs[1].left;
            lowestGain = std::min (lowestGain, gain);
            ASSERT_LE (gain, 1.0f);
            const float dry = i >= delay ? tone[(size_t) (i - delay)] : 0.0f;
            ASSERT_NEAR (d.outputs[0].left, dry * ((1.0f - w) + w * gain * makeup), 1e-5f) << i;
            ASSERT_EQ (d.outputs[0].left, d.outputs[0].right);
        }
        EXPECT_LT (lowestGain, 0.25f); // 0.9 peak against -24 dB at 6:1
    }
}

TEST (SidechainComp, KeyComesFromSideInOnlyWhilePatched)
{
    // Unpatched: the audio is its own key. Listen "Key" outputs the
    // high-passed audio; a steady DC key is removed by the high-pass.
    ModuleDriver own ("fx.sidechaincomp", rate);
    own.set ("listen", 1.0f);
    auto y = runGlobal (own, 48000, [] (int) { return 0.5f; });
    EXPECT_NEAR (y[0], 0.5f * std::exp (-2.0f * juce::MathConstants<float>::pi * 20.0f / 48000.0f), 1e-6f);
    EXPECT_LT (std::abs (y.back()), 1e-3f);

    // Patched: a loud key on Side In ducks quiet audio; the gain output
    // carries the reduction.
    ModuleDriver keyed ("fx.sidechaincomp", rate);
    keyed.connect (1);
    keyed.set ("knee", 0.0f);
    const auto key = sineTone (200.0, rate, 48000, 1.0f);
    std::vector<float> gain (48000), out (48000);
    for (int i = 0; i < 48000; ++i)
    {
        keyed.inputs[0] = { 0.1f, 0.1f };
        keyed.inputs[1] = { key[(size_t) i], key[(size_t) i] };
        keyed.global();
        out[(size_t) i] = keyed.outputs[0].left;
        gain[(size_t) i] = keyed.outputs[1].left;
    }
    EXPECT_LT (gain.back(), 0.5f);
    EXPECT_NEAR (out.back(), 0.1f * gain.back(), 1e-5f);

    ModuleDriver quiet ("fx.sidechaincomp", rate);
    quiet.connect (1);
    y = runGlobal (quiet, 4800, [] (int) { return 0.5f; });
    EXPECT_FLOAT_EQ (y.back(), 0.5f); // silent Side In: no ducking
}

TEST (OptoComp, PeakReductionZeroCompressesALittle)
{
    ModuleDriver d ("fx.opto", rate);
    d.set ("peak", 0.0f);
    d.set ("gain", 0.0f);
    auto& opto = *d.module;
    const auto x = sineTone (441.0, rate, 5 * 48000, 1.0f);
    runGlobal (d, (int) x.size(), [&] (int i) { return x[(size_t) i]; });

    auto meter = opto.createExtraContentComponent();
    auto* gr = dynamic_cast<GrMeter*> (meter.get());
    ASSERT_NE (gr, nullptr);
    gr->tick();
    // The meter took the largest reduction since it last read: small, not zero.
    EXPECT_GT (gr->getReadout(), 0.0f);
    EXPECT_LT (gr->getReadout() / 0.3f, 1.0f);
    EXPECT_EQ (opto.getExtraContentHeight(), 110);
}

// The optical and FET compressors listen to Side In while it is patched: a
// loud key pulls a quiet tone down, the same key unpatched leaves the tone
// as it is, and patched but silent it lets the tone through louder still.
TEST (OptoAndFetComp, SideInKeysTheDetectorOnlyWhilePatched)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<const char*, float>> settings;
    };
    const std::vector<Case> cases = { { "fx.opto", { { "peak", 80.0f } } }, { "fx.fet", { { "input", 12.0f } } } };
    const auto tone = sineTone (1000.0, rate, 48000, 0.1f);
    const auto key = sineTone (130.0, rate, 48000, 0.9f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto play = [&] (bool patched, float keyLevel) {
            ModuleDriver d (c.type, rate);
            for (const auto& [id, value] : c.settings)
                d.set (id, value);
            d.connect (1, patched);
            std::vector<float> y (tone.size());
            for (size_t i = 0; i < tone.size(); ++i)
            {
                d.inputs[0] = { tone[i], tone[i] };
                d.inputs[1] = { key[i] * keyLevel, key[i] * keyLevel };
                d.global();
                y[i] = d.outputs[0].left;
            }
            return toDb (toneAmplitude (y, 1000.0, rate, 24000));
        };
        const double alone = play (false, 0.0f), unpatchedKey = play (false, 1.0f);
        const double keyed = play (true, 1.0f), silentKey = play (true, 0.0f);
        EXPECT_DOUBLE_EQ (unpatchedKey, alone);
        EXPECT_LT (keyed, alone - 6.0);
        EXPECT_GT (silentKey, alone);
    }
}

// The optical compressor's Emphasis lifts the key's highs through a one-pole
// high-pass at 1500 Hz: at 100 % a tone well above it drives the cell about
// four times harder, one well below it hardly more.
TEST (OptoComp, EmphasisLiftsOnlyTheHighsOfTheKey)
{
    const auto reductionGrowth = [] (double hz) {
        const auto levelWith = [hz] (float emphasis) {
            ModuleDriver d ("fx.opto", rate);
            d.set ("peak", 80.0f);
            d.set ("emphasis", emphasis);
            const auto x = sineTone (hz, rate, 96000, 0.3f);
            const auto y = runGlobal (d, 96000, [&] (int i) { return x[(size_t) i]; });
            return toDb (toneAmplitude (y, hz, rate, 48000));
        };
        return levelWith (0.0f) - levelWith (100.0f);
    };
    EXPECT_GT (reductionGrowth (8000.0), 5.0);
    EXPECT_LT (reductionGrowth (100.0), 2.0);
    EXPECT_GT (reductionGrowth (100.0), 0.0);
}

TEST (GrMeter, StopsReadingOnceItsModuleIsGone)
{
    auto module = createModule (getModuleRegistry(), "fx.fet");
    ASSERT_NE (module, nullptr);
    module->prepare (rate);
    auto meter = module->createExtraContentComponent();
    auto* gr = dynamic_cast<GrMeter*> (meter.get());
    ASSERT_NE (gr, nullptr);
    gr->tick();
    EXPECT_EQ (gr->getNeedle(), 0.0f); // a fresh module shows no reduction

    std::vector<StereoFrame> in ((size_t) module->getNumInputFrames(), StereoFrame { 1.0f, 1.0f });
    std::vector<StereoFrame> out ((size_t) module->getNumOutputFrames());
    for (int i = 0; i < 4800; ++i)
        module->process (in.data(), out.data());
    gr->tick();
    const float needle = gr->getNeedle();
    EXPECT_GT (needle, 0.0f);

    module.reset();
    gr->tick(); // must not touch the freed module's value
    EXPECT_EQ (gr->getNeedle(), needle);
    juce::Image image (juce::Image::ARGB, 200, 110, true);
    juce::Graphics g (image);
    meter->setBounds (0, 0, 200, 110);
    meter->paint (g);
}

// Every tick takes the module's peak (leaving 0), holds it against 0.6 of the
// last hold, and moves the needle 0.18 and the readout 0.3 of the way there.
TEST (GrMeter, NeedleAndReadoutFollowTheHeldPeak)
{
    auto module = createModule (getModuleRegistry(), "fx.opto");
    ASSERT_NE (module, nullptr);
    std::atomic<float> reduction { 0.0f };
    GrMeter meter (*module, reduction, 0xffe9d9a8u, "OPTO");

    struct Step
    {
        float peak, held, needle, readout; // held: max (0.6 x last, peak)
    };
    const Step steps[] = {
        { 10.0f, 10.0f, 1.8f, 3.0f },      { 0.0f, 6.0f, 2.556f, 3.9f },       { 2.0f, 3.6f, 2.74392f, 3.81f },
        { 5.0f, 5.0f, 3.150014f, 4.167f }, { 0.0f, 3.0f, 3.123011f, 3.8169f }, { 0.0f, 1.8f, 2.884869f, 3.21183f },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.held);
        reduction.store (s.peak);
        meter.tick();
        EXPECT_EQ (reduction.load(), 0.0f);
        EXPECT_NEAR (meter.getNeedle(), s.needle, 1e-4f);
        EXPECT_NEAR (meter.getReadout(), s.readout, 1e-4f);
    }
}

TEST (FetComp, CeilingAndAllButtonsMode)
{
    ModuleDriver d ("fx.fet", rate);
    d.set ("input", 36.0f);
    d.set ("output", 12.0f);
    const auto x = sineTone (100.0, rate, 48000, 1.0f);
    const auto y = runGlobal (d, 48000, [&] (int i) { return x[(size_t) i]; });
    EXPECT_LE (peakOf (y), 1.0f); // the tanh ceiling bends everything above 0.9
    EXPECT_GT (peakOf (y), 0.9f);

    // Largest reduction the meter takes after a loud steady sine: "All" turns
    // the curve over, 0.35 dB more per dB beyond 8 dB over its threshold.
    const auto largestReduction = [&] (float ratio) {
        auto fet = createModule (getModuleRegistry(), "fx.fet");
        fet->prepare (rate);
        fet->setParameter ("ratio", ratio);
        fet->setParameter ("input", 36.0f);
        std::vector<StereoFrame> in (2), out (1);
        for (int i = 0; i < 48000; ++i)
        {
            const float v = x[(size_t) i];
            in[0] = { v, v };
            fet->process (in.data(), out.data());
        }
        auto meter = fet->createExtraContentComponent();
        auto* gr = dynamic_cast<GrMeter*> (meter.get());
        gr->tick();
        return gr->getReadout() / 0.3f;
    };
    EXPECT_NEAR (largestReduction (3.0f), 45.0f * 0.95f, 0.5f);
    EXPECT_NEAR (largestReduction (4.0f), 52.0f * (1.0f - 1.0f / 24.0f) + 44.0f * 0.35f, 0.5f);
}

TEST (DynamicsModules, NonFiniteInputGivesFiniteOutput)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f };
    for (const char* type : { "fx.compress", "fx.limiter", "fx.threebandcomp", "fx.sidechaincomp", "fx.opto", "fx.fet" })
        for (int side = 0; side < 2; ++side)
            for (const float h : hostile)
            {
                ModuleDriver d (type, rate);
                if (side == 1 && d.inputs.size() < 2)
                    continue;
                d.connect (1, side == 1);
                // One hostile sample, then half a second of a plain sine: the
                // output stays finite and, after a non-finite sample, the sine
                // comes out again.
                for (int i = 0; i < 24000; ++i)
                {
                    const float v = i == 10 ? h : 0.25f * std::sin ((float) i * 0.05f);
                    for (auto& in : d.inputs)
                        in = { v, v };
                    d.global();
                    for (const auto& o : d.outputs)
                        ASSERT_TRUE (std::isfinite (o.left) && std::isfinite (o.right)) << type << " " << h;
                }
                // (After a finite 1e30 a detector may take seconds to come back.)
                if (! std::isfinite (h))
                    EXPECT_GT (std::abs (d.outputs[0].left) + std::abs (d.outputs[0].right), 1e-4f) << type << " " << h;
            }
}

TEST (DynamicsModules, SoftKneeCurve)
{
    // Reduction in dB for a level x dB over the threshold, knee K, ratio R.
    const struct { float x, k, r, reduction; } cases[] = {
        { -4.0f, 6.0f, 4.0f, 0.0f },                   // below the knee
        { 0.0f, 6.0f, 4.0f, 0.75f * 9.0f / 12.0f },    // at the threshold: (1 - 1/R) (K/2)^2 / 2K
        { 3.0f, 6.0f, 4.0f, 0.75f * 36.0f / 12.0f },   // top of the knee meets the straight line
        { 10.0f, 6.0f, 4.0f, 7.5f },                   // above: x (1 - 1/R)
        { 10.0f, 14.0f, 3.0f, 10.0f * 2.0f / 3.0f },
        { -10.0f, 14.0f, 3.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (dynamics::softKneeReduction (c.x, c.k, c.r), c.reduction, 1e-5f) << c.x << " " << c.k;
}

// A steady level held long enough for every envelope to settle: the largest
// reduction the meter takes is the static curve of each setting. The optical
// cell at Peak Reduction 12 / 0.42 is driven at 0 dB and its threshold lies at
// -12 dB; the FET at Input 0 dB meets each ratio button's own threshold.
TEST (OptoAndFetComp, SteadyLevelsMeetEachSettingsCurve)
{
    const auto settledReduction = [] (const char* type, std::vector<std::pair<const char*, float>> settings, float level,
                                      int samples) {
        ModuleDriver d (type, rate);
        for (const auto& [id, value] : settings)
            d.set (id, value);
        runGlobal (d, samples, [level] (int) { return level; });
        auto meter = d->createExtraContentComponent();
        auto* gr = dynamic_cast<GrMeter*> (meter.get());
        EXPECT_NE (gr, nullptr);
        if (gr == nullptr)
            return 0.0f;
        gr->tick();
        return gr->getReadout() / 0.3f;
    };
    const auto fromDb = [] (double db) { return (float) std::pow (10.0, db / 20.0); };
    const float driveZero = 12.0f / 0.42f;
    struct Case
    {
        const char* what;
        const char* type;
        std::vector<std::pair<const char*, float>> settings;
        float level, reduction;
    };
    const Case cases[] = {
        { "opto Compress 10 dB over", "fx.opto", { { "peak", driveZero } }, fromDb (-2.0), 10.0f * 2.0f / 3.0f },
        { "opto Compress at the threshold", "fx.opto", { { "peak", driveZero } }, fromDb (-12.0), (2.0f / 3.0f) * 49.0f / 28.0f },
        { "opto Limit 10 dB over", "fx.opto", { { "peak", driveZero }, { "mode", 1.0f } }, fromDb (-2.0), 9.0f },
        { "opto Limit at the threshold", "fx.opto", { { "peak", driveZero }, { "mode", 1.0f } }, fromDb (-12.0), 0.9f * 9.0f / 12.0f },
        { "fet 4:1", "fx.fet", { { "input", 0.0f }, { "ratio", 0.0f } }, fromDb (-12.0 + 10.0), 7.5f },
        { "fet 8:1", "fx.fet", { { "input", 0.0f }, { "ratio", 1.0f } }, fromDb (-11.0 + 10.0), 8.75f },
        { "fet 12:1", "fx.fet", { { "input", 0.0f }, { "ratio", 2.0f } }, fromDb (-10.0 + 10.0), 10.0f * 11.0f / 12.0f },
        { "fet 20:1", "fx.fet", { { "input", 0.0f }, { "ratio", 3.0f } }, fromDb (-9.0 + 1.0), 0.95f * 6.25f / 6.0f },
        { "fet All", "fx.fet", { { "input", 0.0f }, { "ratio", 4.0f } }, fromDb (-16.0 + 10.0), 10.0f * 23.0f / 24.0f + 2.0f * 0.35f },
        { "fet 4:1 Input drives the level", "fx.fet", { { "input", 6.0f }, { "ratio", 0.0f } }, fromDb (-12.0 + 4.0), 7.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (settledReduction (c.type, c.settings, c.level, 20 * 48000), c.reduction, 0.02f) << c.what;
}
