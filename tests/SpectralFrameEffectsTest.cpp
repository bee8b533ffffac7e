// The frame effects: the shared spectral base (framing, latency, mix, curve),
// the bin-operation types, the cepstral morph and the pitch quantizer.

#include "ModuleTestSupport.h"
#include "SignalTestSupport.h"
#include "modules/spectral/SpectralCurveEditor.h"
#include "modules/spectral/SpectralModuleBase.h"
#include "modules/spectral/SpectralPitchQuantizerModule.h"
#include "modules/spectral/SpectralPitchQuantizerPanel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

// A base whose per-bin rule changes nothing, with a settable mix and a count
// of curve recomputes.
class IdentitySpectral : public SpectralModuleBase
{
public:
    IdentitySpectral() : SpectralModuleBase (1, 0.5f) {}
    void processBins (int, std::complex<float>*, const std::complex<float>* side) override { sawSide = sawSide || side != nullptr; }
    float wetAmount() override { return mix; }
    int firstCurveParam() const override { return 0; }
    void curveChanged() override { ++curveUpdates; }

    float mix = 1.0f;
    int curveUpdates = 0;
    bool sawSide = false;
};

ModuleInfo identityInfo()
{
    auto info = makeInfo ("test.spectralidentity", 1, 1);
    addSpectralParams (info, 0.5f);
    return info;
}

// Deterministic broadband test signal.
float noiseAt (int i)
{
    juce::uint32 x = (juce::uint32) i * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return ((float) (x & 0xffff) / 32768.0f - 1.0f) * 0.5f;
}

// Runs `module` over n samples of `input` on every audio input.
std::vector<float> run (SynthModule& module, int n, const std::function<float (int)>& input, int inputs = 1)
{
    std::vector<StereoFrame> in ((size_t) std::max (1, inputs)), out (4);
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        if (i % 256 == 0)
            module.beginBlock();
        for (auto& f : in)
            f.left = f.right = input (i);
        module.process (in.data(), out.data());
        y[(size_t) i] = out[0].left;
    }
    return y;
}

void setCurve (SynthModule& m, float value)
{
    for (int i = 0; i < SpectralModuleBase::numCurvePoints; ++i)
        m.setParameter ("c" + juce::String (i), value);
}
} // namespace

TEST (SpectralBase, IdentityFrameIsUnityGainAfterExactlyNSamplesAtEverySize)
{
    SingleTypeRegistry<IdentitySpectral> types (identityInfo());
    for (int index = -1; index <= 4; ++index)
    {
        auto m = types.create();
        m->setParameter ("fftSize", (float) index);
        m->prepare (rate);
        const int n = 1 << (9 + juce::jlimit (0, 3, index));
        EXPECT_EQ (m->getFftSize(), n);
        EXPECT_EQ (m->getLatencySamples(), n);

        const auto y = run (*m, 3 * n + 500, noiseAt);
        EXPECT_LT (peakOf (y, 0, (size_t) n), 1e-6f) << "silent before the first frame, n " << n;
        float worst = 0.0f;
        for (int i = 2 * n; i < (int) y.size(); ++i)
            worst = std::max (worst, std::abs (y[(size_t) i] - noiseAt (i - n)));
        EXPECT_LT (worst, 2e-5f) << "n " << n;
        EXPECT_FALSE (m->sawSide);
    }
}

TEST (SpectralBase, MixIsEqualPowerBetweenTheDelayedPaths)
{
    SingleTypeRegistry<IdentitySpectral> types (identityInfo());
    for (float mix : { 0.0f, 0.5f, 1.0f })
    {
        auto m = types.create();
        m->prepare (rate);
        m->mix = mix;
        const auto y = run (*m, 5000, noiseAt);
        const float expected = std::cos (mix * 1.5707964f) + std::sin (mix * 1.5707964f);
        for (int i = 3000; i < 5000; i += 97)
            EXPECT_NEAR (y[(size_t) i], expected * noiseAt (i - 1024), 3e-5f) << "mix " << mix;
    }
}

TEST (SpectralBase, CurveFollowsKnobsOnceAndModulationEveryBlock)
{
    SingleTypeRegistry<IdentitySpectral> types (identityInfo());
    auto m = types.create();
    m->prepare (rate);
    m->beginBlock();
    m->beginBlock();
    EXPECT_EQ (m->curveUpdates, 1);

    // Below 20 Hz every bin takes c0; the Nyquist bin takes c63.
    m->setParameter ("c0", 0.1f);
    m->setParameter ("c63", 0.9f);
    m->beginBlock();
    EXPECT_EQ (m->curveUpdates, 2);
    EXPECT_FLOAT_EQ (m->getCurveValue (0), 0.1f);
    EXPECT_FLOAT_EQ (m->getCurveValue (0), m->getCurveValue (20 * 1024 / 48000));
    EXPECT_NEAR (m->getCurveValue (m->getNumBins() - 1), 0.9f, 1e-5f);

    // A modulation link on a point moves the curve although nothing set it dirty.
    m->modulation[(size_t) 63] = -0.5f;
    m->beginBlock();
    EXPECT_NEAR (m->getCurveValue (m->getNumBins() - 1), 0.4f, 1e-5f);
    m->modulation[(size_t) 63] = 0.0f;
    m->beginBlock();
    EXPECT_NEAR (m->getCurveValue (m->getNumBins() - 1), 0.9f, 1e-5f);
    const int settled = m->curveUpdates;
    m->beginBlock();
    EXPECT_EQ (m->curveUpdates, settled);
}

