// Voxmire's vocoder bank: the band figures, the lane-wise sample loop against
// a plain one-band-at-a-time reading of the same steps, what clears the bank
// and what does not, and non-finite input.

#include "hosted/voxmire/VoxmireEngine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace brvl_voxmire;

namespace
{
std::vector<float> flat (float v) { return std::vector<float> (maxBands, v); }

VoxmireEngine preparedEngine (const VoxmireLayout& layout, int order = 1, double rate = 48000.0)
{
    VoxmireEngine e;
    e.prepare (rate);
    const auto widths = flat (0.5f), volumes = flat (1.0f);
    e.setLayout (layout, order, 1.0f, widths.data());
    e.updateCoefficients (order, 1.0f, widths.data());
    e.setEnvelopeTimes (10.0f, 120.0f);
    e.setVolumeCurve (volumes.data());
    e.setCompression (0.0f);
    e.setMix (1.0f, 0.0f);
    return e;
}

// One band at a time, straight from the steps, for the given sections.
struct ReferenceBank
{
    int n, m;
    std::vector<std::array<float, 5>> sections;
    std::vector<float> gateScale, weight;
    float attack, release;
    std::vector<float> s1, s2, env;

    float run (float x, int cascade, int band)
    {
        for (int k = 0; k < m; ++k)
        {
            const auto& s = sections[(size_t) band];
            const size_t at = ((size_t) cascade * 4 + (size_t) k) * 256 + (size_t) band;
            const float y = s[0] * x + s1[at];
            s1[at] = s[1] * x - s[3] * y + s2[at];
            s2[at] = s[2] * x - s[4] * y;
            x = y;
        }
        return x;
    }

    std::pair<float, float> sample (float cl, float cr, float ml, float mr)
    {
        const float x = (ml + mr) * 0.5f;
        float wl = 0.0f, wr = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float e = std::abs (run (x, 0, i));
            const float a = e > env[(size_t) i] ? attack : release;
            env[(size_t) i] = (1.0f - a) * e + a * env[(size_t) i];
            float g = env[(size_t) i] * gateScale[(size_t) i];
            if (g > 0.8f)
                g = 0.8f + 0.2f * std::tanh ((g - 0.8f) / 0.2f);
            const float l = run (cl, 1, i), r = run (cr, 2, i);
            wl += g * weight[(size_t) i] * l;
            wr += g * weight[(size_t) i] * r;
        }
        return { wl, wr };
    }
};
} // namespace

TEST (VoxmireEngine, BandFiguresMatchTheirDefinitions)
{
    struct Case
    {
        VoxmireLayout layout;
        double ratio, q;
    };
    const Case cases[] = {
        { { 133, false, 80.0f, 12000.0f }, 1.03869, 26.34 },
        { { 133, true, 80.0f, 12000.0f }, std::pow (2.0, 1.0 / 12.0), 17.31 },
        { { 1, false, 80.0f, 12000.0f }, 2.0, 1.4142 },
        // The lock only acts at exactly 133 bands.
        { { 132, true, 80.0f, 12000.0f }, std::pow (150.0, 1.0 / 131.0), 0.0 },
    };
    for (const auto& c : cases)
    {
        const double r = bandmath::spacingRatio (c.layout);
        EXPECT_NEAR (r, c.ratio, 5e-6) << c.layout.numBands;
        if (c.q > 0.0)
            EXPECT_NEAR (bandmath::bandQ (r, 0.5f, 1.0f), c.q, 0.005) << c.layout.numBands;
    }

    const VoxmireLayout chromatic { 133, true, 80.0f, 12000.0f };
    EXPECT_NEAR (bandmath::centreFrequency (chromatic, 69), 440.0, 1e-9);
    EXPECT_NEAR (bandmath::centreFrequency (chromatic, 0), 8.1758, 1e-4);
    EXPECT_NEAR (bandmath::centreFrequency (chromatic, 132), 16744.04, 0.01);
    const VoxmireLayout low { 16, false, 5.0f, 500.0f }; // below 20 Hz acts as 20
    EXPECT_NEAR (bandmath::centreFrequency (low, 0), 20.0, 1e-9);
    EXPECT_NEAR (bandmath::centreFrequency (low, 15), 500.0, 1e-9);
    EXPECT_NEAR (bandmath::centreFrequency (low, 200), 500.0, 1e-9);

    EXPECT_NEAR (bandmath::envelopeCoefficient (10.0f, 48000.0), 0.997919, 1e-6);
    EXPECT_NEAR (bandmath::envelopeCoefficient (120.0f, 48000.0), 0.999826, 1e-6);
    EXPECT_NEAR (bandmath::levelSmoothing (32, 48000.0), 0.998335, 1e-6);
}

