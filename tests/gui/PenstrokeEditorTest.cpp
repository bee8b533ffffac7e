// Penstroke's editor and drawing canvas: it opens in the full-size view, lays
// its row of controls out, and turns pointer gestures into grains, strokes
// and playhead moves.

#include "hosted/penstroke/PenstrokeEditor.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "PenstrokeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace brimvale::test;
using brvl_penstroke::DrawingCanvas;
using brvl_penstroke::DrawnEvent;
using brvl_penstroke::DrawnPath;
using brvl_penstroke::PenstrokeAudioProcessor;
using Editor = brvl_penstroke::PenstrokeAudioProcessorEditor;

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, int x, int y)
{
    const juce::Point<float> at ((float) x, (float) y);
    return mouseEvent (c, at, at);
}

// A canvas on a processor that is never prepared, so it never renders.
struct CanvasRig
{
    CanvasRig()
    {
        canvas.setSize (1012, 622);
        canvas.onEventsDrawn = [this] (std::vector<DrawnEvent> e) { events.insert (events.end(), e.begin(), e.end()); ++eventCalls; };
        canvas.onPathDrawn = [this] (DrawnPath p) { paths.push_back (std::move (p)); };
        canvas.onStrokeFinished = [this] { ++finished; };
        canvas.onPlayheadDragged = [this] (double t) { playhead.push_back (t); };
    }
    void click (int x, int y) { down (x, y); up (x, y); }
    void down (int x, int y) { canvas.mouseDown (mouseAt (canvas, x, y)); }
    void drag (int x, int y) { canvas.mouseDrag (mouseAt (canvas, x, y)); }
    void up (int x, int y) { canvas.mouseUp (mouseAt (canvas, x, y)); }
    int yOf (double f) const { return juce::roundToInt (canvas.timeFreqToPixel (0.0, f).y); }

    PenstrokeAudioProcessor processor;
    DrawingCanvas canvas { processor };
    std::vector<DrawnEvent> events;
    std::vector<DrawnPath> paths;
    std::vector<double> playhead;
    int eventCalls = 0, finished = 0;
};
} // namespace