TEST (SpectralBase, SizeChangeOnTheKnobResizesAtTheNextBlock)
{
    SingleTypeRegistry<IdentitySpectral> types (identityInfo());
    auto m = types.create();
    m->prepare (rate);
    m->setParameter ("fftSize", 3.0f);
    m->beginBlock();
    EXPECT_EQ (m->getFftSize(), 4096);
    EXPECT_EQ (m->getHopSize(), 1024);
    EXPECT_EQ (m->getNumBins(), 2049);
}

TEST (SpectralFilter, CurvePointsGiveTheirDocumentedGains)
{
    struct Case
    {
        float curve;
        double gainDb;
    };
    for (auto c : { Case { 0.8333333f, 0.0 }, Case { 1.0f, 12.0 }, Case { 0.5f, -24.0 } })
    {
        ModuleDriver d ("fx.specfilter", rate);
        setCurve (*d, c.curve);
        const auto tone = sineTone (1000.0, rate, 20000, 0.1f);
        const auto y = run (*d, 20000, [&] (int i) { return tone[(size_t) i]; });
        std::vector<float> tail (y.begin() + 4096, y.end());
        EXPECT_NEAR (toDb (toneAmplitude (tail, 1000.0, rate) / 0.1), c.gainDb, 0.05) << "curve " << c.curve;
    }

    ModuleDriver silent ("fx.specfilter", rate);
    setCurve (*silent, 0.0f);
    const auto y = run (*silent, 8000, noiseAt);
    EXPECT_LT (peakOf (y, 2048), 1e-6f);
}

TEST (SpectralGate, ThresholdSitsAtTheCurveBelowTheFramePeak)
{
    // A loud tone and a quiet one: at the default curve (-41.1 dB) a tone 30 dB
    // down passes and one 50 dB down is gated; with the curve at the top every
    // bin closes; inverted, only the quiet tone remains.
    struct Case
    {
        float quietDb, curve, invert;
        bool loudPasses, quietPasses;
    };
    for (auto c : { Case { -30.0f, 0.3f, 0.0f, true, true }, Case { -50.0f, 0.3f, 0.0f, true, false },
                    Case { -30.0f, 1.0f, 0.0f, false, false }, Case { -50.0f, 0.3f, 1.0f, false, true } })
    {
        ModuleDriver d ("fx.specgate", rate);
        d.set ("smooth", 0.0f);
        d.set ("invert", c.invert);
        setCurve (*d, c.curve);
        const float quiet = std::pow (10.0f, c.quietDb / 20.0f);
        const auto y = run (*d, 24000, [&] (int i) {
            const double t = i / rate;
            return (float) (0.5 * std::sin (2 * juce::MathConstants<double>::pi * 750.0 * t)
                            + 0.5 * quiet * std::sin (2 * juce::MathConstants<double>::pi * 3000.0 * t));
        });
        std::vector<float> tail (y.begin() + 8000, y.end());
        const double loudOut = toneAmplitude (tail, 750.0, rate), quietOut = toneAmplitude (tail, 3000.0, rate);
        EXPECT_EQ (loudOut > 0.25, c.loudPasses) << c.quietDb << " " << c.curve << " " << c.invert << ": " << loudOut;
        EXPECT_EQ (quietOut > 0.25 * quiet, c.quietPasses) << c.quietDb << " " << c.curve << " " << c.invert << ": " << quietOut;
    }
}

TEST (SpectralBinOperations, TransparentSettingsPassTheInputDelayed)
{
    struct Case
    {
        const char* id;
        std::function<void (SynthModule&)> set;
    };
    const Case cases[] = {
        { "fx.specdelay", [] (SynthModule&) {} },                          // curve 0: no delay
        { "fx.specmorph", [] (SynthModule& m) { m.setParameter ("morph", 0.0f); } },
        { "fx.specenhance", [] (SynthModule& m) { m.setParameter ("mode", 1.0f); setCurve (m, 1.0f); } }, // cap 3 dB over the peak
    };
    for (const auto& c : cases)
    {
        ModuleDriver d (c.id, rate);
        c.set (*d);
        d->beginBlock();
        const auto y = run (*d, 6000, [] (int i) { return (float) std::sin (i * 0.05) * 0.5f; }, d->getNumInputFrames());
        for (int i = 3000; i < 6000; i += 101)
            EXPECT_NEAR (y[(size_t) i], std::sin ((i - 1024) * 0.05) * 0.5, 1e-4) << c.id;
    }
}