// The peak of one float section (b0, 0, -b0, a1, a2), read in double near its
// pole: 0 dB for the constant-peak band-pass, infinite once a2 reaches 1.
double sectionPeakDb (const std::array<float, 5>& s)
{
    const double a1 = s[3], a2 = s[4];
    if (! (a2 < 1.0))
        return std::numeric_limits<double>::infinity();
    const double r = std::sqrt (a2), pole = std::acos (juce::jlimit (-1.0, 1.0, -a1 / (2.0 * r))), width = 1.0 - r;
    double peak = 0.0;
    for (int k = -400; k <= 400; ++k)
    {
        const double w = pole + k * width / 100.0;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        peak = std::max (peak, std::abs ((double) s[0] * (1.0 - z2) / (1.0 + a1 * z1 + a2 * z2)));
    }
    return 20.0 * std::log10 (peak);
}

// A band narrower than a float section can hold is held where its damping
// still holds its peak: with Freq Start above Freq End (the range closes to
// 1 Hz) the bands' own Q of about 8 million gives sections whose a2 lies a
// float step or two below 1, so a cascade of four comes out tens of dB off or
// rings for ever. 256 bands over an octave at the narrowest Width keep their
// own Q of some 11,800: their sections are sound.
TEST (VoxmireEngine, ABandTooNarrowForFloatIsHeldWhereItsPeakHolds)
{
    const auto curve = flat (0.0f);
    const auto designed = [&curve] (const VoxmireLayout& layout, float width) {
        auto e = preparedEngine (layout, 4);
        e.updateCoefficients (4, width, curve.data());
        return e;
    };

    const VoxmireLayout crowded { 256, false, 2000.0f, 1000.0f };
    const auto held = designed (crowded, 0.1f);
    const double ownQ = bandmath::bandQ (bandmath::spacingRatio (crowded), 0.0f, 0.1f);
    EXPECT_GT (ownQ, 1.0e6);
    double worstOwn = 0.0, worstHeld = 0.0;
    for (int band = 0; band < 256; ++band)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * bandmath::centreFrequency (crowded, band) / 48000.0;
        const double alpha = std::sin (w) / (2.0 * ownQ), a0 = 1.0 + alpha;
        const std::array<float, 5> own { (float) (alpha / a0), 0.0f, (float) (-alpha / a0), (float) (-2.0 * std::cos (w) / a0),
                                         (float) ((1.0 - alpha) / a0) };
        worstOwn = std::max (worstOwn, std::abs (4.0 * sectionPeakDb (own)));
        worstHeld = std::max (worstHeld, std::abs (4.0 * sectionPeakDb (held.getSection (band))));
        EXPECT_LT (held.getQ (band), ownQ);
    }
    EXPECT_GT (worstOwn, 20.0) << "the bands' own sections";
    EXPECT_LT (worstHeld, 2.0) << "the held sections, four in a row";

    const VoxmireLayout octave { 256, false, 1000.0f, 2000.0f };
    const auto narrow = designed (octave, 0.05f);
    const double q = bandmath::bandQ (bandmath::spacingRatio (octave), 0.0f, 0.05f);
    EXPECT_NEAR (q, 11770.0, 10.0);
    for (int band : { 0, 128, 255 })
    {
        EXPECT_FLOAT_EQ (narrow.getQ (band), (float) q) << band;
        EXPECT_LT (std::abs (sectionPeakDb (narrow.getSection (band))), 0.05) << band;
    }
}

