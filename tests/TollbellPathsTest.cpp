// What each of Tollbell's knobs does to the ringing, heard through the whole
// processor: the decay each engine gives a struck resonator (bank-wide,
// per resonator and with the pitch-constant decay), the input filter's
// response, the tuning, level and place of resonators 2 to 7, the chorus
// LFO of Crisp, the odd harmonics of "Odd" and a MIDI note in place of a
// resonator's pitch.

#include "SignalTestSupport.h"
#include "TollbellTestRig.h"
#include "hosted/tollbell/WaveguideEngines.h"

#include <gtest/gtest.h>

#include <complex>

using namespace brvl_tollbell;
using namespace TollbellTest;
using namespace brimvale::test;

namespace
{
constexpr double bellRate = 48000.0;
constexpr double bellPi = juce::MathConstants<double>::pi;

double bellNoteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

using BellSettings = std::vector<std::pair<const char*, float>>;

// A fresh processor on `engine` with these settings of its own set. The
// switch to the engine carries Modelled's tuning (C3) into its set, so a
// test that wants another note sets it.
std::unique_ptr<TollbellAudioProcessor> makeBell (int engine, const BellSettings& settings)
{
    auto p = std::make_unique<TollbellAudioProcessor>();
    set (*p, "engine", (float) engine); // before preparing: only this engine runs
    p->prepareToPlay (bellRate, 256);
    for (const auto& [id, value] : settings)
        set (*p, engineIdPrefix (engine) + id, value);
    return p;
}

// The magnitude of one frequency in x[from, from + length) under a Hann
// window, linear.
double bellAmplitude (const std::vector<float>& x, double frequency, size_t from, size_t length)
{
    const WindowedSpectrum spectrum (x, bellRate, from, from + length);
    return std::pow (10.0, spectrum.level (frequency) / 20.0);
}
} // namespace