TEST (SpectralMorph, SilentMorphInputMutesAndOnlyMainInReachesTheDryPath)
{
    auto runMorph = [] (float dryWet) {
        ModuleDriver d ("fx.specmorph", rate);
        d.set ("dryWet", dryWet);
        std::vector<float> y;
        for (int i = 0; i < 12000; ++i)
        {
            if (i % 256 == 0)
                d->beginBlock();
            d.inputs[0].left = d.inputs[0].right = 0.5f * (float) std::sin (i * 0.05);
            d.inputs[1] = {};
            y.push_back (d.global().left);
        }
        return y;
    };
    EXPECT_LT (peakOf (runMorph (100.0f), 4096), 1e-4f);
    const auto dry = runMorph (0.0f);
    for (int i = 4096; i < 12000; i += 113)
        EXPECT_NEAR (dry[(size_t) i], 0.5 * std::sin ((i - 1024) * 0.05), 1e-5);
}

TEST (SpectralBinOperations, EnhanceAttenuateCapsAndDelayFeedbackDecays)
{
    // Attenuate with the curve at 0 caps every bin 60 dB under the frame peak.
    ModuleDriver cap ("fx.specenhance", rate);
    cap.set ("mode", 1.0f);
    setCurve (*cap, 0.0f);
    const auto capped = run (*cap, 12000, [] (int i) { return (float) std::sin (i * 0.1); });
    EXPECT_LT (peakOf (capped, 4096), 0.02f);

    // A delayed bin with full feedback recirculates at 0.9 per pass, never growing.
    ModuleDriver delay ("fx.specdelay", rate);
    setCurve (*delay, 0.05f); // 50 ms at Max Time 1 s
    delay.set ("feedback", 100.0f);
    const auto y = run (*delay, 48000, [] (int i) { return i < 2048 ? (float) std::sin (i * 0.2) : 0.0f; });
    EXPECT_GT (peakOf (y, 4000, 8000), 0.05f);
    EXPECT_LT (peakOf (y, 40000), peakOf (y, 4000, 8000));
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
}

// Boost lifts every bin below the curve up to it, relative to the frame's
// loudest bin (0.3 is -41.1 dB). A tone 50 dB under a loud one has its three
// Hann bins (A, -A/2, -A/2) lifted to (T, -T, -T) with T at -41.1 dB of the
// loud tone's peak bin; windowed again and overlap-added that frame sums to
// 4/3 of what (T, -T/2, -T/2) gives, so the tone comes back at -41.1 dB +
// 20 log10 (4/3) = -38.6 dB. A tone 30 dB under stays where it is, and bins
// that are exactly silent stay silent.
TEST (SpectralEnhance, BoostLiftsQuietBinsUpToTheCurve)
{
    const double lifted = -41.1 + 20.0 * std::log10 (4.0 / 3.0);
    const struct
    {
        double quietDb, expectedDb;
    } cases[] = { { -50.0, lifted }, { -30.0, -30.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quietDb);
        ModuleDriver d ("fx.specenhance", rate);
        setCurve (*d, 0.3f);
        const double quiet = 0.5 * std::pow (10.0, c.quietDb / 20.0);
        const auto y = run (*d, 24000, [&] (int i) {
            const double t = i / rate;
            return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 750.0 * t)
                            + quiet * std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t));
        });
        const std::vector<float> tail (y.begin() + 8000, y.end());
        EXPECT_NEAR (toDb (toneAmplitude (tail, 3000.0, rate) / toneAmplitude (tail, 750.0, rate)), c.expectedDb, 0.5);
    }

    ModuleDriver silent ("fx.specenhance", rate);
    setCurve (*silent, 1.0f);
    for (float v : run (*silent, 8000, [] (int) { return 0.0f; }))
        ASSERT_EQ (v, 0.0f);
}

// With Smooth at 1 the envelopes are the magnitudes themselves, so Main In
// takes Morph In's magnitude bin by bin, by the curve's share of Morph, and
// never more than 8 times its own: 0.1 toward 0.4 gives 0.4, toward 1.6 only
// 0.8, and at Morph 50 % the geometric middle, 0.2.
TEST (SpectralMorph, MainTakesTheMorphInputsEnvelopeUpToEightTimes)
{
    const struct
    {
        float morphLevel, morph;
        double expected;
    } cases[] = { { 0.4f, 100.0f, 0.4 }, { 1.6f, 100.0f, 0.8 }, { 0.4f, 50.0f, 0.2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.morphLevel) + " at " + juce::String (c.morph) + " %");
        ModuleDriver d ("fx.specmorph", rate);
        d.set ("smooth", 1.0f);
        d.set ("morph", c.morph);
        std::vector<float> y;
        for (int i = 0; i < 24000; ++i)
        {
            if (i % 256 == 0)
                d->beginBlock();
            const float w = (float) std::sin (juce::MathConstants<double>::twoPi * 750.0 * i / rate);
            d.inputs[0].left = d.inputs[0].right = 0.1f * w;
            d.inputs[1].left = d.inputs[1].right = c.morphLevel * w;
            y.push_back (d.global().left);
        }
        const std::vector<float> tail (y.begin() + 8000, y.end());
        EXPECT_NEAR (toneAmplitude (tail, 750.0, rate), c.expected, 0.03 * c.expected);
    }
}

