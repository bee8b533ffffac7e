// The spectral freeze effect: transparent at full character, holds a spectrum
// while frozen, and never amplifies silence.

#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<SynthModule> makeFreeze()
{
    auto m = createModule (getModuleRegistry(), "fx.specfreeze");
    if (m != nullptr)
        m->prepare (rate);
    return m;
}

// Runs n samples, calling `before` at each sample index first (to flip knobs).
std::vector<float> run (SynthModule& module, int n, const std::function<float (int)>& input,
                        const std::function<void (int)>& before = {})
{
    StereoFrame in {}, out[2] {};
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        if (before)
            before (i);
        if (i % 32 == 0)
            module.beginBlock();
        in.left = in.right = input (i);
        module.process (&in, out);
        y[(size_t) i] = out[0].left;
    }
    return y;
}

float sine (double hz, int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate); }
} // namespace

TEST (SpectralFreeze, FullCharacterWithoutGainMatchIsTransparent)
{
    auto m = makeFreeze();
    ASSERT_NE (m, nullptr);
    m->setParameter ("character", 100.0f);
    m->setParameter ("gainMatch", 0.0f);
    m->setParameter ("dryWet", 100.0f);
    const auto input = [] (int i) { return sine (440.0, i) + 0.3f * sine (1234.0, i); };
    const auto y = run (*m, 12000, input);
    const int n = m->getLatencySamples();
    float worst = 0.0f;
    for (int i = 4 * n; i < 12000; ++i)
        worst = std::max (worst, std::abs (y[(size_t) i] - input (i - n)));
    EXPECT_LT (worst, 1e-3f);
}

TEST (SpectralFreeze, StaticHoldKeepsTheCapturedSpectrumAfterTheInputChanges)
{
    for (const char* mode : { "hold", "follow" })
    {
        auto m = makeFreeze();
        const bool follow = juce::String (mode) == "follow";
        m->setParameter ("character", 100.0f);
        m->setParameter ("dryWet", 100.0f);
        m->setParameter ("freezeMode", follow ? 3.0f : 0.0f);
        // 440 Hz for 0.5 s, freeze, then 2 kHz at a tenth of the level.
        const auto input = [] (int i) { return i < 24000 ? sine (440.0, i) : 0.1f * sine (2000.0, i); };
        const auto y = run (*m, 72000, input, [&] (int i) {
            if (i == 20000)
                m->setParameter ("freeze", 1.0f);
        });
        const std::vector<float> tail (y.begin() + 48000, y.end());
        const double held = toneAmplitude (tail, 440.0, rate), leaked = toneAmplitude (tail, 2000.0, rate);
        // Hold keeps the captured level; Follow rescales it toward the live 0.05.
        if (follow)
            EXPECT_NEAR (held, 0.05, 0.02) << mode;
        else
            EXPECT_GT (held, 0.3) << mode;
        EXPECT_LT (leaked, held * 0.05) << mode;
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v));
        // Releasing returns to the live input at once.
        const auto after = run (*m, 24000, [&] (int i) { return input (72000 + i); }, [&] (int i) {
            if (i == 0)
                m->setParameter ("freeze", 0.0f);
        });
        const std::vector<float> live (after.begin() + 12000, after.end());
        EXPECT_GT (toneAmplitude (live, 2000.0, rate), 5.0 * toneAmplitude (live, 440.0, rate)) << mode;
    }
}

TEST (SpectralFreeze, SilenceStaysSilentInEveryMode)
{
    for (int mode = 0; mode <= 6; ++mode)
    {
        auto m = makeFreeze();
        m->setParameter ("character", 0.0f);
        m->setParameter ("freezeMode", (float) mode);
        m->setParameter ("dryWet", 100.0f);
        const auto y = run (*m, 20000, [] (int) { return 0.0f; }, [&] (int i) {
            if (i == 5000)
                m->setParameter ("freeze", 1.0f);
        });
        EXPECT_LT (peakOf (y), 1e-5f) << "mode " << mode;
    }
}

// While frozen, Static Hold keeps the captured spectrum; Evolving Hold drifts
// the held magnitudes toward the live ones by Evolve Rate each hop (none at
// 0 %, all the way at 100 %); Continuous Hold plays the live magnitudes on the
// held phase advance. 440 Hz is captured, then the input turns to 2 kHz at a
// tenth of the level: what is left of 440 Hz shows which magnitudes play.
TEST (SpectralFreeze, HoldModesKeepDriftOrFollowTheMagnitudes)
{
    struct Case
    {
        const char* name;
        float mode, evolve;
        bool holds440;
    };
    const Case cases[] = {
        { "static", 0.0f, 5.0f, true },
        { "evolving at 0 %", 1.0f, 0.0f, true },
        { "evolving at 100 %", 1.0f, 100.0f, false },
        { "continuous", 2.0f, 5.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = makeFreeze();
        m->setParameter ("character", 100.0f);
        m->setParameter ("dryWet", 100.0f);
        m->setParameter ("diffusion", 0.0f);
        m->setParameter ("freezeMode", c.mode);
        m->setParameter ("evolveRate", c.evolve);
        const auto input = [] (int i) { return i < 24000 ? sine (440.0, i) : 0.1f * sine (2000.0, i); };
        const auto y = run (*m, 72000, input, [&] (int i) {
            if (i == 20000)
                m->setParameter ("freeze", 1.0f);
        });
        const std::vector<float> tail (y.begin() + 48000, y.end());
        const double held = toneAmplitude (tail, 440.0, rate);
        if (c.holds440)
            EXPECT_GT (held, 0.3);
        else
            EXPECT_LT (held, 0.02);
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v));
    }
}

// Stretch takes a snapshot when freeze engages and another every Stretch Time
// (0.25 s: 47 hops of 256 at 48 kHz), blending from one to the next: the
// captured 440 Hz plays on until the next snapshot, which catches the 2 kHz
// that followed, and is gone once the blend has reached it.
TEST (SpectralFreeze, StretchBlendsFromSnapshotToSnapshot)
{
    auto m = makeFreeze();
    m->setParameter ("character", 100.0f);
    m->setParameter ("dryWet", 100.0f);
    m->setParameter ("freezeMode", 6.0f);
    m->setParameter ("stretchTime", 0.25f);
    const auto input = [] (int i) { return i < 24000 ? sine (440.0, i) : 0.1f * sine (2000.0, i); };
    const auto y = run (*m, 72000, input, [&] (int i) {
        if (i == 20000)
            m->setParameter ("freeze", 1.0f);
    });
    const std::vector<float> captured (y.begin() + 24000, y.begin() + 30000), later (y.begin() + 48000, y.end());
    EXPECT_GT (toneAmplitude (captured, 440.0, rate), 0.3) << "the first snapshot plays";
    EXPECT_LT (toneAmplitude (later, 440.0, rate), 0.02) << "the later snapshots hold the new input";
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
}
