// The distortion types: spline folder and its editor, clip fold, drive,
// bitcrush, waveshaper, sample-rate reducer and the detail-preserving clipper.

#include "FilterTestRig.h"
#include "SignalTestSupport.h"
#include "modules/fx/DriveModule.h"
#include "modules/fx/SplineEditor.h"
#include "modules/fx/SplineFolderModule.h"

#include <complex>

using brimvale::filtertest::ModuleRig;
using brimvale::filtertest::TestNoise;
using namespace brimvale;

namespace
{
SplineFolderModule& folder (ModuleRig& rig) { return dynamic_cast<SplineFolderModule&> (*rig); }

void useShape (ModuleRig& rig, int shape)
{
    juce::Random random (1);
    folder (rig).editPoints = makeFoldShape (shape, random);
    folder (rig).commitPoints();
}

const juce::String sineFoldText = "spline1;-1.0000,0.0000;-0.5000,-1.0000;0.0000,0.0000;0.5000,1.0000;1.0000,0.0000";

//==============================================================================
TEST (SplineFolder, NewModuleFoldsWithTheSineFoldAndSavesIt)
{
    ModuleRig rig ("fx.splinefold");
    EXPECT_EQ (rig->saveExtraState(), sineFoldText);
    // Sine Fold maps 0.5 to 1: a held input of 0.5 reaches the DC blocker as 1.
    EXPECT_NEAR (rig.step (0.5f).left, 1.0f, 1e-6);
}

TEST (SplineFolder, RestoreKeepsTheCurveOnBadText)
{
    ModuleRig rig ("fx.splinefold");
    for (auto* bad : { "spline1;0.5,0.5", "spline2;-1,0;1,0", "", "spline1", "spline1;;", "garbage;-1,1;1,-1" })
    {
        rig->restoreExtraState (bad);
        EXPECT_EQ (rig->saveExtraState(), sineFoldText) << bad;
    }
}

TEST (SplineFolder, RestoreSortsAndPinsTheEnds)
{
    ModuleRig rig ("fx.splinefold");
    rig->restoreExtraState ("spline1;0.7,0.2;-0.8,0.1,0.4;0.1,9;x,y;-0.2,0.3,0.6,extra;1");
    EXPECT_EQ (rig->saveExtraState(),
               "spline1;-1.0000,0.1000;-0.2000,0.3000,0.6000;0.0000,0.0000;0.1000,1.5000;1.0000,0.2000");
    // A saved text comes back unchanged.
    const auto text = rig->saveExtraState();
    ModuleRig other ("fx.splinefold");
    other->restoreExtraState (text);
    EXPECT_EQ (other->saveExtraState(), text);

    // Tokens that are no points take no room: 32 points after three of them
    // all arrive, a 33rd is dropped.
    juce::String full ("spline1;;7;");
    juce::StringArray expected { "spline1" };
    for (int i = 0; i < 33; ++i)
    {
        const juce::String x (-1.0 + 2.0 * i / 31.0, 4), y (i % 2 == 0 ? "0.5000" : "-0.5000");
        full << x << "," << y << ";";
        if (i < 32)
            expected.add ((i == 31 ? juce::String ("1.0000") : x) + "," + y);
    }
    other->restoreExtraState (full);
    EXPECT_EQ (other->saveExtraState(), expected.joinIntoString (";"));
}

// Positions past the ends sort where they stand; only the outermost two are
// then moved onto -1 and +1. A restore normalises the points and its commit
// does so again, so a point the first pass left beyond an end sorts twice.
TEST (SplineFolder, RestoredPositionsBeyondTheEndsSortWhereTheyStand)
{
    ModuleRig rig ("fx.splinefold");
    rig->restoreExtraState ("spline1;-1,0;0.5,1;1.5,0.5;1,0.25");
    EXPECT_EQ (rig->saveExtraState(), "spline1;-1.0000,0.0000;0.5000,1.0000;1.0000,0.2500;1.0000,0.5000");
    rig->restoreExtraState ("spline1;-3,0.75;-2,-0.5;0,0;1,1");
    EXPECT_EQ (rig->saveExtraState(), "spline1;-1.0000,-0.5000;-1.0000,0.7500;0.0000,0.0000;1.0000,1.0000");

    // Infinite numbers are numbers: a value is clamped like any other and a
    // position sorts past the end it lies beyond; one not a number reads as 0.
    rig->restoreExtraState ("spline1;-1,0;0.2,inf;inf,0.5;0.3,-1e999,nan;nan,0.25;-inf,nan");
    EXPECT_EQ (rig->saveExtraState(),
               "spline1;-1.0000,0.0000;-1.0000,0.0000;0.0000,0.2500;0.2000,1.5000;0.3000,-1.5000,0.0000;1.0000,0.5000");

    // Two positions past one end: the inner one stands on that end, so the
    // curve keeps finite widths and the module keeps sounding.
    rig->restoreExtraState ("spline1;-1,-1;inf,1;inf,1");
    EXPECT_EQ (rig->saveExtraState(), "spline1;-1.0000,-1.0000;1.0000,1.0000;1.0000,1.0000");
    rig->beginBlock();
    for (float x : { 0.25f, 0.5f, 0.75f })
    {
        const auto out = rig.step (x).left;
        ASSERT_TRUE (std::isfinite (out));
        EXPECT_GT (std::abs (out), 0.05f) << x;
    }
}

TEST (SplineFolder, StraightMirrorGivesTheMidpointOfTwoSamples)
{
    ModuleRig rig ("fx.splinefold");
    useShape (rig, 0);
    rig.step (0.0f); // the first sample after a reset evaluates directly
    float previous = 0.0f, dcState = 0.0f, yPrevious = 0.0f;
    const double r = 1.0 - 31.41592653589793 / 48000.0;
    TestNoise noise;
    for (int s = 0; s < 200; ++s)
    {
        const float x = 0.9f * noise.next();
        const float out = rig.step (x).left;
        const float y = 0.5f * (x + previous);
        dcState = (float) (r * dcState + (y - yPrevious));
        yPrevious = y;
        EXPECT_NEAR (out, dcState, 1e-5);
        previous = x;
    }
}

TEST (SplineFolder, WrapTurnsARampIntoASawAndHoldKeepsTheEnds)
{
    ModuleRig wrap ("fx.splinefold");
    useShape (wrap, 0);
    wrap.set ("outside", 1.0f).set ("mix", 100.0f);
    ModuleRig hold ("fx.splinefold");
    useShape (hold, 0);
    hold.set ("outside", 2.0f);

    // Undo the DC blocker: y[n] - y[n-1] = d[n] - R d[n-1].
    const double r = 1.0 - 31.41592653589793 / 48000.0;
    double wrapPrev = 0.0, holdPrev = 0.0, yw = 0.0, yh = 0.0;
    int wraps = 0;
    bool armed = false;
    for (int s = 0; s < 4000; ++s)
    {
        const float x = -3.0f + 6.0f * (float) s / 4000.0f;
        const double dw = wrap.step (x).left, dh = hold.step (x).left;
        yw += dw - r * wrapPrev;
        yh += dh - r * holdPrev;
        wrapPrev = dw;
        holdPrev = dh;
        EXPECT_GE (yw, -1.0 - 1e-3);
        EXPECT_LE (yw, 1.0 + 1e-3);
        armed = armed || yw > 0.9;
        if (armed && yw < -0.9)
        {
            ++wraps;
            armed = false;
        }
        if (x < -1.1f)
            EXPECT_NEAR (yh, -1.0, 1e-3);
        if (x > 1.1f)
            EXPECT_NEAR (yh, 1.0, 1e-3);
    }
    EXPECT_EQ (wraps, 2); // at -1 and at 1
}

TEST (SplineFolder, BiasOnSilenceStepsAndDecays)
{
    ModuleRig rig ("fx.splinefold");
    useShape (rig, 0);
    rig.set ("bias", 0.5f);
    const float first = rig.step (0.0f).left;
    EXPECT_NEAR (first, 0.5f, 1e-6);
    const double r = 1.0 - 31.41592653589793 / 48000.0;
    double expected = first;
    for (int s = 0; s < 1000; ++s)
    {
        expected *= r;
        EXPECT_NEAR (rig.step (0.0f).left, expected, 1e-5);
    }
}

// The first sample after a reset is the curve's own value, so one sample shows
// the whole chain: drive, bias and Bias In, the fold, the curve, mix and output.
TEST (SplineFolder, OneSampleRunsTheChainAndTheTensionShapesTheCurve)
{
    {
        ModuleRig rig ("fx.splinefold");
        useShape (rig, 0); // Straight
        rig.set ("outside", 2.0f).set ("drive", 6.0f).set ("bias", 0.1f).set ("biasDepth", 50.0f);
        rig.set ("mix", 50.0f).set ("output", -6.0f).connect (1);
        rig.in[1] = { 0.4f, -0.9f }; // only the left value moves the fold
        const double x = 0.2 * std::pow (10.0, 0.3) + 0.1 + 0.5 * 0.4;
        const auto out = rig.step (0.2f, 0.2f);
        const double expected = ((x - 0.2) * 0.5 + 0.2) * std::pow (10.0, -0.3);
        EXPECT_NEAR (out.left, expected, 1e-5);
        EXPECT_NEAR (out.right, expected, 1e-5);
    }

    // Sine Fold at 0.25, the middle of the rise from (0, 0) to (0.5, 1): the
    // straight line gives 0.5; at full tension the tangents are the weighted
    // mean slopes, 2 at 0 and 0 at the peak, which gives 0.625.
    struct Case
    {
        float tension, curve;
        double value;
    };
    for (auto c : { Case { 100.0f, 0.0f, 0.625 }, Case { 50.0f, 0.0f, 0.5625 }, Case { 0.0f, 0.0f, 0.5 },
                    Case { 100.0f, 1.0f, 0.5 } })
    {
        ModuleRig rig ("fx.splinefold");
        rig.set ("tension", c.tension).set ("curve", c.curve);
        EXPECT_NEAR (rig.step (0.25f).left, c.value, 1e-6) << c.tension << " " << c.curve;
    }
}

// The ready shapes hold their points; the random ones draw, in this order, a
// count below 5, each inner position (and for jumps a coin below 0.35), then
// two values per point with the second giving the left value.
TEST (SplineFolder, ShapesHoldTheirPointsAndRandomOnesDrawInOrder)
{
    const char* texts[] = {
        "spline1;-1.0000,-1.0000;1.0000,1.0000",
        "spline1;-1.0000,0.0000;-0.5000,-1.0000;0.0000,0.0000;0.5000,1.0000;1.0000,0.0000",
        "spline1;-1.0000,0.0000;-0.7500,-1.0000;-0.5000,0.0000;-0.2500,1.0000;0.0000,0.0000;0.2500,-1.0000;"
        "0.5000,0.0000;0.7500,1.0000;1.0000,0.0000",
        "spline1;-1.0000,-1.0000;-0.5500,-0.9000;0.0000,0.0000;0.5500,0.9000;1.0000,1.0000",
        "spline1;-1.0000,1.0000;0.0000,0.0000;1.0000,1.0000",
        "spline1;-1.0000,-1.0000;-0.5000,-1.0000,-0.3333;0.0000,-0.3333,0.3333;0.5000,0.3333,1.0000;1.0000,1.0000",
        "spline1;-1.0000,-1.0000;0.0000,1.0000,-1.0000;1.0000,1.0000",
        "spline1;-1.0000,0.0000;-0.6000,-1.0000;-0.2000,0.8000,-0.8000;0.2000,0.8000,-0.8000;0.6000,1.0000;"
        "1.0000,0.0000",
    };
    ModuleRig rig ("fx.splinefold");
    for (int shape = 0; shape < 8; ++shape)
    {
        useShape (rig, shape);
        EXPECT_EQ (rig->saveExtraState(), texts[shape]) << getFoldShapeNames()[shape];
    }

    for (int shape : { 8, 9 })
        for (int seed = 1; seed <= 20; ++seed)
        {
            juce::Random made (seed), drawn (seed);
            const auto s = makeFoldShape (shape, made);
            const int m = drawn.nextInt (5) + 4;
            ASSERT_EQ (s.count, m + 1);
            SplinePoint expected[SplinePointSet::capacity];
            for (int i = 0; i <= m; ++i)
            {
                auto& p = expected[i];
                p.x = i == 0 ? -1.0f : i == m ? 1.0f : (drawn.nextFloat() * 0.6f + (float) i - 0.3f) * 2.0f / (float) m - 1.0f;
                p.jump = shape == 9 && i > 0 && i < m && drawn.nextFloat() < 0.35f;
            }
            for (int i = 0; i <= m; ++i)
            {
                const float d1 = drawn.nextFloat(), d2 = drawn.nextFloat();
                expected[i].y = 2.0f * d2 - 1.0f;
                expected[i].yRight = expected[i].jump ? 2.0f * d1 - 1.0f : expected[i].y;
            }
            // Inner positions lie in their own 0.6-wide windows, so the order
            // is the drawing order.
            for (int i = 0; i <= m; ++i)
            {
                EXPECT_EQ (s.points[i].x, expected[i].x) << shape << " " << seed << " " << i;
                EXPECT_EQ (s.points[i].y, expected[i].y) << shape << " " << seed << " " << i;
                EXPECT_EQ (s.points[i].yRight, expected[i].yRight) << shape << " " << seed << " " << i;
                EXPECT_EQ (s.points[i].jump, expected[i].jump) << shape << " " << seed << " " << i;
            }
        }
}

TEST (SplineFolder, CurveIntegralMatchesItsValues)
{
    juce::Random random (42);
    for (int shape = 0; shape < 10; ++shape)
    {
        const auto points = makeFoldShape (shape, random);
        SplineCurve curve;
        curve.build (points, 0.7f);
        EXPECT_NEAR (curve.antiderivative (1.0), curve.total, 1e-9);
        EXPECT_NEAR (curve.antiderivative (-1.0), 0.0, 1e-12);
        // Midpoint-rule integration away from the points' own positions.
        double sum = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            sum += curve.evaluate (-1.0 + (i + 0.5) * 2.0 / n) * 2.0 / n;
        EXPECT_NEAR (sum, curve.total, 2e-3) << shape;
    }
}

TEST (SplineFolder, ShapesAreNormalisedAndOddShapeMirrors)
{
    juce::Random random (3);
    for (int shape = 0; shape < 10; ++shape)
    {
        const auto s = makeFoldShape (shape, random);
        ASSERT_GE (s.count, 2);
        EXPECT_EQ (s.points[0].x, -1.0f);
        EXPECT_EQ (s.points[s.count - 1].x, 1.0f);
        EXPECT_FALSE (s.points[0].jump || s.points[s.count - 1].jump);
        for (int i = 1; i < s.count; ++i)
            EXPECT_LE (s.points[i - 1].x, s.points[i].x);
    }
    const auto saw = makeFoldShape (6, random); // a jump at 0
    const auto odd = makeOddShape (makeFoldShape (7, random));
    SplineCurve curve;
    curve.build (odd, 1.0f);
    for (double x : { 0.1, 0.35, 0.5, 0.9 })
        EXPECT_NEAR (curve.evaluate (-x), -curve.evaluate (x), 1e-9);
    EXPECT_EQ (saw.count, 3);
}

TEST (SplineEditor, AddsRemovesAndToggles)
{
    ModuleRig rig ("fx.splinefold");
    auto& m = folder (rig);
    SplineEditor editor (m);
    editor.setSize (400, 236);
    const int before = m.editPoints.count; // Sine Fold: 5

    // A double-click away from the points adds one, on the clicked value.
    editor.addOrRemoveAt ({ editor.xToScreen (0.25f), editor.yToScreen (0.4f) });
    ASSERT_EQ (m.editPoints.count, before + 1);
    EXPECT_NEAR (m.editPoints.points[3].x, 0.25f, 1e-4);
    EXPECT_NEAR (m.editPoints.points[3].y, 0.4f, 1e-4);

    // Within 0.01 of an existing point's x: nothing (the point is far in y, so not hit).
    editor.addOrRemoveAt ({ editor.xToScreen (0.255f), editor.yToScreen (-1.4f) });
    EXPECT_EQ (m.editPoints.count, before + 1);

    // On an inner point it removes it; the ends cannot be removed.
    editor.addOrRemoveAt ({ editor.xToScreen (0.25f), editor.yToScreen (0.4f) });
    EXPECT_EQ (m.editPoints.count, before);
    editor.addOrRemoveAt ({ editor.xToScreen (-1.0f), editor.yToScreen (0.0f) });
    EXPECT_EQ (m.editPoints.count, before);

    // Jumps: 0.3 gets -0.7 on its right, -0.2 gets 0.8; the ends refuse.
    m.editPoints.points[1].y = 0.3f;
    editor.toggleJump (1);
    EXPECT_TRUE (m.editPoints.points[1].jump);
    EXPECT_FLOAT_EQ (m.editPoints.points[1].yRight, -0.7f);
    m.editPoints.points[2].y = -0.2f;
    editor.toggleJump (2);
    EXPECT_FLOAT_EQ (m.editPoints.points[2].yRight, 0.8f);
    editor.toggleJump (1);
    EXPECT_FALSE (m.editPoints.points[1].jump);
    EXPECT_EQ (m.editPoints.points[1].yRight, m.editPoints.points[1].y);
    editor.toggleJump (0);
    EXPECT_FALSE (m.editPoints.points[0].jump);

    // No 33rd point.
    while (m.editPoints.count < SplinePointSet::capacity)
        m.editPoints.add ({ -0.9f + 0.05f * (float) m.editPoints.count, 0.0f, 0.0f, false });
    m.editPoints.normalize();
    editor.addOrRemoveAt ({ editor.xToScreen (0.97f), editor.yToScreen (1.4f) });
    EXPECT_EQ (m.editPoints.count, SplinePointSet::capacity);

    // Edits reach the audio side at the next block: "Straight" maps 0.5 to 0.5.
    editor.applyShape (1);
    EXPECT_NEAR (rig.step (0.5f).left, 0.5f, 1e-6);
}

//==============================================================================
TEST (ClipFold, WithinRangeGivesTheMidpoint)
{
    ModuleRig rig ("fx.clipfold");
    TestNoise noise;
    float previous = 0.9f * noise.next();
    EXPECT_FLOAT_EQ (rig.step (previous).left, previous); // first sample: the plain fold
    for (int s = 0; s < 500; ++s)
    {
        const float x = 0.9f * noise.next();
        EXPECT_NEAR (rig.step (x).left, 0.5f * (x + previous), 1e-6);
        previous = x;
    }
}

TEST (ClipFold, WetStaysUnderTheCeilingWhateverTheDrive)
{
    for (float mode : { 0.0f, 1.0f })
    {
        ModuleRig rig ("fx.clipfold");
        rig.set ("mode", mode).set ("drive", 36.0f).set ("ceiling", -6.0f);
        rig->reset(); // gains jump to their targets
        float peak = 0.0f;
        for (int s = 0; s < 48000; ++s)
            peak = std::max (peak, std::abs (rig.step ((float) std::sin (s * 0.05)).left));
        EXPECT_LE (peak, 0.5012f);
        EXPECT_GT (peak, 0.2f);
    }
}

TEST (ClipFold, MirrorTurnsTheTopDownAndWrapBringsItUpFromBelow)
{
    // A value 1.5 over a ceiling of 1 folds to 0.5 (Mirror) or wraps to -0.5 (Wrap).
    for (auto [mode, expected] : { std::pair<float, float> { 0.0f, 0.5f }, { 1.0f, -0.5f } })
    {
        ModuleRig rig ("fx.clipfold");
        rig.set ("mode", mode);
        float y = 0.0f;
        for (int s = 0; s < 10; ++s)
            y = rig.step (1.5f).left;
        EXPECT_NEAR (y, expected, 1e-5);
    }
}

// Drive and Ceiling glide with a 10 ms one-pole; Mix and Output act at the
// next sample. After one time constant (480 samples at 48 kHz) a glide has
// gone 63 % of the way.
TEST (ClipFold, DriveAndCeilingGlideWhileMixAndOutputActAtOnce)
{
    const double oneTau = 1.0 - std::exp (-1.0);
    const double fourTimes = std::pow (10.0, 12.0 / 20.0);
    {
        // A small held input stays inside the fold: the output is the drive gain times it.
        const float x = 0.05f;
        ModuleRig rig ("fx.clipfold");
        rig.step (x);
        rig.set ("drive", 12.0f);
        EXPECT_NEAR (rig.step (x).left / x, 1.0, 0.01);
        float g = 0.0f;
        for (int s = 1; s < 480; ++s)
            g = rig.step (x).left / x;
        EXPECT_NEAR (g, 1.0 + (fourTimes - 1.0) * oneTau, 0.02);
        for (int s = 0; s < 48000; ++s)
            g = rig.step (x).left / x;
        EXPECT_NEAR (g, fourTimes, 1e-3);

        rig.set ("mix", 0.0f);
        EXPECT_FLOAT_EQ (rig.step (x).left, x);
        rig.set ("mix", 100.0f).set ("output", -6.0f);
        EXPECT_NEAR (rig.step (x).left, x * fourTimes * std::pow (10.0, -6.0 / 20.0), 1e-4);
    }
    {
        // A held 0.9 under a ceiling c between 0.45 and 0.9 folds once: 2c - 0.9.
        const float x = 0.9f;
        const double c = std::pow (10.0, -6.0 / 20.0);
        ModuleRig rig ("fx.clipfold");
        rig.step (x);
        rig.set ("ceiling", -6.0f);
        EXPECT_NEAR (rig.step (x).left, 0.9, 1e-3); // held at once it would give 2c - 0.9 = 0.10
        float y = 0.0f;
        for (int s = 1; s < 480; ++s)
            y = rig.step (x).left;
        EXPECT_NEAR (y, 2.0 * (1.0 + (c - 1.0) * oneTau) - 0.9, 0.01);
        for (int s = 0; s < 48000; ++s)
            y = rig.step (x).left;
        EXPECT_NEAR (y, 2.0 * c - 0.9, 1e-3);
    }
}

//==============================================================================
// The curve modes delay wet and dry alike by 15 samples, which the module
// does not report as latency; Crush does not delay.
TEST (Drive, DryPathIsDelayedLikeTheCurveAndNotReported)
{
    for (auto [mode, delay] : { std::pair<float, int> { 0.0f, 15 }, { 1.0f, 15 }, { 2.0f, 15 }, { 3.0f, 0 } })
    {
        ModuleRig rig ("fx.drive");
        rig.set ("mode", mode).set ("mix", 0.0f);
        EXPECT_EQ (rig->getLatencySamples(), 0);
        std::vector<float> input, output;
        TestNoise noise;
        for (int s = 0; s < 200; ++s)
        {
            input.push_back (noise.next());
            output.push_back (rig.step (input.back()).left);
        }
        for (int s = delay; s < 200; ++s)
            ASSERT_EQ (output[(size_t) s], input[(size_t) (s - delay)]) << "mode " << mode;
    }
}

TEST (Drive, NonFiniteOutputSilencesBothChannelsOnce)
{
    ModuleRig rig ("fx.drive");
    TestNoise noise;
    for (int s = 0; s < 500; ++s)
        rig.step (noise.next(), noise.next());
    const auto bad = rig.step (NAN, 0.3f);
    EXPECT_EQ (bad.left, 0.0f);
    EXPECT_EQ (bad.right, 0.0f);
    const auto next = rig.step (0.0f, 0.0f);
    EXPECT_EQ (next.left, 0.0f); // the stages start again from silence
}

TEST (Drive, AutoGainKeepsTheLoudness)
{
    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        ModuleRig rig ("fx.drive");
        rig.set ("mode", mode).set ("drive", 100.0f);
        double in2 = 0.0, out2 = 0.0;
        for (int s = 0; s < 96000; ++s)
        {
            const float x = 0.25f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * s / 48000.0);
            const float y = rig.step (x).left;
            if (s >= 48000)
            {
                in2 += x * x;
                out2 += y * y;
            }
        }
        EXPECT_NEAR (10.0 * std::log10 (out2 / in2), 0.0, 1.5) << mode;
    }
}