TEST (VoxmireEngine, GateAndCompressorCurves)
{
    EXPECT_EQ (bandmath::gateKnee (0.5f), 0.5f);
    EXPECT_EQ (bandmath::gateKnee (0.8f), 0.8f);
    float previous = 0.8f;
    for (float g : { 0.81f, 1.0f, 2.0f, 10.0f, 1.0e6f })
    {
        const float k = bandmath::gateKnee (g);
        EXPECT_GT (k, previous - 1e-7f);
        EXPECT_LE (k, 1.0f);
        previous = k;
    }

    VoxmireEngine e = preparedEngine ({ 16, false, 80.0f, 12000.0f });
    e.setCompression (1.0f);
    EXPECT_FLOAT_EQ (e.getCompressorRatio(), 20.0f);
    EXPECT_NEAR (20.0 * std::log10 (e.getMakeUp()), 10.0, 1e-5);
    EXPECT_EQ (bandmath::compressorGain (0.25f, 20.0f), 1.0f);
    // 12.04 dB above the threshold at ratio 20 comes down by 95 % of it.
    EXPECT_NEAR (20.0 * std::log10 (bandmath::compressorGain (1.0f, 20.0f)), -0.95 * 20.0 * std::log10 (4.0), 1e-4);
}

TEST (VoxmireEngine, SectionsAreTheConstantPeakBandPass)
{
    const VoxmireLayout layout { 133, false, 80.0f, 12000.0f };
    VoxmireEngine e = preparedEngine (layout, 2);
    for (int band : { 0, 66, 132 })
    {
        const double fc = bandmath::centreFrequency (layout, band);
        const double q = bandmath::bandQ (bandmath::spacingRatio (layout), 0.5f, 1.0f);
        const double w = 2.0 * juce::MathConstants<double>::pi * fc / 48000.0, alpha = std::sin (w) / (2.0 * q);
        const auto s = e.getSection (band);
        EXPECT_NEAR (s[0], alpha / (1.0 + alpha), 1e-6);
        EXPECT_EQ (s[1], 0.0f);
        EXPECT_EQ (s[2], -s[0]);
        EXPECT_NEAR (s[3], -2.0 * std::cos (w) / (1.0 + alpha), 1e-6);
        EXPECT_NEAR (s[4], (1.0 - alpha) / (1.0 + alpha), 1e-6);
        EXPECT_NEAR (e.getAnalysisGain (band),
                     bandmath::analysisGain (133, 2, 0.5f, q, fc), 1e-6 * bandmath::analysisGain (133, 2, 0.5f, q, fc));
    }
    // Freq End 24000 at 44.1 kHz: the top band is tuned to 0.499 of the rate.
    VoxmireEngine top = preparedEngine ({ 8, false, 80.0f, 24000.0f }, 1, 44100.0);
    const double w = 2.0 * juce::MathConstants<double>::pi * 0.499;
    EXPECT_NEAR (top.getSection (7)[3], -2.0 * std::cos (w) / (1.0 + std::sin (w) / (2.0 * top.getQ (7))), 1e-6);
}

// Seven bands (a lane group only partly used) of order 3 with uneven curves,
// normalisation on, against the one-band-at-a-time reading.
TEST (VoxmireEngine, LaneLoopMatchesThePlainReading)
{
    const VoxmireLayout layout { 7, false, 100.0f, 5000.0f };
    VoxmireEngine e;
    e.prepare (48000.0);
    auto widths = flat (0.5f), volumes = flat (1.0f);
    for (int i = 0; i < 7; ++i)
    {
        widths[(size_t) i] = 0.1f * (float) i + 0.2f;
        volumes[(size_t) i] = 1.2f - 0.15f * (float) i;
    }
    volumes[6] = 5.0f; // acts as 1.2
    e.setLayout (layout, 3, 1.3f, widths.data());
    e.setEnvelopeTimes (2.0f, 40.0f);
    e.setVolumeCurve (volumes.data());
    e.setMix (1.0f, 0.0f);

    ReferenceBank ref { 7, 3, {}, {}, {}, e.getAttackCoefficient(), e.getReleaseCoefficient(),
                        std::vector<float> (3 * 4 * 256), std::vector<float> (3 * 4 * 256), std::vector<float> (7) };
    for (int i = 0; i < 7; ++i)
    {
        ref.sections.push_back (e.getSection (i));
        ref.gateScale.push_back (4.0f * e.getAnalysisGain (i) * e.getNormalizeGain (i));
        ref.weight.push_back (e.getSynthesisGain (i) * std::min (volumes[(size_t) i], 1.2f));
    }

    juce::Random random (11);
    double worst = 0.0, level = 0.0;
    for (int j = 0; j < 2000; ++j)
    {
        const float cl = random.nextFloat() - 0.5f, cr = std::sin (0.07f * (float) j);
        const float ml = (j / 300) % 2 == 0 ? 2.0f * (random.nextFloat() - 0.5f) : 0.0f;
        float l = 0.0f, r = 0.0f;
        e.process (cl, cr, ml, ml, l, r);
        const auto [rl, rr] = ref.sample (cl, cr, ml, ml);
        worst = std::max ({ worst, (double) std::abs (l - rl), (double) std::abs (r - rr) });
        level = std::max (level, (double) std::abs (rl));
    }
    EXPECT_GT (level, 0.01);
    EXPECT_LT (worst, 1e-5 * std::max (level, 1.0));
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR (e.getEnvelope (i), ref.env[(size_t) i], 1e-6f) << i;
}