// Every bin waits the integer number of hops that Max Time x curve spans, at
// most D - 1 = 1051 hops at 1024 points (D = 539700 / 513): 5 s at 96 kHz is
// cut to 1051 x 256 samples, 2.8 s.
TEST (SpectralDelay, BinsWaitWholeHopsUpToTheRingDepth)
{
    const struct
    {
        double rate;
        float maxTime, curve;
        int hops;
    } cases[] = { { 48000.0, 1.0f, 0.05f, 9 }, { 48000.0, 5.0f, 1.0f, 937 }, { 96000.0, 5.0f, 1.0f, 1051 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.maxTime * c.curve) + " s");
        ModuleDriver d ("fx.specdelay", c.rate);
        d.set ("maxTime", c.maxTime);
        setCurve (*d, c.curve);
        // A Hann-shaped 2 kHz burst centred on sample 1024; the frames add n = 1024 more.
        const int n = 2048 + 256 * c.hops + 4096;
        const auto y = run (*d, n, [&] (int i) {
            if (i >= 2048)
                return 0.0f;
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / 2048.0);
            return (float) (w * std::sin (juce::MathConstants<double>::twoPi * 2000.0 * i / c.rate));
        });
        int loudest = 0;
        for (int i = 0; i < n; ++i)
            if (std::abs (y[(size_t) i]) > std::abs (y[(size_t) loudest]))
                loudest = i;
        EXPECT_NEAR (loudest, 2048 + 256 * c.hops, 200);
        EXPECT_GT (std::abs (y[(size_t) loudest]), 0.5f);
    }
}

TEST (CepstralMorph, NoMorphIsTheCarrierWithBothPathsEquallyLate)
{
    ModuleDriver d ("fx.speccepmorph", rate);
    EXPECT_EQ (d->getLatencySamples(), 4096);
    // The card tells the figure it reports, in the type's own sentence.
    const auto* entry = findModuleType (getModuleRegistry(), "fx.speccepmorph");
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->info.description.endsWith (
        "Flip swaps which input you hear. Adds 4096 samples of latency (reported to the host, but not made up "
        "inside the patch), so keep it in series rather than parallel with a dry path."))
        << entry->info.description;

    // Morph 0: gains of 1, so the wet path is the carrier, as late as the dry one.
    for (float mix : { 0.0f, 100.0f, 50.0f })
    {
        ModuleDriver m ("fx.speccepmorph", rate);
        m.set ("morph", 0.0f);
        m.set ("mix", mix);
        const auto y = run (*m, 16000, [] (int i) { return (float) std::sin (i * 0.03) * 0.3f; }, 2);
        for (int i = 9000; i < 16000; i += 77)
            EXPECT_NEAR (y[(size_t) i], std::sin ((i - 4096) * 0.03) * 0.3, 2e-4) << "mix " << mix;
    }
}

TEST (CepstralMorph, SilentModulatorPullsTheCarrierDownByMaxBoost)
{
    for (float maxBoost : { 12.0f, 24.0f })
    {
        ModuleDriver d ("fx.speccepmorph", rate);
        d.set ("maxBoost", maxBoost);
        std::vector<StereoFrame> in (2), out (1);
        std::vector<float> y;
        for (int i = 0; i < 30000; ++i)
        {
            in[0].left = in[0].right = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 600.0 * i / rate);
            d->process (in.data(), out.data());
            if (i >= 12000)
                y.push_back (out[0].left);
        }
        EXPECT_NEAR (toDb (toneAmplitude (y, 600.0, rate) / 0.3), -maxBoost, 1.0);
    }
}