TEST (Drive, TubeWithoutBiasIsOdd)
{
    ModuleRig pos ("fx.drive"), neg ("fx.drive");
    for (auto* r : { &pos, &neg })
        r->set ("bias", 0.0f).set ("drive", 80.0f).set ("autogain", 0.0f);
    TestNoise noise;
    for (int s = 0; s < 2000; ++s)
    {
        const float x = noise.next();
        ASSERT_NEAR (pos.step (x).left, -neg.step (-x).left, 1e-5);
    }
}

// Crush holds a value for 1 / 0.04^drive samples and quantises it to
// 2^(16 - 13 drive) steps, scaled by the loudness factor
// (1 + (10^(1.6 drive) - 1) * 0.35)^-0.75: at full drive a new eighth every
// 25th sample, at half drive one of 724 steps every 5th.
TEST (Drive, CrushHoldsAndQuantisesByTheDrive)
{
    struct Case
    {
        float drive;
        double period, steps;
    };
    for (const auto c : { Case { 100.0f, 25.0, 8.0 }, Case { 50.0f, 5.0, 724.077 } })
    {
        SCOPED_TRACE (c.drive);
        ModuleRig rig ("fx.drive");
        rig.set ("mode", 3.0f).set ("drive", c.drive).set ("autogain", 0.0f);
        const double g = std::pow (10.0, 1.6 * c.drive / 100.0);
        const double stepSize = std::pow (1.0 + (g - 1.0) * 0.35, -0.75) / c.steps;
        TestNoise noise;
        constexpr int n = 48000;
        int jumps = 0, last = -1000, shortest = n;
        float previous = 0.0f;
        for (int s = 0; s < n; ++s)
        {
            const float y = rig.step (0.05f * noise.next()).left;
            ASSERT_TRUE (std::isfinite (y));
            const double jump = std::abs (y - previous);
            if (jump > 0.4 * stepSize)
            {
                ++jumps;
                shortest = std::min (shortest, s - last);
                last = s;
                if (c.steps < 100.0) // coarse enough that the DC filter's creep does not blur the grid
                    EXPECT_NEAR (jump / stepSize, std::round (jump / stepSize), 0.05) << s;
            }
            previous = y;
        }
        EXPECT_GE (shortest, (int) c.period - 1);
        EXPECT_LE (jumps, n / c.period + 2);
        EXPECT_GE (jumps, 0.75 * n / c.period); // noise brings a new value at nearly every renewal
    }
}

