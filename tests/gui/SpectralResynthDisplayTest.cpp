// The card of the spectral resynthesis module: layout, the view's limits,
// box, shape and marker gestures, the edit buttons, and a module that goes
// away under the card.

#include "CanvasTestSupport.h"
#include "ConditionWait.h"
#include "TestSupport.h"
#include "modules/spectral/SpectralResynthDisplay.h"
#include "modules/spectral/SpectralResynthModule.h"

#include "engine/ModuleRegistry.h"

using namespace brimvale;
using namespace brimvale::spectral;

namespace
{
// At this rate the 96000-sample test sound lasts exactly 2 seconds, which is where the "0:02.0" in
// the header checks comes from.
constexpr double rate = 48000.0;

// Draws the whole card into a throwaway image and checks nothing about the pixels: a test that
// ends with it only asks that painting gets through in the state the test has left behind. The
// size is held to at least 1 by 1 because a JUCE image needs a positive width and height.
void paintOnce (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

// The button's click action, as a click would run it (without the message loop).
void press (juce::Button& b)
{
    // The handler is called directly, so a disabled button runs its action too. Tests can
    // therefore press Undo on an empty list, or any button after the module is gone, whatever the
    // button's enabled state.
    if (b.onClick)
        b.onClick();
}

// A module with a loaded sound and a display on it, ready for gestures once the constructor
// returns. The display is built on a reference to the module and declared after it, so it is
// destroyed first; the tests that reset the module early reverse that order on purpose.
struct Rig
{
    explicit Rig (int engine = 0)
    {
        auto m = createModule (getModuleRegistry(), "osc.spectralresynth");
        module.reset (dynamic_cast<SpectralResynthModule*> (m.release()));
        module->prepare (rate);
        // The engine is chosen before the sound is loaded, so the model waited for below is
        // already of the right kind: 0 gives a Bins model, 1 a Partials model.
        module->setParameter ("reassign", (float) engine);
        auto sound = std::make_shared<juce::AudioBuffer<float>> (1, 96000);
        for (int i = 0; i < sound->getNumSamples(); ++i)
            sound->setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
        module->setEmbeddedSample (sound, rate);
        display = std::make_unique<SpectralResynthDisplay> (*module);
        display->setSize (700, 470);
        waitForModel();
    }

    // Waits for the worker's Model of the present edit list.
    void waitForModel()
    {
        // An idle worker alone is not enough: the model must also carry as many edits as the list
        // holds, or one built before the latest press could pass. With two edits queued, a model
        // with an editCount of 1 keeps the wait going. A timeout is recorded as a failure but does
        // not stop the function.
        EXPECT_TRUE (brimvale::test::waitUntil ([this] {
            const auto m = module->getPendingModel();
            return m != nullptr && m->editCount == (int) module->getEdits().size() && module->isWorkerIdle();
        }));
        // The display is refreshed only after the wait, so that it picks up the finished model.
        // The assertion that follows returns from this function alone; the calling test carries
        // on.
        display->refresh();
        ASSERT_NE (display->getModel(), nullptr);
    }

    // One full gesture with a stop halfway, so the display sees movement before the end point. It
    // touches only the display, which is why it can still be used after the module has been reset.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        display->pressAt (from);
        display->dragTo ((from + to) * 0.5f);
        display->dragTo (to);
        display->releaseAt (to);
    }

    std::unique_ptr<SpectralResynthModule> module;
    std::unique_ptr<SpectralResynthDisplay> display;
};
} // namespace

TEST (SpectralResynthDisplay, LayoutOfTheCard)
{
    Rig rig;
    auto& d = *rig.display;
    // The pieces fit a 700 by 470 card: the spectrum ends at x 686 and y 340, each bar starts 2
    // pixels further on, and the 12-pixel frequency bar ends at 688 + 12 = 700.
    EXPECT_EQ (d.getSpectrumArea(), juce::Rectangle<int> (0, 50, 686, 290));
    EXPECT_EQ (d.selectButton.getBounds(), juce::Rectangle<int> (1, 19, 62, 26));
    EXPECT_EQ (d.shiftDownButton.getBounds(), juce::Rectangle<int> (669, 19, 30, 26));
    EXPECT_EQ (d.regionEditButtons[0].getX(), 65);
    // Integer division: 636 / 7 is 90, less a 2-pixel gap gives 88.
    EXPECT_EQ (d.regionEditButtons[0].getWidth(), 636 / 7 - 2);
    EXPECT_EQ (d.pitchAmount.getX(), 37);
    EXPECT_EQ (d.pitchAmount.getWidth(), 116 - 36 - 2);
    EXPECT_EQ (d.timeBar.getBounds(), juce::Rectangle<int> (0, 342, 686, 12));
    EXPECT_EQ (d.frequencyBar.getBounds(), juce::Rectangle<int> (688, 50, 12, 292));
    paintOnce (d);
}

