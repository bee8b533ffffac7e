// Duskfold's displays without a window: the number texts, the delay's echo
// analysis, the reverb's decay time, the phaser's sweep, and the worker that
// runs the long analyses (only the newest job, stopped without being killed).

#include "ConditionWait.h"
#include "hosted/opaltone/rack/RackPanel.h"
#include "hosted/opaltone/rack/RackText.h"
#include "hosted/opaltone/rack/ScopeAnalyses.h"
#include "hosted/opaltone/rack/ScopeWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <thread>

using namespace brvl_opaltone::opltui;

namespace
{
const juce::String enDash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
const StopCheck never = [] { return false; };
} // namespace

TEST (DuskfoldRackText, NumbersReadAsTheRackWritesThem)
{
    struct Case
    {
        juce::String got, expected;
    };
    const Case cases[] = {
        { formatHertz (0.5f), "0.50 Hz" },         { formatHertz (99.99f), "100.0 Hz" },
        { formatHertz (999.99f), "1000 Hz" },      { formatHertz (1000.0f), "1.00 kHz" },
        { formatHertz (9999.0f), "10.00 kHz" },    { formatHertz (10000.0f), "10.0 kHz" },
        { formatSeconds (0.25f), "250 ms" },       { formatSeconds (0.9996f), "1000 ms" },
        { formatSeconds (1.0f), "1.00 s" },        { formatSeconds (9.999f), "10.00 s" },
        { formatSeconds (12.34f), "12.3 s" },      { formatKnobValue (35.0f, "%", 0.1f), "35 %" },
        { formatKnobValue (12.5f, "%", 0.1f), "12 %" }, // halves to even
        { formatKnobValue (250.0f, "ms", 0.0f), "250 ms" }, { formatKnobValue (7.0f, "ms", 0.01f), "7.00 ms" },
        { formatKnobValue (999.5f, "ms", 0.0f), "1.00 s" }, { formatKnobValue (2000.0f, "ms", 0.0f), "2.00 s" },
        { formatKnobValue (0.5f, "Hz", 0.01f), "0.50 Hz" }, { formatKnobValue (100.0f, "Hz", 1.0f), "100 Hz" },
        { formatKnobValue (1500.0f, "Hz", 1.0f), "1.50 kHz" }, { formatKnobValue (15000.0f, "Hz", 0.0f), "15.0 kHz" },
        { formatKnobValue (0.3f, "", 0.001f), "0.30" },
        // A tie: JUCE's String (2.25, 1) gives "2.2" (the stream rounds it to even).
        { formatKnobValue (2.25f, "", 0.5f), "2.3" },      { formatFixed (0.125, 2), "0.13" },
        { formatKnobValue (-3.456f, "", 0.0f), "-3.46" },  { formatFixed (-0.001, 2), "0.00" },
        { formatFixed (1.0e6, 0), "1000000" },              { formatFixed (2.5, 0), "3" },
        { formatNearest (2.5), "2" },                       { formatNearest (-0.4), "0" },
        { formatChordStep (0.0f), "off" },                  { formatChordStep (7.0f), "+7 st" },
        { formatChordStep (-12.0f), "-12 st" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
    // The stream JUCE writes through would get these wrong.
    EXPECT_EQ (juce::String (2.25, 1), "2.2");
    EXPECT_EQ (juce::String (1.0e6, 0), "1e+06");
}

TEST (DuskfoldDelayScope, EchoAnalysesAtTheirSettings)
{
    struct Case
    {
        const char* name;
        DelayAnalysisParams p;
        float gain;
        juce::String text;
        float span;
    };
    const Case cases[] = {
        { "defaults", { 250.0f, 375.0f, 0.3f, 100.0f, 48000.0 }, 0.298f, "6 echoes", 2.38125f },
        { "no feedback", { 250.0f, 375.0f, 0.0f, 100.0f, 48000.0 }, 0.0f, "1 echo", 0.50625f },
        { "feedback 1 held under the cap", { 250.0f, 375.0f, cappedDelayFeedback (1.2f, false), 100.0f, 48000.0 },
          0.9935f, "999+ echoes", 3.88125f },
        { "self-feedback 1.2", { 250.0f, 375.0f, cappedDelayFeedback (1.2f, true), 20.0f, 48000.0 }, 1.198f, "runaway",
          3.88125f },
        { "20 ms and 2 s", { 20.0f, 2000.0f, 0.5f, 100.0f, 48000.0 }, 0.4967f, "10 echoes", 8.0f },
    };
    for (const auto& c : cases)
    {
        const auto result = analyseDelay (c.p, never);
        ASSERT_TRUE (result.has_value()) << c.name;
        EXPECT_NEAR (result->loopGain, c.gain, 0.0006f) << c.name;
        EXPECT_EQ (echoCountText (result->echoCount), c.text) << c.name;
        EXPECT_NEAR (result->span, c.span, 1e-5f) << c.name;
    }
    EXPECT_EQ (formatSeconds (2.38125f), "2.38 s");

    // Defaults: the first left echo at 0.25 s at nearly the impulse's level.
    const auto defaults = analyseDelay ({ 250.0f, 375.0f, 0.3f, 100.0f, 48000.0 }, never);
    ASSERT_FALSE (defaults->left.empty());
    EXPECT_NEAR (defaults->left[0].time, 0.25f, 1e-6f);
    EXPECT_NEAR (defaults->left[0].level, 1.0f, 0.02f);
    // No feedback: one echo per side, the left's second slot silent.
    const auto dry = analyseDelay ({ 250.0f, 375.0f, 0.0f, 100.0f, 48000.0 }, never);
    ASSERT_EQ (dry->left.size(), 2u);
    EXPECT_NEAR (dry->left[1].level, 0.0f, 1e-6f);
    ASSERT_EQ (dry->right.size(), 1u);
    EXPECT_NEAR (dry->right[0].time, 0.375f, 1e-6f);
    // Both 20 ms: the span is raised to 0.3 s and each side gets 14 slots.
    const auto short20 = analyseDelay ({ 20.0f, 20.0f, 0.0f, 100.0f, 48000.0 }, never);
    EXPECT_FLOAT_EQ (short20->span, 0.3f);
    EXPECT_EQ (short20->left.size(), 14u);
    EXPECT_EQ (short20->right.size(), 14u);
    // A time of 0 (a missing or broken value) gives that side no taps and divides by nothing.
    for (const float zero : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        const auto none = analyseDelay ({ zero, zero, 0.3f, 100.0f, 48000.0 }, never);
        ASSERT_TRUE (none.has_value());
        EXPECT_TRUE (none->left.empty());
        EXPECT_TRUE (none->right.empty());
        EXPECT_FLOAT_EQ (none->span, 0.3f);
    }
}

TEST (DuskfoldReverbScope, DecayTimesAndTheirTexts)
{
    EXPECT_EQ (rt60Text (0.85f, false), "RT60 850 ms");
    EXPECT_EQ (rt60Text (2.5f, false), "RT60 2.50 s");
    EXPECT_EQ (rt60Text (12.3f, false), "RT60 12.3 s");
    EXPECT_EQ (rt60Text (2.5f, true), "FROZEN");

    // Feedback 0: the estimate takes 1.5 passes of the loop.
    EXPECT_NEAR (estimatedRt60 ({ 1.0f, 0.0f, 40.0f, 0.25f, 4.0f, 48000.0 }), 1.5f * 0.0522f, 1e-6f);

    // A longer room and more feedback ring longer; every measure is a time.
    const float small = measureRt60 ({ 0.5f, 0.4f, 40.0f, 0.25f, 4.0f, 48000.0 }, never);
    const float large = measureRt60 ({ 3.0f, 0.9f, 40.0f, 0.25f, 4.0f, 48000.0 }, never);
    EXPECT_GT (small, 0.05f);
    EXPECT_GT (large, 2.0f * small);
    EXPECT_LT (large, 30.0f);

    const auto tail = analyseReverbTail ({ 1.0f, 0.7f, 40.0f, 0.25f, 4.0f, 48000.0 }, never);
    ASSERT_TRUE (tail.has_value());
    EXPECT_GE (tail->displaySeconds, 0.25f);
    EXPECT_LE (tail->displaySeconds, 4.0f);
    EXPECT_EQ (tail->burstSpectrum.size(), 1025u);
    ASSERT_FALSE (tail->grid.empty());
    double energy = 0.0;
    for (const auto& frame : tail->grid)
        for (const float bin : frame)
        {
            ASSERT_TRUE (std::isfinite (bin));
            energy += bin;
        }
    EXPECT_GT (energy, 0.0);
}

TEST (DuskfoldPhaserScope, SweepAndNotchTexts)
{
    EXPECT_EQ (phaserSweepText (800.0f, 1.0f, 48000.0), "sweep 200 Hz " + enDash + " 3.20 kHz");
    EXPECT_EQ (phaserSweepText (800.0f, 0.0f, 48000.0), "fixed at 800 Hz");
    EXPECT_EQ (phaserSweepText (20.0f, 0.0f, 48000.0), "fixed at 20.0 Hz"); // the centre as set
    EXPECT_EQ (phaserSweepText (9000.0f, 1.0f, 48000.0), "sweep 2.25 kHz " + enDash + " 21.6 kHz");
    EXPECT_EQ (phaserSweepText (100.0f, 1.0f, 48000.0), "sweep 30.0 Hz " + enDash + " 400 Hz");
    const std::pair<float, juce::String> notches[] = { { 0.0f, "1 notch" }, { 5.0f, "6 notches" },
                                                       { -3.0f, "1 notch" }, { 9.0f, "6 notches" } };
    for (const auto& [index, text] : notches)
        EXPECT_EQ (phaserNotchText (phaserStagesOf (index)), text) << index;
    EXPECT_EQ (phaserReadoutText (4, 0.5f), "4 stages  0.50 Hz");
}

// The phaser's response as the unit makes it: a chain of first-order
// all-passes P, fed back round the whole chain through one sample of delay,
// then mixed with the dry signal.
double phaserReferenceDb (double f, double breakHz, double sr, int stages, double feedback, double mix)
{
    const double t = std::tan (juce::MathConstants<double>::pi * breakHz / sr);
    const double a = (t - 1.0) / (t + 1.0);
    const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / sr);
    const std::complex<double> P = std::pow ((a + z) / (1.0 + a * z), stages);
    const std::complex<double> wet = P / (1.0 - feedback * z * P);
    const double G = std::abs ((1.0 - mix) + mix * (1.0 + wet) / 2.0);
    return 20.0 * std::log10 (std::max (G, 1.0e-6));
}

TEST (DuskfoldPhaserScope, CurveFollowsTheChainAndItsDelayedFeedbackOnTheAxes)
{
    // At 32 kHz the axis ends at 0.49 x the rate, 15.68 kHz (the 20 kHz cap is
    // not reached); levels run from +12 dB at the top to -24 dB at the bottom.
    constexpr double sr = 32000.0;
    constexpr float top = 18.5f, height = 144.0f;
    struct Case
    {
        int stages;
        float feedback, mix, breakHz;
    };
    const Case cases[] = {
        { 4, 0.63f, 1.0f, 800.0f },  // feedback 70 %: the delay in the loop moves every peak
        { 12, 0.45f, 0.5f, 2000.0f },
        { 2, 0.0f, 1.0f, 300.0f },
        { 6, 0.81f, 0.8f, 5000.0f },
    };
    for (const auto& c : cases)
    {
        auto plot = phaserPlotIn ({ 8.5f, 15.5f, 300.0f, 160.0f }, sr);
        ASSERT_FLOAT_EQ (plot.top, top);
        ASSERT_FLOAT_EQ (plot.height, height);
        plot.stages = c.stages;
        plot.feedback = c.feedback;
        plot.mix = c.mix;
        const auto path = buildPhaserResponsePath (plot, c.breakHz);
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (path); it.next();)
            points.push_back ({ it.x1, it.y1 });
        ASSERT_EQ (points.size(), 301u); // one point per pixel column and the right edge
        for (const int column : { 20, 80, 150, 220, 290 })
        {
            const double f = 20.0 * std::pow (15680.0 / 20.0, column / 300.0);
            const double expected = phaserReferenceDb (f, c.breakHz, sr, c.stages, c.feedback, c.mix);
            const auto& point = points[(size_t) column];
            EXPECT_FLOAT_EQ (point.x, 8.5f + (float) column);
            const double shown = 12.0 - (point.y - top) / height * 36.0;
            EXPECT_NEAR (shown, juce::jlimit (-24.0, 12.0, expected), 0.1)
                << c.stages << " stages at " << f << " Hz, break " << c.breakHz;
        }
    }
    // Mix 0 is the dry signal alone: a flat line at 0 dB, a third of the way down.
    auto dry = phaserPlotIn ({ 8.5f, 15.5f, 300.0f, 160.0f }, sr);
    dry.mix = 0.0f;
    const auto flat = buildPhaserResponsePath (dry, 800.0f);
    for (juce::Path::Iterator it (flat); it.next();)
        EXPECT_FLOAT_EQ (it.y1, top + height / 3.0f);
    // Narrower than a pixel: still a line of two points.
    auto narrow = phaserPlotIn ({ 8.5f, 15.5f, 0.0f, 160.0f }, sr);
    int count = 0;
    const auto two = buildPhaserResponsePath (narrow, 800.0f);
    for (juce::Path::Iterator it (two); it.next();)
        ++count;
    EXPECT_EQ (count, 2);
}