// Flip makes the modulator the heard signal; Dynamics 0 gives the own input's
// energy back after the envelope transfer, even toward a silent modulator.
TEST (CepstralMorph, FlipHearsTheModulatorAndNoDynamicsKeepsTheLevel)
{
    const struct
    {
        const char* what;
        float flip, morph, dynamics, modulatorLevel;
        double heardHz, heardLevel, goneHz;
    } cases[] = {
        { "flip", 1.0f, 0.0f, 100.0f, 0.2f, 1500.0, 0.2, 600.0 },
        { "no dynamics", 0.0f, 100.0f, 0.0f, 0.0f, 600.0, 0.3, 1500.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ModuleDriver d ("fx.speccepmorph", rate);
        d.set ("flip", c.flip);
        d.set ("morph", c.morph);
        d.set ("dynamics", c.dynamics);
        d.set ("maxBoost", 24.0f);
        std::vector<StereoFrame> in (2), out (1);
        std::vector<float> y;
        for (int i = 0; i < 30000; ++i)
        {
            const double t = juce::MathConstants<double>::twoPi * i / rate;
            in[0].left = in[0].right = 0.3f * (float) std::sin (600.0 * t);
            in[1].left = in[1].right = c.modulatorLevel * (float) std::sin (1500.0 * t);
            d->process (in.data(), out.data());
            if (i >= 12000)
                y.push_back (out[0].left);
        }
        EXPECT_NEAR (toneAmplitude (y, c.heardHz, rate), c.heardLevel, 0.1 * c.heardLevel);
        EXPECT_LT (toneAmplitude (y, c.goneHz, rate), 0.01);
    }
}

// Clarity sets how fine the envelope is read. The modulator is the carrier
// with its 2400 Hz tone 20 dB down: at 200 % every quefrency is kept, the
// envelopes are the spectra themselves and the carrier's 2400 Hz tone goes
// 20 dB down too while 600 Hz keeps its level; at 0 % only 6 quefrencies are
// kept, the narrow dip is spread over the whole envelope and both tones move
// together, their ratio unchanged.
TEST (CepstralMorph, ClarityDecidesHowFineTheEnvelopeMoves)
{
    const struct
    {
        float clarity;
        double expectedDb;
    } cases[] = { { 200.0f, -20.0 }, { 0.0f, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clarity);
        ModuleDriver d ("fx.speccepmorph", rate);
        d.set ("clarity", c.clarity);
        std::vector<StereoFrame> in (2), out (1);
        std::vector<float> y;
        for (int i = 0; i < 40000; ++i)
        {
            const double t = juce::MathConstants<double>::twoPi * i / rate;
            const float low = 0.3f * (float) std::sin (600.0 * t), high = (float) std::sin (2400.0 * t);
            in[0].left = in[0].right = low + 0.3f * high;
            in[1].left = in[1].right = low + 0.03f * high;
            d->process (in.data(), out.data());
            if (i >= 16000)
                y.push_back (out[0].left);
        }
        EXPECT_NEAR (toDb (toneAmplitude (y, 2400.0, rate) / toneAmplitude (y, 600.0, rate)), c.expectedDb, 1.0);
        if (c.clarity == 200.0f)
            EXPECT_NEAR (toneAmplitude (y, 600.0, rate), 0.3, 0.03);
    }
}

// Freeze Mod holds the modulator's envelope from the last frame before it is
// switched on: when the modulator then falls silent, the carrier keeps its
// level; without it the carrier is pulled down by Max Boost.
TEST (CepstralMorph, FreezeModHoldsTheModulatorsEnvelope)
{
    const struct
    {
        float freeze;
        double expectedDb;
    } cases[] = { { 1.0f, 0.0 }, { 0.0f, -24.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.freeze);
        ModuleDriver d ("fx.speccepmorph", rate);
        d.set ("maxBoost", 24.0f);
        std::vector<StereoFrame> in (2), out (1);
        std::vector<float> y;
        for (int i = 0; i < 40000; ++i)
        {
            if (i == 20000)
                d.set ("freeze", c.freeze);
            const float w = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 600.0 * i / rate);
            in[0].left = in[0].right = w;
            in[1].left = in[1].right = i < 20000 ? w : 0.0f;
            d->process (in.data(), out.data());
            if (i >= 30000)
                y.push_back (out[0].left);
        }
        EXPECT_NEAR (toDb (toneAmplitude (y, 600.0, rate) / 0.3), c.expectedDb, 1.0);
    }
}

TEST (SpectralCurveEditor, ClicksDragsAndDoubleClicksSetTheCurvePoints)
{
    ModuleDriver d ("fx.specgate", rate);
    auto& m = static_cast<SpectralModuleBase&> (*d);
    auto editor = m.createExtraContentComponent();
    auto& e = dynamic_cast<SpectralCurveEditor&> (*editor);
    e.setSize (630, 64);
    auto point = [&] (int i) { return d->getKnobValue ("c" + juce::String (i)); };
    auto xOf = [] (int i) { return i * 10; };
    auto yOf = [] (float v) { return (int) std::round ((1.0f - v) * 60.0f + 2.0f); };

    e.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) xOf (5), 0.0f },
                                   {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, &e, &e, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FLOAT_EQ (point (5), 1.0f) << "the top edge is 1";
    e.editAt (xOf (5), 64);
    EXPECT_FLOAT_EQ (point (5), 0.0f) << "the bottom edge is 0";

    // A fast drag from point 10 at 0.2 to point 20 at 0.7 leaves a straight line.
    e.editAt (xOf (10), yOf (0.2f));
    e.editAt (xOf (20), yOf (0.7f));
    for (int i = 10; i <= 20; ++i)
        EXPECT_NEAR (point (i), 0.2f + 0.05f * (float) (i - 10), 0.02f) << i;
    EXPECT_FLOAT_EQ (point (21), 0.3f);

    e.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, 0.0f, 0.0f,
                                          0.0f, 0.0f, &e, &e, juce::Time(), {}, juce::Time(), 2, false));
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (point (i), 0.3f);
}

