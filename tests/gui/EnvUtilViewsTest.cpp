// The cards' views of the envelope and utility modules, painted as the card
// paints them: the oscilloscope's capture, trigger, traces, grid and caption, the FM
// envelope, pitch envelope and LFO pictures, the recorder's status line and
// the curve envelope's view once its module is gone.

#include "engine/ModuleRegistry.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXViews.h"
#include "modules/envutil/RecordModule.h"
#include "modules/envutil/WaveformViewerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Helpers live in a namespace of their own: this file shares a compile batch
// with other tests, whose helpers may carry the same names.
namespace envutil_views
{
namespace
{
juce::Image paintView (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

bool isCyanInk (juce::Colour c) { return c.getGreen() > 150 && c.getBlue() > 150 && c.getRed() < 120; }
bool isPinkInk (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 140 && c.getBlue() > 120; }
bool isYellowInk (juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 150 && c.getBlue() < 110; }
bool isAnyTraceInk (juce::Colour c) { return isCyanInk (c) || isPinkInk (c) || isYellowInk (c); }
// The FM views' ink (#9FE870) where it is drawn opaque.
bool isLimeInk (juce::Colour c) { return c.getGreen() > 170 && c.getRed() > 100 && c.getRed() < 200 && c.getBlue() < 150; }

std::vector<int> rowsWhere (const juce::Image& image, int x, int fromY, int toY, const std::function<bool (juce::Colour)>& is)
{
    std::vector<int> rows;
    for (int y = std::max (fromY, 0); y < std::min (toY, image.getHeight()); ++y)
        if (is (image.getPixelAt (x, y)))
            rows.push_back (y);
    return rows;
}

double meanOf (const std::vector<int>& rows)
{
    double sum = 0.0;
    for (int r : rows)
        sum += r;
    return rows.empty() ? -1.0 : sum / (double) rows.size();
}

// Left and right edge of the pixels in a box that stand out from the colour
// at the box's top-left corner (a text's extent); {-1, -1} when none do.
juce::Range<int> inkExtent (const juce::Image& image, juce::Rectangle<int> box, int threshold = 40)
{
    const auto ground = image.getPixelAt (box.getX(), box.getY());
    int left = -1, right = -1;
    for (int x = box.getX(); x < box.getRight(); ++x)
        for (int y = box.getY(); y < box.getBottom(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            const int d = std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen())
                          + std::abs (c.getBlue() - ground.getBlue());
            if (d > threshold)
            {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
        }
    return { left, right };
}

//==============================================================================
// An oscilloscope module fed sample by sample and its card view at card size.
struct ScopeRig
{
    explicit ScopeRig (double sampleRate = 48000.0) : rate (sampleRate)
    {
        module = createModule (getModuleRegistry(), "util.waveform");
        module->prepare (rate);
        viewer = dynamic_cast<WaveformViewerModule*> (module.get());
        view = module->createExtraContentComponent();
        scope = dynamic_cast<WaveformView*> (view.get());
        view->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
    }

    // Feeds n samples; `signal` gives input k's frame at sample t.
    void feed (int n, const std::function<StereoFrame (int k, int t)>& signal)
    {
        StereoFrame in[3], out[1];
        for (int i = 0; i < n; ++i, ++t)
        {
            for (int k = 0; k < 3; ++k)
                in[k] = signal (k, t);
            module->process (in, out);
            thru = out[0];
        }
    }

    double rate;
    std::unique_ptr<brimvale::SynthModule> module;
    WaveformViewerModule* viewer = nullptr;
    std::unique_ptr<juce::Component> view;
    WaveformView* scope = nullptr;
    StereoFrame thru;
    int t = 0;
};

constexpr double fullTurn = juce::MathConstants<double>::twoPi;

StereoFrame sineAt (double hz, double rate, int t, float amplitude = 0.8f)
{
    const float v = amplitude * (float) std::sin (fullTurn * hz * t / rate);
    return { v, v };
}

// Plot geometry of a 560 x 250 card.
constexpr float scopePlotLeft = 8.0f, scopePlotWidth = 544.0f, scopePlotHeight = 222.0f, scopeCentreY = 8.0f + scopePlotHeight / 2.0f;

// Every few columns, the trace's pixels sit where a sine starting at its
// rising zero crossing at the left edge puts them.
// Columns where |sin| is below `skipBelow` are left out (where two traces cross).
void expectSineFromTheLeftEdge (const juce::Image& image, double windowSamples, double periodSamples, float amplitude,
                                const std::function<bool (juce::Colour)>& is, double skipBelow = -1.0)
{
    for (int x = 12; x < 548; x += 7)
    {
        const double sample = (x - scopePlotLeft) / scopePlotWidth * windowSamples;
        if (std::abs (std::sin (fullTurn * sample / periodSamples)) < skipBelow)
            continue;
        const double expected = scopeCentreY - amplitude * std::sin (fullTurn * sample / periodSamples) * scopePlotHeight / 2.0;
        // Below the top 21 rows, where the labels sit.
        const auto rows = rowsWhere (image, x, 21, 8 + (int) scopePlotHeight + 1, is);
        ASSERT_FALSE (rows.empty()) << "column " << x;
        EXPECT_NEAR (meanOf (rows), expected, 3.0) << "column " << x;
    }
}
} // namespace
} // namespace envutil_views

TEST (WaveformViewCard, ASineOnCyanStandsStillFromItsRisingZeroCrossing)
{
    using namespace envutil_views;
    ScopeRig rig;
    rig.module->inputConnected[0] = true;
    auto sine = [&rig] (int k, int t) { return k == 0 ? sineAt (100.0, rig.rate, t) : StereoFrame {}; };
    rig.feed (10000, sine);
    EXPECT_FLOAT_EQ (rig.thru.left, sineAt (100.0, rig.rate, rig.t - 1).left); // Thru passes Cyan on

    rig.scope->refresh();
    // 20 ms at 48 kHz: a window of 960 samples, 2400 searched, 3364 copied.
    EXPECT_DOUBLE_EQ (rig.scope->getWindowLength(), 960.0);
    ASSERT_EQ (rig.scope->getSnapshot (0).size(), 3364u);
    EXPECT_TRUE (rig.scope->isShown (0));
    EXPECT_FALSE (rig.scope->isShown (1));
    EXPECT_FALSE (rig.scope->isShown (2));
    // The newest samples, oldest first.
    EXPECT_FLOAT_EQ (rig.scope->getSnapshot (0).back(), sineAt (100.0, rig.rate, rig.t - 1).left);
    EXPECT_FLOAT_EQ (rig.scope->getSnapshot (0).front(), sineAt (100.0, rig.rate, rig.t - 3364).left);

    auto image = paintView (*rig.view);
    EXPECT_EQ (image.getPixelAt (300, 150), juce::Colour (11, 13, 16)); // the background, opaque
    expectSineFromTheLeftEdge (image, 960.0, 480.0, 0.8f, isCyanInk);

    // 137 samples later the picture is the same: it stands still.
    rig.feed (137, sine);
    rig.scope->refresh();
    expectSineFromTheLeftEdge (paintView (*rig.view), 960.0, 480.0, 0.8f, isCyanInk);

    // Free: the window simply ends at the newest sample and moves with the audio.
    rig.module->setParameter ("trigger", 0.0f);
    rig.scope->refresh();
    EXPECT_DOUBLE_EQ (rig.scope->getWindowStart(), 3364.0 - 960.0);
}

TEST (WaveformViewCard, TheTraceFollowsLevelChannelZoomAndAFallingTrigger)
{
    using namespace envutil_views;
    ScopeRig rig;
    rig.module->inputConnected[0] = true;
    // Left carries the sine, right its inverse: Mid would be silence.
    auto signal = [&rig] (int k, int t) {
        const float v = k == 0 ? sineAt (100.0, rig.rate, t).left : 0.0f;
        return StereoFrame { v, -v };
    };
    rig.module->setParameter ("channel", 1.0f);
    rig.module->setParameter ("trigger", 2.0f);
    rig.feed (10000, signal);
    rig.scope->refresh();
    // Falling through 0 at the left edge is a sine started half a period in.
    auto image = paintView (*rig.view);
    for (int x = 12; x < 548; x += 7)
    {
        const double sample = (x - scopePlotLeft) / scopePlotWidth * 960.0 + 240.0;
        const double expected = scopeCentreY - 0.8 * std::sin (fullTurn * sample / 480.0) * scopePlotHeight / 2.0;
        EXPECT_NEAR (meanOf (rowsWhere (image, x, 8, 231, isCyanInk)), expected, 3.0) << x;
    }

    // Zoom 0.5 halves the height; Time 10 ms shows one period across.
    rig.module->setParameter ("trigger", 1.0f);
    rig.module->setParameter ("zoom", 0.5f);
    rig.module->setParameter ("time", 10.0f);
    rig.scope->refresh();
    EXPECT_DOUBLE_EQ (rig.scope->getWindowLength(), 480.0);
    expectSineFromTheLeftEdge (paintView (*rig.view), 480.0, 480.0, 0.4f, isCyanInk);

    // Right of this signal is the inverse: rising at the left edge again.
    rig.module->setParameter ("channel", 2.0f);
    rig.feed (2000, signal);
    rig.scope->refresh();
    expectSineFromTheLeftEdge (paintView (*rig.view), 480.0, 480.0, 0.4f, isCyanInk);

    // The trigger level 0.5: the window starts where the wave rises through 0.5.
    rig.module->setParameter ("level", 0.5f);
    rig.scope->refresh();
    const auto& x = rig.scope->getSnapshot (0);
    const int i = (int) std::floor (rig.scope->getWindowStart());
    EXPECT_LT (x[(size_t) i], 0.5f);
    EXPECT_GE (x[(size_t) i + 1], 0.5f);
}

TEST (WaveformViewCard, NothingPatchedWaitsForSoundWithoutTraces)
{
    using namespace envutil_views;
    ScopeRig rig;
    // Whatever reaches an unpatched input stays out of the picture.
    rig.feed (5000, [&rig] (int, int t) { return sineAt (100.0, rig.rate, t); });
    rig.scope->refresh();
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (rig.scope->isShown (k));

    const auto image = paintView (*rig.view);
    for (int x = 8; x < 552; x += 3)
        ASSERT_TRUE (rowsWhere (image, x, 0, 250, isAnyTraceInk).empty()) << x;

    // The waiting text, centred in the plot, as wide as it is in an 11-pixel font
    // (brighter than the centre line it crosses; the trigger mark ends the line).
    const auto text = inkExtent (image, { 9, 112, 512, 12 }, 150);
    const float width = juce::Font (11.0f).getStringWidthFloat ("Waiting for sound (Cyan, Pink, Yellow)");
    EXPECT_NEAR (text.getLength() + 1, width, 4.0f);
    EXPECT_NEAR ((text.getStart() + text.getEnd()) / 2.0, scopePlotLeft + scopePlotWidth / 2.0, 3.0);

    // The +1 line lies on the plot's top edge at Zoom 1; at Zoom 20 it and its label are gone.
    const auto background = juce::Colour (11, 13, 16);
    EXPECT_GT (image.getPixelAt (300, 8).getBrightness(), background.getBrightness() + 0.15f);
    EXPECT_NE (inkExtent (image, { 9, 10, 24, 9 }, 60).getStart(), -1);
    rig.module->setParameter ("zoom", 20.0f);
    const auto zoomed = paintView (*rig.view);
    EXPECT_LT (zoomed.getPixelAt (300, 8).getBrightness(), background.getBrightness() + 0.05f);
    EXPECT_EQ (inkExtent (zoomed, { 9, 10, 24, 9 }, 60).getStart(), -1);
}

TEST (WaveformViewCard, DeltaWithOnlyPinkShowsMinusPinkAndTriggersOnPink)
{
    using namespace envutil_views;
    ScopeRig rig;
    rig.module->inputConnected[1] = true;
    rig.module->setParameter ("delta", 1.0f);
    rig.feed (10000, [&rig] (int k, int t) { return k == 1 ? sineAt (100.0, rig.rate, t, 0.5f) : StereoFrame {}; });
    rig.scope->refresh();
    EXPECT_FALSE (rig.scope->isShown (0));
    EXPECT_TRUE (rig.scope->isShown (1));
    EXPECT_TRUE (rig.scope->isShown (2));
    const auto& pink = rig.scope->getSnapshot (1);
    const auto& yellow = rig.scope->getSnapshot (2);
    ASSERT_EQ (pink.size(), yellow.size());
    for (size_t i = 0; i < pink.size(); ++i)
        ASSERT_EQ (yellow[i], -pink[i]) << i;

    const auto image = paintView (*rig.view);
    // Pink rises from its zero crossing at the left edge; Yellow mirrors it.
    expectSineFromTheLeftEdge (image, 960.0, 480.0, 0.5f, isPinkInk, 0.2);
    expectSineFromTheLeftEdge (image, 960.0, 480.0, -0.5f, isYellowInk, 0.2);
    for (int x = 12; x < 548; x += 11)
        ASSERT_TRUE (rowsWhere (image, x, 8, 231, isCyanInk).empty()) << x;
    // The "Yellow = Cyan - Pink" label in Yellow at the plot's top right.
    const auto label = inkExtent (image, { 432, 9, 118, 11 }, 120);
    ASSERT_NE (label.getStart(), -1);
    EXPECT_NEAR (label.getEnd(), 549, 3);
    bool yellowInk = false;
    for (int x = label.getStart(); x <= label.getEnd(); ++x)
        yellowInk = yellowInk || ! rowsWhere (image, x, 9, 20, isYellowInk).empty();
    EXPECT_TRUE (yellowInk);
}

TEST (WaveformViewCard, FreezeKeepsThePictureWhileTheSoundAndTheKnobsChange)
{
    using namespace envutil_views;
    ScopeRig rig;
    rig.module->inputConnected[0] = true;
    rig.feed (10000, [&rig] (int, int t) { return sineAt (100.0, rig.rate, t); });
    rig.scope->refresh();
    const auto before = rig.scope->getSnapshot (0);
    const double start = rig.scope->getWindowStart();

    rig.module->setParameter ("freeze", 1.0f);
    rig.feed (5000, [] (int, int) { return StereoFrame { 0.3f, 0.3f }; });
    rig.module->setParameter ("time", 500.0f);
    rig.scope->refresh();
    EXPECT_EQ (rig.scope->getSnapshot (0), before);
    EXPECT_EQ (rig.scope->getWindowStart(), start);
    EXPECT_DOUBLE_EQ (rig.scope->getWindowLength(), 960.0);

    rig.module->setParameter ("freeze", 0.0f);
    rig.scope->refresh();
    EXPECT_FLOAT_EQ (rig.scope->getSnapshot (0).back(), 0.3f);
}

TEST (WaveformViewCard, TwoSecondsAtNinetySixKilohertzIsAFilledEnvelope)
{
    using namespace envutil_views;
    ScopeRig rig (96000.0);
    rig.module->inputConnected[0] = true;
    rig.module->setParameter ("time", 2000.0f);
    rig.feed (1 << 18, [&rig] (int, int t) { return sineAt (1000.0, rig.rate, t); });
    rig.scope->refresh();
    // 192000 samples across; the search span stops at 131072, the copy at 262136.
    EXPECT_DOUBLE_EQ (rig.scope->getWindowLength(), 192000.0);
    EXPECT_EQ (rig.scope->getSnapshot (0).size(), 262136u);

    // About 350 samples a pixel: each column spans the whole swing of the sine, filled.
    const auto image = paintView (*rig.view);
    const int top = (int) std::round (scopeCentreY - 0.8f * scopePlotHeight / 2.0f), bottom = (int) std::round (scopeCentreY + 0.8f * scopePlotHeight / 2.0f);
    for (int x = 20; x < 540; x += 13)
    {
        const auto rows = rowsWhere (image, x, 0, 250, isCyanInk);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_NEAR (rows.front(), top, 2) << x;
        EXPECT_NEAR (rows.back(), bottom, 2) << x;
        EXPECT_EQ ((int) rows.size(), rows.back() - rows.front() + 1) << x;
    }
}

TEST (WaveformViewCard, TheCopyWrapsAroundTheRingsEndOldestFirstAndUnpatchedInputsStayZero)
{
    using namespace envutil_views;
    // 300000 samples at 96 kHz: more than a ring's worth, so the newest 262136
    // run across the ring's end. Left carries a pattern, Right something else.
    ScopeRig rig (96000.0);
    rig.module->inputConnected[0] = true;
    rig.module->inputConnected[1] = true;
    rig.module->setParameter ("time", 2000.0f);
    rig.module->setParameter ("channel", 1.0f); // Left
    const auto pattern = [] (int t) { return (float) ((t * 7919) % 65536) / 65536.0f - 0.5f; };
    rig.feed (300000, [&pattern] (int k, int t) {
        const float v = k == 1 ? -pattern (t) : k == 2 ? 0.75f : pattern (t);
        return StereoFrame { v, 5.0f };
    });
    rig.scope->refresh();
    constexpr int n = 262136;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ (rig.scope->getSnapshot (k).size(), (size_t) n) << k;
    for (int i = 0; i < n; ++i)
    {
        const int t = rig.t - n + i;
        ASSERT_EQ (rig.scope->getSnapshot (0)[(size_t) i], pattern (t)) << i;
        ASSERT_EQ (rig.scope->getSnapshot (1)[(size_t) i], -pattern (t)) << i;
        ASSERT_EQ (rig.scope->getSnapshot (2)[(size_t) i], 0.0f) << i; // Yellow is fed but not patched
    }
    EXPECT_FALSE (rig.scope->isShown (2));
}

TEST (WaveformViewCard, TheTriggerLooksBackAsFarAsTheWindowOrFiftyMilliseconds)
{
    using namespace envutil_views;
    // One step from -0.5 to +0.5 on Cyan; j is the snapshot index of its first
    // high sample. At 20 ms and 48 kHz the snapshot holds 3364 samples, the
    // newest full window starts at 2404 and the search reaches back 2400
    // samples (50 ms is more than the window): pairs ending at 4 to 2404.
    struct Case
    {
        double timeMs;
        int n, j;
        double start;
    };
    const Case cases[] = {
        { 20.0, 3364, 2304, 2303.5 }, // within reach: the window starts at the step
        { 20.0, 3364, 4, 3.5 },       // the oldest pair searched
        { 20.0, 3364, 3, 2404.0 },    // one further back: nothing found, the newest window
        { 20.0, 3364, 2405, 2404.0 }, // newer than the newest full window: not searched
        // 100 ms: the window (4800) is the longer reach; n = 4800 + 4800 + 4.
        { 100.0, 9604, 4, 3.5 },
        { 100.0, 9604, 3, 4804.0 },
    };
    for (const auto& c : cases)
    {
        ScopeRig rig;
        rig.module->inputConnected[0] = true;
        rig.module->setParameter ("time", (float) c.timeMs);
        constexpr int fed = 12000;
        const int firstHigh = fed - c.n + c.j;
        rig.feed (fed, [firstHigh] (int k, int t) {
            const float v = k == 0 ? (t >= firstHigh ? 0.5f : -0.5f) : 0.0f;
            return StereoFrame { v, v };
        });
        rig.scope->refresh();
        ASSERT_EQ (rig.scope->getSnapshot (0).size(), (size_t) c.n) << c.timeMs;
        EXPECT_DOUBLE_EQ (rig.scope->getWindowStart(), c.start) << c.timeMs << " ms, step at " << c.j;
    }
}

namespace envutil_views
{
namespace
{
// The colour `ink` at `alpha` over the card's background, as the renderer blends it.
juce::Colour overBackground (juce::Colour ink, float alpha)
{
    return juce::Colour (11, 13, 16).interpolatedWith (ink, alpha);
}

bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// How much brighter than the background the red channel of a box is, summed.
int redAboveBackground (const juce::Image& image, juce::Rectangle<int> box)
{
    int sum = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            sum += image.getPixelAt (x, y).getRed() - 11;
    return sum;
}
} // namespace
} // namespace envutil_views

TEST (WaveformViewCard, GridLevelLinesAndTriggerMarkSitWhereTheScaleDoes)
{
    using namespace envutil_views;
    ScopeRig rig;
    rig.module->inputConnected[0] = true;
    rig.feed (4000, [] (int, int) { return StereoFrame { 0.25f, 0.25f }; }); // a trace on row 91 only
    rig.module->setParameter ("level", 0.4f);                                 // its mark at y = 74.6
    rig.scope->refresh();
    const auto image = paintView (*rig.view);
    const auto background = juce::Colour (11, 13, 16);
    EXPECT_EQ (image.getPixelAt (35, 200), background);

    // Nine 1-pixel bars at 8 + i x 54.4: 6 % white, the middle one 12 %.
    for (int i = 1; i <= 9; ++i)
    {
        const double x = 8.0 + i * 54.4;
        const int ink = redAboveBackground (image, { (int) x - 1, 200, 4, 1 });
        EXPECT_NEAR (ink, (i == 5 ? 0.12 : 0.06) * 244.0, 3.0) << "bar " << i;
    }
    EXPECT_TRUE (closeTo (image.getPixelAt (280, 200), overBackground (juce::Colours::white, 0.12f)));

    // Horizontal lines across the plot: zero at 41 of 255, +-1 at 28 %, +-0.5 at 8 %
    // (the half lines fall between two rows).
    struct Line
    {
        int top, rows;
        double alpha;
    };
    const Line lines[] = { { 119, 1, 41.0 / 255.0 }, { 8, 1, 0.28 }, { 230, 1, 0.28 }, { 63, 2, 0.08 }, { 174, 2, 0.08 } };
    for (const auto& line : lines)
        for (int x : { 35, 150, 300, 420 })
            EXPECT_NEAR (redAboveBackground (image, { x, line.top, 1, line.rows }), line.alpha * 244.0, 3.0)
                << "row " << line.top << ", column " << x;

    // The trigger level's mark: 3-pixel dashes in white at 89 of 255 over the
    // plot's last 24 pixels (528 to 552), nothing to their left.
    const auto markInk = [&image] (int x) { return redAboveBackground (image, { x, 72, 1, 6 }); };
    for (int x = 500; x < 552; ++x)
    {
        const int expected = x < 528 ? 0 : ((x - 528) / 3) % 2 == 0 ? 85 : 0;
        EXPECT_NEAR (markInk (x), expected, 20) << "column " << x;
    }
    // Free: no mark.
    rig.module->setParameter ("trigger", 0.0f);
    const auto free = paintView (*rig.view);
    for (int x = 520; x < 552; ++x)
        EXPECT_EQ (redAboveBackground (free, { x, 72, 1, 6 }), 0) << "column " << x;
}

TEST (WaveformViewCard, TracesTakeTheirColoursAndYellowIsBrighterAsTheDifference)
{
    using namespace envutil_views;
    const auto cyan = juce::Colour (0xff3fe6f2), pink = juce::Colour (0xffff6fbe), yellow = juce::Colour (0xffffd23f);
    // Cyan 0.25, Pink -0.375 and Yellow 0.625 each fully cover one row:
    // y = 119 - v x 111 gives rows 91, 160 and 49.
    ScopeRig rig;
    for (int k = 0; k < 3; ++k)
        rig.module->inputConnected[k] = true;
    const float own[] = { 0.25f, -0.375f, 0.625f };
    rig.feed (4000, [&own] (int k, int) { return StereoFrame { own[k], own[k] }; });
    rig.scope->refresh();
    auto image = paintView (*rig.view);
    for (int x : { 35, 150, 300, 420 })
    {
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 91), overBackground (cyan, 0.9f))) << x;
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 160), overBackground (pink, 0.9f))) << x;
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 49), overBackground (yellow, 0.9f))) << x;
    }

    // Delta: Yellow is Cyan minus Pink (0.625 again, whatever reaches its own
    // input) and drawn at 95 %.
    rig.module->setParameter ("delta", 1.0f);
    rig.feed (4000, [&own] (int k, int) { return k == 2 ? StereoFrame { -0.8f, -0.8f } : StereoFrame { own[k], own[k] }; });
    rig.scope->refresh();
    image = paintView (*rig.view);
    for (int x : { 35, 150, 300, 420 })
    {
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 49), overBackground (yellow, 0.95f))) << x;
        EXPECT_EQ (image.getPixelAt (x, 207), image.getPixelAt (x, 200)) << x; // not at -0.8
    }
}

