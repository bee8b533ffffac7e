// The resonance suppressor: cuts only what stands out, by the amount asked,
// and keeps its drawn curve with the patch.

#include "SignalTestSupport.h"
#include "modules/filter/ResonanceSuppressorModule.h"

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

ResonanceSuppressorModule& suppressorOf (ModuleDriver& d) { return dynamic_cast<ResonanceSuppressorModule&> (*d.module); }

struct Run
{
    std::vector<float> out, removed;
};

Run run (ModuleDriver& d, const std::vector<float>& x)
{
    Run r { std::vector<float> (x.size()), std::vector<float> (x.size()) };
    for (size_t i = 0; i < x.size(); ++i)
    {
        d.inputs[0] = { x[i], x[i] };
        d.global();
        r.out[i] = d.outputs[0].left;
        r.removed[i] = d.outputs[1].left;
    }
    return r;
}

// Band 16 of the default 32 bands from 80 Hz to 16 kHz.
const float bandSixteen = ResonanceSuppressorModule::bandCentre (80.0f, 16000.0f, 16, 32);
} // namespace

TEST (ResonanceSuppressor, QuietSoundPassesUntouched)
{
    ModuleDriver d ("filter.resonance", rate);
    const auto x = sineTone (1000.0, rate, 24000, 1.0e-5f); // every band below -90 dB
    const auto r = run (d, x);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (r.out[i], x[i]) << i;
        ASSERT_EQ (r.removed[i], 0.0f) << i;
    }
}

TEST (ResonanceSuppressor, AToneThatStandsOutIsCutByDepth)
{
    const auto x = sineTone (bandSixteen, rate, 48000, 0.5f);
    float cut[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        ModuleDriver d ("filter.resonance", rate);
        d.set ("depth", k == 0 ? 100.0f : 50.0f);
        const auto r = run (d, x);
        cut[k] = suppressorOf (d).shownDepth[16].load();
        EXPECT_GT (cut[k], 1.0f);
        EXPECT_LE (cut[k], 24.0f);
        // The tone comes out lower; what was taken away is on Removed Out.
        const double outDb = toDb (toneAmplitude (r.out, bandSixteen, rate, 24000) / 0.5);
        EXPECT_LT (outDb, -cut[k] + 0.5) << k;
        for (size_t i = 24000; i < x.size(); ++i)
            ASSERT_NEAR (r.removed[i], x[i] - r.out[i], 1e-6f);
    }
    if (cut[0] < 24.0f)
        EXPECT_NEAR (cut[1], cut[0] * 0.5f, 1e-3f);

    // A curve at 0 around the tone forbids the cut there.
    ModuleDriver flat ("filter.resonance", rate);
    auto& s = suppressorOf (flat);
    for (auto& c : s.reactanceCurve)
        c.store (0.0f);
    flat.set ("reactance", 1.0f);
    const auto r = run (flat, x);
    EXPECT_EQ (s.shownDepth[16].load(), 0.0f);
    EXPECT_NEAR (toDb (toneAmplitude (r.out, bandSixteen, rate, 24000) / 0.5), 0.0, 0.01);
}