// Every bin-operation card, the freeze's included, is the curve strip of 64
// pixels, and a click there sets the type's own curve point.
TEST (SpectralCurveEditor, EveryBinOperationCardIsTheCurveStrip)
{
    for (const char* type : { "fx.specgate", "fx.specfilter", "fx.specmorph", "fx.specdelay", "fx.specenhance",
                              "fx.specfreeze" })
    {
        ModuleDriver d (type, rate);
        EXPECT_EQ (d->getExtraContentHeight(), 64) << type;
        EXPECT_EQ (d->getExtraContentWidth(), 0) << type;
        auto editor = d->createExtraContentComponent();
        auto* e = dynamic_cast<SpectralCurveEditor*> (editor.get());
        ASSERT_NE (e, nullptr) << type;
        e->setSize (630, 64);
        e->editAt (100, 64);
        EXPECT_FLOAT_EQ (d->getKnobValue ("c10"), 0.0f) << type;
    }
}

// The strip: the dark background, the input's spectrum from the bottom edge
// and the curve stroked at its level; nothing at all once the module is gone.
TEST (SpectralCurveEditor, PaintsTheSpectrumUnderTheCurve)
{
    auto paint = [] (juce::Component& editor) {
        juce::Image image (juce::Image::ARGB, 630, 64, true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    };

    auto module = std::make_unique<ModuleDriver> ("fx.specgate", rate);
    auto editor = (*module)->createExtraContentComponent();
    editor->setSize (630, 64);

    // Silence: the spectrum lies on the bottom edge; the default curve
    // (0.3) crosses at y = 0.7 * 60 + 2 = 44.
    {
        const auto image = paint (*editor);
        const auto background = image.getPixelAt (300, 20);
        EXPECT_EQ (background.getAlpha(), 153);
        EXPECT_EQ (background.getRed(), 0);
        EXPECT_EQ (image.getPixelAt (3, 60), background);
        const auto curve = image.getPixelAt (315, 44);
        EXPECT_GT (curve.getRed(), 180);
        EXPECT_GT (curve.getAlpha(), 240);
        EXPECT_EQ (image.getPixelAt (315, 30), background);
    }

    // A full-scale 20 Hz sine lifts the leftmost bands, and only those.
    run (**module, 48000, [] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * 20.0 * i / rate); });
    {
        const auto image = paint (*editor);
        const auto low = image.getPixelAt (2, 30);
        EXPECT_GT (low.getBlue(), 60);
        EXPECT_GT (low.getBlue(), low.getRed());
        EXPECT_EQ (image.getPixelAt (600, 60), image.getPixelAt (300, 20));
    }

    module.reset();
    const auto image = paint (*editor);
    for (int x = 0; x < 630; x += 7)
        for (int y = 0; y < 64; y += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (SpectralPitchQuantizer, MovesA440ToBInEveryEngine)
{
    // The map sends A to B: +2 semitones, 493.88 Hz.
    for (float engine : { 0.0f, 1.0f, 2.0f })
    {
        ModuleDriver d ("fx.specquantize", rate);
        d.set ("engine", engine);
        d.set ("map9", 11.0f);
        const auto tone = sineTone (440.0, rate, 48000, 0.5f);
        const auto y = run (*d, 48000, [&] (int i) { return tone[(size_t) i]; });
        std::vector<float> tail (y.begin() + 16384, y.end());
        EXPECT_NEAR (zeroCrossingFrequency (tail, rate), 493.883, 0.5) << "engine " << engine;
        EXPECT_LT (toneAmplitude (tail, 440.0, rate), 0.05 * toneAmplitude (tail, 493.883, rate)) << "engine " << engine;
    }
}

TEST (SpectralPitchQuantizer, HarmonicsFollowTheirFundamentalUnlessTopFoldIsFull)
{
    // A4 with its 2nd and 3rd harmonics (A5, E6); only A moves (+2). The E6
    // harmonic rides along with A4 to 1481.6 Hz; with Top Fold at 100 % it
    // keeps its own class and stays at 1320 Hz.
    for (float topFold : { 0.0f, 100.0f })
    {
        ModuleDriver d ("fx.specquantize", rate);
        d.set ("scale", 17.0f);
        d.set ("map9", 11.0f);
        d.set ("topFold", topFold);
        const auto y = run (*d, 48000, [] (int i) {
            const double t = i / rate, w = juce::MathConstants<double>::twoPi * 440.0 * t;
            return (float) (0.4 * std::sin (w) + 0.2 * std::sin (2 * w) + 0.15 * std::sin (3 * w));
        });
        std::vector<float> tail (y.begin() + 16384, y.end());
        const double moved = toneAmplitude (tail, 1320.0 * std::pow (2.0, 2.0 / 12.0), rate);
        const double stayed = toneAmplitude (tail, 1320.0, rate);
        EXPECT_GT (toneAmplitude (tail, 987.77, rate), 0.1) << "A5 moves by its own class";
        if (topFold == 0.0f)
            EXPECT_GT (moved, 4.0 * stayed);
        else
            EXPECT_GT (stayed, 4.0 * moved);
    }
}

TEST (SpectralPitchQuantizer, ChromaticMapAndDryPathGiveTheInputFourThousandSamplesLate)
{
    for (float mix : { 0.0f, 100.0f })
    {
        ModuleDriver d ("fx.specquantize", rate);
        d.set ("scale", 17.0f); // Chromatic: every class to itself
        d.set ("mix", mix);
        const auto tone = sineTone (523.0, rate, 30000, 0.5f);
        const auto y = run (*d, 30000, [&] (int i) { return tone[(size_t) i]; });
        EXPECT_LT (peakOf (y, 0, 4096), 1e-6f);
        for (int i = 12000; i < 30000; i += 131)
            EXPECT_NEAR (y[(size_t) i], tone[(size_t) i - 4096], 2e-3) << "mix " << mix;
    }
}

// "Air" on the wet path: up to 25 % only the high shelf at 2.5 kHz acts, with
// min(1.4 x air, 1) x 18 dB (6.3 dB at 25 %); lows pass at their level, and
// "Wet Gain" scales the wet path in dB.
TEST (SpectralPitchQuantizer, AirShelvesTheHighsAndWetGainScalesTheWetPath)
{
    const struct
    {
        float air, wetGain;
        double hz, gainDb;
    } cases[] = { { 0.0f, 0.0f, 10000.0, 0.0 }, { 25.0f, 0.0f, 10000.0, 6.3 }, { 25.0f, 0.0f, 100.0, 0.0 },
                  { 0.0f, -6.0f, 1000.0, -6.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.air) + " % at " + juce::String (c.hz) + " Hz");
        ModuleDriver d ("fx.specquantize", rate);
        d.set ("scale", 17.0f); // Chromatic: nothing moves
        d.set ("air", c.air);
        d.set ("wetGain", c.wetGain);
        const auto tone = sineTone (c.hz, rate, 30000, 0.1f);
        const auto y = run (*d, 30000, [&] (int i) { return tone[(size_t) i]; });
        const std::vector<float> tail (y.begin() + 12000, y.end());
        EXPECT_NEAR (toDb (toneAmplitude (tail, c.hz, rate) / 0.1), c.gainDb, 0.35);
    }
}