TEST (WaveformViewCard, CaptionGivesTheWindowAndATenthOfItPerDivision)
{
    using namespace envutil_views;
    struct Case
    {
        float timeMs;
        const char* caption;
    };
    const Case cases[] = { { 20.0f, "20 ms across, 2.00 ms / div" },
                           { 500.0f, "500 ms across, 50 ms / div" },
                           { 2000.0f, "2.00 s across, 200 ms / div" },
                           { 0.5f, "0.50 ms across, 0.05 ms / div" } };
    for (const auto& c : cases)
    {
        ScopeRig rig;
        rig.module->setParameter ("time", c.timeMs);
        rig.scope->refresh();
        const auto image = paintView (*rig.view);

        // The same text in white at 115 of 255, 9-point plain, left-aligned
        // and centred in the 11 pixels below the plot.
        juce::Image expected (juce::Image::ARGB, 560, 250, true);
        {
            juce::Graphics g (expected);
            g.fillAll (juce::Colour (11, 13, 16));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 115));
            g.setFont (9.0f);
            g.drawText (c.caption, juce::Rectangle<float> (8.0f, 231.0f, 544.0f, 11.0f), juce::Justification::centredLeft);
        }
        int differing = 0, inked = 0;
        for (int y = 231; y < 250; ++y)
            for (int x = 0; x < 560; ++x)
            {
                differing += closeTo (image.getPixelAt (x, y), expected.getPixelAt (x, y), 2) ? 0 : 1;
                inked += expected.getPixelAt (x, y) != juce::Colour (11, 13, 16) ? 1 : 0;
            }
        EXPECT_GT (inked, 50) << c.caption;
        EXPECT_EQ (differing, 0) << c.caption;
    }
}

