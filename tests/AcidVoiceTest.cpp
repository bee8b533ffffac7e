// The acid bass voice through its sound: the note's pitch and tune, slides
// between held notes, the cutoff envelope and its decay, accents (loudness,
// their own decay, the sweep), the VCA's attack, decay and release, key
// tracking and the bounded filter.

#include "SignalTestSupport.h"
#include "modules/osc/AcidVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double acidRate = 48000.0;

// The filter wide open and still: the oscillator's own pitch and level.
AcidVoiceControls acidOpenFilter()
{
    AcidVoiceControls x;
    x.cutoff = 1.0;
    x.resonance = 0.0;
    x.envMod = 0.0;
    x.decay = 0.0;
    x.accent = 0.0;
    return x;
}

std::vector<float> acidPlay (AcidVoice& v, const AcidVoiceControls& x, int count, double pm = 0.0)
{
    std::vector<float> out ((size_t) count);
    for (auto& s : out)
        s = v.render (x, pm);
    return out;
}

std::vector<float> acidNote (const AcidVoiceControls& x, double hz, bool accent, int count, int waveform = 0,
                         double tuneOctaves = 0.0)
{
    AcidVoice v;
    v.prepare (acidRate);
    v.setWaveform (waveform);
    v.setTune (tuneOctaves);
    v.startNote (hz, accent, false, x);
    return acidPlay (v, x, count);
}

size_t acidAt (double seconds) { return (size_t) (seconds * acidRate); }

// How bright a stretch sounds: the level of its slope against its own level,
// so it follows the cutoff and not the loudness.
double acidBrightness (const std::vector<float>& x, size_t from, size_t to)
{
    double d = 0.0, s = 0.0;
    for (size_t i = from + 1; i < to; ++i)
    {
        d += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        s += (double) x[i] * x[i];
    }
    return std::sqrt (d / std::max (s, 1e-30));
}

// Windows of two periods of a 60 Hz note (800 samples each at 48 kHz), so a
// window's brightness does not depend on where in the cycle it starts.
constexpr double acidLowNote = 60.0;
constexpr size_t acidWindow = 1600;

double acidBrightnessAt (const std::vector<float>& x, double seconds)
{
    const size_t from = acidAt (seconds);
    return acidBrightness (x, from, from + acidWindow);
}

// The first time from `from` on at which the brightness has fallen to
// `threshold` (the time of the middle of that window).
double acidBrightnessFallTime (const std::vector<float>& x, double threshold, double from)
{
    for (size_t i = acidAt (from); i + acidWindow < x.size(); i += acidWindow / 8)
        if (acidBrightness (x, i, i + acidWindow) <= threshold)
            return (double) (i + acidWindow / 2) / acidRate;
    return 1e9;
}
} // namespace

//==============================================================================
TEST (AcidVoice, PlaysTheNotesPitchWithTheTuneInOctaves)
{
    struct Case
    {
        int waveform;
        double hz, tuneOctaves, expected;
    };
    const Case cases[] = {
        { 0, 110.0, 0.0, 110.0 }, { 1, 110.0, 0.0, 110.0 },    { 0, 55.0, 1.0, 110.0 },
        { 1, 440.0, -1.0, 220.0 }, { 0, 220.0, 7.0 / 12.0, 220.0 * std::pow (2.0, 7.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.waveform) + " " + juce::String (c.hz) + " Hz tune " + juce::String (c.tuneOctaves));
        const auto out = acidNote (acidOpenFilter(), c.hz, false, acidAt (0.6), c.waveform, c.tuneOctaves);
        ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (float s) { return std::isfinite (s); }));
        EXPECT_GT (rmsOf (out, acidAt (0.1), acidAt (0.6)), 0.05);
        const double f = strongestFrequencyNear (out, acidRate, c.expected, 0.08, acidAt (0.1));
        EXPECT_NEAR (centsBetween (f, c.expected), 0.0, 3.0) << f << " Hz";
    }

    // A phase modulation of one whole cycle changes nothing.
    AcidVoice a, b;
    a.prepare (acidRate);
    b.prepare (acidRate);
    a.startNote (110.0, false, false, acidOpenFilter());
    b.startNote (110.0, false, false, acidOpenFilter());
    const auto plain = acidPlay (a, acidOpenFilter(), 4800, 0.0);
    const auto wrapped = acidPlay (b, acidOpenFilter(), 4800, 1.0);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR (plain[i], wrapped[i], 1e-4f) << i;
}