TEST (SpectralResynthDisplay, ViewLimits)
{
    Rig rig;
    auto& d = *rig.display;
    EXPECT_FLOAT_EQ (d.getMinFrequency(), 30.0f);
    EXPECT_FLOAT_EQ (d.getMaxFrequency(), 20000.0f);
    EXPECT_FLOAT_EQ (d.getViewEnd(), (float) d.getModel()->durationSeconds);
    // The bar works in fractions of the sound, so the shortest view of 0.05 s becomes 0.05 / 2 =
    // 0.025 here.
    EXPECT_NEAR (d.timeBar.minimumWidth, 0.05f / (float) d.getModel()->durationSeconds, 1e-6f);
    EXPECT_FLOAT_EQ (d.frequencyBar.minimumWidth, 0.06f);

    // One step in and one step out must cancel; the tolerances leave room for float rounding only.
    press (d.zoomInButton);
    press (d.zoomOutButton);
    EXPECT_NEAR (d.getMinFrequency(), 30.0f, 0.05f);
    EXPECT_NEAR (d.getMaxFrequency(), 20000.0f, 20.0f);

    // Forty steps are far more than the limit needs, so the view must come to rest on it: half an
    // octave, a ratio of about 1.414 between top and bottom.
    for (int i = 0; i < 40; ++i)
        d.zoomFrequency (0.6f, 1000.0f);
    EXPECT_NEAR (std::log2 (d.getMaxFrequency() / d.getMinFrequency()), 0.5f, 1e-3f);
    // Zooming out stops at 15 Hz to 22 kHz, which is wider than the 30 Hz to 20 kHz the card opens
    // with.
    for (int i = 0; i < 40; ++i)
        d.zoomFrequency (1.6666666f, 1000.0f);
    EXPECT_NEAR (d.getMinFrequency(), 15.0f, 0.01f);
    EXPECT_NEAR (d.getMaxFrequency(), 22000.0f, 5.0f);

    // Three bad requests, each corrected rather than refused: a 1 ms range is widened to 0.05 s, a
    // range wholly before the sound starts at 0, and one wholly after it ends at the sound's end.
    d.setTimeView (0.5f, 0.501f);
    EXPECT_NEAR (d.getViewEnd() - d.getViewStart(), 0.05f, 1e-5f);
    d.setTimeView (-1.0f, -0.5f);
    EXPECT_FLOAT_EQ (d.getViewStart(), 0.0f);
    d.setTimeView (100.0f, 200.0f);
    EXPECT_NEAR (d.getViewEnd(), (float) d.getModel()->durationSeconds, 1e-5f);

    // Mapping round trips inside the area.
    d.resetView();
    for (const float x : { 10.0f, 300.0f, 680.0f })
        EXPECT_NEAR (d.timeToX (d.xToTime (x)), x, 0.01f);
    for (const float y : { 60.0f, 200.0f, 330.0f })
        EXPECT_NEAR (d.frequencyToY (d.yToFrequency (y)), y, 0.01f);
    paintOnce (d);
}