//==============================================================================
namespace envutil_views
{
namespace
{
std::unique_ptr<brimvale::SynthModule> preparedModule (const char* type)
{
    auto m = createModule (getModuleRegistry(), type);
    m->prepare (48000.0);
    return m;
}

template <typename View>
View* viewOf (std::unique_ptr<juce::Component>& component, int width, int height)
{
    component->setSize (width, height);
    return dynamic_cast<View*> (component.get());
}
} // namespace
} // namespace envutil_views

TEST (DXEnvelopeCard, DrawsTheHeldAndReleasedShapeWithItsKeyOffMarker)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.dxenv");
    auto component = module->createExtraContentComponent();
    auto* view = viewOf<brimvale::dxui::EnvelopeView> (component, 300, module->getExtraContentHeight());
    ASSERT_NE (view, nullptr);
    const auto& shape = view->getShape();
    ASSERT_GT (shape.totalTime, shape.keyOffTime);
    EXPECT_GE (shape.samples.front(), -53.1f); // the first rise starts at -53.1 dB
    EXPECT_EQ (view->getPoints().size(), 288u);
    EXPECT_EQ (view->getSignature(), "95,99,40,92,30,85,60,0,0");

    // Plot (6, 6, 288, 65); a level v in dB at y = 71 - (v + 96) / 96 * 65.
    const auto image = paintView (*view);
    auto yOf = [] (float db) { return 71.0 - (db + 96.0) / 96.0 * 65.0; };
    const double keyOffX = 6.0 + 288.0 * shape.keyOffTime / shape.totalTime;
    // Just before key off the curve holds L3: -10.5 dB.
    const auto held = rowsWhere (image, (int) keyOffX - 4, 6, 72, isLimeInk);
    ASSERT_FALSE (held.empty());
    EXPECT_NEAR (meanOf (held), yOf (-10.5f), 1.5);
    // Towards the right end the release falls to silence, point by point.
    const auto& points = view->getPoints();
    for (int x : { 240, 260, 280, 292 })
    {
        const float db = points[(size_t) std::lround ((x - 6) * (points.size() - 1) / 288.0)];
        EXPECT_NEAR (meanOf (rowsWhere (image, x, 6, 72, isLimeInk)), yOf (db), 1.5) << x;
    }
    EXPECT_LE (points.back(), -95.0f);

    // The key-off marker: a dashed line at its time.
    int runs = 0;
    bool lit = false;
    const auto ground = image.getPixelAt (150, 60);
    for (int y = 20; y < 70; ++y)
    {
        int best = 0;
        for (int x = (int) keyOffX - 1; x <= (int) keyOffX + 1; ++x)
            best = std::max (best, image.getPixelAt (x, y).getGreen() - ground.getGreen());
        const bool on = best > 25;
        runs += on && ! lit ? 1 : 0;
        lit = on;
    }
    EXPECT_GE (runs, 5);
    // Grid lines at -24, -48 and -72 dB, faintly lime, where the curve is far away.
    const int gridX = (int) keyOffX - 4;
    for (int y : { 22, 38, 54 })
        EXPECT_GT (image.getPixelAt (gridX, y).getGreen(), image.getPixelAt (gridX, y + 3).getGreen() + 6) << y;
    // The total time at the bottom right.
    const auto label = inkExtent (image, { 200, 76, 94, 10 });
    EXPECT_NEAR (label.getEnd(), 293, 2);
    EXPECT_NEAR (label.getLength() + 1, juce::Font (9.0f).getStringWidthFloat (juce::String (shape.totalTime, 2) + " s"), 3.0f);
}

