/*
 * Drives the four filter types sample by sample through ModuleDriver and checks their output
 * against known decibel figures. One helper measures a sine's gain from processed audio and the
 * other asks the module for its response curve, so the tests can hold sound and drawing to the
 * same numbers. The remaining tests cover modulation limits, recovery from infinities and NaN,
 * stability at extreme settings, and which voice owns which filter memory. Tests build new drivers
 * for their cases, because settings and filter memory persist inside one.
 */
#include "SignalTestSupport.h"

#include <limits>

using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

// Steady-state gain of a filter for a sine at `frequency`, in dB, measured
// over the second half of a one-second run.
double measuredGainDb (ModuleDriver& filter, double frequency, int voice = 0)
{
    // One second at 48 kHz is 48000 samples; the first 24000 let the start-up transient die away
    // before anything is measured.
    const int n = (int) rate;
    const auto x = sineTone (frequency, rate, n);
    const auto y = filter.runVoice (voice, n, [&] (int i) { filter.inputs[0] = { x[(size_t) i], x[(size_t) i] }; });
    const size_t half = (size_t) n / 2;
    // Input and output are measured over the same window, so an error common to both cancels in
    // the ratio.
    return toDb (toneAmplitude (y, frequency, rate, half) / toneAmplitude (x, frequency, rate, half));
}

double cardGainDb (ModuleDriver& filter, double frequency)
{
    const float f = (float) frequency;
    float db = 0.0f;
    // GoogleTest's ASSERT macros need a void function, so a refused query is recorded as a failure
    // here and the helper still returns db.
    EXPECT_TRUE (filter->getFilterResponse (&f, &db, 1));
    return db;
}

struct ResponseCase
{
    const char* type;
    std::vector<std::pair<const char*, float>> settings;
    double frequency;
    // A value below -40 dB marks a deep null instead of a target; toleranceDb is then not used.
    double expectedDb;
    double toleranceDb;
};
} // namespace

TEST (SimpleFilters, MeasuredResponseMatchesTheSlopesAndTheCardCurve)
{
    // The slope figures follow 10 log10(1 + r^(2N)), with r the distance from the cutoff as a
    // ratio and N the order. One octave out, N = 2 gives 10 log10(17) = 12.3 dB and N = 4 gives 10
    // log10(257) = 24.1 dB. Notch edges lie half the width either side of the centre, so width
    // 0.25 is probed at 2^0.125 times it.
    const ResponseCase cases[] = {
        // Butterworth low-pass: -3.01 dB at the cutoff, then 12 or 24 dB per octave.
        { "filter.lowpass", { { "cutoff", 1000.0f } }, 1000.0, -3.01, 0.05 },
        { "filter.lowpass", { { "cutoff", 1000.0f } }, 2000.0, -12.3, 0.3 },
        { "filter.lowpass", { { "cutoff", 1000.0f } }, 4000.0, -24.1, 0.5 },
        { "filter.lowpass", { { "cutoff", 1000.0f }, { "slope", 1.0f } }, 1000.0, -3.01, 0.05 },
        { "filter.lowpass", { { "cutoff", 1000.0f }, { "slope", 1.0f } }, 2000.0, -24.1, 0.5 },
        { "filter.lowpass", { { "cutoff", 1000.0f }, { "slope", 1.0f } }, 250.0, 0.0, 0.05 },
        { "filter.highpass", { { "cutoff", 1000.0f } }, 1000.0, -3.01, 0.05 },
        { "filter.highpass", { { "cutoff", 1000.0f } }, 500.0, -12.3, 0.3 },
        { "filter.highpass", { { "cutoff", 1000.0f }, { "slope", 1.0f } }, 500.0, -24.1, 0.5 },
        { "filter.notch", { { "freq", 1000.0f } }, 1000.0, -60.0, 0.0 }, // deep: below -30 dB
        { "filter.notch", { { "freq", 1000.0f } }, 8000.0, 0.0, 0.5 },
        // Width is the notch's -3 dB span in octaves, centred on Freq.
        { "filter.notch", { { "freq", 1000.0f }, { "width", 1.0f } }, 1000.0 * std::sqrt (2.0), -3.01, 0.1 },
        { "filter.notch", { { "freq", 1000.0f }, { "width", 1.0f } }, 1000.0 / std::sqrt (2.0), -3.01, 0.1 },
        { "filter.notch", { { "freq", 1000.0f }, { "width", 2.0f } }, 2000.0, -3.01, 0.1 },
        { "filter.notch", { { "freq", 1000.0f }, { "width", 0.25f } }, 1000.0 * std::pow (2.0, 0.125), -3.01, 0.1 },
        { "filter.bell", { { "freq", 1000.0f } }, 1000.0, 6.0, 0.05 },
        { "filter.bell", { { "freq", 1000.0f }, { "gain", -12.0f } }, 1000.0, -12.0, 0.05 },
        { "filter.bell", { { "freq", 1000.0f }, { "gain", 0.0f } }, 3000.0, 0.0, 1e-4 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " at " + juce::String (c.frequency) + " Hz");
        ModuleDriver filter (c.type, rate);
        // Parameters a row leaves out keep their defaults, so the first bell row also pins the
        // default gain at 6 dB.
        for (auto& [param, value] : c.settings)
            filter.set (param, value);
        const double measured = measuredGainDb (filter, c.frequency);
        // Near a null a tiny residue shifts the decibel value a lot, so both readings need only be
        // under -30 dB and the close comparisons are skipped.
        if (c.expectedDb < -40.0)
        {
            EXPECT_LT (measured, -30.0);
            EXPECT_LT (cardGainDb (filter, c.frequency), -30.0);
            continue;
        }
        EXPECT_NEAR (measured, c.expectedDb, c.toleranceDb);
        // The curve is compared with the measured gain, not the rounded table figure, which allows
        // 0.05 dB even in rows with a wide tolerance.
        EXPECT_NEAR (cardGainDb (filter, c.frequency), measured, 0.05);
    }
}