TEST (SpectralResynthDisplay, BoxShapeAndClickGestures)
{
    Rig rig;
    auto& d = *rig.display;
    // A reference to the module's own list, so each gesture on the display shows up here at once,
    // and clearing it below clears the real selection.
    auto& regions = rig.module->selectedRegions;

    // Boxes between the same corners in all four directions are the same.
    const juce::Point<float> a (200.0f, 100.0f), b (300.0f, 200.0f);
    const std::pair<juce::Point<float>, juce::Point<float>> corners[] = {
        { a, b }, { b, a }, { { a.x, b.y }, { b.x, a.y } }, { { b.x, a.y }, { a.x, b.y } }
    };
    for (const auto& [from, to] : corners)
        rig.drag (from, to);
    ASSERT_EQ (regions.size(), 4u);
    for (const auto& r : regions)
    {
        // Whichever corner the drag began at, the stored box must have its lower time and lower
        // frequency first.
        EXPECT_FLOAT_EQ (r.t0, regions[0].t0);
        EXPECT_FLOAT_EQ (r.f1, regions[0].f1);
        EXPECT_LT (r.t0, r.t1);
        EXPECT_LT (r.f0, r.f1);
    }

    // A click removes the topmost region under it; elsewhere nothing.
    rig.drag ({ 250.0f, 150.0f }, { 252.0f, 151.0f });
    // The pointer moved only about 2 pixels, which counts as a click and not as a new box. All
    // four boxes lie on the same spot, so the count also shows that one click takes away one
    // region, not the whole stack.
    EXPECT_EQ (regions.size(), 3u);
    rig.drag ({ 600.0f, 300.0f }, { 601.0f, 300.0f });
    EXPECT_EQ (regions.size(), 3u);
    regions.clear();

    // Shapes: two points add nothing, a flat line adds nothing, 1000 points
    // are kept as 200.
    d.setTool (SpectralResynthDisplay::Tool::draw);
    d.pressAt ({ 100.0f, 100.0f });
    d.dragTo ({ 150.0f, 150.0f });
    d.releaseAt ({ 150.0f, 150.0f });
    EXPECT_TRUE (regions.empty());
    // Fifty points on one row give an outline without height, so having enough points does not
    // make a shape.
    d.pressAt ({ 100.0f, 100.0f });
    for (int i = 1; i < 50; ++i)
        d.dragTo ({ 100.0f + 5.0f * (float) i, 100.0f });
    d.releaseAt ({ 400.0f, 100.0f });
    EXPECT_TRUE (regions.empty());
    d.pressAt ({ 100.0f, 100.0f });
    // The press and 999 drags give 1000 points around (340, 190). The radius alternates between
    // 100 and 105, so neighbouring points never repeat and the outline is jagged. After thinning
    // to 200 points it must still enclose the centre.
    for (int i = 1; i < 1000; ++i)
    {
        const float angle = (float) i / 1000.0f * juce::MathConstants<float>::twoPi;
        d.dragTo ({ 340.0f + 100.0f * std::cos (angle) * (i % 2 == 0 ? 1.0f : 1.05f),
                    190.0f + 100.0f * std::sin (angle) * (i % 2 == 0 ? 1.0f : 1.05f) });
    }
    d.releaseAt ({ 340.0f, 190.0f });
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0].outline.size(), 200u);
    EXPECT_TRUE (regions[0].contains (d.xToTime (340.0f), d.yToFrequency (190.0f)));

    // The start marker follows a drag and stops at the ends.
    d.setTool (SpectralResynthDisplay::Tool::select);
    // With the start at 0 the marker stands at the left edge, and a press 2 pixels away still
    // grabs it. The area is 686 wide, so x = 343 is half way and the knob reads 0.5; x = -50 is
    // held at exactly 0.
    d.pressAt ({ 2.0f, 200.0f });
    d.dragTo ({ 343.0f, 200.0f });
    EXPECT_NEAR (rig.module->knobs[SpectralResynthModule::pStart], 0.5f, 0.01f);
    d.dragTo ({ -50.0f, 200.0f });
    EXPECT_EQ (rig.module->knobs[SpectralResynthModule::pStart], 0.0f);
    d.releaseAt ({ -50.0f, 200.0f });
    // The select tool also draws boxes, so this confirms that dragging the marker added none: only
    // the drawn shape remains.
    EXPECT_TRUE (regions.size() == 1u);
    paintOnce (d);
}