TEST (DXEnvelopeCard, FollowsTheKnobsNotTheirModulation)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.dxenv");
    auto component = module->createExtraContentComponent();
    auto* view = viewOf<brimvale::dxui::EnvelopeView> (component, 300, 86);
    const auto before = view->getShape().samples;
    const int l3 = module->findParamIndex ("l3");
    module->modulation[(size_t) l3] = -40.0f;
    view->refresh();
    EXPECT_EQ (view->getShape().samples, before);

    module->setParameter ("l3", 50.0f);
    view->refresh();
    EXPECT_EQ (view->getSignature(), "95,99,40,92,30,50,60,0,0");
    const auto& shape = view->getShape();
    EXPECT_NEAR (shape.samples[(size_t) (shape.keyOffTime / 0.0005f) - 1], brimvale::dxLevelToDb (50), 0.01f);

    // A view narrower than its margins still resamples to 32 points and paints.
    view->setSize (10, 86);
    EXPECT_EQ (view->getPoints().size(), 32u);
    paintView (*view);
}

TEST (DXPitchEnvCard, ShowsNoMovementThenTheCurveInItsRange)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.dxpitcheg");
    auto component = module->createExtraContentComponent();
    auto* view = viewOf<brimvale::dxui::PitchEnvView> (component, 300, module->getExtraContentHeight());
    ASSERT_NE (view, nullptr);
    EXPECT_TRUE (view->hasNoMovement());
    EXPECT_FLOAT_EQ (view->getRange(), 12.0f);

    // pw 288, ph 59: "no pitch movement" centred in the plot, "+-12 st" at the top right.
    auto image = paintView (*view);
    const auto text = inkExtent (image, { 7, 30, 286, 12 }, 80);
    EXPECT_NEAR (text.getLength() + 1, juce::Font (9.0f).getStringWidthFloat ("no pitch movement"), 3.0f);
    EXPECT_NEAR ((text.getStart() + text.getEnd()) / 2.0, 150.0, 2.0);
    const auto range = inkExtent (image, { 200, 2, 94, 9 }, 60);
    EXPECT_NEAR (range.getEnd(), 293, 2);
    EXPECT_NEAR (range.getLength() + 1, juce::Font (9.0f).getStringWidthFloat ("+-12 st"), 3.0f);

    // L4 at 99: each note starts 47.6 semitones up, falls to the played pitch and returns on release.
    module->setParameter ("l4", 99.0f);
    module->setParameter ("r1", 60.0f);
    view->refresh();
    EXPECT_FALSE (view->hasNoMovement());
    EXPECT_FLOAT_EQ (view->getRange(), 48.0f);
    ASSERT_GT (view->getTotalTime(), view->getKeyOffTime());
    image = paintView (*view);
    // A value v at y = 35.5 - 59 * v / 48 / 2.
    auto yOf = [] (float v) { return 35.5 - 59.0 * v / 48.0 / 2.0; };
    const float start = 127 * 0.375f;
    EXPECT_NEAR (meanOf (rowsWhere (image, 7, 5, 66, isLimeInk)), yOf (start), 2.0);
    const double keyOffX = 6.0 + 288.0 * view->getKeyOffTime() / view->getTotalTime();
    EXPECT_NEAR (meanOf (rowsWhere (image, (int) keyOffX - 4, 12, 66, isLimeInk)), yOf (0.0f), 1.5);
    EXPECT_NEAR (meanOf (rowsWhere (image, 292, 5, 66, isLimeInk)), yOf (start), 2.0);

    // Modulation does not move it; back to flat levels it says so and keeps the last range.
    module->modulation[(size_t) module->findParamIndex ("l4")] = -49.0f;
    view->refresh();
    EXPECT_FLOAT_EQ (view->getRange(), 48.0f);
    module->setParameter ("l4", 50.0f);
    view->refresh();
    EXPECT_TRUE (view->hasNoMovement());
    EXPECT_FLOAT_EQ (view->getRange(), 48.0f);
}