TEST (SpectralPitchQuantizer, ScalePresetsFillTheMapAndHandEditsTurnThemOff)
{
    // D major: every class to its nearest scale note, halfway going up.
    const auto map = SpectralPitchQuantizerModule::scaleMap (2, 1);
    const int expected[12] = { 1, 1, 2, 4, 4, 6, 6, 7, 9, 9, 11, 11 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (map[(size_t) i], expected[i]) << i;

    ModuleDriver d ("fx.specquantize", rate);
    d.set ("root", 2.0f);
    d.set ("scale", 1.0f);
    EXPECT_EQ (d->getKnobValue ("map0"), 1.0f);
    d.set ("map3", 4.0f); // what the preset already says
    EXPECT_EQ (d->getKnobValue ("scale"), 1.0f);
    d.set ("map3", 2.0f);
    EXPECT_EQ (d->getKnobValue ("scale"), 0.0f);
}

TEST (SpectralPitchQuantizer, MidiHoldsNotesUntilReleased)
{
    ModuleDriver d ("fx.specquantize", rate);
    auto& q = static_cast<SpectralPitchQuantizerModule&> (*d);
    q.handleMidi (juce::MidiMessage::noteOn (1, 60, 0.5f));
    q.handleMidi (juce::MidiMessage::noteOn (1, 64, 0.5f));
    EXPECT_TRUE (q.isNoteHeld (60));
    q.handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0));
    EXPECT_FALSE (q.isNoteHeld (60));
    EXPECT_TRUE (q.isNoteHeld (64));
    q.handleMidi (juce::MidiMessage::controllerEvent (1, 123, 0));
    EXPECT_FALSE (q.isNoteHeld (64));
}

// In Bright a pitch class of which a note is held on Midi In keeps its pitch:
// with A held, A4 stays at 440 Hz although the map sends A to B.
TEST (SpectralPitchQuantizer, BrightPassesTheClassesOfHeldNotes)
{
    const struct
    {
        bool holdA;
        double expectedHz;
    } cases[] = { { true, 440.0 }, { false, 493.883 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.holdA);
        ModuleDriver d ("fx.specquantize", rate);
        d.set ("engine", 2.0f);
        d.set ("map9", 11.0f);
        if (c.holdA)
            static_cast<SpectralPitchQuantizerModule&> (*d).handleMidi (juce::MidiMessage::noteOn (1, 57, 0.8f));
        const auto tone = sineTone (440.0, rate, 48000, 0.5f);
        const auto y = run (*d, 48000, [&] (int i) { return tone[(size_t) i]; });
        const std::vector<float> tail (y.begin() + 16384, y.end());
        EXPECT_NEAR (zeroCrossingFrequency (tail, rate), c.expectedHz, 0.5);
    }
}