TEST (SpectralResynthDisplay, EditButtonsQueueEditsAndTheSelectionFollows)
{
    Rig rig;
    auto& d = *rig.display;
    auto& m = *rig.module;
    d.refresh();
    EXPECT_FALSE (d.regionEditButtons[0].isEnabled());

    rig.drag ({ 100.0f, 150.0f }, { 400.0f, 250.0f });
    d.refresh();
    // The buttons are checked after a refresh, since they follow the selection: disabled without
    // one, enabled with a box.
    EXPECT_TRUE (d.regionEditButtons[3].isEnabled());
    const float f0 = m.selectedRegions[0].f0;
    press (d.regionEditButtons[3]); // Transpose +12
    press (d.regionEditButtons[3]);
    ASSERT_EQ (m.getEdits().size(), 2u);
    EXPECT_EQ (m.getEdits()[1].kind, EditKind::transpose);
    EXPECT_FLOAT_EQ (m.getEdits()[1].amount, 12.0f);
    // The selection moves with the sound it marks, so the second press acts on the raised region.
    // Each +12 semitones doubles the frequency, and two presses give 2 x 2 = 4 times the lower
    // edge read before them.
    EXPECT_NEAR (m.selectedRegions[0].f0, 4.0f * f0, f0 * 1e-4f);
    EXPECT_TRUE (d.editListText().startsWith ("Edits: 1. Transpose +12 st   2. Transpose +12 st"));

    // Six deletes on top of two transposes make eight edits. The text then begins at number 4,
    // leaving out the first three behind the dots.
    for (int i = 0; i < 6; ++i)
        press (d.regionEditButtons[0]);
    EXPECT_TRUE (d.editListText().startsWith ("Edits: ... 4. "));

    // Undo drops the last edit, 8 to 7. Reset empties the list, and an Undo after it finds nothing
    // to take back: it neither restores the edits nor fails.
    press (d.undoButton);
    EXPECT_EQ (m.getEdits().size(), 7u);
    press (d.resetButton);
    EXPECT_TRUE (m.getEdits().empty());
    press (d.undoButton);
    EXPECT_TRUE (m.getEdits().empty());
    EXPECT_TRUE (d.editListText().startsWith ("No edits."));

    // A tapped note: the note buttons act on it; Remove clears it. The tap
    // reads the model of the present (empty) list, not one of the deletes.
    rig.waitForModel();
    d.setTool (SpectralResynthDisplay::Tool::note);
    const float y = d.frequencyToY (440.0f);
    d.pressAt ({ 300.0f, y });
    d.releaseAt ({ 300.0f, y });
    ASSERT_FALSE (m.selectedNoteTrack.empty());
    EXPECT_NEAR (m.selectedNoteTrack.front().fundamental, 440.0f, 3.0f);
    EXPECT_TRUE (d.headerText().contains ("note A4"));
    press (d.noteEditButtons[0]);
    EXPECT_TRUE (m.selectedNoteTrack.empty());
    ASSERT_EQ (m.getEdits().size(), 1u);
    EXPECT_EQ (m.getEdits()[0].kind, EditKind::noteRemove);

    rig.waitForModel();
    // Nothing sounds near 9 kHz in a 440 Hz sine, so the tap must leave the note selection empty
    // and say why in the status text.
    d.pressAt ({ 300.0f, d.frequencyToY (9000.0f) });
    d.releaseAt ({ 300.0f, d.frequencyToY (9000.0f) });
    EXPECT_TRUE (m.selectedNoteTrack.empty());
    EXPECT_EQ (d.getStatusText(), "no note found there");

    paintOnce (d);
}

// Every box drawn joins the selection, and one press queues one edit on all
// of them: seventy small boxes side by side.
TEST (SpectralResynthDisplay, ManyBoxesAreOneSelectionAndOneEdit)
{
    Rig rig;
    auto& d = *rig.display;
    auto& m = *rig.module;
    // Each box is 7 pixels wide at a spacing of 9, which leaves 2 pixels between neighbours so
    // none overlap. The last runs from 10 + 9 x 69 = 631 to 638, still inside the 686-pixel area.
    for (int i = 0; i < 70; ++i)
        rig.drag ({ 10.0f + 9.0f * (float) i, 100.0f }, { 17.0f + 9.0f * (float) i, 140.0f });
    ASSERT_EQ (m.selectedRegions.size(), 70u);
    EXPECT_NEAR (m.selectedRegions[69].t0, d.xToTime (631.0f), 1e-6f);
    press (d.regionEditButtons[0]); // Delete
    ASSERT_EQ (m.getEdits().size(), 1u);
    EXPECT_EQ (m.getEdits()[0].regions.size(), 70u);
    EXPECT_TRUE (d.editListText().startsWith ("Edits: 1. Delete (70 regions)"));
    rig.waitForModel();
}