TEST (VoxmireEngine, OnlyALayoutChangeClearsTheBankAndNothingUnchangedIsRedesigned)
{
    const VoxmireLayout layout { 32, false, 80.0f, 12000.0f };
    VoxmireEngine e = preparedEngine (layout);
    const auto widths = flat (0.5f);
    float l = 0.0f, r = 0.0f;
    for (int j = 0; j < 2000; ++j)
        e.process (std::sin (0.1f * (float) j), 0.0f, std::sin (0.1f * (float) j), 0.0f, l, r);
    ASSERT_GT (e.getEnvelope (10), 0.0f);

    const auto designs = e.getDesignCount();
    e.updateCoefficients (1, 1.0f, widths.data());
    EXPECT_FALSE (e.setLayout (layout, 1, 1.0f, widths.data()));
    EXPECT_EQ (e.getDesignCount(), designs);

    e.updateCoefficients (3, 1.5f, widths.data()); // order and width: new sections, same states
    EXPECT_EQ (e.getDesignCount(), designs + 1);
    EXPECT_GT (e.getEnvelope (10), 0.0f);

    auto edited = widths;
    edited[5] = 0.9f;
    e.updateCoefficients (3, 1.5f, edited.data());
    EXPECT_EQ (e.getDesignCount(), designs + 2);

    EXPECT_TRUE (e.setLayout ({ 32, false, 81.0f, 12000.0f }, 3, 1.5f, edited.data()));
    for (int i = 0; i < maxBands; ++i)
        ASSERT_EQ (e.getEnvelope (i), 0.0f);
    e.process (0.0f, 0.0f, 0.0f, 0.0f, l, r);
    EXPECT_EQ (l, 0.0f); // every filter state went with the envelopes
}