// The three curves on the oversampled values v, with b the Bias: Tube
// tanh(v + 0.6 b) - tanh(0.6 b); Tape a half-step lag then
// 0.6366 atan(1.5708 lag); Fuzz 1.5 v held at -1 below and, past the ceiling
// 1 - 0.4 b, the ceiling less 0.15 sin of the excess (at most 3).
TEST (Drive, CurvesShapeEachValueAsTheModeSays)
{
    struct Case
    {
        const char* name;
        int mode;
        float bias;
        std::vector<float> inputs;
        std::vector<double> expected;
    };
    const Case cases[] = {
        { "fuzz under its ceiling", DriveSettings::fuzz, 0.5f, { 0.2f, -0.5f }, { 0.3, -0.75 } },
        { "fuzz held at -1", DriveSettings::fuzz, 0.5f, { -1.0f, -30.0f }, { -1.0, -1.0 } },
        { "fuzz past its ceiling",
          DriveSettings::fuzz,
          0.5f,
          { 1.0f, 10.0f },
          { 0.8 - 0.15 * std::sin (0.7), 0.8 - 0.15 * std::sin (3.0) } },
        { "fuzz ceiling at bias 0", DriveSettings::fuzz, 0.0f, { 0.6f, 0.8f }, { 0.9, 1.0 - 0.15 * std::sin (0.2) } },
        { "tape lags half a step",
          DriveSettings::tape,
          0.0f,
          { 1.0f, 1.0f, -1.0f },
          { 0.6366 * std::atan (1.5708 * 0.5), 0.6366 * std::atan (1.5708 * 0.75),
            0.6366 * std::atan (1.5708 * -0.125) } },
        { "tube with bias",
          DriveSettings::tube,
          0.5f,
          { 0.0f, 0.7f, -0.7f },
          { 0.0, std::tanh (1.0) - std::tanh (0.3), std::tanh (-0.4) - std::tanh (0.3) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DriveStage stage;
        stage.prepare (48000.0);
        DriveSettings settings;
        settings.mode = c.mode;
        settings.bias = c.bias;
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_NEAR (stage.shape (c.inputs[i], settings), c.expected[i], 1e-5) << "input " << c.inputs[i];
    }
}

// Each channel runs through its own stage: a small tone comes out of Tube at
// its small-signal gain 1 - tanh^2(0.6 bias) with nothing of the other
// channel's tone, and a silent channel stays silent however hard the other one
// is driven.
TEST (Drive, TubeRunsEachChannelOnItsOwn)
{
    struct Case
    {
        float drive, leftAmplitude;
        double leftGain, rightGain;
    };
    const double smallSignal = 1.0 - std::pow (std::tanh (0.6 * 0.25), 2.0);
    for (const auto c : { Case { 0.0f, 0.01f, smallSignal, smallSignal }, Case { 80.0f, 0.5f, -1.0, 0.0 } })
    {
        SCOPED_TRACE (c.drive);
        ModuleRig rig ("fx.drive");
        rig.set ("mode", 0.0f).set ("drive", c.drive).set ("bias", 25.0f).set ("autogain", 0.0f);
        const float rightAmplitude = c.rightGain > 0.0 ? 0.02f : 0.0f;
        std::vector<float> left, right;
        for (int s = 0; s < 48000; ++s)
        {
            const double t = s / 48000.0;
            const auto y = rig.step (c.leftAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t),
                                     rightAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * t));
            left.push_back (y.left);
            right.push_back (y.right);
        }
        const auto tone = [] (const std::vector<float>& x, double hz) {
            return brimvale::test::toneAmplitude (x, hz, 48000.0, 24000);
        };
        if (c.leftGain > 0.0)
            EXPECT_NEAR (tone (left, 1000.0), c.leftAmplitude * c.leftGain, 0.005 * c.leftAmplitude);
        else
            EXPECT_GT (tone (left, 1000.0), 0.01);
        EXPECT_LT (tone (left, 300.0), 1.0e-5);
        if (c.rightGain > 0.0)
        {
            EXPECT_NEAR (tone (right, 300.0), rightAmplitude * c.rightGain, 0.005 * rightAmplitude);
            EXPECT_LT (tone (right, 1000.0), 1.0e-5);
        }
        else
        {
            EXPECT_EQ (brimvale::test::peakOf (right), 0.0f);
        }
    }
}