// Each probe sits where the modulated cutoff should land, so a reading of -3.01 dB locates the
// cutoff itself.
TEST (SimpleFilters, ModInputSweepsFiveOctavesWithinTheBounds)
{
    ModuleDriver lp ("filter.lowpass", rate);
    lp.set ("cutoff", 200.0f);
    lp.set ("modDepth", 100.0f);
    lp.connect (1);
    lp.inputs[1].left = 1.0f;
    EXPECT_NEAR (measuredGainDb (lp, 6400.0), -3.01, 0.1); // 200 Hz x 32

    ModuleDriver top ("filter.lowpass", rate);
    top.set ("cutoff", 20000.0f);
    top.set ("modDepth", 100.0f);
    top.inputs[1].left = 1.0f;
    // Five octaves above 20 kHz would be 640 kHz; the limit holds the cutoff at 0.49 x 48000 =
    // 23520 Hz.
    EXPECT_NEAR (measuredGainDb (top, 0.49 * rate), -3.01, 0.2); // held at 0.49 of the rate

    ModuleDriver bottom ("filter.highpass", rate);
    bottom.set ("cutoff", 20.0f);
    bottom.set ("modDepth", -100.0f);
    bottom.inputs[1].left = 1.0f;
    // Five octaves below 20 Hz would be 0.625 Hz, and a high-pass there would let 10 Hz through
    // almost unchanged.
    EXPECT_NEAR (measuredGainDb (bottom, 10.0), -3.01, 0.1); // never below 10 Hz
}

TEST (SimpleFilters, CardCurveIgnoresModulation)
{
    ModuleDriver lp ("filter.lowpass", rate);
    lp.set ("cutoff", 1000.0f);
    lp->modulation[0] = 5000.0f;
    EXPECT_NEAR (cardGainDb (lp, 1000.0), -3.01, 0.02);
}

TEST (SimpleFilters, NonFiniteInputClearsOnlyThatChannelAndRecovers)
{
    const float bad[] = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (float b : bad)
    {
        ModuleDriver filter ("filter.lowpass", rate), fresh ("filter.lowpass", rate);
        filter.set ("resonance", 0.9f);
        fresh.set ("resonance", 0.9f);
        const auto x = sineTone (300.0, rate, 2000);
        // The run-up fills the memories of both channels, so clearing one and keeping the other
        // can be told apart.
        for (int i = 0; i < 1000; ++i)
        {
            filter.inputs[0] = { x[(size_t) i], x[(size_t) i] };
            filter.voice (0);
        }
        filter.inputs[0] = { b, 0.25f };
        const auto y = filter.voice (0);
        EXPECT_EQ (y.left, 0.0f);
        EXPECT_TRUE (std::isfinite (y.right));
        // A non-zero right output shows that the bad left sample did not clear its neighbour as
        // well.
        EXPECT_NE (y.right, 0.0f);

        // The cleared channel now behaves as a fresh filter would.
        for (int i = 0; i < 1000; ++i)
        {
            filter.inputs[0] = { x[(size_t) i], x[(size_t) i] };
            fresh.inputs[0] = { x[(size_t) i], x[(size_t) i] };
            // Only the left channels are compared, since the right one still carries its earlier
            // history.
            ASSERT_FLOAT_EQ (filter.voice (0).left, fresh.voice (0).left) << i;
        }
    }
}