TEST (DXPitchEnvCard, RangeSnapsToTwoTwelveTwentyFourOrFortyEight)
{
    using namespace envutil_views;
    struct Case
    {
        float l1;
        float range;
    };
    auto module = preparedModule ("util.dxpitcheg");
    auto component = module->createExtraContentComponent();
    auto* view = viewOf<brimvale::dxui::PitchEnvView> (component, 300, 80);
    // The peak is L1's offset: 52 is 0.75 st, 60 is 3.75, 85 is 13.1, 95 is 30.75.
    for (auto c : { Case { 52, 2 }, Case { 60, 12 }, Case { 85, 24 }, Case { 95, 48 }, Case { 48, 2 }, Case { 0, 48 } })
    {
        module->setParameter ("l1", c.l1);
        view->refresh();
        EXPECT_FLOAT_EQ (view->getRange(), c.range) << c.l1;
    }
}

TEST (DXLfoCard, LabelWindowAndWaveFromTheKnobs)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.dxlfo");
    auto component = module->createExtraContentComponent();
    auto* view = viewOf<brimvale::dxui::LfoView> (component, 300, module->getExtraContentHeight());
    ASSERT_NE (view, nullptr);
    // Speed 35 is 5.617346 Hz: four cycles take 0.71 s, so the window is its least, 1 s.
    EXPECT_EQ (view->getLabel(), "Triangle  5.62 Hz");
    EXPECT_FLOAT_EQ (view->getWindowSeconds(), 1.0f);
    const auto& samples = view->getSamples();
    ASSERT_EQ (samples.size(), 288u);
    EXPECT_FLOAT_EQ (samples.front(), -0.9f);

    // ph 41: a value v at y = 28.5 - 41 * v / 2; the triangle swings between +-0.9.
    const auto image = paintView (*view);
    int top = 1000, bottom = -1;
    for (int x = 120; x < 260; ++x)
        for (int y : rowsWhere (image, x, 8, 50, isLimeInk))
            top = std::min (top, y), bottom = std::max (bottom, y);
    EXPECT_NEAR (top, 28.5 - 41 * 0.9 / 2, 1.5);
    EXPECT_NEAR (bottom, 28.5 + 41 * 0.9 / 2, 1.5);
    // The label at the top left, the window at the bottom right.
    EXPECT_NEAR (inkExtent (image, { 5, 1, 120, 10 }, 60).getStart(), 6, 2);
    const auto window = inkExtent (image, { 200, 52, 94, 11 }, 60);
    EXPECT_NEAR (window.getEnd(), 293, 2);
    EXPECT_NEAR (window.getLength() + 1, juce::Font (9.0f).getStringWidthFloat ("1.0 s"), 3.0f);

    struct Case
    {
        int wave, speed;
        const char* label;
        float window;
    };
    for (auto c : { Case { 0, 0, "Triangle  0.06 Hz", 8.0f }, Case { 4, 70, "Sine  16.4 Hz", 1.0f },
                    Case { 5, 99, "S/H  49.3 Hz", 1.0f }, Case { 3, 9, "Square  1.44 Hz", 2.78399f } })
    {
        module->setParameter ("wave", (float) c.wave);
        module->setParameter ("speed", (float) c.speed);
        view->refresh();
        EXPECT_EQ (view->getLabel(), c.label);
        EXPECT_NEAR (view->getWindowSeconds(), c.window, 1.0e-4f) << c.label;
    }

    // Modulation leaves the picture alone.
    module->modulation[(size_t) module->findParamIndex ("speed")] = -50.0f;
    view->refresh();
    EXPECT_EQ (view->getLabel(), "Square  1.44 Hz");
}

