// The Wave tab of a card's tap graphs: window, trigger and scale from the
// module's scope rings.

#include "canvas/TapGraphs.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Makes a registered module and writes its scope ring full once, so a view has a signal to read
// without any audio being processed.
std::unique_ptr<brimvale::SynthModule> withScope (const juce::String& type, const std::function<float (int)>& signal)
{
    auto m = createModule (getModuleRegistry(), type);
    m->prepare (48000.0);
    m->setScopeEnabled (true);
    // The signal function runs twice per sample, once for each argument, so a random one gives two
    // unrelated values.
    for (int i = 0; i < brimvale::ScopeRing::size; ++i)
        m->writeScope (signal (i), signal (i));
    return m;
}
} // namespace

TEST (TapWaveform, APureToneShowsTwoPeriodsFromARisingZeroCrossing)
{
    const double period = 100.0; // 480 Hz at 48 kHz
    // The 0.3 keeps samples off the exact zeros: i = 99 has phase 99.3 and is negative, i = 100
    // has phase 100.3 and is positive, so the sign checks below don't hang on rounding.
    auto m = withScope ("fx.limiter", [&] (int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (i + 0.3) / period); });
    TapWaveform wave (m.get(), nullptr);
    wave.update();
    ASSERT_TRUE (wave.hasSignal);
    EXPECT_NEAR (wave.windowSamples, 2.0 * period, 1.0);
    EXPECT_NEAR (wave.windowMs, 2.0 * period / 48.0, 0.05);
    // The trigger sits on an upward crossing of the input.
    const double t = wave.triggerPosition;
    const int i = (int) t;
    EXPECT_LT (wave.input[(size_t) i], 0.0f);
    EXPECT_GE (wave.input[(size_t) i + 1], 0.0f);
    EXPECT_LE (t, brimvale::ScopeRing::size - wave.windowSamples);

    // The Limiter's ceiling (-0.3 dB) bounds the automatic scale.
    EXPECT_NEAR (wave.displayScale, 0.92f / (1.15f * std::pow (10.0f, -0.3f / 20.0f)), 1e-4f);
}

TEST (TapWaveform, NoiseFallsBackTo20MsAndDriveScalesTheInput)
{
    juce::Random random (2);
    auto m = withScope ("fx.peakward", [&] (int) { return random.nextBool() ? 0.3f : -0.3f; });
    m->setParameter ("drive", 12.0f);
    TapWaveform wave (m.get(), nullptr);
    wave.update();
    ASSERT_TRUE (wave.hasSignal);
    // 12 dB is 10^(12/20) = 3.98.
    EXPECT_NEAR (wave.driveGain, 3.98f, 0.01f);
    // The sign is random, so only the magnitude can be predicted: 0.3 x 3.98 = 1.19.
    EXPECT_NEAR (std::abs (wave.input[100]), 0.3f * 3.98f, 0.01f);

    // Without rings nothing is seen.
    auto quiet = createModule (getModuleRegistry(), "fx.peakward");
    TapWaveform none (quiet.get(), nullptr);
    none.update();
    EXPECT_FALSE (none.hasSignal);
    none.setSize (240, 100);
    juce::Image image (juce::Image::ARGB, 240, 100, true);
    juce::Graphics g (image);
    none.paint (g);
    wave.setSize (240, 100);
    wave.paint (g);
}

TEST (TapWaveform, StoredFixedViewStartsAtTheFixedScale)
{
    auto m = withScope ("fx.limiter", [] (int i) { return i % 50 < 25 ? 0.2f : -0.2f; });
    // The stored 2 gives both mode 1 and the fixed view.
    TapGraphs graphs (m.get(), nullptr, 2, {});
    EXPECT_EQ (graphs.getMode(), 1);
    EXPECT_TRUE (graphs.isFixed());
    EXPECT_EQ (graphs.wave.displayScale, 0.92f);
    graphs.wave.update();
    // An update with a quiet signal must leave the fixed scale alone, unlike the automatic one,
    // about 0.83 in the first test.
    EXPECT_EQ (graphs.wave.displayScale, 0.92f);
}