TEST (SimpleFilters, NonFiniteModulationInputGivesSilenceNotPoison)
{
    ModuleDriver lp ("filter.lowpass", rate);
    lp.set ("modDepth", 50.0f);
    lp.inputs[0] = { 0.5f, 0.5f };
    lp.inputs[1].left = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (lp.voice (0).left, 0.0f);
    lp.inputs[1].left = 0.0f;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (lp.voice (0).left));
    // Finite output alone would also fit a filter stuck at zero; a constant 0.5 input must bring
    // the level back up.
    EXPECT_GT (lp.voice (0).left, 0.1f);
}

TEST (SimpleFilters, FullResonanceAndFastSweepsStayBounded)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<const char*, float>> extremes;
    };
    const Case cases[] = {
        { "filter.lowpass", { { "resonance", 1.0f }, { "slope", 1.0f } } },
        { "filter.highpass", { { "resonance", 1.0f }, { "slope", 1.0f } } },
        { "filter.notch", {} },
        { "filter.bell", { { "q", 16.0f }, { "gain", 24.0f } } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        ModuleDriver f (c.type, rate);
        for (auto& [param, value] : c.extremes)
            f.set (param, value);
        f.set ("modDepth", 100.0f);
        // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
        juce::Random noise (7);
        const auto y = f.runVoice (3, (int) rate * 2, [&] (int i) {
            const float n = noise.nextFloat() * 2.0f - 1.0f;
            f.inputs[0] = { n, -n };
            // The sine swings the modulation through its full range about every 628 samples.
            f.inputs[1].left = (float) std::sin (i * 0.01);
        });
        for (auto s : y)
            ASSERT_TRUE (std::isfinite (s));
        EXPECT_LT (peakOf (y), 1000.0f);
    }
}

TEST (SimpleFilters, NotchWidthSetsItsDamping)
{
    // k = 1 / Qn with Qn = 1 / (2 sinh(ln2 / 2 x W)): the -3 dB edges sit W octaves apart.
    ModuleDriver notch ("filter.notch", rate);
    // For W = 1 the formula gives k = 2 sinh(0.3466) = 0.707, with edges at 707 and 1414 Hz.
    notch.set ("freq", 1000.0f);
    notch.set ("width", 1.0f);
    const double lower = 1000.0 / std::sqrt (2.0), upper = 1000.0 * std::sqrt (2.0);
    EXPECT_NEAR (cardGainDb (notch, lower), -3.01, 0.2);
    EXPECT_NEAR (cardGainDb (notch, upper), -3.01, 0.2);
}

TEST (SimpleFilters, VoicesKeepTheirOwnStateAndGlobalRunUsesVoiceZero)
{
    ModuleDriver lp ("filter.lowpass", rate);
    EXPECT_EQ (lp->getVoiceMode(), 2);
    lp.inputs[0] = { 1.0f, 1.0f };
    for (int i = 0; i < 100; ++i)
        lp.global();
    // With the input at zero, whatever comes out now can only be stored filter state.
    lp.inputs[0] = {};
    EXPECT_EQ (lp.voice (5).left, 0.0f); // voice 5 untouched
    EXPECT_GT (lp.voice (0).left, 0.5f); // voice 0 carries the global run
}

// A stolen voice is reset and then given its new note within one block; the
// new note starts from silent memories, whatever the old note left there.
TEST (SimpleFilters, AStolenVoiceStartsItsNewNoteFromSilence)
{
    for (const char* type : { "filter.lowpass", "filter.highpass", "filter.notch", "filter.bell" })
    {
        SCOPED_TRACE (type);
        ModuleDriver filter (type, rate);
        filter->noteOn (3, 60, false);
        filter.inputs[0] = { 0.8f, -0.6f };
        for (int i = 0; i < 200; ++i)
            filter.voice (3);

        // The reset has to precede the new note and no sample runs between them, which is the
        // order a stolen voice sees.
        filter->beginBlock();
        filter->resetVoice (3);
        filter->noteOn (3, 64, false);
        filter.inputs[0] = {};
        for (int i = 0; i < 64; ++i)
        {
            const auto y = filter.voice (3);
            // Exact equality is intended: zero input into zero memories gives exactly zero, so any
            // residue of the old note fails.
            ASSERT_EQ (y.left, 0.0f) << "sample " << i;
            ASSERT_EQ (y.right, 0.0f) << "sample " << i;
        }
    }
}