TEST (DuskfoldScopeWorker, TwoPostsGiveOneResultAndClosingStopsARunningJobQuickly)
{
    std::atomic<int> finished { 0 }, started { 0 };
    {
        ScopeWorker worker ("Test scope");
        std::atomic<bool> release { false }, holding { false };
        // The first job holds the worker until both later posts are in.
        worker.post ([&] (const StopCheck&) {
            holding.store (true);
            while (! release.load())
                std::this_thread::yield();
        });
        ASSERT_TRUE (brimvale::test::waitUntil ([&holding] { return holding.load(); }));
        for (int i = 0; i < 2; ++i)
            worker.post ([&, i] (const StopCheck& stop) {
                started.fetch_add (1);
                if (! stop())
                    finished.fetch_add (i == 1 ? 1 : 100);
            });
        release.store (true);
        EXPECT_TRUE (brimvale::test::waitUntil ([&finished] { return finished.load() != 0; }));
    }
    EXPECT_EQ (started.load(), 1);
    EXPECT_EQ (finished.load(), 1);

    // A long analysis, cut short by a newer post and then by closing.
    std::atomic<int> published { 0 };
    auto worker = std::make_unique<ScopeWorker> ("Test scope");
    std::atomic<bool> running { false };
    worker->post ([&] (const StopCheck& stop) {
        running.store (true);
        if (analyseDelay ({ 2000.0f, 2000.0f, 1.2f, 20.0f, 192000.0 }, stop))
            published.fetch_add (1);
    });
    ASSERT_TRUE (brimvale::test::waitUntil ([&running] { return running.load(); }));
    // Closing stops the analysis between its steps and waits for it: it
    // never got to publish.
    worker.reset();
    EXPECT_EQ (published.load(), 0);
}

