// Binsqueeze's per-bin compression on the signal: the gain a steady bin
// settles to for each direction, knee and cap; the transparent path with
// both ratios at 1 (delta silence, a flat mix, no overlap flutter); latency.

#include "BinsqueezeTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BinsqueezeTest;

namespace
{
constexpr double rate = 48000.0;
constexpr int bin = 100; // 2343.75 Hz at 2048 points

float settledGainAt (BinsqueezeAudioProcessor& p, float levelDb)
{
    const float a = amplitudeForBinLevel (levelDb, p.getFftSize());
    const double w = juce::MathConstants<double>::twoPi * bin * rate / p.getFftSize() / rate;
    play (p, 48000, [&] (int t, int) { return a * (float) std::sin (w * t); });
    std::vector<float> gain ((size_t) p.getNumBins()), input ((size_t) p.getNumBins());
    p.copyGainChange (gain.data(), (int) gain.size());
    p.copyInputSpectrum (input.data(), (int) input.size());
    EXPECT_NEAR (20.0f * std::log10 (input[bin]), levelDb, 0.01f);
    return gain[bin];
}
} // namespace

TEST (BinsqueezeEngine, ASteadyBinSettlesWhereTheCurveAndRatiosSay)
{
    struct Case
    {
        const char* what;
        float levelDb, curveDb;
        std::vector<std::pair<const char*, float>> settings;
        float expectedGainDb;
    };
    const std::vector<Case> cases {
        { "ratio 4 without knee: -25 to -40", -25.0f, -45.0f, { { "downKnee", 0.0f } }, -15.0f },
        { "the same at amount 0.5", -25.0f, -45.0f, { { "downKnee", 0.0f }, { "downAmount", 0.5f } }, -7.5f },
        { "up ratio 2 raises -65 to -55",
          -65.0f,
          -45.0f,
          { { "downRatio", 1.0f }, { "upRatio", 2.0f }, { "upKnee", 0.0f } },
          10.0f },
        { "knee 6 at the threshold", -45.0f, -45.0f, { { "downKnee", 6.0f } }, -0.5625f },
        { "below the knee: untouched", -48.5f, -45.0f, { { "downKnee", 6.0f } }, 0.0f },
        { "the change caps at +60 dB",
          -90.0f,
          0.0f,
          { { "downRatio", 1.0f }, { "upRatio", 300.0f }, { "upKnee", 0.0f }, { "upOffset", 40.0f } },
          60.0f },
    };
    for (const auto& c : cases)
    {
        BinsqueezeAudioProcessor p;
        setPlain (p, "visSmooth", 0.0f);
        for (auto& [id, value] : c.settings)
            setPlain (p, id, value);
        p.setCurveFlat (c.curveDb);
        p.prepareToPlay (rate, 32);
        EXPECT_NEAR (settledGainAt (p, c.levelDb), c.expectedGainDb, 0.02f) << c.what;
    }
}

TEST (BinsqueezeEngine, TheLowestTwoBinsAreNeverRaised)
{
    BinsqueezeAudioProcessor p;
    setPlain (p, "visSmooth", 0.0f);
    setPlain (p, "downRatio", 1.0f);
    setPlain (p, "upRatio", 2.0f);
    setPlain (p, "upKnee", 0.0f);
    p.prepareToPlay (rate, 32);
    // A constant: bins 0 and 1 hold it, at about -65 dB.
    play (p, 24000, [] (int, int) { return 0.0005f; });
    std::vector<float> gain (1025);
    p.copyGainChange (gain.data(), 1025);
    EXPECT_EQ (gain[0], 0.0f);
    EXPECT_EQ (gain[1], 0.0f);
}