// A file that cannot be read changes no header text: the model of the old
// sound is described as before, and without a sound the header says "no
// sound".
TEST (SpectralResynthDisplay, AFailedLoadLeavesTheHeaderAsItWas)
{
    brimvale::test::TemporaryFolder temp;
    const auto unreadable = temp.folder.getChildFile ("noise.wav");
    // The name ends in .wav but the content is plain text, so the file exists and the load fails
    // on what is in it.
    ASSERT_TRUE (unreadable.replaceWithText ("this is not a sound file at all"));
    {
        Rig rig;
        auto& d = *rig.display;
        const auto before = d.headerText();
        ASSERT_TRUE (before.startsWith ("Bins: 4096-point frames, 1 channel  0:02.0")) << before;
        EXPECT_TRUE (rig.module->loadSoundFile (unreadable).isNotEmpty());
        // The edit list is still empty and the old model stays in place, so this wait can succeed
        // even though the load failed.
        rig.waitForModel();
        EXPECT_EQ (d.headerText(), before);
    }
    {
        auto made = createModule (getModuleRegistry(), "osc.spectralresynth");
        std::unique_ptr<SpectralResynthModule> module (dynamic_cast<SpectralResynthModule*> (made.release()));
        module->prepare (rate);
        SpectralResynthDisplay d (*module);
        d.setSize (700, 470);
        EXPECT_TRUE (module->loadSoundFile (unreadable).isNotEmpty());
        // Rig's wait cannot serve here because it insists on a model, and without a sound there is
        // none. An idle worker is the only thing to wait for.
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return module->isWorkerIdle(); }));
        d.refresh();
        EXPECT_EQ (d.headerText(), "no sound");
    }
}

TEST (SpectralResynthDisplay, AGoneModuleIsIgnored)
{
    Rig rig;
    auto& d = *rig.display;
    // From here on rig.module is null, so the test may use only the display. It passes if every
    // gesture and button press returns quietly and the texts come back empty.
    rig.module.reset();
    d.refresh();
    rig.drag ({ 100.0f, 150.0f }, { 400.0f, 250.0f });
    for (auto& b : d.regionEditButtons)
        press (b);
    press (d.undoButton);
    press (d.clearSelectionButton);
    EXPECT_TRUE (d.headerText().isEmpty());
    EXPECT_TRUE (d.editListText().isEmpty());
    paintOnce (d);
}

// Every view control moves the view while the module lives, and none does
// once it is gone.
TEST (SpectralResynthDisplay, TheViewControlsDoNothingOnceTheModuleIsGone)
{
    Rig rig;
    auto& d = *rig.display;
    const auto view = [&d] {
        return std::array<float, 4> { d.getMinFrequency(), d.getMaxFrequency(), d.getViewStart(), d.getViewEnd() };
    };
    // A view away from every limit, in time and in frequency, so that each control has room to
    // move it in its own direction. From the full view, a shift or a zoom out could be stopped by
    // a limit and look like a dead control.
    const auto zoomedIn = [&d] {
        d.setTimeView (0.5f, 1.0f);
        d.setFrequencyView (200.0f, 2000.0f, true);
    };
    const juce::Point<float> at (300.0f, 200.0f);
    const auto event = [&d, at] (juce::ModifierKeys mods) {
        const auto now = juce::Time::getCurrentTime();
        return brimvale::test::makeMouseEvent (d, at, mods, now, at, now, 2);
    };
    const auto wheel = [&] (float dx, float dy, juce::ModifierKeys mods) {
        juce::MouseWheelDetails w {};
        w.deltaX = dx;
        w.deltaY = dy;
        d.mouseWheelMove (event (mods), w);
    };
    // One table serves both halves of the test, so a control shown to work on a live module is the
    // same one shown to do nothing later. The lambdas hold references to locals and must not
    // outlive this test.
    const struct
    {
        const char* control;
        std::function<void()> use;
    } controls[] = {
        { "+", [&] { press (d.zoomInButton); } },
        { "-", [&] { press (d.zoomOutButton); } },
        { "shift up", [&] { press (d.shiftUpButton); } },
        { "shift down", [&] { press (d.shiftDownButton); } },
        { "wheel", [&] { wheel (0.0f, 0.5f, {}); } },
        { "sideways wheel", [&] { wheel (0.5f, 0.0f, {}); } },
        { "shift wheel", [&] { wheel (0.0f, 0.5f, juce::ModifierKeys::shiftModifier); } },
        { "magnify", [&] { d.mouseMagnify (event ({}), 2.0f); } },
        { "double click", [&] { d.mouseDoubleClick (event (juce::ModifierKeys::leftButtonModifier)); } },
        { "time bar", [&] { d.timeBar.onRangeChanged (0.0f, 0.2f); } },
        { "frequency bar", [&] { d.frequencyBar.onRangeChanged (0.1f, 0.5f); } },
    };
    for (const auto& c : controls)
    {
        // The view is set afresh for each control, so one control's movement cannot cancel or hide
        // the next one's.
        zoomedIn();
        const auto before = view();
        c.use();
        EXPECT_NE (view(), before) << c.control << " moves the view of a live module";
    }

    // The view is set while the module still lives and is not touched by the test again. The
    // floats are compared exactly, since a control that does nothing leaves them bit for bit the
    // same.
    zoomedIn();
    const auto shown = view();
    rig.module.reset();
    d.refresh();
    for (const auto& c : controls)
    {
        c.use();
        EXPECT_EQ (view(), shown) << c.control << " with the module gone";
    }
    paintOnce (d);
}