TEST (DXLfoCard, DelayHoldsTheWaveSilentAndSampleAndHoldRepeats)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.dxlfo");
    module->setParameter ("delay", 99.0f);
    auto component = module->createExtraContentComponent();
    auto* view = viewOf<brimvale::dxui::LfoView> (component, 300, 64);
    // Held 6 s and faded in over 3.02 s: the 8 s window is silent for its first three quarters.
    EXPECT_FLOAT_EQ (view->getWindowSeconds(), 8.0f);
    const auto& samples = view->getSamples();
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const float t = (float) i * 8.0f / (float) (samples.size() - 1);
        if (t < 6.0f)
            ASSERT_EQ (samples[i], 0.0f) << i;
    }
    EXPECT_NE (samples.back(), 0.0f);

    // S/H draws from a generator seeded 7 at every rebuild: the same picture each time.
    module->setParameter ("delay", 0.0f);
    module->setParameter ("wave", 5.0f);
    view->refresh();
    const auto first = view->getSamples();
    juce::Random seven (7);
    EXPECT_FLOAT_EQ (first.front(), (2.0f * seven.nextFloat() - 1.0f) * 0.9f);
    module->setParameter ("speed", 36.0f);
    view->refresh();
    module->setParameter ("speed", 35.0f);
    view->refresh();
    EXPECT_EQ (view->getSamples(), first);
}