//==============================================================================
TEST (Bitcrush, OneBitRoundsToWholeNumbers)
{
    ModuleRig rig ("fx.bitcrush");
    rig.set ("bits", 1.0f);
    for (auto [x, y] : { std::pair<float, float> { 0.49f, 0.0f },
                         { -0.49f, 0.0f },
                         { 0.5f, 1.0f },
                         { 1.49f, 1.0f },
                         { -0.5f, -1.0f },
                         { -1.2f, -1.0f } })
        EXPECT_FLOAT_EQ (rig.step (x).left, y) << x;

    ModuleRig fine ("fx.bitcrush");
    fine.set ("bits", 16.0f);
    TestNoise noise;
    for (int s = 0; s < 1000; ++s)
    {
        const float x = noise.next();
        ASSERT_LE (std::abs (fine.step (x).left - x), 1.0f / 65536.0f);
    }
}

TEST (Waveshaper, RectifyCarriesDcAndOutScalesTheDry)
{
    ModuleRig rectify ("fx.waveshaper");
    rectify.set ("shape", 3.0f).set ("out", 0.5f);
    EXPECT_FLOAT_EQ (rectify.step (0.0f).left, -0.5f);

    ModuleRig dry ("fx.waveshaper");
    dry.set ("dryWet", 0.0f).set ("out", 1.5f);
    EXPECT_FLOAT_EQ (dry.step (0.4f).left, 0.6f);
}