TEST (PenstrokeEditor, OpensInTheFullSizeViewDrawingItsCanvas)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.penstroke", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the editor draws itself";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (PenstrokeEditor, LaysItsRowOutAtTheFirstAndTheSmallestSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's layout");
    PenstrokeAudioProcessor p;
    Editor editor (p);
    ASSERT_EQ (editor.getWidth(), 1020);
    const struct { juce::Component* c; juce::Rectangle<int> bounds; } rows[] = {
        { &editor.playheadButton, { 6, 3, 74, 24 } },   { &editor.drawButton, { 84, 3, 52, 24 } },
        { &editor.interpButton, { 140, 3, 52, 24 } },   { &editor.playButton, { 202, 3, 64, 24 } },
        { &editor.pauseButton, { 270, 3, 64, 24 } },    { &editor.clearButton, { 338, 3, 52, 24 } },
        { &editor.exportButton, { 400, 3, 90, 24 } },   { &editor.harmLabel, { 502, 6, 34, 18 } },
        { &editor.harmSlider, { 540, 4, 76, 22 } },     { &editor.blurLabel, { 626, 6, 42, 18 } },
        { &editor.blurSlider, { 672, 4, 84, 22 } },     { &editor.scaleLabel, { 766, 6, 32, 18 } },
        { &editor.scaleBox, { 802, 4, 66, 22 } },       { &editor.engineLabel, { 872, 6, 42, 18 } },
        { &editor.engineBox, { 918, 4, 96, 22 } },      { &editor.getCanvas(), { 4, 34, 1012, 622 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (r.c->getBounds(), r.bounds) << r.c->getName() << " " << r.bounds.toString();

    editor.setSize (800, 480);
    EXPECT_EQ (editor.blurLabel.getWidth(), 22) << "what is left of the row, less 2 px each side";
    EXPECT_EQ (editor.blurSlider.getWidth(), 0);
    EXPECT_EQ (editor.scaleBox.getWidth(), 0);
    EXPECT_EQ (editor.getCanvas().getBounds(), juce::Rectangle<int> (4, 34, 792, 442));
}

// The time labels run to the canvas's right edge, where the editor's resize
// handle lies over its corner: every label's letters stay inside the canvas
// and clear of the handle, at any size.
TEST (PenstrokeEditor, TheTimeLabelsStayInsideTheCanvasAndClearOfTheResizeHandle)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's layout");
    PenstrokeAudioProcessor p;
    Editor editor (p);
    for (auto [width, height] : { std::pair { 1020, 660 }, { 800, 480 }, { 1400, 870 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        editor.setSize (width, height);
        auto& canvas = editor.getCanvas();
        const auto handle = (juce::Rectangle<int> (width - 18, height - 18, 18, 18) - canvas.getPosition()).toFloat();
        int labels = 0;
        for (const auto& letter : glyphAreas (paintMarks (canvas)))
            if (letter.getY() > (float) canvas.getHeight() - 24.0f)
            {
                ++labels;
                EXPECT_TRUE (canvas.getLocalBounds().toFloat().contains (letter)) << letter.toString();
                EXPECT_FALSE (letter.intersects (handle.expanded (1.0f))) << letter.toString() << " " << handle.toString();
            }
        EXPECT_GE (labels, 14) << "0s to 30s";
    }
}

// The captions are plain labels; a drawing the processor holds opens as
// data, with no pixels kept, until the next stroke folds it in.
TEST (PenstrokeEditor, CaptionsArePlainAndALoadedDrawingStaysDataUntilTheNextStroke)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's canvas");
    PenstrokeAudioProcessor p;
    p.addEvents ({ DrawnEvent { 5.0, 440.0 }, DrawnEvent { 10.0, 880.0 }, DrawnEvent { 20.0, 1760.0 } });
    p.addPath (DrawnPath { { { 2.0, 300.0 }, { 4.0, 600.0 } }, 2, 0.25, false, 0.0f });
    Editor editor (p);
    const juce::Label plain;
    for (auto* label : { &editor.harmLabel, &editor.blurLabel, &editor.scaleLabel, &editor.engineLabel })
    {
        EXPECT_EQ (label->getFont(), plain.getFont()) << label->getText();
        // In the width of its cell, the whole caption: the standard 5 px
        // sides would leave "Harm" as "H...".
        editor.setSize (editor.getWidth(), editor.getHeight());
        const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        EXPECT_LE (plain.getFont().getStringWidthFloat (label->getText()) * 0.7f, (float) room.getWidth())
            << label->getText();
        EXPECT_EQ (label->getMinimumHorizontalScale(), plain.getMinimumHorizontalScale()) << label->getText();
        EXPECT_EQ (label->getJustificationType(), plain.getJustificationType()) << label->getText();
        EXPECT_TRUE (label->getName().isEmpty());
    }

    auto& canvas = editor.getCanvas();
    EXPECT_FALSE (canvas.hasCommittedImage());
    EXPECT_EQ (canvas.recentDotCount(), 3u);
    EXPECT_EQ (canvas.recentPathCount(), 1u);
    // Redrawn from data at the new size.
    editor.setSize (900, 560);
    EXPECT_FALSE (canvas.hasCommittedImage());
    EXPECT_EQ (canvas.recentDotCount(), 3u);

    // The next stroke commits everything, the loaded drawing with it.
    const juce::Point<float> at (300.0f, 300.0f);
    canvas.mouseDown (mouseEvent (canvas, at, at));
    canvas.mouseUp (mouseEvent (canvas, at, at));
    EXPECT_TRUE (canvas.hasCommittedImage());
    EXPECT_EQ (canvas.recentDotCount(), 0u);
    EXPECT_EQ (canvas.recentPathCount(), 0u);
}

TEST (PenstrokeEditor, ModeButtonsKeepOneModeOrNone)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's buttons");
    PenstrokeAudioProcessor p;
    Editor editor (p);
    auto& canvas = editor.getCanvas();
    EXPECT_EQ (canvas.modeText(), " [DRAW]");
    editor.interpButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (canvas.interpMode && canvas.drawMode && ! canvas.playheadMode);
    EXPECT_FALSE (editor.drawButton.getToggleState());
    editor.interpButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (canvas.interpMode || canvas.drawMode) << "Interp off leaves Draw off too";
    EXPECT_EQ (canvas.modeText(), "");
    editor.playheadButton.triggerClick();
    drainMessages();
    EXPECT_EQ (canvas.modeText(), " [PLAYHEAD]");

    // A loaded state reaches the controls at the next poll.
    brvl_penstroke::DrawingState s;
    s.harmonics = 9;
    s.engine = 0;
    s.blurSecs = 1.5f;
    juce::MemoryBlock m;
    brvl_penstroke::writeDrawingState (s, m);
    p.setStateInformation (m.getData(), (int) m.getSize());
    editor.pollProcessor();
    EXPECT_EQ (editor.harmSlider.getValue(), 9.0);
    EXPECT_EQ (editor.engineBox.getSelectedId(), 1);
    EXPECT_NEAR (editor.blurSlider.getValue(), 1.5, 1e-6);
    EXPECT_FALSE (canvas.blurOn) << "new strokes keep the canvas's blur until the slider moves";
}

// Harm sets the count for strokes drawn from now on and renders nothing;
// Blur sets the processor's and the canvas's blur, rendering afresh only on
// a real move; Engine sets the engine, rendering afresh only on a change.
TEST (PenstrokeEditor, HarmBlurAndEngineSetWhatTheyShould)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    PenstrokeAudioProcessor p; // never prepared: requests are counted, nothing renders
    p.addEvents ({ DrawnEvent { 5.0, 440.0, 0.5, false, 0.0f } });
    Editor editor (p);
    auto& canvas = editor.getCanvas();
    EXPECT_EQ (editor.harmSlider.getValue(), 1.0);
    EXPECT_EQ (editor.blurSlider.getValue(), 0.0);
    EXPECT_EQ (editor.engineBox.getSelectedId(), 2);
    EXPECT_EQ (editor.harmSlider.getMinimum(), 1.0);
    EXPECT_EQ (editor.harmSlider.getMaximum(), 64.0);
    EXPECT_EQ (editor.blurSlider.getMaximum(), 10.0);
    EXPECT_EQ (editor.blurSlider.getInterval(), 0.05);

    // Harm: the count only, for the strokes that follow.
    int requests = p.getRenderRequests();
    editor.harmSlider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (p.getHarmonics(), 5);
    EXPECT_EQ (p.getRenderRequests(), requests) << "a harmonics change renders nothing";
    ASSERT_EQ (p.getEvents().size(), 1u) << "existing grains stay as drawn";
    const int y = juce::roundToInt (canvas.timeFreqToPixel (0.0, 500.0).y);
    const double f = canvas.pixelToTimeFreq (300, y).second;
    canvas.mouseDown (mouseAt (canvas, 300, y));
    canvas.mouseUp (mouseAt (canvas, 300, y));
    std::vector<double> column;
    for (const auto& e : p.getEvents())
        if (e.time != 5.0)
            column.push_back (e.frequency);
    std::sort (column.begin(), column.end());
    ASSERT_EQ (column.size(), 5u) << "the next click is a column of five harmonics";
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR (column[(size_t) k - 1], k * f, 1e-9) << k;
    EXPECT_EQ (p.getRenderRequests(), requests + 1) << "the stroke asks for its own render";

    // Blur: one step of 0.05 s renders afresh; the same value again does not.
    requests = p.getRenderRequests();
    editor.blurSlider.setValue (0.05, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.getBlurSeconds(), 0.05f);
    EXPECT_FLOAT_EQ (canvas.blurSecs, 0.05f);
    EXPECT_TRUE (canvas.blurOn);
    EXPECT_EQ (p.getRenderRequests(), requests + 1);
    editor.blurSlider.setValue (0.05, juce::sendNotificationSync);
    EXPECT_EQ (p.getRenderRequests(), requests + 1);
    editor.blurSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.getBlurSeconds(), 0.0f);
    EXPECT_FLOAT_EQ (canvas.blurSecs, 0.0f);
    EXPECT_FALSE (canvas.blurOn);
    EXPECT_EQ (p.getRenderRequests(), requests + 2);

    // Engine: the id less one; a real change renders afresh.
    requests = p.getRenderRequests();
    editor.engineBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.getEngine(), 0);
    EXPECT_EQ (p.getRenderRequests(), requests + 1);
    editor.engineBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.getEngine(), 1);
    EXPECT_EQ (p.getRenderRequests(), requests + 2);
    p.setEngine (1);
    EXPECT_EQ (p.getRenderRequests(), requests + 2) << "the engine in use again asks for nothing";
}