TEST (ResonanceSuppressor, DeltaPlaysWhatWasRemoved)
{
    ModuleDriver d ("filter.resonance", rate);
    d.set ("delta", 1.0f);
    const auto x = sineTone (bandSixteen, rate, 12000, 0.5f);
    const auto r = run (d, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (r.out[i], r.removed[i]);
    EXPECT_GT (peakOf (r.out, 6000), 0.01f);
}

TEST (ResonanceSuppressor, CurveStateRoundTrips)
{
    ModuleDriver d ("filter.resonance", rate);
    auto& s = suppressorOf (d);
    EXPECT_TRUE (s.saveExtraState().isEmpty()); // flat curves save nothing
    EXPECT_EQ (d->getExtraContentHeight(), 98);
    d.set ("reactance", 1.0f);
    EXPECT_EQ (d->getExtraContentHeight(), 216);

    // Every number is limited to 0..2 (infinities too); a missing one or a "nan" is 1.
    s.restoreExtraState ("curve:3.5,-1,nan,0.25,inf,-inf");
    const float expected[] = { 2.0f, 0.0f, 1.0f, 0.25f, 2.0f, 0.0f, 1.0f };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (s.reactanceCurve[(size_t) i].load(), expected[i]) << i;
    const auto saved = s.saveExtraState();
    EXPECT_TRUE (saved.startsWith ("curve:2.000,0.000,1.000,0.250,2.000,0.000,1.000")) << saved;

    ModuleDriver copy ("filter.resonance", rate);
    suppressorOf (copy).restoreExtraState (saved);
    EXPECT_EQ (suppressorOf (copy).saveExtraState(), saved);

    suppressorOf (copy).restoreExtraState ("something else");
    EXPECT_TRUE (suppressorOf (copy).saveExtraState().isEmpty());
}

TEST (ResonanceSuppressor, SwitchingTo64BandsRestartsTheBands)
{
    ModuleDriver d ("filter.resonance", rate);
    const auto x = sineTone (bandSixteen, rate, 12000, 0.5f);
    run (d, x);
    d.set ("bands", 1.0f);
    std::vector<float> one (17, 0.0f);
    run (d, one);
    auto& s = suppressorOf (d);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (s.shownDepth[(size_t) i].load(), 0.0f) << i; // silence after the restart: nothing cut
    const auto r = run (d, sineTone (ResonanceSuppressorModule::bandCentre (80.0f, 16000.0f, 40, 64), rate, 24000, 0.5f));
    EXPECT_GT (s.shownDepth[40].load(), 1.0f);
    for (float v : r.out)
        ASSERT_TRUE (std::isfinite (v));
}

// The band range at its limits: High below 1.5 x Low tops out at 1.5 x Low, and
// band centres past 0.45 x the sample rate sit there (at 8 kHz, bands 23 to 31
// share 3.6 kHz), so a tone in the range is still found and cut and nothing
// turns to NaN.
TEST (ResonanceSuppressor, BandRangeLimitsStillFindTheTone)
{
    struct Case
    {
        const char* what;
        double sampleRate;
        float low, high, tone;
        int band;
    };
    const Case cases[] = {
        { "High below 1.5 x Low", 48000.0, 1000.0f, 1000.0f, ResonanceSuppressorModule::bandCentre (1000.0f, 1500.0f, 16, 32), 16 },
        { "centres above 0.45 x rate", 8000.0, 80.0f, 16000.0f, ResonanceSuppressorModule::bandCentre (80.0f, 16000.0f, 20, 32), 20 },
    };
    for (const auto& c : cases)
    {
        ModuleDriver d ("filter.resonance", c.sampleRate);
        d.set ("depth", 100.0f);
        d.set ("low", c.low);
        d.set ("high", c.high);
        const auto r = run (d, sineTone (c.tone, c.sampleRate, (int) c.sampleRate, 0.5f));
        for (size_t i = 0; i < r.out.size(); ++i)
            ASSERT_TRUE (std::isfinite (r.out[i])) << c.what << " at " << i;
        EXPECT_GT (suppressorOf (d).shownDepth[(size_t) c.band].load(), 1.0f) << c.what;
        EXPECT_LT (toDb (toneAmplitude (r.out, c.tone, c.sampleRate, (int) c.sampleRate / 2) / 0.5), -1.0) << c.what;
    }
}

// What is listened to and how much of the cut is heard: a patched Side In is the
// key even when it is silent, and Mix scales what the bells take away.
TEST (ResonanceSuppressor, SideKeyAndMixDecideWhatIsTaken)
{
    const auto x = sineTone (bandSixteen, rate, 24000, 0.5f);

    ModuleDriver keyed ("filter.resonance", rate);
    keyed.connect (1); // Side In patched but silent: nothing stands out in the key
    keyed.set ("depth", 100.0f);
    const auto quiet = run (keyed, x);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (quiet.out[i], x[i]) << i;
        ASSERT_EQ (quiet.removed[i], 0.0f) << i;
    }

    ::Run byMix[2];
    const float mixes[] = { 100.0f, 50.0f };
    for (int k = 0; k < 2; ++k)
    {
        ModuleDriver d ("filter.resonance", rate);
        d.set ("depth", 100.0f);
        d.set ("mix", mixes[k]);
        byMix[k] = run (d, x);
    }
    EXPECT_GT (peakOf (byMix[0].removed, 12000), 0.05f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_NEAR (byMix[1].removed[i], 0.5f * byMix[0].removed[i], 1.0e-6f) << i;
        ASSERT_NEAR (byMix[1].out[i], x[i] - byMix[1].removed[i], 1.0e-6f) << i;
    }
}