// Each curve by value, on m = x x Drive: Tanh tanh m, Sine Fold
// sin(m x pi / 2) (folding back beyond 1), Hard Clip m held to -1..1,
// Rectify 2|tanh m| - 1; then the dry share and Out on both.
TEST (Waveshaper, CurvesByValue)
{
    struct Case
    {
        int shape;
        float drive, x, out, dryWet, y;
    };
    const Case cases[] = {
        { 0, 2.0f, 0.3f, 1.0f, 100.0f, 0.5370496f },
        { 0, 2.0f, -0.9f, 1.0f, 100.0f, -0.9468060f },
        { 0, 10.0f, 0.05f, 1.0f, 100.0f, 0.4621172f },
        { 1, 2.0f, 0.3f, 1.0f, 100.0f, 0.8090170f },
        { 1, 2.0f, 0.75f, 1.0f, 100.0f, 0.7071067f },
        { 1, 2.0f, 1.2f, 1.0f, 100.0f, -0.5877854f },
        { 1, 5.0f, -0.3f, 1.0f, 100.0f, -0.7071067f },
        { 2, 2.0f, 0.3f, 1.0f, 100.0f, 0.6000000f },
        { 2, 2.0f, 0.7f, 1.0f, 100.0f, 1.0000000f },
        { 2, 4.0f, -0.8f, 1.0f, 100.0f, -1.0000000f },
        { 3, 3.0f, -0.2f, 1.0f, 100.0f, 0.0740991f },
        { 0, 2.0f, 0.3f, 0.5f, 50.0f, 0.2092624f },
        { 1, 2.0f, 0.75f, 1.5f, 25.0f, 1.1089150f },
        { 2, 2.0f, 0.7f, 2.0f, 80.0f, 1.8800000f },
    };
    for (const auto& c : cases)
    {
        ModuleRig rig ("fx.waveshaper");
        rig.set ("shape", (float) c.shape).set ("drive", c.drive).set ("out", c.out).set ("dryWet", c.dryWet);
        const auto y = rig.step (c.x, -c.x);
        EXPECT_NEAR (y.left, c.y, 2.0e-6f) << "shape " << c.shape << " drive " << c.drive << " x " << c.x;
        if (c.shape != 3)
            EXPECT_NEAR (y.right, -c.y, 2.0e-6f) << "the curves are odd";
    }
}