// While the processor renders, Play, Pause, Clear and Export are disabled at
// the next poll and the canvas takes no points; after it they come back.
TEST (PenstrokeEditor, RenderingDisablesTheControlsThatWouldDisturbIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's buttons");
    PenstrokeAudioProcessor p;
    p.addEvents ({ DrawnEvent { 5.0, 440.0, 0.5, false, 0.0f } });
    p.prepareToPlay (44100.0, 32);
    ASSERT_TRUE (penstroke_test::waitForRender (p));
    Editor editor (p);
    auto& canvas = editor.getCanvas();
    const juce::Button* guarded[] = { &editor.playButton, &editor.pauseButton, &editor.clearButton, &editor.exportButton };
    editor.pollProcessor();
    for (auto* b : guarded)
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();

    {
        // The render thread cannot publish while the lock is held, so its
        // pass stays under way until the lock goes.
        const juce::ScopedLock held (p.getSwapLockForTests());
        p.requestFullRender();
        ASSERT_TRUE (waitUntil ([&] { return p.isRendering(); }));
        editor.pollProcessor();
        for (auto* b : guarded)
            EXPECT_FALSE (b->isEnabled()) << b->getButtonText();
        for (auto* b : { &editor.drawButton, &editor.playheadButton, &editor.interpButton })
            EXPECT_TRUE (b->isEnabled()) << b->getButtonText() << " stays usable";
        EXPECT_TRUE (editor.harmSlider.isEnabled() && editor.blurSlider.isEnabled() && editor.engineBox.isEnabled());
        const auto before = p.getEvents().size();
        canvas.mouseDown (mouseAt (canvas, 300, 300));
        canvas.mouseUp (mouseAt (canvas, 300, 300));
        EXPECT_EQ (p.getEvents().size(), before) << "the canvas refuses points while rendering";
    }
    ASSERT_TRUE (penstroke_test::waitForRender (p));
    ASSERT_TRUE (waitUntil ([&] { return ! p.isRendering(); }));
    editor.pollProcessor();
    for (auto* b : guarded)
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();
    p.stopRendering();
}