// A resonator struck once rings down by the same factor on every trip round
// its loop. The waveguides lose g times the three-tap smoother and the two
// lowpasses at the fundamental, (1 + cos W) / 2 and (1 - k) / |1 - k e^-jW|
// (g, k1 and k2 of note 48, decay 75, colour 45 at 48 kHz: 0.9751, 0.8249
// and 0.2234 for Modelled, 0.8250 and 0.2273 for Dark, g 0.9738 with the
// pitch-constant decay); the combs fb = (decay / 100)^0.25, scaled by
// (261.63 / f)^0.3 when constant and held to 0.9999, times their lowpass
// with tone = colour / 100 x 0.69 + 0.3. With "Res Mode" on, a resonator's
// own decay, colour and const replace the bank's.
TEST (TollbellPaths, EachEngineRingsDownByItsLoopLossPerPeriod)
{
    struct Case
    {
        const char* name;
        int engine;
        BellSettings settings;
        double note;
        bool waveguide;
        double g, k1OrTone, k2;
    };
    const BellSettings combAt60 = { { "res1_note", 60.0f }, { "decay", 80.0f }, { "color", 52.0f } };
    auto with = [] (BellSettings base, BellSettings more) {
        base.insert (base.end(), more.begin(), more.end());
        return base;
    };
    const double crispOwnTone = 74.2 / 100.0 * 0.69 + 0.3;
    // Another colour: the loop that colour gives (pinned to its Part's
    // numbers at colour 45 elsewhere), so that the ring shows the colour
    // reaches it.
    const auto bright = computeWaveguideLoop (false, bellRate, 48.0, 75.0, 90.0, false, false);
    const auto brightDark = computeWaveguideLoop (true, bellRate, 48.0, 75.0, 90.0, false, false);
    const Case cases[] = {
        { "Modelled at its defaults", 0, {}, 48, true, 0.9751, 0.8249, 0.2234 },
        { "Modelled, resonator's own decay and colour",
          0,
          { { "decay", 20.0f },
            { "color", 90.0f },
            { "res1_decay", 75.0f },
            { "res1_color", 45.0f },
            { "per_res_mode", 1.0f } },
          48,
          true,
          0.9751,
          0.8249,
          0.2234 },
        { "Modelled, constant decay", 0, { { "const_mode", 1.0f } }, 48, true, 0.9738, 0.8249, 0.2234 },
        { "Modelled, resonator's own constant decay",
          0,
          { { "res1_decay", 75.0f }, { "res1_color", 45.0f }, { "res1_const", 1.0f }, { "per_res_mode", 1.0f } },
          48,
          true,
          0.9738,
          0.8249,
          0.2234 },
        { "Modelled, resonator 2 alone with its own decay and colour",
          0,
          { { "decay", 20.0f },
            { "color", 90.0f },
            { "res1_enabled", 0.0f },
            { "res2_enabled", 1.0f },
            { "res2_decay", 75.0f },
            { "res2_color", 45.0f },
            { "per_res_mode", 1.0f } },
          48,
          true,
          0.9751,
          0.8249,
          0.2234 },
        { "Dark at its defaults", 3, {}, 48, true, 0.9751, 0.8250, 0.2273 },
        { "Modelled, colour 90", 0, { { "color", 90.0f } }, 48, true, bright.g, bright.k1, bright.k2 },
        { "Dark, colour 90", 3, { { "color", 90.0f } }, 48, true, brightDark.g, brightDark.k1, brightDark.k2 },
        { "Native, decay 80, colour 52", 1, combAt60, 60, false, std::pow (0.8, 0.25), 0.6588, 0 },
        { "Native, colour 0", 1, with (combAt60, { { "color", 0.0f } }), 60, false, std::pow (0.8, 0.25), 0.3, 0 },
        { "Native, constant decay at 72", 1, with (combAt60, { { "res1_note", 72.0f }, { "const_mode", 1.0f } }), 72,
          false, 0.76818, 0.6588, 0 },
        { "Native, constant decay at 72, colour 0", 1,
          with (combAt60, { { "res1_note", 72.0f }, { "const_mode", 1.0f }, { "color", 0.0f } }), 72, false, 0.76818,
          0.3, 0 },
        { "Native, constant decay at 64", 1, with (combAt60, { { "res1_note", 64.0f }, { "const_mode", 1.0f } }), 64,
          false, std::pow (0.8, 0.25) * std::pow (261.63 / 329.6276, 0.3), 0.6588, 0 },
        { "Native, constant decay at 55, held at 0.9999", 1,
          with (combAt60, { { "res1_note", 55.0f }, { "const_mode", 1.0f } }), 55, false, 0.9999, 0.6588, 0 },
        { "Native, resonator 2 alone at its own decay 50 and colour 50", 1,
          with (combAt60, { { "res1_enabled", 0.0f }, { "res2_enabled", 1.0f }, { "per_res_mode", 1.0f } }), 60, false,
          std::pow (0.5, 0.25), 0.5 * 0.69 + 0.3, 0 },
        { "Crisp, constant decay at 72", 2, with (combAt60, { { "res1_note", 72.0f }, { "const_mode", 1.0f } }), 72,
          false, 0.76818, 0.6588, 0 },
        { "Crisp at its defaults", 2, { { "res1_note", 60.0f } }, 60, false, std::pow (0.8, 0.25), 0.6588, 0 },
        { "Crisp, resonator's own decay 95 and colour 74.2",
          2,
          { { "res1_note", 60.0f }, { "per_res_mode", 1.0f } },
          60,
          false,
          std::pow (0.95, 0.25),
          crispOwnTone,
          0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeBell (c.engine, c.settings);
        // A small click on the left input: the combs' tanh stays linear.
        const auto out = run (*p, 96000, 256, [] (int i, int ch) { return i == 0 && ch == 0 ? 0.05f : 0.0f; });
        ASSERT_TRUE (TollbellTest::allFinite (out.left));

        const double f0 = bellNoteHz (c.note), w = 2.0 * bellPi * f0 / bellRate;
        const std::complex<double> z1 = std::polar (1.0, -w);
        auto lowpass = [&] (double k) { return std::abs ((1.0 - k) / (1.0 - k * z1)); };
        const double perPeriod = c.waveguide ? c.g * (1.0 + std::cos (w)) / 2.0 * lowpass (c.k1OrTone) * lowpass (c.k2)
                                             : c.g * std::abs (c.k1OrTone / (1.0 - (1.0 - c.k1OrTone) * z1));

        // Two stretches of eight periods, from two periods after the click
        // (later, Native's slow DC tracker would leave more than the ring),
        // far enough apart for the loss to show: a quarter of the way down in
        // level, or as far as the ring was run.
        const size_t length = (size_t) (8.0 * bellRate / f0), from = (size_t) (2.0 * bellRate / f0);
        const double periods = std::max (20.0, std::log (0.25) / std::log (perPeriod));
        const size_t later =
            from + std::min ((size_t) std::lround (periods * bellRate / f0), out.left.size() - length - from);
        const double first = bellAmplitude (out.left, f0, from, length);
        const double second = bellAmplitude (out.left, f0, later, length);
        ASSERT_GT (first, 1e-5);
        const double elapsed = (double) (later - from) * f0 / bellRate; // in periods
        const double measured = std::pow (second / first, 1.0 / elapsed);
        EXPECT_NEAR (measured, perPeriod, 5e-4) << "the fundamental falls by " << measured << " a period";
    }
}

// The input filter through the whole processor: with no feedback each
// engine passes its (small) input once, so the level of a steady tone with
// the filter on over the level with it off is the filter's response. The
// waveguides' filter is the cookbook biquad (its analogue shapes on the
// warped axis: Q 0.7071 for low and high pass, 2/3 for band pass and
// notch); the combs' is the state-variable filter with f = corner / (rate /
// 2) and damping 0.7, whose low-pass output is f^2 z^-1 / den, band-pass
// f (1 - z^-1) / den and high-pass (1 - z^-1)^2 / den, with den = (1 -
// z^-1)^2 + f^2 z^-1 + q f z^-1 (1 - z^-1) and q = 0.7 / (1 - f) + 0.7;
// the notch is low plus high.
TEST (TollbellPaths, TheInputFilterShapesWhatReachesTheResonators)
{
    const double corner = 1000.0;
    auto waveguide = [&] (int type, double hz) {
        return waveguideFilterShape (type, std::tan (bellPi * hz / bellRate) / std::tan (bellPi * corner / bellRate));
    };
    auto stateVariable = [&] (int type, double hz) {
        const double f = corner / (bellRate / 2.0), q = 0.7 / (1.0 - f) + 0.7;
        const std::complex<double> z1 = std::polar (1.0, -2.0 * bellPi * hz / bellRate), d = 1.0 - z1;
        const auto den = d * d + f * f * z1 + q * f * z1 * d;
        const auto low = f * f * z1 / den, band = f * d / den, high = d * d / den;
        switch (type)
        {
            case 0: return std::abs (low);
            case 1: return std::abs (high);
            case 2: return std::abs (band);
            default: return std::abs (low + high);
        }
    };
    for (int engine = 0; engine < numEngines; ++engine)
        for (double hz : { 250.0, 1000.0, 4000.0 })
        {
            auto level = [&] (const BellSettings& filter) {
                BellSettings s = { { "decay", 0.0f } };
                s.insert (s.end(), filter.begin(), filter.end());
                auto p = makeBell (engine, s);
                const auto tone = sineTone (hz, bellRate, 24000, 0.01f);
                const auto out = run (*p, 24000, 256, [&] (int i, int) { return tone[(size_t) i]; });
                return toneAmplitude (out.left, hz, bellRate, 12000);
            };
            const double open = level ({});
            ASSERT_GT (open, 1e-4) << engine << " " << hz;
            for (int type = 0; type < 4; ++type)
            {
                const double shaped = level (
                    { { "filter_enabled", 1.0f }, { "filter_freq", (float) corner }, { "filter_type", (float) type } });
                const bool comb = engine == 1 || engine == 2;
                const double expected = comb ? stateVariable (type, hz) : waveguide (type, hz);
                EXPECT_NEAR (shaped / open, expected, 0.01 + 0.01 * expected)
                    << "engine " << engine << ", type " << type << " at " << hz << " Hz";
            }
        }
}

// Resonators 2 to 7 alone, each with its own pitch, fine tuning, gain and
// pan: it rings at the set's resonator 1 note plus its pitch and cents, its
// gain scales it by 10^(dB / 20), and its pan places it by the equal-power
// law (right over left tan ((p + 1) pi / 4)). Resonator 1 follows the
// balance law instead: at -50 the right side carries half.
TEST (TollbellPaths, EachResonatorRingsAtItsPitchLevelAndPlace)
{
    struct Case
    {
        int resonator, pitch;
        float fine, gainDb, pan;
    };
    const Case cases[] = { { 1, 0, 20.0f, -6.0f, -50.0f },    { 2, 7, 25.0f, -6.0f, 30.0f },
                           { 3, -5, -30.0f, -12.0f, -60.0f }, { 4, 12, 0.0f, 3.0f, 0.0f },
                           { 5, -12, 50.0f, -20.0f, 80.0f },  { 6, 3, -50.0f, 0.0f, -20.0f },
                           { 7, 19, 10.0f, -3.0f, 55.0f } };
    for (int engine = 0; engine < numEngines; ++engine)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "engine " << engine << ", resonator " << c.resonator);
            const juce::String res = "res" + juce::String (c.resonator);
            auto render = [&] (float gainDb) {
                const float base = engine == 1 || engine == 2 ? 60.0f : 48.0f;
                auto p = makeBell (engine, { { "decay", 90.0f }, { "res1_note", base } });
                const auto prefix = engineIdPrefix (engine);
                set (*p, prefix + "res1_enabled", c.resonator == 1 ? 1.0f : 0.0f);
                set (*p, prefix + res + "_enabled", 1.0f);
                if (c.resonator > 1)
                    set (*p, prefix + res + "_pitch", (float) c.pitch);
                set (*p, prefix + res + "_fine", c.fine);
                set (*p, prefix + res + "_gain", gainDb);
                set (*p, prefix + res + "_pan", c.pan);
                // The same burst on both inputs, so resonator 1's two combs
                // ring alike.
                auto burst = noise (0.2f);
                return run (*p, 28800, 256, [&] (int i, int) { return i < 480 ? burst (i, 0) : 0.0f; });
            };
            const auto out = render (c.gainDb), plain = render (0.0f);
            ASSERT_TRUE (TollbellTest::allFinite (out.left) && TollbellTest::allFinite (out.right));

            const double base = engine == 1 || engine == 2 ? 60.0 : 48.0;
            const double expected = bellNoteHz (base + c.pitch + c.fine / 100.0);
            const auto& louder = c.pan <= 0.0f ? out.left : out.right;
            const double f = strongestFrequencyNear (louder, bellRate, expected, 0.03, 2400, 26400);
            EXPECT_NEAR (centsBetween (f, expected), 0.0, 2.0) << f << " Hz";

            const double rmsLeft = rmsOf (out.left, 2400, 28800), rmsRight = rmsOf (out.right, 2400, 28800);
            const double rmsPlain = rmsOf (plain.left, 2400, 28800) + rmsOf (plain.right, 2400, 28800);
            EXPECT_NEAR ((rmsLeft + rmsRight) / rmsPlain, std::pow (10.0, c.gainDb / 20.0), 1e-3);

            const double p = c.pan / 100.0;
            const double rightOverLeft =
                c.resonator == 1 ? (p < 0.0 ? 1.0 + p : 1.0 / (1.0 - p)) : std::tan ((p + 1.0) * bellPi / 4.0);
            EXPECT_NEAR (rmsRight / rmsLeft, rightOverLeft, 1e-3 * rightOverLeft);
        }
}