// The Partials picture: noise bands and tracks, the playback range, a note
// and the header's description of the model.
TEST (SpectralResynthDisplay, PartialsModelIsDrawnAndDescribed)
{
    Rig rig (1);
    auto& d = *rig.display;
    ASSERT_FALSE (d.getModel()->isBins);
    const int tracks = (int) d.getModel()->partials->partials.size();
    EXPECT_GT (tracks, 0);
    EXPECT_TRUE (d.headerText().startsWith ("Partials: " + juce::String (tracks) + " tracks  0:02.0")) << d.headerText();
    // The start is deliberately put after the end, so the painting below has to cope with a
    // reversed playback range.
    rig.module->setParameter ("start", 0.7f);
    rig.module->setParameter ("end", 0.2f);
    rig.module->setParameter ("partials", 1.0f);
    d.refresh();
    d.setTool (SpectralResynthDisplay::Tool::note);
    const float y = d.frequencyToY (440.0f);
    d.pressAt ({ 300.0f, y });
    d.releaseAt ({ 300.0f, y });
    EXPECT_FALSE (rig.module->selectedNoteTrack.empty());
    paintOnce (d);
    // The request for 0.01 s is widened to the 0.05 s minimum, so this paints the tracks at the
    // closest zoom there is.
    d.setTimeView (0.0f, 0.01f); // zoomed in as far as it goes
    paintOnce (d);
}

// The spectrogram of a steady 440 Hz sine: its own bin is drawn close to
// white (the sound's loudest level), a row far from any partial in the
// darkest colour of the scale.
TEST (SpectralResynthDisplay, SpectrogramRunsFromDarkToWhite)
{
    Rig rig;
    auto& d = *rig.display;
    ASSERT_TRUE (d.getModel()->isBins);
    // The image is kept here, unlike in paintOnce, because its pixels are read back. It has the
    // card's own size, so card coordinates are pixel coordinates.
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    {
        juce::Graphics g (image);
        d.paintEntireComponent (g, true);
    }
    const auto area = d.getSpectrumArea();
    const int x = area.getX() + area.getWidth() / 3; // mid-sound, clear of the playback range's edges

    // A default colour is transparent black with brightness 0, so the first lit pixel replaces it.
    // Searching the whole column avoids depending on the exact row of the 440 Hz bin.
    juce::Colour brightest;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
            brightest = image.getPixelAt (x, y);
    EXPECT_GE (brightest.getRed(), 245) << brightest.toDisplayString (false);
    EXPECT_GE (brightest.getGreen(), 245) << brightest.toDisplayString (false);
    EXPECT_GE (brightest.getBlue(), 240) << brightest.toDisplayString (false);

    const int quiet = (int) d.frequencyToY (7000.0f) + 1; // between the 5k and 10k grid lines
    EXPECT_EQ (image.getPixelAt (x, quiet), juce::Colour (0xFF05070D)) << image.getPixelAt (x, quiet).toDisplayString (false);
}