TEST (PenstrokeCanvas, AClickEmitsOneColumnOfHarmonicsUpTo20kHz)
{
    CanvasRig rig;
    rig.processor.setHarmonics (64);
    rig.canvas.scaleIndex = 0;
    // Find the row whose frequency is nearest 1 kHz.
    int y = rig.yOf (1000.0);
    const double f = rig.canvas.pixelToTimeFreq (300, y).second;
    const int expected = (int) std::floor (20000.0 / f);
    rig.click (300, y);
    EXPECT_EQ (rig.eventCalls, 1);
    EXPECT_EQ (rig.finished, 1);
    ASSERT_EQ ((int) rig.events.size(), expected);
    double weights = 0.0;
    for (int k = 1; k <= expected; ++k)
        weights += 1.0 / k;
    double sum = 0.0;
    for (int k = 1; k <= expected; ++k)
    {
        EXPECT_NEAR (rig.events[(size_t) k - 1].amplitude, 0.25 / (k * weights), 1e-12);
        EXPECT_NEAR (rig.events[(size_t) k - 1].frequency, k * f, 1e-9);
        sum += rig.events[(size_t) k - 1].amplitude;
    }
    EXPECT_NEAR (sum, 0.25, 1e-12);
    EXPECT_NEAR (rig.events[0].time, (300 - 54) / 958.0 * 30.0, 1e-9);
}

TEST (PenstrokeCanvas, ScalesSnapToTheNearestNoteInRange)
{
    CanvasRig rig;
    rig.canvas.scaleIndex = 3;
    EXPECT_NEAR (rig.canvas.snapToScale (440.0), 440.0, 0.01);
    EXPECT_NEAR (rig.canvas.snapToScale (450.0), 440.0, 0.01);
    const double e4 = std::pow (2.0, 52.0 / 12.0) * 16.3516;
    EXPECT_NEAR (rig.canvas.snapToScale (350.0), e4, 1e-9) << "F4 is not in the pentatonic scale";
    EXPECT_NEAR (rig.canvas.snapToScale (5.0), std::pow (2.0, 4.0 / 12.0) * 16.3516, 1e-9) << "the lowest note at or above 20 Hz";
    rig.canvas.scaleIndex = 1;
    EXPECT_NEAR (rig.canvas.snapToScale (480.0), 440.0 * std::pow (2.0, 2.0 / 12.0), 0.01) << "B4, the nearer neighbour";
    rig.canvas.scaleIndex = 0;
    EXPECT_EQ (rig.canvas.snapToScale (480.0), 480.0);
}