TEST (DuskfoldChorusScope, RangeDetuneAndReadoutTexts)
{
    const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));
    EXPECT_EQ (chorusRangeText (8.0f, 0.5f), "4.4" + enDash + "11.6 ms");
    EXPECT_EQ (chorusRangeText (8.0f, 0.0f), "8.0 ms");
    EXPECT_EQ (chorusRangeText (1.0f, 1.0f), "0.5" + enDash + "1.9 ms");
    EXPECT_NEAR (chorusDetuneCents (8.0f, 0.5f, 0.5f), 19.47, 0.01);
    EXPECT_EQ (chorusDetuneText (8.0f, 0.5f, 0.5f), "detune " + plusMinus + "19 ct");
    EXPECT_NEAR (chorusDetuneCents (20.0f, 1.0f, 10.0f), 1309.8, 0.1);
    EXPECT_EQ (chorusDetuneText (20.0f, 1.0f, 10.0f), "detune " + plusMinus + "13.1 st");
    EXPECT_EQ (chorusDetuneText (8.0f, 0.0f, 0.5f), "no detune");
    EXPECT_EQ (chorusReadoutText (1, 0.5f), "0.50 Hz");
    EXPECT_EQ (chorusReadoutText (6, 0.5f), "6 voices  0.50 Hz");
}