TEST (SRReduce, HoldsForItsPeriodPerVoice)
{
    auto m = createModule (getModuleRegistry(), "fx.srreduce");
    m->prepare (48000.0);
    m->reset();
    StereoFrame in[1], out[1];
    std::vector<int> runs { 1 };
    float last = -100.0f;
    for (int s = 0; s < 60; ++s)
    {
        in[0] = { (float) s, (float) s };
        m->processVoice (1, in, out);
        if (s > 0 && out[0].left == last)
            ++runs.back();
        else if (s > 0)
            runs.push_back (1);
        last = out[0].left;
        in[0] = { -1.0f, -1.0f };
        m->processVoice (2, in, out); // another voice, another phase
    }
    // 8000 Hz at 48 kHz: each value is held for 6 samples (the first and the
    // last run may be cut short).
    ASSERT_GT (runs.size(), 4u);
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_EQ (runs[i], 6);

    ModuleRig full ("fx.srreduce");
    full.set ("rate", 44100.0f);
    full->prepare (44100.0);
    full->reset();
    TestNoise noise;
    for (int s = 0; s < 100; ++s)
    {
        const float x = noise.next();
        ASSERT_EQ (full.step (x).left, x);
    }
}

// Rate 12000 at 48 kHz holds each value for 4 samples. A new module starts
// at phase 0 and outputs its held 0 until the first period is over; after a
// (voice) reset the phase stands at 1, so the first sample is taken at once.
TEST (SRReduce, ANewModuleWaitsAPeriodAndAResetSamplesAtOnce)
{
    auto run = [] (ModuleRig& rig) {
        std::vector<float> y;
        for (int s = 0; s < 9; ++s)
            y.push_back (rig.step ((float) (s + 1)).left);
        return y;
    };
    ModuleRig fresh ("fx.srreduce");
    fresh.set ("rate", 12000.0f);
    EXPECT_EQ (run (fresh), (std::vector<float> { 0, 0, 0, 4, 4, 4, 4, 8, 8 }));

    ModuleRig again ("fx.srreduce");
    again.set ("rate", 12000.0f);
    again->reset();
    EXPECT_EQ (run (again), (std::vector<float> { 1, 1, 1, 4, 4, 4, 4, 8, 8 }));

    ModuleRig voice ("fx.srreduce", 48000.0, 3);
    voice.set ("rate", 12000.0f);
    run (voice);
    voice->resetVoice (3);
    EXPECT_EQ (run (voice), (std::vector<float> { 1, 1, 1, 4, 4, 4, 4, 8, 8 }));
}