TEST (PenstrokeCanvas, GesturesMakeGrainsStrokesAndPlayheadMoves)
{
    CanvasRig rig;
    // A drag leftwards draws dots but emits no more columns.
    rig.down (400, 300);
    rig.drag (380, 300);
    rig.up (380, 300);
    EXPECT_EQ (rig.events.size(), 1u);

    // A 100-pixel drag in one event is filled in: one column per pixel column.
    rig.events.clear();
    rig.down (100, 300);
    rig.drag (200, 300);
    rig.up (200, 300);
    EXPECT_GE (rig.events.size(), 40u);
    EXPECT_LE (rig.events.size(), 49u);

    // Interp: points closer than 2 px are dropped; a click sends no stroke.
    rig.canvas.interpMode = true;
    rig.click (500, 200);
    EXPECT_TRUE (rig.paths.empty());
    rig.down (500, 200);
    rig.drag (501, 200);
    rig.drag (520, 250);
    rig.drag (560, 260);
    rig.up (560, 260);
    ASSERT_EQ (rig.paths.size(), 1u);
    EXPECT_EQ (rig.paths[0].points.size(), 3u);
    EXPECT_EQ (rig.paths[0].amplitude, 0.25);

    // Playhead mode: margins included, clamped to the drawing.
    rig.canvas.interpMode = rig.canvas.drawMode = false;
    rig.canvas.playheadMode = true;
    const size_t pathsBefore = rig.paths.size(), eventsBefore = rig.events.size();
    rig.down (10, 10);
    rig.drag (2000, 10);
    rig.up (2000, 10);
    EXPECT_EQ (rig.playhead, (std::vector<double> { 0.0, 30.0 }));
    EXPECT_EQ (rig.paths.size(), pathsBefore);
    EXPECT_EQ (rig.events.size(), eventsBefore);

    // No mode: nothing at all.
    rig.canvas.playheadMode = false;
    const int finished = rig.finished;
    rig.click (300, 300);
    EXPECT_EQ (rig.finished, finished);

    // A canvas without a plot area ignores the pointer instead of dividing by zero.
    rig.canvas.drawMode = true;
    rig.canvas.setSize (40, 20);
    rig.events.clear();
    rig.click (10, 10);
    EXPECT_TRUE (rig.events.empty());
}

TEST (PenstrokeCanvas, PaintsItsMarginsPlayheadModeAndDots)
{
    CanvasRig rig;
    const auto picture = [&rig] {
        juce::Image image (juce::Image::ARGB, rig.canvas.getWidth(), rig.canvas.getHeight(), true);
        juce::Graphics g (image);
        rig.canvas.paintEntireComponent (g, false);
        return image;
    };
    // The brightest channel value inside an area.
    const auto brightest = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int most = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                most = std::max ({ most, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
            }
        return most;
    };

    rig.processor.seekTo (15.0);
    auto image = picture();
    // The margins: left of the plot beside the frequency labels, below the time labels.
    EXPECT_EQ (image.getPixelAt (52, 300).getARGB(), 0xff2a2a2au);
    EXPECT_EQ (image.getPixelAt (300, 620).getARGB(), 0xff2a2a2au);
    // The playhead at 15 s stands halfway across the plot: x = 54 + 958 / 2.
    const auto head = image.getPixelAt (533, 300);
    EXPECT_GT (head.getRed(), 150);
    EXPECT_LT (head.getGreen(), 60);
    EXPECT_LT (image.getPixelAt (400, 300).getRed(), 60) << "nowhere else";
    // " [DRAW]" at the plot's top left, and no text at all without a mode.
    const juce::Rectangle<int> modeBox (58, 8, 120, 14);
    EXPECT_GT (brightest (image, modeBox), 100);
    rig.canvas.drawMode = false;
    EXPECT_LT (brightest (picture(), modeBox), 40);
    rig.canvas.drawMode = true;

    // A dot takes its hue from its height: red low down, violet near the top.
    const int low = rig.yOf (30.0), high = rig.yOf (15000.0);
    rig.click (300, low);
    rig.click (700, high);
    image = picture();
    const auto lowDot = image.getPixelAt (300, low), highDot = image.getPixelAt (700, high);
    EXPECT_GT (lowDot.getRed(), 150);
    EXPECT_LT (lowDot.getBlue(), 80);
    EXPECT_GT (highDot.getBlue(), 150);
    EXPECT_LT (highDot.getGreen(), 80);
    // Clearing the canvas takes the dots away.
    rig.canvas.clearCanvas();
    EXPECT_LT (brightest (picture(), { 297, low - 2, 5, 5 }), 60);
}