//==============================================================================
TEST (RecordStatusLine, TextStartsEightPixelsIn)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.record");
    auto view = module->createExtraContentComponent();
    view->setSize (240, module->getExtraContentHeight());
    const auto image = paintView (*view);
    const auto text = inkExtent (image, { 1, 5, 120, 12 }, 90);
    ASSERT_NE (text.getStart(), -1);
    EXPECT_GE (text.getStart(), 8);
    EXPECT_LE (text.getStart(), 10);
    EXPECT_NEAR (text.getLength() + 1, juce::Font (11.0f).getStringWidthFloat ("Idle - 48.0 kHz"), 3.0f);
}

// The text's box is the width less 8 pixels: a line just that much wider
// than its text shows it whole, without an ellipsis.
TEST (RecordStatusLine, TextBoxIsTheWidthLessEight)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.record");
    auto view = module->createExtraContentComponent();
    const float textWidth = juce::Font (11.0f).getStringWidthFloat ("Idle - 48.0 kHz");
    const int width = (int) std::ceil (textWidth) + 10;
    view->setSize (width, module->getExtraContentHeight());
    const auto text = inkExtent (paintView (*view), { 1, 5, width - 1, 12 }, 90);
    ASSERT_NE (text.getStart(), -1);
    EXPECT_NEAR (text.getLength() + 1, textWidth, 3.0f); // whole, no ellipsis
}

TEST (RecordStatusLine, DrawsNothingOnceItsModuleIsGone)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.record");
    auto view = module->createExtraContentComponent();
    view->setSize (240, module->getExtraContentHeight());
    EXPECT_NE (paintView (*view).getPixelAt (120, 2).getAlpha(), 0);
    module.reset();
    const auto image = paintView (*view);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (CurveEnvCard, DrawsNothingOnceItsModuleIsGone)
{
    using namespace envutil_views;
    auto module = preparedModule ("util.curveenv");
    auto view = module->createExtraContentComponent();
    view->setSize (240, module->getExtraContentHeight());
    EXPECT_NE (paintView (*view).getPixelAt (120, 29).getAlpha(), 0);
    module.reset();
    const auto image = paintView (*view);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}