TEST (AcidVoice, ASlideGlidesExponentiallyFromTheSoundingNoteWithoutRestrikingIt)
{
    auto x = acidOpenFilter();
    x.cutoff = 0.25; // about 157 Hz: nearly a sine, so zero crossings read the pitch
    x.decay = 1.0;
    x.envMod = 1.0;
    const double slideSeconds = 0.05;

    auto startThenSecond = [&] (bool slide) {
        AcidVoice v;
        v.prepare (acidRate);
        v.setSlideTime (slideSeconds);
        v.startNote (110.0, false, false, x);
        auto out = acidPlay (v, x, acidAt (0.3));
        v.startNote (220.0, false, slide, x);
        const auto second = acidPlay (v, x, acidAt (0.5));
        out.insert (out.end(), second.begin(), second.end());
        return out;
    };
    const auto slid = startThenSecond (true);
    const auto struck = startThenSecond (false);
    const size_t t0 = acidAt (0.3);

    auto frequencyIn = [] (const std::vector<float>& y, size_t from, size_t to) {
        return zeroCrossingFrequency (std::vector<float> (y.begin() + (long) from, y.begin() + (long) to), acidRate);
    };
    // Struck: the new pitch at once. Slid: on its way, a third of an octave
    // left after one slide time (e^-1 of the octave), then at the new pitch.
    EXPECT_NEAR (frequencyIn (struck, t0 + acidAt (0.005), t0 + acidAt (0.045)) / 220.0, 1.0, 0.03);
    EXPECT_LT (frequencyIn (slid, t0, t0 + acidAt (0.02)), 180.0);
    const double midway = frequencyIn (slid, t0 + acidAt (0.04), t0 + acidAt (0.06));
    EXPECT_NEAR (std::log2 (220.0 / midway), std::exp (-1.0), 0.08) << midway << " Hz";
    EXPECT_NEAR (frequencyIn (slid, t0 + acidAt (0.35), t0 + acidAt (0.5)) / 220.0, 1.0, 0.01);

    // A struck note restarts the cutoff envelope; a slide lets it run on.
    const size_t w = acidAt (0.02);
    EXPECT_GT (acidBrightness (struck, t0 + acidAt (0.01), t0 + acidAt (0.01) + w),
               1.3 * acidBrightness (slid, t0 + acidAt (0.01), t0 + acidAt (0.01) + w));

    // Without a sounding note a slide request is a plain note.
    AcidVoice idle;
    idle.prepare (acidRate);
    idle.setSlideTime (slideSeconds);
    idle.startNote (220.0, false, true, x);
    const auto fresh = acidPlay (idle, x, acidAt (0.1));
    EXPECT_NEAR (frequencyIn (fresh, acidAt (0.01), acidAt (0.1)) / 220.0, 1.0, 0.03);
}

TEST (AcidVoice, DecayKnobSetsHowLongTheCutoffEnvelopeLasts)
{
    // Decay 0, 0.4 and 1 give about 0.057, 0.22 and 1.06 s of envelope: the
    // time the sound takes to dull down to a given brightness scales with it.
    auto x = acidOpenFilter();
    x.cutoff = 0.0;
    x.envMod = 1.0;
    const double decays[3] = { 0.0, 0.4, 1.0 };
    std::vector<float> notes[3];
    for (int i = 0; i < 3; ++i)
    {
        x.decay = decays[i];
        notes[i] = acidNote (x, acidLowNote, false, acidAt (3.0));
    }
    const double open = acidBrightnessAt (notes[2], 0.01), closed = acidBrightnessAt (notes[0], 1.0);
    ASSERT_GT (open, 2.0 * closed) << "the envelope opens the filter";
    const double threshold = std::sqrt (open * closed);
    double fall[3];
    for (int i = 0; i < 3; ++i)
        fall[i] = acidBrightnessFallTime (notes[i], threshold, 0.0);
    EXPECT_NEAR (fall[1] / fall[0], 0.22 / 0.057, 0.35 * 0.22 / 0.057);
    EXPECT_NEAR (fall[2] / fall[1], 1.06 / 0.22, 0.35 * 1.06 / 0.22);
}