// "Pass Quiet" judges a partial against the loudest of the recent frames,
// and a reset forgets them: a tone 60 dB below what played before the reset
// is then the loudest partial there is and moves (A to B); without the reset
// it is quiet against the old peak and keeps its pitch.
TEST (SpectralPitchQuantizer, AResetForgetsThePeakThatPassQuietJudgesBy)
{
    for (const bool resetBetween : { true, false })
    {
        SCOPED_TRACE (resetBetween ? "reset" : "no reset");
        ModuleDriver d ("fx.specquantize", rate);
        d.set ("engine", 2.0f);
        d.set ("map9", 11.0f);
        const auto loud = sineTone (440.0, rate, 24000, 0.5f);
        run (*d, 24000, [&] (int i) { return loud[(size_t) i]; });
        if (resetBetween)
            d->reset();
        const auto quiet = sineTone (440.0, rate, 24000, 0.0005f);
        const auto y = run (*d, 24000, [&] (int i) { return quiet[(size_t) i]; });
        const std::vector<float> tail (y.begin() + 12000, y.end());
        const double moved = toneAmplitude (tail, 493.883, rate), stayed = toneAmplitude (tail, 440.0, rate);
        if (resetBetween)
            EXPECT_GT (moved, 10.0 * stayed);
        else
            EXPECT_GT (stayed, 10.0 * moved);
    }
}

// Mono holds its chord state for eight frames after the last frame with two
// fundamentals, and moves harmonics differently while it lasts (E6 over A4
// takes A's move to B there). A reset forgets it with the rest of the frame
// memory: after a chord and a reset the module answers A4 with E6 sample for
// sample as a new one does.
TEST (SpectralPitchQuantizer, AResetForgetsTheMonoChordState)
{
    const auto chord = [] (int i) {
        const double t = i / rate;
        return (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                        + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 277.18 * t));
    };
    const auto harmonicTone = [] (int i) {
        const double w = juce::MathConstants<double>::twoPi * 440.0 * i / rate;
        return (float) (0.4 * std::sin (w) + 0.3 * std::sin (3 * w));
    };
    ModuleDriver fresh ("fx.specquantize", rate), used ("fx.specquantize", rate);
    for (auto* d : { &fresh, &used })
    {
        d->set ("engine", 0.0f);
        d->set ("scale", 17.0f);
        d->set ("map9", 11.0f);
    }
    run (*used, 24000, chord);
    used->reset();
    const auto expected = run (*fresh, 16384, harmonicTone);
    const auto heard = run (*used, 16384, harmonicTone);
    ASSERT_GT (peakOf (expected, 8192), 0.1f);
    int differing = 0, first = -1;
    for (size_t i = 0; i < expected.size(); ++i)
        if (heard[i] != expected[i] && differing++ == 0)
            first = (int) i;
    EXPECT_EQ (differing, 0) << "first at sample " << first;
}

// The matrix as drawn: each column's target row lit in its row's colour
// (violet at C up to red at B), the unchanged diagonal a little brighter
// than the other cells.
TEST (SpectralPitchQuantizer, PanelLightsEachColumnsTargetInItsRowsColour)
{
    ModuleDriver d ("fx.specquantize", rate);
    SpectralPitchQuantizerPanel panel (*d);
    panel.setSize (300, 214);
    juce::Image image (juce::Image::ARGB, 300, 214, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    const float cw = (300 - 32) / 12.0f, ch = (214 - 28) / 12.0f;
    auto centre = [&] (int column, int row) {
        return image.getPixelAt ((int) ((float) column * cw + 29.0f + cw / 2.0f), (int) ((float) (11 - row) * ch + 15.0f + ch / 2.0f));
    };
    const int defaults[12] = { 8, 8, 10, 10, 1, 1, 1, 3, 3, 3, 6, 6 };
    for (int column = 0; column < 12; ++column)
    {
        const int row = defaults[column];
        const auto expected = juce::Colour::fromHSV (0.75f - (float) row / 11.0f * 0.75f, 0.62f, 0.95f, 1.0f);
        const auto lit = centre (column, row);
        EXPECT_EQ (lit.getAlpha(), 255) << column;
        EXPECT_NEAR (lit.getRed(), expected.getRed(), 2) << column;
        EXPECT_NEAR (lit.getGreen(), expected.getGreen(), 2) << column;
        EXPECT_NEAR (lit.getBlue(), expected.getBlue(), 2) << column;
    }
    // Column 0 targets row 8: its own row 0 is the diagonal, row 5 an ordinary cell.
    EXPECT_GT (centre (0, 0).getBrightness(), centre (0, 5).getBrightness() + 0.02f);
    EXPECT_LT (centre (0, 0).getAlpha(), 255);
}

TEST (SpectralPitchQuantizer, PanelShowsTheMapAndEditsIt)
{
    ModuleDriver d ("fx.specquantize", rate);
    SpectralPitchQuantizerPanel panel (*d);
    panel.setSize (300, 214);
    const int defaults[12] = { 8, 8, 10, 10, 1, 1, 1, 3, 3, 3, 6, 6 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (panel.getShownTarget (i), defaults[i]);

    // Column A (9), row B (11): cell centre.
    const float cw = (300 - 32) / 12.0f, ch = (214 - 28) / 12.0f;
    panel.editAt (9 * cw + 28 + cw / 2, (11 - 11) * ch + 14 + ch / 2);
    EXPECT_EQ (d->getKnobValue ("map9"), 11.0f);
    EXPECT_EQ (panel.getShownTarget (9), 11);

    d.set ("scale", 17.0f);
    panel.refresh();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (panel.getShownTarget (i), i);
}