//==============================================================================
// The 2x path's delay is the filters' own; the module reports none, at 1x or 2x.
TEST (ClipDrive, OversamplerPassesDcAndDelaysByFourteenAndAHalf)
{
    ModuleRig rig ("fx.peakward");
    rig.set ("oversample", 1.0f).set ("preserve", 0.0f);
    EXPECT_EQ (rig->getLatencySamples(), 0);
    float y = 0.0f;
    for (int s = 0; s < 40; ++s)
        y = rig.step (0.5f).left;
    EXPECT_NEAR (y, 0.5f, 1e-6);

    ModuleRig impulse ("fx.peakward");
    impulse.set ("oversample", 1.0f).set ("preserve", 0.0f);
    std::vector<float> response;
    for (int s = 0; s < 40; ++s)
        response.push_back (impulse.step (s == 0 ? 0.5f : 0.0f).left);
    const auto peak = std::max_element (response.begin(), response.end()) - response.begin();
    EXPECT_TRUE (peak == 14 || peak == 15);
    EXPECT_NEAR (response[14], response[15], 1e-6);

    ModuleRig plain ("fx.peakward");
    EXPECT_EQ (plain->getLatencySamples(), 0);
}

TEST (ClipDrive, ClipsAtThresholdAndFoldsBackTheDetail)
{
    ModuleRig rig ("fx.peakward");
    rig.set ("threshold", -6.0206f).set ("preserve", 0.0f);
    EXPECT_NEAR (rig.step (0.9f).left, 0.5f, 1e-4);
    EXPECT_NEAR (rig.step (-0.9f).left, -0.5f, 1e-4);
    EXPECT_EQ (rig.out[1].left, 0.0f); // no detail without Preserve

    // Preserve 100 % with no filters gives the cut-off part back in full.
    ModuleRig full ("fx.peakward");
    full.set ("threshold", -6.0206f).set ("preserve", 100.0f).set ("hpon", 0.0f);
    const auto main = full.step (0.9f).left;
    EXPECT_NEAR (main, 0.9f, 1e-4);
    EXPECT_NEAR (full.out[1].left, 0.4f, 1e-4);
}

// How much of the cut-off part returns, and the gains around the clip: Side In
// raises the fold-back only while it is patched, (peak x SC Gain + 1) x
// Preserve, limited to 1; Drive goes before the clip and Output after it.
TEST (ClipDrive, SideLevelDriveAndOutputSetWhatComesBack)
{
    struct Case
    {
        const char* what;
        float drive, threshold, preserve, scGain, output;
        bool patched;
        float side, x, main, delta;
    };
    const Case cases[] = {
        { "no side: half the residue", 0.0f, -6.0206f, 50.0f, 100.0f, 0.0f, false, 0.0f, 0.9f, 0.7f, 0.2f },
        { "unpatched side is not heard", 0.0f, -6.0206f, 50.0f, 400.0f, 0.0f, false, 0.5f, 0.9f, 0.7f, 0.2f },
        { "side 0.25 at 100 %", 0.0f, -6.0206f, 50.0f, 100.0f, 0.0f, true, 0.25f, 0.9f, 0.75f, 0.25f },
        { "side 0.5 at 400 % is limited to all", 0.0f, -6.0206f, 50.0f, 400.0f, 0.0f, true, -0.5f, 0.9f, 0.9f, 0.4f },
        { "drive into the clip, output after", 6.0206f, 0.0f, 0.0f, 100.0f, -6.0206f, false, 0.0f, 0.9f, 0.5f, 0.0f },
        { "drive below the clip", 6.0206f, 0.0f, 0.0f, 100.0f, 6.0206f, false, 0.0f, 0.2f, 0.8f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ModuleRig rig ("fx.peakward");
        rig.set ("drive", c.drive).set ("threshold", c.threshold).set ("preserve", c.preserve)
            .set ("scgain", c.scGain).set ("output", c.output).set ("hpon", 0.0f);
        rig.connect (1, c.patched);
        rig.in[1] = { c.side, 0.1f };
        const auto main = rig.step (c.x, -c.x);
        EXPECT_NEAR (main.left, c.main, 1e-4);
        EXPECT_NEAR (main.right, -c.main, 1e-4);
        EXPECT_NEAR (rig.out[1].left, c.delta, 1e-4);
        EXPECT_NEAR (rig.out[1].right, -c.delta, 1e-4);
    }
}

// What the clip cut off passes two one-pole stages per filter before it
// returns: with c = exp(-2 pi f / rate), each high-pass stage is
// c (1 - z^-1) / (1 - c z^-1) and each low-pass stage (1 - c) / (1 - c z^-1).
// A signal riding above the clip level (0.9 + 0.05 sin) leaves a residue of
// 0.4 plus that sine; Delta Out is the filtered residue alone.
TEST (ClipDrive, DetailFiltersAreTwoOnePoleStagesEach)
{
    constexpr double rate = 48000.0, pi = 3.141592653589793;
    const auto stage = [] (bool highPass, double corner, double f) {
        const double c = std::exp (-2.0 * pi * corner / rate);
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / rate);
        return std::abs ((highPass ? c * (1.0 - z1) : std::complex<double> (1.0 - c)) / (1.0 - c * z1));
    };
    struct Case
    {
        bool hp, lp;
        float hpFreq, lpFreq;
        double f;
    };
    const Case cases[] = {
        { true, false, 2000, 8000, 1000 }, { true, false, 2000, 8000, 2000 }, { true, false, 2000, 8000, 6000 },
        { false, true, 8000, 3000, 1000 }, { false, true, 8000, 3000, 3000 }, { false, true, 8000, 3000, 9000 },
        { true, true, 600, 12000, 300 },   { true, true, 600, 12000, 15000 }, { false, false, 8000, 8000, 5000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.hp ? "HP " : "") + juce::String (c.hp ? c.hpFreq : 0.0f) + (c.lp ? " LP " : "")
                      + juce::String (c.lp ? c.lpFreq : 0.0f) + " at " + juce::String (c.f) + " Hz");
        ModuleRig rig ("fx.peakward");
        rig.set ("threshold", -6.0206f).set ("preserve", 100.0f).set ("hpon", c.hp ? 1.0f : 0.0f)
            .set ("lpon", c.lp ? 1.0f : 0.0f).set ("hpfreq", c.hpFreq).set ("lpfreq", c.lpFreq);
        const int settle = 9600, n = 48000;
        std::complex<double> tone;
        double dc = 0.0, mainMinusDelta = 0.0;
        for (int i = 0; i < settle + n; ++i)
        {
            const double phase = 2.0 * pi * c.f * i / rate;
            const float x = (float) (0.9 + 0.05 * std::sin (phase));
            const auto out = rig.step (x, x);
            const float delta = rig.out[1].left;
            if (i >= settle)
            {
                tone += (double) delta * std::polar (1.0, -phase);
                dc += delta;
                mainMinusDelta = std::max (mainMinusDelta, std::abs ((double) out.left - delta - 0.5));
            }
        }
        const double gain = 2.0 * std::abs (tone) / n / 0.05;
        double expected = 1.0;
        if (c.hp)
            expected *= std::pow (stage (true, c.hpFreq, c.f), 2.0);
        if (c.lp)
            expected *= std::pow (stage (false, c.lpFreq, c.f), 2.0);
        EXPECT_NEAR (gain, expected, 0.002 + 0.002 * expected);
        EXPECT_NEAR (dc / n, c.hp ? 0.0 : 0.4, 1.0e-3) << "the residue's own level passes only without the high-pass";
        EXPECT_LT (mainMinusDelta, 1.0e-5) << "Audio Out is the clip level plus Delta Out";
    }
}