TEST (AcidVoice, AccentsAreLouderSweepTheCutoffAndDecayOnTheirOwnTime)
{
    // Louder: the accent boost of the VCA.
    auto x = acidOpenFilter();
    x.accent = 1.0;
    const auto plain = acidNote (x, 55.0, false, acidAt (0.3));
    const auto accented = acidNote (x, 55.0, true, acidAt (0.3));
    EXPECT_GT (rmsOf (accented, 0, acidAt (0.03)), 2.0 * rmsOf (plain, 0, acidAt (0.03)));
    // ... and the boost dies away (about 66 ms) while the note holds.
    EXPECT_NEAR (rmsOf (accented, acidAt (0.25), acidAt (0.3)) / rmsOf (plain, acidAt (0.25), acidAt (0.3)), 1.0, 0.25);
    // With the accent knob at 0 there is no boost.
    auto none = x;
    none.accent = 0.0;
    EXPECT_NEAR (rmsOf (acidNote (none, 55.0, true, acidAt (0.05)), 0, acidAt (0.05)) / rmsOf (acidNote (none, 55.0, false, acidAt (0.05)), 0, acidAt (0.05)),
                 1.0, 0.15);

    // Brighter: the sweep adds to the cutoff (the brightness is measured
    // against the note's own level).
    auto sweep = acidOpenFilter();
    sweep.cutoff = 0.25;
    sweep.envMod = 0.5;
    sweep.accent = 1.0;
    sweep.decay = 1.0;
    sweep.accentDecay = 4.0;
    const auto swept = acidNote (sweep, 55.0, true, acidAt (0.2));
    const auto unswept = acidNote (sweep, 55.0, false, acidAt (0.2));
    EXPECT_GT (acidBrightness (swept, acidAt (0.03), acidAt (0.08)), 1.3 * acidBrightness (unswept, acidAt (0.03), acidAt (0.08)));

    // An accented note's envelope runs on the accent decay (about 0.084 s
    // times accDecay), whatever the decay knob says.
    auto timing = acidOpenFilter();
    timing.cutoff = 0.0;
    timing.envMod = 1.0;
    timing.accent = 0.0;
    timing.accentDecay = 1.0;
    timing.decay = 0.0;
    const auto shortDecayKnob = acidNote (timing, acidLowNote, true, acidAt (0.5));
    timing.decay = 1.0;
    const auto longDecayKnob = acidNote (timing, acidLowNote, true, acidAt (0.5));
    for (size_t i = 0; i < shortDecayKnob.size(); ++i)
        ASSERT_EQ (shortDecayKnob[i], longDecayKnob[i]) << i;
    const double open = acidBrightnessAt (shortDecayKnob, 0.01), closed = acidBrightnessAt (shortDecayKnob, 0.45);
    ASSERT_GT (open, 2.0 * closed);
    const double threshold = std::sqrt (open * closed);
    timing.accentDecay = 0.25;
    const double quick = acidBrightnessFallTime (acidNote (timing, acidLowNote, true, acidAt (1.0)), threshold, 0.005);
    timing.accentDecay = 4.0;
    const double slow = acidBrightnessFallTime (acidNote (timing, acidLowNote, true, acidAt (3.0)), threshold, 0.005);
    // 16 times the decay time: far more than 4 times the time to a given brightness.
    EXPECT_GT (slow, 4.0 * quick);
}