TEST (EffectRackChordScope, TheChordOnC3AndItsTexts)
{
    struct Case
    {
        std::vector<float> values;
        juce::String names, readout, line;
        int low, high;
    };
    const Case cases[] = {
        { { 0, 0, 0, 0, 0, 0 }, "C3", "1 note", "every interval off", 60, 83 },
        { { 12, 12, 0, 0, 0, 0 }, "C3  C4", "2 notes", "+12 st", 60, 83 },
        { { -36, 36, 0, 0, 0, 0 }, "C0  C3  C6", "3 notes", "-36 +36 st", 24, 107 },
        { { -1, 0, 0, 0, 0, 0 }, "B2  C3", "2 notes", "-1 st", 48, 71 },
        { { 3, 7, -12, 0.4f, 99, std::numeric_limits<float>::quiet_NaN() }, "C2  C3  D#3  G3  C6", "5 notes",
          "-12 +3 +7 +36 st", 48, 107 },
    };
    for (const auto& c : cases)
    {
        const auto chord = chordOnC3 (c.values.data(), (int) c.values.size());
        EXPECT_EQ (chordNamesText (chord), c.names);
        EXPECT_EQ (chordReadoutText (chord, false), c.readout);
        EXPECT_EQ (chordIntervalText (chord), c.line);
        EXPECT_EQ (chord.low, c.low) << c.names;
        EXPECT_EQ (chord.high, c.high) << c.names;
    }
    const float wide[] = { -36, 36 };
    const auto chord = chordOnC3 (wide, 2);
    int whiteKeys = 0;
    for (int n = chord.low; n <= chord.high; ++n)
        whiteKeys += isBlackKey (n) ? 0 : 1;
    EXPECT_EQ (whiteKeys, 49);
    EXPECT_EQ (chordReadoutText (chordOnC3 (wide, 2), true), "3 notes  hold");
}