// A restored drawing is shown as it stands: grains and points at no number
// or far outside the plot, a stroke of a billion harmonics at 0 Hz. The
// canvas draws what falls inside the plot and leaves the rest, in moments.
TEST (PenstrokeCanvas, ARestoredDrawingOfAnyValuesIsShownWhereItFalls)
{
    CanvasRig rig;
    const double nan = std::nan ("");
    const std::vector<DrawnEvent> grains = { { nan, 440.0, 0.25, false, 0.0f },  { 10.0, nan, 0.25, true, nan },
                                             { -1.0e300, 440.0, 0.25, false, 0.0f }, { 15.0, 1.0e300, 0.25, true, 1.0e30f },
                                             { 15.0, 1000.0, 0.25, false, 0.0f } };
    const std::vector<DrawnPath> strokes = { { { { 0.0, 0.0 }, { 30.0, 0.0 } }, 1000000000, 0.25, false, 0.0f },
                                             { { { 1.0, 500.0 }, { nan, 500.0 }, { 1.0e12, 1.0e12 }, { 2.0, -5.0 } }, 4, 0.25, true, nan },
                                             { { { 5.0, 2000.0 }, { 25.0, 2000.0 } }, 1, 0.25, false, 0.0f } };
    rig.canvas.setDrawing (grains, strokes);
    juce::Image image (juce::Image::ARGB, rig.canvas.getWidth(), rig.canvas.getHeight(), true);
    {
        juce::Graphics g (image);
        rig.canvas.paintEntireComponent (g, false);
    }
    // The grain at 15 s and 1 kHz, and the stroke at 2 kHz from 5 s to 25 s.
    const int x15 = juce::roundToInt (rig.canvas.timeFreqToPixel (15.0, 1000.0).x);
    EXPECT_GT (image.getPixelAt (x15, rig.yOf (1000.0)).getBrightness(), 0.4f);
    const int x20 = juce::roundToInt (rig.canvas.timeFreqToPixel (20.0, 2000.0).x);
    EXPECT_GT (image.getPixelAt (x20, rig.yOf (2000.0)).getBrightness(), 0.4f);
}

TEST (PenstrokeEditor, ExportAsksBeforeReplacingAnotherFileAndReportsWhenDone)
{
    BRIMVALE_NEEDS_DISPLAY ("the export's message boxes");
    TemporaryFolder temp;
    PenstrokeAudioProcessor p;
    p.addEvents ({ { 1.0, 440.0, 0.5, false, 0.0f } });
    Editor editor (p);
    auto* modal = juce::ModalComponentManager::getInstance();

    // "a.wav" chosen while "a.flac" exists: a question, and nothing written yet.
    const auto flac = temp.folder.getChildFile ("a.flac");
    ASSERT_TRUE (flac.replaceWithText ("the user's file"));
    editor.exportChosenFile (temp.folder.getChildFile ("a.wav"));
    drainMessages();
    ASSERT_EQ (modal->getNumModalComponents(), 1);
    EXPECT_FALSE (p.isExporting());
    modal->getModalComponent (0)->exitModalState (0); // Cancel
    drainMessages();
    EXPECT_EQ (flac.loadFileAsString(), "the user's file");
    EXPECT_FALSE (p.isExporting());

    // A new name exports at once, off the message thread, and says where.
    const auto fresh = temp.folder.getChildFile ("b.flac");
    editor.exportChosenFile (fresh);
    EXPECT_FALSE (editor.exportButton.isEnabled());
    EXPECT_TRUE (runMessagesUntil ([&] { return editor.getLastExportMessage().isNotEmpty(); }));
    EXPECT_EQ (editor.getLastExportMessage(), "Exported to:\n" + fresh.getFullPathName());
    EXPECT_TRUE (fresh.existsAsFile());
    while (modal->getNumModalComponents() > 0)
        modal->getModalComponent (0)->exitModalState (0);
    drainMessages();
}