namespace
{
struct Transparent
{
    BinsqueezeAudioProcessor p;
    explicit Transparent (int overlap = 4)
    {
        setPlain (p, "downRatio", 1.0f);
        setPlain (p, "upRatio", 1.0f);
        p.prepareToPlay (rate, 32);
        p.applyFftConfig (2048, overlap);
    }
};

// The largest |out[t] - in[t - delay]| after the first 2 N samples.
float worstError (const std::vector<float>& out, const std::function<float (int)>& in, int delay, int from)
{
    float worst = 0.0f;
    for (int t = from; t < (int) out.size(); ++t)
        worst = std::max (worst, std::abs (out[(size_t) t] - in (t - delay)));
    return worst;
}
} // namespace

TEST (BinsqueezeEngine, WithRatiosAtOneItPassesTheInputDelayedByTheFftLengthAtEveryOverlap)
{
    // Two partials and a slow sweep of level: every overlap's flutter and any
    // one-sample misalignment shows against the input delayed by exactly N.
    const auto input = [] (int t) {
        return 0.4f * (float) std::sin (0.0571 * t) + 0.2f * (float) std::sin (1.3 * t + 0.5);
    };
    for (int overlap : { 2, 4, 8, 16 })
    {
        Transparent rig (overlap);
        ASSERT_EQ (rig.p.getLatencySamples(), 2048);
        const auto out = play (rig.p, 20000, [&] (int t, int) { return input (t); });
        // 0.01 dB of the 0.6 peak.
        EXPECT_LT (worstError (out.left, input, 2048, 4096), 0.6f * (std::pow (10.0f, 0.01f / 20.0f) - 1.0f))
            << overlap << "x";
        for (int t = 0; t < 2048; ++t)
            ASSERT_LT (std::abs (out.left[(size_t) t]), 1.0e-6f) << "before the latency, at " << t;
    }
}

// After a reset the FIFO fills with N samples before the first frame, so the
// first input samples reach the output only through that frame's rising
// window: a steady 0.5 comes out as 0.5 w(i)^2 / S(i mod hop) for i below
// one hop, and whole once every frame over a sample is made (i >= N - hop).
TEST (BinsqueezeEngine, AfterAResetTheFirstFrameWaitsForAFullFifo)
{
    Transparent rig;
    const auto out = play (rig.p, 6000, [] (int, int) { return 0.5f; });
    const auto hann = [] (int i) { return 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / 2047.0)); };
    for (int i : { 50, 100, 300, 500 })
    {
        double sum = 0.0;
        for (int k = i % 512; k < 2048; k += 512)
            sum += hann (k) * hann (k);
        EXPECT_NEAR (out.left[(size_t) (2048 + i)], 0.5 * hann (i) * hann (i) / sum, 1.0e-4) << i;
    }
    for (int i : { 1536, 1600, 3000 })
        EXPECT_NEAR (out.left[(size_t) (2048 + i)], 0.5f, 1.0e-4f) << i;
}

TEST (BinsqueezeEngine, DeltaLeavesNothingAndHalfMixStaysFlatWhenNothingIsChanged)
{
    {
        Transparent rig;
        setPlain (rig.p, "delta", 1.0f);
        // Noise-like content up to Nyquist, where a misaligned dry path shows most.
        juce::Random random (98);
        std::vector<float> noise (30000);
        for (auto& x : noise)
            x = random.nextFloat() - 0.5f;
        const auto out = play (rig.p, (int) noise.size(), [&] (int t, int) { return noise[(size_t) t]; });
        double residual = 0.0, level = 0.0;
        for (size_t t = 4096; t < noise.size(); ++t)
        {
            residual += (double) out.left[t] * out.left[t];
            level += (double) noise[t] * noise[t];
        }
        EXPECT_LT (10.0 * std::log10 (residual / level), -60.0);
    }
    {
        Transparent rig;
        setPlain (rig.p, "mix", 0.5f);
        const double w = juce::MathConstants<double>::twoPi * 12000.0 / rate;
        const auto out = play (rig.p, 30000, [&] (int t, int) { return 0.5f * (float) std::sin (w * t); });
        double energy = 0.0;
        for (size_t t = 6000; t < out.left.size(); ++t)
            energy += (double) out.left[t] * out.left[t];
        const double amplitude = std::sqrt (2.0 * energy / (double) (out.left.size() - 6000));
        EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.5), 0.0, 0.01);
    }
}