// Crisp's chorus: resonator 1's pitch swings at "LFO Rate" times the chorus
// share, by "LFO Depth" cents times the same share, either side of its note;
// with no depth it stays put.
TEST (TollbellPaths, CrispsChorusSwingsThePitchAtItsRateAndDepth)
{
    struct Case
    {
        float chorus, lfoRate, lfoDepth;
        double hz, cents;
    };
    const Case cases[] = { { 100.0f, 2.0f, 20.0f, 2.0, 20.0 },
                           { 50.0f, 4.0f, 16.0f, 2.0, 8.0 },
                           { 100.0f, 3.0f, 0.0f, 0.0, 0.0 } };
    const double c4 = bellNoteHz (60.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "chorus " << c.chorus << ", rate " << c.lfoRate << ", depth "
                                         << c.lfoDepth);
        auto p = makeBell (2, { { "res1_note", 60.0f },
                                { "decay", 100.0f },
                                { "chorus", c.chorus },
                                { "lfo_rate", c.lfoRate },
                                { "lfo_depth", c.lfoDepth } });
        auto burst = noise (0.1f);
        const auto out = run (*p, 96000, 256, [&] (int i, int ch) { return i < 480 ? burst (i, ch) : 0.0f; });
        ASSERT_TRUE (TollbellTest::allFinite (out.left));

        // The pitch of 2048 samples (eleven periods) every 512, as cents
        // from C4.
        std::vector<double> cents;
        for (size_t from = 4800; from + 2048 <= out.left.size(); from += 512)
            cents.push_back (
                centsBetween (strongestFrequencyNear (out.left, bellRate, c4, 0.05, from, from + 2048), c4));
        ASSERT_GT (cents.size(), 150u);
        const auto [low, high] = std::minmax_element (cents.begin(), cents.end());
        EXPECT_NEAR (*high, c.cents, 1.0 + 0.05 * c.cents);
        EXPECT_NEAR (*low, -c.cents, 1.0 + 0.05 * c.cents);
        if (c.hz > 0.0)
        {
            // Rising crossings of the middle, one a cycle.
            const double middle = 0.5 * (*low + *high);
            std::vector<double> rises;
            for (size_t i = 1; i < cents.size(); ++i)
                if (cents[i - 1] < middle && cents[i] >= middle)
                    rises.push_back ((double) i);
            ASSERT_GE (rises.size(), 3u);
            const double seconds = (rises.back() - rises.front()) * 512.0 / bellRate / (double) (rises.size() - 1);
            EXPECT_NEAR (1.0 / seconds, c.hz, 0.05 * c.hz);
        }
    }
}