//==============================================================================
TEST (Vocoder, BrightLiftsTheTopBandByTwelveDecibels)
{
    auto level = [] (float bright, double frequency) {
        ModuleRig rig ("fx.voxmire");
        rig.set ("bright", bright).set ("level", 0.02f).set ("bands", 0.0f);
        double sum2 = 0.0;
        for (int s = 0; s < 48000; ++s)
        {
            const float x = 0.3f * (float) std::sin (2.0 * 3.141592653589793 * frequency * s / 48000.0);
            rig.in[0] = { x, x };
            rig.in[1] = { x, x };
            const float y = rig.step()[0].left;
            if (s >= 24000)
                sum2 += y * y;
        }
        return 10.0 * std::log10 (sum2);
    };
    EXPECT_NEAR (level (100.0f, 7500.0) - level (0.0f, 7500.0), 12.0, 0.3);
    EXPECT_NEAR (level (100.0f, 90.0) - level (0.0f, 90.0), 0.0, 0.3);
}

// Once Mod In stops, every band's envelope falls by 1 - e^(-1 / (Release x
// rate)) a sample: over 100 ms a steady carrier comes out e^(-0.1 / Release)
// as loud, whichever bands carry it.
TEST (Vocoder, EnvelopesFallAtTheReleaseTime)
{
    for (const float releaseMs : { 50.0f, 200.0f })
    {
        SCOPED_TRACE (releaseMs);
        ModuleRig rig ("fx.voxmire");
        rig.set ("bright", 0.0f).set ("level", 0.05f).set ("attack", 1.0f).set ("release", releaseMs);
        const auto tone = [] (int s, double f) { return 0.3f * (float) std::sin (2.0 * 3.141592653589793 * f * s / 48000.0); };
        int s = 0;
        for (; s < 24000; ++s)
        {
            rig.in[0] = { tone (s, 1000.0), tone (s, 1000.0) };
            rig.in[1] = { tone (s, 700.0), tone (s, 700.0) };
            rig.step();
        }
        // Mod In stops; its bands ring out within a few milliseconds.
        std::vector<float> y;
        for (int k = 0; k < 9600; ++k, ++s)
        {
            rig.in[0] = { tone (s, 1000.0), tone (s, 1000.0) };
            rig.in[1] = {};
            y.push_back (rig.step()[0].left);
        }
        const auto rmsAt = [&] (int from) {
            double sum = 0.0;
            for (int k = from; k < from + 480; ++k)
                sum += (double) y[(size_t) k] * y[(size_t) k];
            return std::sqrt (sum / 480.0);
        };
        EXPECT_NEAR (rmsAt (2400 + 4800) / rmsAt (2400), std::exp (-100.0 / releaseMs), 0.02 * std::exp (-100.0 / releaseMs));
    }
}

TEST (Vocoder, CarrierAloneFadesToSilence)
{
    ModuleRig rig ("fx.voxmire");
    TestNoise noise;
    for (int s = 0; s < 2000; ++s)
    {
        rig.in[1] = { noise.next(), noise.next() };
        rig.in[0] = { noise.next(), noise.next() };
        rig.step();
    }
    float peak = 0.0f;
    for (int s = 0; s < 48000; ++s)
    {
        rig.in[1] = {};
        rig.in[0] = { noise.next(), noise.next() };
        if (s > 40000)
            peak = std::max (peak, std::abs (rig.step()[0].left));
        else
            rig.step();
    }
    EXPECT_LT (peak, 1e-4f);
}
} // namespace