TEST (BinsqueezeEngine, MixAtZeroIsTheDryInputDelayedByTheLatencyTimesTheGain)
{
    Transparent rig;
    setPlain (rig.p, "downRatio", 20.0f); // whatever the wet path does
    setPlain (rig.p, "mix", 0.0f);
    setPlain (rig.p, "gain", -6.0f);
    rig.p.prepareToPlay (rate, 32);
    const auto input = [] (int t) { return 0.5f * (float) std::sin (0.01 * t * t * 0.001); };
    const auto out = play (rig.p, 12000, [&] (int t, int) { return input (t); });
    const float g = std::pow (10.0f, -6.0f / 20.0f);
    for (int t = 4096; t < 12000; ++t)
        ASSERT_NEAR (out.left[(size_t) t], g * input (t - 2048), 1.0e-6f) << t;
}

TEST (BinsqueezeEngine, SidechainCompressWithoutASideInputChangesNothingOnceTheDetectorsFall)
{
    BinsqueezeAudioProcessor p;
    setPlain (p, "mode", 2.0f);
    setPlain (p, "visSmooth", 0.0f);
    setPlain (p, "upRatio", 4.0f);
    p.prepareToPlay (rate, 32);
    const auto out = play (p, 48000, [] (int t, int) { return 0.3f * (float) std::sin (0.05 * t); });
    std::vector<float> gain (1025);
    p.copyGainChange (gain.data(), 1025);
    for (float g : gain)
        ASSERT_EQ (g, 0.0f);
    EXPECT_FALSE (p.isSideChainConnected());
    for (float x : out.left)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (BinsqueezeEngine, ASizeChangeMovesTheLatencyAndRefitsTheCurve)
{
    BinsqueezeAudioProcessor p;
    p.prepareToPlay (rate, 32);
    p.applyFftConfig (1024, 4);
    EXPECT_EQ (p.getLatencySamples(), 1024);
    p.setCurveRamp (0, 512, -10.0f, -90.0f);
    p.applyFftConfig (4096, 4);
    EXPECT_EQ (p.getNumBins(), 2049);
    EXPECT_EQ (p.getLatencySamples(), 4096);
    std::vector<float> curve (4097);
    p.copyCurve (curve.data(), 4097);
    EXPECT_FLOAT_EQ (curve[0], -10.0f);
    EXPECT_FLOAT_EQ (curve[2048], -90.0f);
    EXPECT_NEAR (curve[1024], -50.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (curve[2049], -45.0f); // the unused rest
    // Sizes outside the table are held to it.
    p.applyFftConfig (100000, 99);
    EXPECT_EQ (p.getFftSize(), 8192);
    EXPECT_EQ (p.getOverlap(), 16);
}

TEST (BinsqueezeEngine, TheSideInputDrivesMatchesOrMorphsTheBins)
{
    struct Case
    {
        const char* what;
        float mode, morph, inputDb, sideDb; // sideDb below -200: a silent side input
        float expectedGainDb;
    };
    const std::vector<Case> cases {
        { "Sidechain Compress: the side level meets ratio 4", 2.0f, 0.0f, -20.0f, -20.0f, -18.75f },
        { "Sidechain Compress with a silent side input", 2.0f, 0.0f, -20.0f, -300.0f, 0.0f },
        { "Sidechain Match: the threshold is the side level", 1.0f, 0.0f, -10.0f, -30.0f, -15.0f },
    };
    const double w = juce::MathConstants<double>::twoPi * bin / 2048.0;
    for (const auto& c : cases)
    {
        BinsqueezeAudioProcessor p;
        ASSERT_TRUE (p.getBus (true, 1)->enable (true));
        setPlain (p, "visSmooth", 0.0f);
        setPlain (p, "downKnee", 0.0f);
        setPlain (p, "mode", c.mode);
        p.prepareToPlay (rate, 32);
        const float a = amplitudeForBinLevel (c.inputDb, 2048);
        const float s = c.sideDb < -200.0f ? 0.0f : amplitudeForBinLevel (c.sideDb, 2048);
        playWithSide (p, 48000, [&] (int t, int channel) { return (float) std::sin (w * t) * (channel < 2 ? a : s); });
        EXPECT_TRUE (p.isSideChainConnected());
        std::vector<float> gain (1025);
        p.copyGainChange (gain.data(), 1025);
        EXPECT_NEAR (gain[bin], c.expectedGainDb, 0.02f) << c.what;
    }

    // A morph toward a silent side input silences every bin the input has.
    BinsqueezeAudioProcessor p;
    ASSERT_TRUE (p.getBus (true, 1)->enable (true));
    setPlain (p, "downRatio", 1.0f);
    setPlain (p, "morphAmount", 1.0f);
    p.prepareToPlay (rate, 32);
    const auto out = playWithSide (
        p, 24000, [&] (int t, int channel) { return channel < 2 ? 0.5f * (float) std::sin (w * t) : 0.0f; });
    for (size_t t = 6000; t < out.left.size(); ++t)
        ASSERT_LT (std::abs (out.left[t]), 1.0e-6f) << t;
}

// Where a bin takes its threshold and its level from: "curveShift" rotates
// the drawn curve under the bins ((k - shift) mod B), and "stereoLink" mixes
// the other channel's level into each channel's detector. A tone at -25 dB
// on the left only, ratio 4 without knee against -45 dB.
TEST (BinsqueezeEngine, TheCurveShiftAndTheStereoLinkChooseEachBinsThresholdAndLevel)
{
    // The change ratio 4 gives a detector level against -45 dB, and the
    // share of the left magnitude each detector sees (own weight 1 - link/2,
    // the other's link/2; the right channel is silent).
    const auto change = [] (float share) {
        if (share <= 0.0f)
            return 0.0f;
        const float level = -25.0f + 20.0f * std::log10 (share);
        return level > -45.0f ? (-45.0f + (level + 45.0f) / 4.0f) - level : 0.0f;
    };
    struct Case
    {
        const char* what;
        float shiftPercent, stereoLink;
        float leftGainDb, rightGainDb;
    };
    const Case cases[] = {
        { "no shift, unlinked", 0.0f, 0.0f, change (1.0f), 0.0f },
        { "50 % shift takes the threshold from curve index 613", 50.0f, 0.0f, 0.0f, 0.0f },
        { "no shift, linked: both see the mean", 0.0f, 1.0f, change (0.5f), change (0.5f) },
        { "half linked", 0.0f, 0.5f, change (0.75f), change (0.25f) },
    };
    for (const auto& c : cases)
    {
        BinsqueezeAudioProcessor p;
        setPlain (p, "visSmooth", 0.0f);
        setPlain (p, "downKnee", 0.0f);
        setPlain (p, "curveShift", c.shiftPercent);
        setPlain (p, "stereoLink", c.stereoLink);
        p.setCurveFlat (-45.0f);
        ASSERT_EQ (p.getCurveShiftBins(), c.shiftPercent > 0.0f ? 512 : 0);
        p.setCurveRamp (613, 613, -25.0f, -25.0f);
        p.prepareToPlay (rate, 32);
        const float a = amplitudeForBinLevel (-25.0f, p.getFftSize());
        const double w = juce::MathConstants<double>::twoPi * bin / p.getFftSize();
        play (p, 48000, [&] (int t, int channel) { return channel == 0 ? a * (float) std::sin (w * t) : 0.0f; });
        std::vector<float> gain ((size_t) p.getNumBins());
        p.copyGainChange (gain.data(), (int) gain.size());
        // The published change is the mean over the two channels.
        EXPECT_NEAR (gain[bin], 0.5f * (c.leftGainDb + c.rightGainDb), 0.02f) << c.what;
    }
}

// Release: once the input has fallen silent, each frame takes the envelope
// to releaseCoef = exp(-1 / (release ms x 0.001 x frames per second)) of
// itself, so a bin compressed at ratio 4 (no knee) loses 3/4 of
// 20 log10(releaseCoef) of its gain change per frame.
TEST (BinsqueezeEngine, AfterTheInputStopsTheGainChangeFadesAtTheReleaseRate)
{
    for (float releaseMs : { 100.0f, 200.0f })
    {
        BinsqueezeAudioProcessor p;
        setPlain (p, "visSmooth", 0.0f);
        setPlain (p, "downKnee", 0.0f);
        setPlain (p, "release", releaseMs);
        p.setCurveFlat (-45.0f);
        p.prepareToPlay (rate, 32);
        const int N = p.getFftSize(), H = p.getHopSize();
        const float a = amplitudeForBinLevel (-25.0f, N);
        const double w = juce::MathConstants<double>::twoPi * bin / N;
        play (p, 48000, [&] (int t, int) { return a * (float) std::sin (w * t); });
        // Silence until every frame holds only silence, then two frames apart.
        const auto silence = [] (int, int) { return 0.0f; };
        play (p, N + 2 * H, silence);
        std::vector<float> gain ((size_t) p.getNumBins());
        p.copyGainChange (gain.data(), (int) gain.size());
        const float first = gain[bin];
        play (p, H, silence);
        p.copyGainChange (gain.data(), (int) gain.size());
        const double framesPerSecond = rate / H;
        const double coefficient = std::exp (-1.0 / (releaseMs * 0.001 * framesPerSecond));
        ASSERT_LT (first, -1.0f) << releaseMs << " still compressing";
        EXPECT_NEAR (gain[bin] - first, -0.75 * 20.0 * std::log10 (coefficient), 2.0e-3) << releaseMs;
    }
}

// In Sidechain Compress each channel's detector hears its own side channel
// weighted 1 - link/2 and the other link/2 ("SC Link"): a side tone at
// -25 dB on the left only, ratio 4 without knee against -45 dB.
TEST (BinsqueezeEngine, TheSideChainLinkMixesTheOtherSideChannelIntoEachDetector)
{
    const auto change = [] (float share) {
        if (share <= 0.0f)
            return 0.0f;
        const float level = -25.0f + 20.0f * std::log10 (share);
        return level > -45.0f ? (-45.0f + (level + 45.0f) / 4.0f) - level : 0.0f;
    };
    struct Case
    {
        float link, leftGainDb, rightGainDb;
    };
    const double w = juce::MathConstants<double>::twoPi * bin / 2048.0;
    for (const auto& c : { Case { 0.0f, change (1.0f), 0.0f }, Case { 1.0f, change (0.5f), change (0.5f) },
                           Case { 0.5f, change (0.75f), change (0.25f) } })
    {
        BinsqueezeAudioProcessor p;
        ASSERT_TRUE (p.getBus (true, 1)->enable (true));
        setPlain (p, "visSmooth", 0.0f);
        setPlain (p, "downKnee", 0.0f);
        setPlain (p, "mode", 2.0f);
        setPlain (p, "scLink", c.link);
        p.setCurveFlat (-45.0f);
        p.prepareToPlay (rate, 32);
        const float a = amplitudeForBinLevel (-25.0f, 2048);
        playWithSide (p, 48000, [&] (int t, int channel) {
            return channel == 3 ? 0.0f : a * (float) std::sin (w * t); // side right silent
        });
        std::vector<float> gain (1025);
        p.copyGainChange (gain.data(), 1025);
        EXPECT_NEAR (gain[bin], 0.5f * (c.leftGainDb + c.rightGainDb), 0.02f) << c.link;
    }
}