// "Odd" gives the hollow tone of odd harmonics alone: the waveguides keep
// their delay and invert the loop, so a resonator at C4 sounds C3 and its
// odd multiples; the combs halve the delay as well and keep C4, with 3, 5
// ... times it and nothing at the even multiples.
TEST (TollbellPaths, OddLeavesOnlyTheOddHarmonics)
{
    for (int engine = 0; engine < numEngines; ++engine)
    {
        SCOPED_TRACE (testing::Message() << "engine " << engine);
        const bool waveguide = engine == 0 || engine == 3;
        auto p =
            makeBell (engine, { { "res1_note", 60.0f }, { "decay", 90.0f }, { "color", 80.0f }, { "mode", 1.0f } });
        auto burst = noise (0.2f);
        const auto out = run (*p, 28800, 256, [&] (int i, int ch) { return i < 480 ? burst (i, ch) : 0.0f; });
        const double f = waveguide ? bellNoteHz (48.0) : bellNoteHz (60.0);
        const WindowedSpectrum spectrum (out.left, bellRate, 2400, 26400);
        auto at = [&] (int harmonic) {
            return spectrum.level (strongestFrequencyNear (out.left, bellRate, harmonic * f, 0.01, 2400, 26400));
        };
        const double first = at (1), second = at (2), third = at (3), fourth = at (4);
        EXPECT_LT (second, first - 40.0);
        EXPECT_LT (second, third - 30.0);
        EXPECT_LT (fourth, third - 30.0);
    }
}