TEST (VoxmireEngine, NormalisationPullsBandsTowardTheirMean)
{
    VoxmireEngine e = preparedEngine ({ 16, false, 80.0f, 12000.0f });
    float l = 0.0f, r = 0.0f;
    // Silence: a mean below 1e-8 leaves every gain at 1.
    for (int j = 0; j < 64; ++j)
        e.process (0.0f, 0.0f, 0.0f, 0.0f, l, r);
    e.closePeriod();
    e.normalise (1.0f, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (e.getNormalizeGain (i), 1.0f);

    // A low tone: the bands near it are loud and get lowered, the far ones raised.
    for (int block = 0; block < 200; ++block)
    {
        for (int j = 0; j < 64; ++j)
        {
            const float x = std::sin (2.0f * juce::MathConstants<float>::pi * 100.0f * (float) (block * 64 + j) / 48000.0f);
            e.process (0.0f, 0.0f, x, x, l, r);
        }
        e.closePeriod();
        e.normalise (1.0f, 64);
    }
    EXPECT_LT (e.getNormalizeGain (0), 1.0f);
    EXPECT_GT (e.getNormalizeGain (15), 1.0f);
    EXPECT_LE (e.getNormalizeGain (15), 10.0f);
}

// Normalisation smooths each band's mean envelope per period (by
// exp(-P / (0.4 fs))) and blends its gain by Normalize k toward mean /
// level, that ratio held to 0.1 .. 10: 1 + k (clamp(mean / level) - 1).
// One tone among narrow bands puts its band at the floor (1 - 0.9 k) and the
// far bands at the ceiling (1 + 9 k); below k = 0.001 every gain stays 1.
TEST (VoxmireEngine, NormalisationBlendsTowardTheMeanWithinATenfoldClamp)
{
    for (const float k : { 1.0f, 0.5f, 0.2f, 0.0005f })
    {
        SCOPED_TRACE ("normalize " + juce::String (k));
        constexpr int bands = 64;
        VoxmireEngine e;
        e.prepare (48000.0);
        const auto widths = flat (0.5f), volumes = flat (1.0f);
        e.setLayout ({ bands, false, 80.0f, 12000.0f }, 2, 0.25f, widths.data());
        e.updateCoefficients (2, 0.25f, widths.data());
        e.setEnvelopeTimes (10.0f, 120.0f);
        e.setVolumeCurve (volumes.data());
        e.setCompression (0.0f);
        e.setMix (1.0f, 0.0f);
        const float f = e.getCentre (4);
        const double beta = std::exp (-64.0 / (0.4 * 48000.0));
        std::vector<double> smoothed (bands, 0.0);
        float l = 0.0f, r = 0.0f;
        for (int block = 0; block < 400; ++block)
        {
            for (int j = 0; j < 64; ++j)
            {
                const float x = std::sin (2.0f * juce::MathConstants<float>::pi * f * (float) (block * 64 + j) / 48000.0f);
                e.process (0.0f, 0.0f, x, x, l, r);
            }
            e.closePeriod();
            for (int i = 0; i < bands; ++i)
                smoothed[(size_t) i] = beta * smoothed[(size_t) i] + (1.0 - beta) * e.getLevel (i);
            e.normalise (k, 64);
        }
        double sum = 0.0;
        int counted = 0;
        for (double v : smoothed)
            if (v > 1.0e-7)
            {
                sum += v;
                ++counted;
            }
        const double mean = counted > 0 ? sum / counted : 0.0;
        int atFloor = 0, atCeiling = 0;
        for (int i = 0; i < bands; ++i)
        {
            const double ratio = mean / std::max (smoothed[(size_t) i], 1.0e-7);
            const double expected = k < 0.001f ? 1.0 : 1.0 + k * (std::clamp (ratio, 0.1, 10.0) - 1.0);
            EXPECT_NEAR (e.getNormalizeGain (i), expected, 2.0e-4 * expected) << "band " << i;
            atFloor += ratio < 0.1 ? 1 : 0;
            atCeiling += ratio > 10.0 ? 1 : 0;
        }
        EXPECT_GT (atFloor, 0) << "the tone's band is held at a tenth";
        EXPECT_GT (atCeiling, 0) << "quiet bands are held at ten";
        if (k >= 0.001f)
        {
            EXPECT_NEAR (e.getNormalizeGain (4), 1.0f - 0.9f * k, 1.0e-5f);
            EXPECT_NEAR (e.getNormalizeGain (bands - 1), 1.0f + 9.0f * k, 1.0e-5f);
        }
    }
}

TEST (VoxmireEngine, ANonFiniteInputNeverLatchesTheBank)
{
    VoxmireEngine e = preparedEngine ({ 133, false, 80.0f, 12000.0f }, 4);
    e.setCompression (0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    float l = 0.0f, r = 0.0f;
    for (float bad : { nan, inf, -inf })
    {
        e.process (bad, bad, bad, bad, l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        double energy = 0.0;
        for (int j = 0; j < 4800; ++j)
        {
            const float x = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) j / 48000.0f);
            e.process (x, x, x, x, l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << j;
            if (j >= 2400)
                energy += (double) l * l;
        }
        EXPECT_GT (energy / 2400.0, 1e-6); // sounding again, not muted
    }
    // A huge but finite input overflows the bank: it is cleared, the sample comes out dry.
    e.setMix (0.5f, 0.0f);
    e.process (1.0e38f, 1.0e38f, 1.0e38f, 1.0e38f, l, r);
    e.process (1.0e38f, 1.0e38f, 1.0e38f, 1.0e38f, l, r);
    EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
    e.process (0.25f, 0.25f, 0.0f, 0.0f, l, r);
    EXPECT_TRUE (std::isfinite (l));
}