TEST (AcidVoice, TheVcaAttacksDecaysWhileHeldAndReleasesToSilence)
{
    auto x = acidOpenFilter();
    AcidVoice v;
    v.prepare (acidRate);
    v.startNote (110.0, false, false, x);
    const auto held = acidPlay (v, x, acidAt (1.2));
    // A few milliseconds of attack, then a slow decay (about 1.87 s) while held.
    EXPECT_LT (rmsOf (held, 0, acidAt (0.002)), 0.5 * rmsOf (held, acidAt (0.02), acidAt (0.03)));
    const double decayed = rmsOf (held, acidAt (1.1), acidAt (1.2)) / rmsOf (held, acidAt (0.1), acidAt (0.2));
    EXPECT_NEAR (decayed, std::exp (-1.0 / 1.874), 0.05);

    // Release (about 6 ms): silent within a few tens of milliseconds, then idle, then exactly 0.
    v.releaseGate();
    const auto released = acidPlay (v, x, acidAt (0.15));
    EXPECT_LT (rmsOf (released, acidAt (0.04), acidAt (0.05)), 1e-3 * rmsOf (held, acidAt (1.1), acidAt (1.2)));
    EXPECT_TRUE (v.isIdle());
    EXPECT_EQ (v.render (x, 0.0), 0.0f);
}

TEST (AcidVoice, KeyTrackingMovesTheCutoffAnOctavePerOctaveAbove65Hz)
{
    auto x = acidOpenFilter();
    x.cutoff = 0.5; // about 272 Hz
    auto thirdOverFirst = [] (const std::vector<float>& y, double hz) {
        return toneAmplitude (y, 3.0 * hz, acidRate, acidAt (0.2)) / toneAmplitude (y, hz, acidRate, acidAt (0.2));
    };

    // At 65.4 Hz tracking changes nothing.
    auto tracked = x;
    tracked.keyTrack = 1.0;
    const auto low0 = acidNote (x, 65.406, false, acidAt (0.5));
    const auto low1 = acidNote (tracked, 65.406, false, acidAt (0.5));
    EXPECT_NEAR (thirdOverFirst (low1, 65.406) / thirdOverFirst (low0, 65.406), 1.0, 0.02);

    // Two octaves up the tracked cutoff is two octaves higher: the third
    // harmonic (785 Hz) comes through.
    const double c4 = 261.63;
    const auto high0 = acidNote (x, c4, false, acidAt (0.5));
    const auto high1 = acidNote (tracked, c4, false, acidAt (0.5));
    EXPECT_GT (thirdOverFirst (high1, c4), 4.0 * thirdOverFirst (high0, c4));
}

TEST (AcidVoice, CutoffAndResonanceShapeTheFilterAndExtremesStayBounded)
{
    // The cutoff knob opens the filter (about 156 Hz at 0 to 1091 Hz at 1).
    double previous = 0.0;
    for (double cutoff : { 0.25, 0.5, 0.75, 1.0 })
    {
        auto x = acidOpenFilter();
        x.cutoff = cutoff;
        const auto out = acidNote (x, 55.0, false, acidAt (0.3));
        const double b = acidBrightness (out, acidAt (0.1), acidAt (0.3));
        EXPECT_GT (b, 1.15 * previous) << cutoff;
        previous = b;
    }

    // Resonance lifts the partials near the cutoff over their neighbours far below it.
    auto x = acidOpenFilter();
    x.cutoff = 0.5;
    auto peakOverFundamental = [&] (double resonance) {
        x.resonance = resonance;
        const auto out = acidNote (x, 55.0, false, acidAt (0.5));
        const WindowedSpectrum s (out, acidRate, acidAt (0.1), acidAt (0.5));
        double best = -1e9;
        for (int h = 3; h <= 8; ++h)
            best = std::max (best, s.level (55.0 * h));
        return best - s.level (55.0);
    };
    const double resonant = peakOverFundamental (0.9), plain = peakOverFundamental (0.0);
    EXPECT_GT (resonant, plain + 6.0);

    // Full drive and resonance with a hot phase modulation: finite and bounded.
    auto hot = acidOpenFilter();
    hot.resonance = 1.0;
    hot.drive = 1.0;
    hot.envMod = 1.0;
    hot.accent = 1.0;
    AcidVoice v;
    v.prepare (acidRate);
    v.setWaveform (1);
    v.startNote (41.2, true, false, hot);
    float peak = 0.0f;
    for (int i = 0; i < acidAt (1.0); ++i)
    {
        const float s = v.render (hot, 0.3 * std::sin (i * 0.01));
        ASSERT_TRUE (std::isfinite (s)) << i;
        peak = std::max (peak, std::abs (s));
    }
    EXPECT_LT (peak, 8.0f);
    EXPECT_GT (peak, 0.05f);
}