// A note on the MIDI input retunes the resonator it goes to: the note takes
// the place of the set's note and the resonator's own pitch, its fine tuning
// stays. With "MIDI In" off the resonator is back at its own pitch.
TEST (TollbellPaths, AMidiNoteReplacesTheResonatorsPitchButKeepsItsFine)
{
    for (int engine = 0; engine < numEngines; ++engine)
        for (bool midiOn : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "engine " << engine << (midiOn ? ", MIDI in" : ", MIDI off"));
            auto p = makeBell (engine, { { "res1_note", 48.0f },
                                         { "decay", 90.0f },
                                         { "res1_enabled", 0.0f },
                                         { "res2_enabled", 1.0f },
                                         { "res2_pitch", 7.0f },
                                         { "res2_fine", 30.0f } });
            set (*p, "midi_enabled", midiOn ? 1.0f : 0.0f);
            auto burst = noise (0.2f);
            const auto out = run (
                *p, 28800, 256, [&] (int i, int ch) { return i < 480 ? burst (i, ch) : 0.0f; },
                [] (int start, juce::MidiBuffer& midi) {
                    if (start == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
                });
            const double expected = bellNoteHz ((midiOn ? 69.0 : 48.0 + 7.0) + 0.3);
            const double f = strongestFrequencyNear (out.left, bellRate, expected, 0.03, 2400, 26400);
            EXPECT_NEAR (centsBetween (f, expected), 0.0, 2.0) << f << " Hz";
        }
}
