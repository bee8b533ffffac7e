// The panels of Lumaro's wavetable editor that edit a line source and the
// modifiers: their controls write into the focused keyframe (within the
// knobs' ranges) or the component, announce edits in progress and finished,
// lay out their control strips, and the window and phase editors' drags.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/FileSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/FrequencyFilterOverlay.h"
#include "hosted/lumaro/interface/wavetable/PhaseEditor.h"
#include "hosted/lumaro/interface/wavetable/PhaseModifierOverlay.h"
#include "hosted/lumaro/interface/wavetable/SlewLimiterOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveFoldOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveLineSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveWarpOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveWindowEditor.h"
#include "hosted/lumaro/interface/wavetable/WaveWindowOverlay.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/wavetable/SpectralModifiers.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace brvl_lumaro;
using brimvale::test::mouseEvent;

namespace
{
// A synth, its skin and one section for the panel under test.
struct Bench : brimvale::test::LumaroTestHost
{
    // The section fills the whole 1000 x 400 host, so a panel given the bench's local bounds has
    // the same origin and width as the strip areas used in the tests. It gets its skin values
    // here, before a rig adds its overlay.
    Bench() : LumaroTestHost (1000, 400), section ("wavetable")
    {
        addAndMakeVisible (section);
        section.setBounds (getLocalBounds());
        section.setSkinValues (skin, true);
    }

    // The parent of the overlay under test. The bench owns it by value, so it has to outlive the
    // overlay that a rig adds to it.
    SynthSection section;
};

// Counts the two kinds of announcement separately. The totals run on for the life of a rig, so
// tests copy the whole struct as a snapshot and compare against it later.
struct Heard : WavetableComponentOverlay::Listener
{
    void editFinished() override { ++finished; }
    void editInProgress() override { ++inProgress; }
    int finished = 0, inProgress = 0;
};

// A component of one type with keyframes at 0 and 128, bound to its
// overlay, which sits in the bench with its strip laid out.
struct LumaroWavetableModifierOverlaysRig
{
    // Takes over an overlay built by the caller, whose class has to match the type number, because
    // the tests later cast both to concrete classes. The keyframes go in before the overlay is
    // bound. The listener is added before binding too, so an announcement made while binding would
    // show up in the counts.
    LumaroWavetableModifierOverlaysRig (int type, std::unique_ptr<WavetableComponentOverlay> made)
        : component (WavetableComponentFactory::createComponentOfType (type)), overlay (std::move (made))
    {
        component->insertKeyframe (0);
        component->insertKeyframe (128);
        bench.section.addSubSection (overlay.get());
        overlay->setBounds (bench.getLocalBounds());
        overlay->addListener (&heard);
        overlay->setEditedComponent (component.get());
        // The padding has to be set before the strip is laid out, as the expected column positions
        // include it: two 160-wide knobs make a strip of 160 + 5 + 160 = 325.
        overlay->setControlPadding (5);
        overlay->layoutControls ({ 0, 300, 1000, 40 });
    }
    // A name by convention: the rig does not focus anything itself. A test has to pass this
    // keyframe to keyframeFocused before the controls write into it.
    WavetableKeyframe* focused() const { return component->keyframe (1); }
    WavetableKeyframe* other() const { return component->keyframe (0); }
    // Reads a stored number by index, past the overlay, so tests see what was written and not what
    // the knob shows. The cast is unchecked and holds for types whose keyframes are
    // ValueKeyframes; the line source test uses the source's own keyframeAt instead.
    float value (int index) const { return static_cast<ValueKeyframe*> (focused())->value (index); }

    // Members are destroyed from the bottom up, so the overlay goes before the component it edits
    // and before the section that is its parent. Keep the bench first and the component above the
    // overlay.
    Bench bench;
    std::unique_ptr<WavetableComponent> component;
    std::unique_ptr<WavetableComponentOverlay> overlay;
    Heard heard;
};

// Gives the case tables a plain function per overlay class, so a row can be listed without
// building a GUI object; the overlay is made when the loop reaches the row.
template <typename Overlay>
std::unique_ptr<WavetableComponentOverlay> make()
{
    return std::make_unique<Overlay>();
}

// Turns a getter of a concrete overlay into a plain slider reference, so one loop can drive knobs
// of different classes. The downcast is unchecked: the Overlay named here has to be the one the
// same row creates.
template <typename Overlay>
juce::Slider& in (WavetableComponentOverlay& overlay, SynthSlider& (Overlay::*get)())
{
    return (static_cast<Overlay&> (overlay).*get)();
}

// One knob and the place its value lands: valueIndex is the slot in the ValueKeyframe and key is
// the same value's name in the keyframe's JSON state. Both must point at the same number, as the
// test writes through one and reads through the other. The ends lo and hi are the knob's range.
struct KnobCase
{
    const char* what;
    int type;
    std::function<std::unique_ptr<WavetableComponentOverlay>()> makeOverlay;
    std::function<juce::Slider&(WavetableComponentOverlay&)> knob;
    int valueIndex;
    const char* key;
    double lo, hi;
};

// Overlays with two knobs appear twice, with slots 0 and 1. The phase mix has slot 1 because slot
// 0 holds the phase, which is turned by the phase editors and not by a knob.
const KnobCase kKnobCases[] = {
    { "fold amount", 8, make<WaveFoldOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &WaveFoldOverlay::getFoldAmount); }, 0, "fold_boost", 1.0, 32.0 },
    { "horizontal warp", 9, make<WaveWarpOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &WaveWarpOverlay::getHorizontalWarp); }, 0, "horizontal_power",
      -20.0, 20.0 },
    { "vertical warp", 9, make<WaveWarpOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &WaveWarpOverlay::getVerticalWarp); }, 1, "vertical_power", -20.0,
      20.0 },
    { "up limit", 7, make<SlewLimiterOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &SlewLimiterOverlay::getUpLimit); }, 0, "up_run_rise", 0.0, 1.0 },
    { "down limit", 7, make<SlewLimiterOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &SlewLimiterOverlay::getDownLimit); }, 1, "down_run_rise", 0.0,
      1.0 },
    { "cutoff", 6, make<FrequencyFilterOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &FrequencyFilterOverlay::getCutoff); }, 0, "cutoff", 0.0, 10.0 },
    { "filter shape", 6, make<FrequencyFilterOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &FrequencyFilterOverlay::getShape); }, 1, "shape", 0.0, 1.0 },
    { "phase mix", 4, make<PhaseModifierOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &PhaseModifierOverlay::getMix); }, 1, "mix", 0.0, 1.0 },
    { "left window edge", 5, make<WaveWindowOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &WaveWindowOverlay::getLeftPosition); }, 0, "left_position", 0.0,
      1.0 },
    { "right window edge", 5, make<WaveWindowOverlay>,
      [] (auto& o) -> juce::Slider& { return in (o, &WaveWindowOverlay::getRightPosition); }, 1, "right_position", 0.0,
      1.0 },
};

// Plays a whole left-button drag: press, a move to the midpoint, a move to the end, release. The
// two output counts are taken just before the release, so callers can tell what was announced
// during the drag from what the release added. They are running totals and need a snapshot from
// before the drag to compare with.
void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, Heard& heard, int& inProgressDuring,
           int& finishedDuring)
{
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, from, from, left));
    c.mouseDrag (mouseEvent (c, (from + to) * 0.5f, from, left, 1.0f, true));
    c.mouseDrag (mouseEvent (c, to, from, left, 1.0f, true));
    inProgressDuring = heard.inProgress;
    finishedDuring = heard.finished;
    // The release carries the end position again with no button held, so an editor that also reads
    // the pointer on release stays at the same place.
    c.mouseUp (mouseEvent (c, to, from, juce::ModifierKeys(), 1.0f, true));
}
} // namespace

// Takes every row through one sequence: unfocused, focused, moved, given a NaN, dragged, offered a
// foreign keyframe, and finally loaded from JSON. The steps build on each other, since the knob
// position and the counts carry over within a row.
TEST (LumaroWavetableModifierOverlays, EveryKnobWritesTheFocusedKeyframeOnly)
{
    for (const KnobCase& c : kKnobCases)
    {
        SCOPED_TRACE (c.what);
        LumaroWavetableModifierOverlaysRig rig (c.type, c.makeOverlay());
        juce::Slider& knob = c.knob (*rig.overlay);
        // Taken before anything is touched, so the check near the end covers all the moves made in
        // between.
        const float otherBefore = static_cast<ValueKeyframe*> (rig.other())->value (c.valueIndex);

        // Without a focused keyframe the knob changes nothing.
        const float before = rig.value (c.valueIndex);
        // 70 percent of the way through the range, 22.7 for the fold amount's 1 to 32. The
        // notification is synchronous, so the overlay has reacted by the time the next line reads
        // the keyframe.
        knob.setValue (c.lo + 0.7 * (c.hi - c.lo), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rig.value (c.valueIndex), before);
        EXPECT_EQ (rig.heard.inProgress + rig.heard.finished, 0);

        // Focusing loads the knob; a move writes the keyframe and is an
        // edit in progress.
        rig.overlay->keyframeFocused (rig.focused());
        EXPECT_NEAR (knob.getValue(), before, 1e-6);
        // A different point from the unfocused attempt: 1 + 0.3 * 31 = 10.3 for the fold amount,
        // -8 for the warps. A late write of the earlier value would therefore be noticed.
        const double target = c.lo + 0.3 * (c.hi - c.lo);
        knob.setValue (target, juce::sendNotificationSync);
        EXPECT_NEAR (rig.value (c.valueIndex), target, 1e-6);
        // Exactly one also shows that loading the knob on focus announced nothing.
        EXPECT_EQ (rig.heard.inProgress, 1);
        EXPECT_EQ (rig.heard.finished, 0);

        // A value that is not a number never reaches the keyframe.
        knob.setValue (std::numeric_limits<double>::quiet_NaN(), juce::sendNotificationSync);
        EXPECT_NEAR (rig.value (c.valueIndex), target, 1e-6);
        EXPECT_TRUE (std::isfinite (rig.value (c.valueIndex)));
        // Puts the knob back in step with the keyframe after the NaN without another announcement,
        // so the drag below starts from a known value.
        knob.setValue (target, juce::dontSendNotification);

        // A drag is in progress until the mouse is released.
        const int progressBefore = rig.heard.inProgress;
        int during = 0, finishedDuring = 0;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        // The move goes right and up at once, both 40 pixels, so it turns the knob whether it
        // follows the horizontal or the vertical axis.
        drag (knob, centre, centre + juce::Point<float> (40.0f, -40.0f), rig.heard, during, finishedDuring);
        EXPECT_GT (during, progressBefore);
        EXPECT_EQ (finishedDuring, 0);
        EXPECT_GE (rig.heard.finished, 1);
        // Without this the comparison with the keyframe would also pass for a drag that moved
        // nothing.
        EXPECT_NE (knob.getValue(), target);
        EXPECT_NEAR (rig.value (c.valueIndex), knob.getValue(), 1e-6);
        EXPECT_GE (rig.value (c.valueIndex), c.lo);
        EXPECT_LE (rig.value (c.valueIndex), c.hi);

        // The other keyframe kept its value; a keyframe of another component
        // is ignored.
        EXPECT_FLOAT_EQ (static_cast<ValueKeyframe*> (rig.other())->value (c.valueIndex), otherBefore);
        // The stranger is of the same type, so its keyframe has the same class and slots. What
        // tells it apart is the component it belongs to.
        auto stranger = WavetableComponentFactory::createComponentOfType (c.type);
        auto* strangerKeyframe = static_cast<ValueKeyframe*> (stranger->insertKeyframe (0));
        const float strangerBefore = strangerKeyframe->value (c.valueIndex);
        rig.overlay->keyframeFocused (strangerKeyframe);
        const double later = c.lo + 0.6 * (c.hi - c.lo);
        knob.setValue (later, juce::sendNotificationSync);
        // The knob still writes into the old keyframe, so focusing a foreign one neither replaces
        // nor clears the focus.
        EXPECT_NEAR (rig.value (c.valueIndex), later, 1e-6) << "still the focused keyframe";
        EXPECT_FLOAT_EQ (strangerKeyframe->value (c.valueIndex), strangerBefore);

        // A stored value beyond the knob's range is read back as stored.
        for (double stored : { c.hi + 100.0, c.lo - 100.0 })
        {
            // Goes round the knob: the state is written out, one entry replaced and the state read
            // back. For the fold amount this stores 132 and -99. The limits therefore belong to
            // the knob, and the keyframe does not clamp what it loads.
            auto data = rig.focused()->stateToJson();
            data[c.key] = stored;
            rig.focused()->jsonToState (data);
            EXPECT_FLOAT_EQ (rig.value (c.valueIndex), (float) stored) << stored;
        }
    }
}

// These controls set something on the whole component and not on one keyframe, so a change counts
// as a finished edit at once, with no progress report before it.
TEST (LumaroWavetableModifierOverlays, SwitchesAndSelectorsWriteTheComponentAndFinishTheEdit)
{
    struct Case
    {
        const char* what;
        int type;
        std::function<std::unique_ptr<WavetableComponentOverlay>()> makeOverlay;
        // Changes the control and returns the component's setting it wrote.
        std::function<int (WavetableComponentOverlay&, WavetableComponent&)> change;
        // Flags and selector settings are both compared as int, so one field serves both kinds.
        int expected;
    };
    // Each row has to move its control away from the state it starts in, because JUCE buttons and
    // sliders notify on a change and not on a repeated value. That is why normalize is switched
    // off while the asymmetric flags are switched on.
    const Case cases[] = {
        { "X asymmetric", 9, make<WaveWarpOverlay>,
          [] (auto& o, auto& c) {
              static_cast<WaveWarpOverlay&> (o).getHorizontalAsymmetric().setToggleState (true,
                                                                                          juce::sendNotificationSync);
              return (int) static_cast<WaveWarpModifier&> (c).horizontal_asymmetric;
          },
          1 },
        { "Y asymmetric", 9, make<WaveWarpOverlay>,
          [] (auto& o, auto& c) {
              static_cast<WaveWarpOverlay&> (o).getVerticalAsymmetric().setToggleState (true,
                                                                                        juce::sendNotificationSync);
              return (int) static_cast<WaveWarpModifier&> (c).vertical_asymmetric;
          },
          1 },
        { "normalize", 6, make<FrequencyFilterOverlay>,
          [] (auto& o, auto& c) {
              static_cast<FrequencyFilterOverlay&> (o).getNormalize().setToggleState (false,
                                                                                      juce::sendNotificationSync);
              return (int) static_cast<FrequencyFilterModifier&> (c).normalize;
          },
          0 },
        { "filter style", 6, make<FrequencyFilterOverlay>,
          [] (auto& o, auto& c) {
              // A fractional value shows how the style is taken from the slider: 2.7 gives 2,
              // where rounding would give 3.
              static_cast<FrequencyFilterOverlay&> (o).getStyle().setValue (2.7, juce::sendNotificationSync);
              return static_cast<FrequencyFilterModifier&> (c).style;
          },
          2 },
        { "phase style", 4, make<PhaseModifierOverlay>,
          [] (auto& o, auto& c) {
              static_cast<PhaseModifierOverlay&> (o).getStyle().setValue (3.0, juce::sendNotificationSync);
              return static_cast<PhaseModifier&> (c).style;
          },
          3 },
        { "window shape", 5, make<WaveWindowOverlay>,
          [] (auto& o, auto& c) {
              static_cast<WaveWindowOverlay&> (o).getShape().setValue (4.0, juce::sendNotificationSync);
              return static_cast<WaveWindowModifier&> (c).window_shape;
          },
          4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        LumaroWavetableModifierOverlaysRig rig (c.type, c.makeOverlay());
        rig.overlay->keyframeFocused (rig.focused());
        // The change function works the control and reads the setting straight from the component,
        // so the overlay's own view of it is not involved.
        EXPECT_EQ (c.change (*rig.overlay, *rig.component), c.expected);
        // The whole table renders again, not just the frame under the playhead.
        EXPECT_EQ (rig.heard.finished, 1);
        EXPECT_EQ (rig.heard.inProgress, 0);
    }

    // The window editor redraws its curve in the new shape.
    LumaroWavetableModifierOverlaysRig window (5, make<WaveWindowOverlay>());
    auto& overlay = static_cast<WaveWindowOverlay&> (*window.overlay);
    // The editor gets its place before a keyframe is focused, the same order the other display
    // editor tests use.
    overlay.placeTimeDomainEditor ({ 0, 0, 400, 200 });
    overlay.keyframeFocused (window.focused());
    overlay.getShape().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (overlay.getWindowEditor().getWindowShape(), 3);
}

// Checks the limit from both sides, first through the sliders and then through the editor. The
// edges left by one step are the starting point of the next, so the steps cannot be reordered
// without new numbers.
TEST (LumaroWavetableModifierOverlays, TheWindowEdgesNeverCross)
{
    LumaroWavetableModifierOverlaysRig rig (5, make<WaveWindowOverlay>());
    auto& overlay = static_cast<WaveWindowOverlay&> (*rig.overlay);
    auto& editor = overlay.getWindowEditor();
    EXPECT_TRUE (overlay.placeTimeDomainEditor ({ 0, 0, 400, 200 }));
    // Placing the editor gives it bounds but does not show it; that waits for a focused keyframe.
    EXPECT_FALSE (editor.isVisible());
    overlay.keyframeFocused (rig.focused());
    EXPECT_TRUE (editor.isVisible());
    EXPECT_FLOAT_EQ (editor.getLeftEdge(), rig.value (0));
    EXPECT_FLOAT_EQ (editor.getRightEdge(), rig.value (1));

    // The left slider stops at the right edge, the right one at the left.
    overlay.getLeftPosition().setValue (0.95, juce::sendNotificationSync);
    // The edge that was moved gives way, and the other one is not pushed along. 0.95 ends at
    // whatever the right edge holds.
    EXPECT_FLOAT_EQ (rig.value (0), rig.value (1));
    // The slider is pulled back as well, so it does not go on showing 0.95 while the keyframe
    // holds less.
    EXPECT_DOUBLE_EQ (overlay.getLeftPosition().getValue(), overlay.getRightPosition().getValue());
    // Opens room on the left first. The right slider asked for 0.0 then stops at this 0.1.
    overlay.getLeftPosition().setValue (0.1, juce::sendNotificationSync);
    overlay.getRightPosition().setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.value (1), 0.1f);
    EXPECT_LE (rig.value (0), rig.value (1));

    // Dragging an edge in the editor writes the keyframe and the sliders:
    // in progress while dragging, finished at the release.
    overlay.getRightPosition().setValue (0.75, juce::sendNotificationSync);
    // The slider moves above have already been counted, so the drag is measured against this copy
    // and not against zero.
    const Heard before = rig.heard;
    int during = 0, finishedDuring = 0;
    // The editor is 400 pixels wide, so the press at x = 300 falls exactly on the right edge at
    // 0.75, and the release at 200 means 200 / 400 = 0.5. The left edge at 0.1 lies at x = 40,
    // well out of reach of the press.
    drag (editor, { 300.0f, 100.0f }, { 200.0f, 100.0f }, rig.heard, during, finishedDuring);
    EXPECT_FLOAT_EQ (rig.value (1), 0.5f);
    EXPECT_DOUBLE_EQ (overlay.getRightPosition().getValue(), 0.5);
    EXPECT_GT (during, before.inProgress);
    EXPECT_EQ (finishedDuring, before.finished);
    EXPECT_EQ (rig.heard.finished, before.finished + 1);

    // Losing the keyframe hides the editor and the sliders change nothing.
    overlay.keyframeFocused (nullptr);
    EXPECT_FALSE (editor.isVisible());
    // 0.05 would be a legal left edge, so the unchanged 0.1 comes from the missing keyframe and
    // not from the limit.
    overlay.getLeftPosition().setValue (0.05, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.value (0), 0.1f);
}

// Uses the editor alone, without an overlay or a keyframe, so the picking and the limits tested
// here are the editor's own.
TEST (LumaroWavetableModifierOverlays, WindowEditorPicksAndStopsItsEdges)
{
    struct Listener : WaveWindowEditor::Listener
    {
        // Keeps the reports in order, as which edge and whether it was the last one; the order
        // matters when the first and last are compared below.
        void windowEdgeEdited (bool left, bool finished) override { reports.push_back ({ left, finished }); }
        std::vector<std::pair<bool, bool>> reports;
    };
    struct Case
    {
        const char* what;
        // Edges are fractions of the width while pressX and dragX are pixels. In a 200-pixel
        // editor an edge at 0.2 lies at x = 40 and one at 0.6 at x = 120.
        float left, right, pressX, dragX;
        // The edge the press should grab. When both edges share a place, the side of the press
        // decides, so the grabbed edge is the one that has room to move that way.
        int picked;
        // Traced through the rows: 95 / 200 = 0.475; a drag to 190 asks for 0.95 and stops at the
        // right edge, 0.6; a drag to -50 asks for -0.25 and stops at the left edge, 0.2, and not
        // at 0; a drag to 260 asks for 1.3 and stops at 1. The press at 80 is 40 pixels from both
        // edges and grabs neither.
        float leftAfter, rightAfter;
    };
    // A 200-pixel editor: an edge is grabbed within 10 pixels.
    const Case cases[] = {
        { "shared edges, press left of them", 0.5f, 0.5f, 95.0f, 95.0f, WaveWindowEditor::kLeft, 0.475f, 0.5f },
        { "shared edges, press right of them", 0.5f, 0.5f, 105.0f, 105.0f, WaveWindowEditor::kRight, 0.5f, 0.525f },
        { "left dragged past the right edge", 0.2f, 0.6f, 40.0f, 190.0f, WaveWindowEditor::kLeft, 0.6f, 0.6f },
        { "right dragged below zero", 0.2f, 0.6f, 120.0f, -50.0f, WaveWindowEditor::kRight, 0.2f, 0.2f },
        { "right dragged past the end", 0.2f, 0.6f, 120.0f, 260.0f, WaveWindowEditor::kRight, 0.2f, 1.0f },
        { "far from both", 0.2f, 0.6f, 80.0f, 150.0f, WaveWindowEditor::kNone, 0.2f, 0.6f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh editor for each row, as the limits depend on both edges and a moved one would
        // carry over.
        WaveWindowEditor editor;
        Listener heard;
        editor.addListener (&heard);
        editor.setBounds (0, 0, 200, 100);
        editor.setLeftEdge (c.left);
        editor.setRightEdge (c.right);
        editor.refreshShape();
        // Asked before the press, so the plain lookup and the edge that the press then grabs are
        // checked against the same answer.
        EXPECT_EQ (editor.edgeNear ((int) c.pressX), c.picked);
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> press (c.pressX, 50.0f), to (c.dragX, 50.0f);
        editor.mouseDown (mouseEvent (editor, press, press, left));
        EXPECT_EQ (editor.getDraggedEdge(), c.picked);
        editor.mouseDrag (mouseEvent (editor, to, press, left, 1.0f, true));
        editor.mouseUp (mouseEvent (editor, to, press, juce::ModifierKeys(), 1.0f, true));
        EXPECT_NEAR (editor.getLeftEdge(), c.leftAfter, 1e-6);
        EXPECT_NEAR (editor.getRightEdge(), c.rightAfter, 1e-6);
        if (c.picked == WaveWindowEditor::kNone)
            EXPECT_TRUE (heard.reports.empty());
        else
        {
            // Press, drag and release give three reports, the last one finished. The check has to
            // be an ASSERT, since front and back of an empty vector are undefined.
            ASSERT_EQ (heard.reports.size(), 3u);
            EXPECT_EQ (heard.reports.back(), std::make_pair (c.picked == WaveWindowEditor::kLeft, true));
            EXPECT_FALSE (heard.reports.front().second);
        }
        // Holds for the missed press too: nothing stays grabbed after the release.
        EXPECT_EQ (editor.getDraggedEdge(), WaveWindowEditor::kNone);
    }

    // The outline: the window's envelope, mirrored around the centre line.
    WaveWindowEditor editor;
    editor.setBounds (0, 0, 200, 100);
    editor.setWindowShape (2);
    // In the 200-pixel width these edges lie at x = 50 and x = 100, the numbers expected of the
    // outline below. The setters are followed by refreshShape, which brings the outline up to
    // date.
    editor.setLeftEdge (0.25f);
    editor.setRightEdge (0.5f);
    editor.refreshShape();
    EXPECT_FLOAT_EQ (editor.getYAt (0), 50.0f);
    // Points 0 to 49 climb from the centre line at y = 50 to the full height, reached at the left
    // edge.
    EXPECT_FLOAT_EQ (editor.getXAt (49), 50.0f);
    EXPECT_FLOAT_EQ (editor.getYAt (49), 100.0f);
    // The mirrored half runs backwards: point 150 is the partner of point 49, as 49 + 150 = 199.
    // Their heights, 0 and 100, lie equally far from the centre line.
    EXPECT_FLOAT_EQ (editor.getYAt (150), 0.0f);
    // Points 50 to 99 carry the falling side, from the right edge at x = 100 to the end of the
    // editor, where the envelope is back on the centre line.
    EXPECT_FLOAT_EQ (editor.getXAt (50), 100.0f);
    EXPECT_FLOAT_EQ (editor.getXAt (99), 200.0f);
    EXPECT_FLOAT_EQ (editor.getYAt (99), 50.0f);
}

TEST (LumaroWavetableModifierOverlays, WindowEditorLightsTheHoveredAndTheDraggedEdge)
{
    // Quads 0 and 1 mark the edges; quad 2 repeats the dragged one and quad
    // 3 the hovered one, or sits out of view at -2.
    WaveWindowEditor editor;
    editor.setBounds (0, 0, 200, 100);
    editor.setLeftEdge (0.25f);
    editor.setRightEdge (0.75f);
    editor.refreshShape();
    // A reference and not a copy, so the helpers below read the quads as they stand after each
    // mouse event.
    const auto& quads = editor.getEdgeQuads();
    auto parked = [&] (int q) { return quads.getQuadX (q) == -2.0f && quads.getQuadY (q) == -2.0f; };
    // All four numbers have to agree, since a highlight in the right place but of another size
    // would not cover its edge.
    auto sameAs = [&] (int q, int edge) {
        return quads.getQuadX (q) == quads.getQuadX (edge) && quads.getQuadY (q) == quads.getQuadY (edge)
               && quads.getQuadWidth (q) == quads.getQuadWidth (edge)
               && quads.getQuadHeight (q) == quads.getQuadHeight (edge);
    };
    // Quads are placed in view coordinates from -1 to 1 by their left side. The edge at 0.25 gives
    // 2 * 0.25 - 1 = -0.5, less half the width of 0.1, so -0.55; the edge at 0.75 gives 0.45 in
    // the same way.
    EXPECT_NEAR (quads.getQuadX (0), -0.55f, 1e-6f);
    EXPECT_NEAR (quads.getQuadX (1), 0.45f, 1e-6f);
    EXPECT_NEAR (quads.getQuadWidth (0), 0.1f, 1e-6f);
    EXPECT_TRUE (parked (2) && parked (3));

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Two pixels from the left edge at x = 50, within the 10-pixel reach but not exactly on it.
    editor.mouseMove (mouseEvent (editor, { 52.0f, 50.0f }, { 52.0f, 50.0f }));
    EXPECT_EQ (editor.getHoveredEdge(), WaveWindowEditor::kLeft);
    EXPECT_TRUE (sameAs (3, 0));
    EXPECT_TRUE (parked (2));
    // The middle is 50 pixels from both edges, so the hover highlight has to leave the view again.
    editor.mouseMove (mouseEvent (editor, { 100.0f, 50.0f }, { 100.0f, 50.0f }));
    EXPECT_TRUE (parked (3)) << "between the edges nothing is lit";

    // Dragging the right edge: quad 2 follows it, and goes at the release.
    editor.mouseMove (mouseEvent (editor, { 148.0f, 50.0f }, { 148.0f, 50.0f }));
    editor.mouseDown (mouseEvent (editor, { 148.0f, 50.0f }, { 148.0f, 50.0f }, left));
    editor.mouseDrag (mouseEvent (editor, { 170.0f, 50.0f }, { 148.0f, 50.0f }, left, 1.0f, true));
    // The edge goes to the pointer itself, 170 / 200 = 0.85, and does not keep the 2 pixels
    // between press and edge, which would give 0.86.
    EXPECT_NEAR (quads.getQuadX (1), 2.0f * 0.85f - 1.0f - 0.05f, 1e-6f);
    EXPECT_TRUE (sameAs (2, 1));
    editor.mouseUp (mouseEvent (editor, { 170.0f, 50.0f }, { 148.0f, 50.0f }, juce::ModifierKeys(), 1.0f, true));
    EXPECT_TRUE (parked (2));
    // Leaving has to clear the hover by its own event, as no further move inside the editor will
    // arrive to do it.
    editor.mouseExit (mouseEvent (editor, { 300.0f, 50.0f }, { 300.0f, 50.0f }));
    EXPECT_EQ (editor.getHoveredEdge(), WaveWindowEditor::kNone);
    EXPECT_TRUE (parked (3));
}

// First the editor alone, for the turn, the reports and the ticks, then two editors bound to one
// keyframe through the phase overlay.
TEST (LumaroWavetableModifierOverlays, PhaseEditorsTurnThePhaseTogether)
{
    // A drag across the full width turns the phase once; the ticks end where
    // they started. A release without movement still reports twice.
    struct Listener : PhaseEditor::Listener
    {
        void phaseEdited (float phase, bool finished) override { reports.push_back ({ phase, finished }); }
        std::vector<std::pair<float, bool>> reports;
    };
    PhaseEditor editor;
    Listener heard;
    editor.addListener (&heard);
    editor.setBounds (0, 0, 160, 20);
    // Kept from before the drag: the phase will differ by a full turn while the tick has to come
    // back to this place.
    const float tick0 = editor.getQuadX (0);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    editor.mouseDown (mouseEvent (editor, { 0.0f, 5.0f }, { 0.0f, 5.0f }, left));
    editor.mouseDrag (mouseEvent (editor, { 80.0f, 5.0f }, { 0.0f, 5.0f }, left, 1.0f, true));
    // The release itself carries the last 80 pixels. The drag event reached half the 160-pixel
    // width, which is pi, so an editor that ignored the release position would end there.
    editor.mouseUp (mouseEvent (editor, { 160.0f, 5.0f }, { 0.0f, 5.0f }, juce::ModifierKeys(), 1.0f, true));
    // The phase is not wrapped: a full turn reads as 2 pi and not as 0. It is the ticks that wrap.
    EXPECT_NEAR (editor.getPhase(), 2.0f * juce::MathConstants<float>::pi, 1e-5);
    EXPECT_NEAR (editor.getQuadX (0), tick0, 1e-5);
    // One report each for press, drag and release; the ASSERT guards the access to the last one.
    ASSERT_EQ (heard.reports.size(), 3u);
    EXPECT_TRUE (heard.reports.back().second);
    heard.reports.clear();
    editor.mouseDown (mouseEvent (editor, { 50.0f, 5.0f }, { 50.0f, 5.0f }, left));
    editor.mouseUp (mouseEvent (editor, { 50.0f, 5.0f }, { 50.0f, 5.0f }));
    ASSERT_EQ (heard.reports.size(), 2u);
    EXPECT_EQ (heard.reports[0].second, false);
    EXPECT_EQ (heard.reports[1].second, true);
    // Pressing and releasing in one place must not turn the phase, even though both are reported.
    EXPECT_FLOAT_EQ (heard.reports[0].first, heard.reports[1].first);

    // A negative phase wraps its ticks into view; tick heights halve for
    // each of 2, 4 and 8 that does not divide the index.
    editor.showPhase (-juce::MathConstants<float>::pi / 8.0f);
    // Minus pi / 8 is a sixteenth of a turn, or 0.125 of the 2 units across the view. From -1 that
    // leads to -1.125, which wraps round to 0.875.
    EXPECT_NEAR (editor.getQuadX (0), 0.875f, 1e-5);
    for (int i = 0; i < PhaseEditor::kNumTicks; ++i)
    {
        const float full = 2.0f * PhaseEditor::kDefaultTickHeight;
        // The largest power of two up to 8 that divides the index decides: tick 8 has the full
        // height, tick 12 half, tick 6 a quarter and tick 7 an eighth.
        const float expected = i % 8 == 0 ? full : i % 4 == 0 ? full / 2 : i % 2 == 0 ? full / 4 : full / 8;
        EXPECT_FLOAT_EQ (editor.getQuadHeight (i), expected) << i;
        EXPECT_GE (editor.getQuadX (i), -1.0f);
        // The right end is excluded, as a tick at 1 and a tick at -1 would be the same place on
        // the wrapped strip.
        EXPECT_LT (editor.getQuadX (i), 1.0f);
    }

    // In the phase shifter both editors show the phase dragged in either.
    LumaroWavetableModifierOverlaysRig rig (4, make<PhaseModifierOverlay>());
    auto& overlay = static_cast<PhaseModifierOverlay&> (*rig.overlay);
    // The answer is false although the overlay has a display editor, which becomes visible once a
    // keyframe is focused. The return value is not a sign of whether there is something to show.
    EXPECT_FALSE (overlay.placeTimeDomainEditor ({ 0, 0, 400, 200 }));
    EXPECT_FALSE (overlay.getDisplayEditor().isVisible());
    overlay.keyframeFocused (rig.focused());
    EXPECT_TRUE (overlay.getDisplayEditor().isVisible());
    for (PhaseEditor* dragged : { &overlay.getStripEditor(), &overlay.getDisplayEditor() })
    {
        const Heard before = rig.heard;
        // The second editor starts from the phase the first one left, so the test compares the
        // change and not the final value.
        const float phaseBefore = rig.value (0);
        int during = 0, finishedDuring = 0;
        // The two editors may differ in width. A quarter of its own width has to be a quarter
        // turn, pi / 2, in each.
        const float w = (float) dragged->getWidth();
        drag (*dragged, { 0.0f, 5.0f }, { w * 0.25f, 5.0f }, rig.heard, during, finishedDuring);
        EXPECT_NEAR (rig.value (0) - phaseBefore, 0.5f * juce::MathConstants<float>::pi, 1e-4);
        EXPECT_FLOAT_EQ (overlay.getStripEditor().getPhase(), rig.value (0));
        EXPECT_FLOAT_EQ (overlay.getDisplayEditor().getPhase(), rig.value (0));
        EXPECT_GT (during, before.inProgress);
        EXPECT_EQ (finishedDuring, before.finished);
        EXPECT_EQ (rig.heard.finished, before.finished + 1);
    }
}

// The component has to keep the same number of points in the lines of all its keyframes. The test
// changes the focused line through the editor or directly with a hand-made report, then checks
// that the other line and the source's own count followed. Later steps rely on the counts left by
// earlier ones.
TEST (LumaroWavetableModifierOverlays, LineSourceEditsTheKeyframesLineAndKeepsPointCountsEqual)
{
    LumaroWavetableModifierOverlaysRig rig (1, make<WaveLineSourceOverlay>());
    auto& overlay = static_cast<WaveLineSourceOverlay&> (*rig.overlay);
    auto& source = static_cast<WaveLineSource&> (*rig.component);
    auto& editor = overlay.getLineEditor();
    EXPECT_TRUE (overlay.placeTimeDomainEditor ({ 0, 0, 400, 200 }));

    // Nothing focused: the idle line, the pull power off at 0.
    EXPECT_EQ (editor.getModel(), &overlay.getIdleLine());
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FALSE (overlay.getPullPower().isEnabled());
    EXPECT_EQ (overlay.getPullPower().getValue(), 0.0);
    EXPECT_EQ (editor.getGridSizeX(), 6);
    EXPECT_EQ (editor.getGridSizeY(), 4);

    // The same two keyframes the rig calls focused and other, but with their line source type,
    // which gives access to the line and the pull power.
    auto* focused = source.keyframeAt (1);
    auto* other = source.keyframeAt (0);
    // Set before focusing, so the knob reading 2.5 afterwards shows that focus loads it.
    focused->setPullPower (2.5f);
    overlay.keyframeFocused (focused);
    EXPECT_EQ (editor.getModel(), focused->getLineGenerator());
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (overlay.getPullPower().isEnabled());
    EXPECT_DOUBLE_EQ (overlay.getPullPower().getValue(), 2.5);
    overlay.getPullPower().setValue (4.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (focused->getPullPower(), 4.0f);
    // NaN is kept out of the pull power as it is for the modifier knobs.
    overlay.getPullPower().setValue (std::numeric_limits<double>::quiet_NaN(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (focused->getPullPower(), 4.0f);

    // A point added in the editor goes into every keyframe, where the shape
    // keeps its value at the new point.
    const int count = focused->getLineGenerator()->getNumPoints();
    LineGenerator& otherLine = *other->getLineGenerator();
    ASSERT_EQ (otherLine.getNumPoints(), count);
    // Gives the other line heights of its own, 0.9, 0.75, 0.6 and so on. The new point's height
    // can then be traced to this line and not mistaken for the 0.2 used in the focused one.
    for (int i = 0; i < count; ++i)
        otherLine.setPoint (i, { otherLine.getPoint (i).x, 0.9f - 0.15f * (float) i });
    otherLine.render();
    const Heard before = rig.heard;
    editor.addPointAt (0.3f, 0.2f);
    EXPECT_EQ (focused->getLineGenerator()->getNumPoints(), count + 1);
    EXPECT_EQ (otherLine.getNumPoints(), count + 1);
    EXPECT_EQ (source.getLinePointCount(), count + 1);
    // One click in the editor is one finished edit, however many keyframes had to follow.
    EXPECT_EQ (rig.heard.finished, before.finished + 1);
    // The index is looked up by x because the editor chooses where the point goes. Comparing
    // floats for equality works here, as the same constant 0.3f was handed in.
    int added = -1;
    for (int i = 0; i < focused->getLineGenerator()->getNumPoints(); ++i)
        if (focused->getLineGenerator()->getPoint (i).x == 0.3f)
            added = i;
    // Covers both a point not found (-1) and one at the front, for which added - 1 below would not
    // be an index.
    ASSERT_GT (added, 0);
    const auto inserted = otherLine.getPoint (added);
    // Evaluates the line between the new point's neighbours, passing over the point itself. If
    // that matches, the insertion left the other keyframe's shape as it was.
    EXPECT_NEAR (inserted.y, otherLine.getValueBetweenPoints (inserted.x, added - 1, added + 1), 1e-5);

    // Runs of points, and removals, keep the counts equal too.
    focused->getLineGenerator()->addMiddlePoint (1);
    // These points go straight into the line, which does not tell the overlay. The pointsAdded
    // call after them stands in for the report, with the first index and the number of points.
    focused->getLineGenerator()->addMiddlePoint (1);
    overlay.pointsAdded (1, 2);
    EXPECT_EQ (otherLine.getNumPoints(), focused->getLineGenerator()->getNumPoints());
    // Two points went in at index 1 meanwhile, so this index need not name the same point as
    // before; it is the counts that matter here.
    editor.removePointAt (added);
    EXPECT_EQ (otherLine.getNumPoints(), focused->getLineGenerator()->getNumPoints());
    // Takes out the remaining two extra points: count + 1 + 2 - 1 - 2 is count again, which all
    // three checks below expect.
    focused->getLineGenerator()->removePoint (1);
    focused->getLineGenerator()->removePoint (1);
    overlay.pointsRemoved (1, 2);
    EXPECT_EQ (otherLine.getNumPoints(), count);
    EXPECT_EQ (focused->getLineGenerator()->getNumPoints(), count);
    EXPECT_EQ (source.getLinePointCount(), count);

    // A point reported before the first goes after it in the others, and a
    // run longer than a line holds stops at the line's limit.
    focused->getLineGenerator()->addPoint (0, { 0.0f, 0.5f });
    overlay.pointAdded (0, { 0.0f, 0.5f });
    EXPECT_EQ (otherLine.getNumPoints(), count + 1);
    // The other line still begins with its own first point at x = 0, as the new one was placed
    // behind it.
    EXPECT_EQ (otherLine.getPoint (0).x, 0.0f);
    // A run of about a billion points also has to end quickly and without running past the line's
    // storage. The focused line is not touched by this report and keeps its count.
    overlay.pointsAdded (1, 1 << 30);
    EXPECT_EQ (otherLine.getNumPoints(), LineGenerator::kMaxPoints);
    overlay.pointsRemoved (1, 1 << 30);
    // Removal stops at two points, so a line keeps its ends however long the reported run is.
    EXPECT_EQ (otherLine.getNumPoints(), 2);

    // Painting a grid column brings in or takes out a run of points at
    // once: the other keyframes follow by as many.
    overlay.pointsRemoved (1, 1 << 30);
    // The reports above changed the other keyframes only, so the focused line has to be cut down
    // by hand before the counts agree again.
    while (focused->getLineGenerator()->getNumPoints() > 2)
        focused->getLineGenerator()->removePoint (1);
    focused->getLineGenerator()->render();
    ASSERT_EQ (otherLine.getNumPoints(), 2);
    editor.setGridSizeX (4);
    // The patterns are painted over the same column in turn without a reset, so each one replaces
    // the points left by the one before, and the run that goes out need not be as long as the run
    // that comes in.
    for (const int pattern : { 1, 3, 0 })
    {
        editor.setPaintPattern (getPaintPattern (pattern));
        // An ASSERT, because equal counts would prove nothing if the painting had changed no
        // points.
        ASSERT_TRUE (editor.paintLine ({ 150.0f, 60.0f }, false)) << pattern;
        EXPECT_EQ (otherLine.getNumPoints(), focused->getLineGenerator()->getNumPoints()) << pattern;
        EXPECT_EQ (source.getLinePointCount(), focused->getLineGenerator()->getNumPoints()) << pattern;
    }

    // The grid knobs set the editor's grid and are no finished edit.
    const int finishedBefore = rig.heard.finished;
    overlay.getHorizontalGrid().setValue (9.0, juce::sendNotificationSync);
    overlay.getVerticalGrid().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getGridSizeX(), 9);
    EXPECT_EQ (editor.getGridSizeY(), 3);
    // Called directly to play the end of a knob drag, the moment at which a knob that edits the
    // sound would announce a finished edit.
    overlay.sliderDragEnded (&overlay.getHorizontalGrid());
    EXPECT_EQ (rig.heard.finished, finishedBefore);

    // Leaving the keyframe puts the idle line back.
    overlay.keyframeFocused (nullptr);
    EXPECT_EQ (editor.getModel(), &overlay.getIdleLine());
    EXPECT_FALSE (overlay.getPullPower().isEnabled());
    EXPECT_EQ (overlay.getPullPower().getValue(), 0.0);
}

// The wheel moves the knob, and the expected values run on from the starting grid of 6: up to 7,
// up to 8, down to 7, down to 6.
TEST (LumaroWavetableModifierOverlays, TheWheelOverTheLineEditorStepsTheHorizontalGrid)
{
    // Up adds a column, anything else takes one away; no keyframe needed.
    LumaroWavetableModifierOverlaysRig rig (1, make<WaveLineSourceOverlay>());
    auto& overlay = static_cast<WaveLineSourceOverlay&> (*rig.overlay);
    auto& editor = overlay.getLineEditor();
    overlay.placeTimeDomainEditor ({ 0, 0, 400, 200 });
    const juce::Point<float> at (100.0f, 100.0f);
    const struct
    {
        // Only the sign counts: 0.5 and 0.1 both step by one column, and 0 falls in with the
        // downward direction.
        float deltaY;
        double grid;
    } steps[] = { { 0.5f, 7.0 }, { 0.1f, 8.0 }, { -0.5f, 7.0 }, { 0.0f, 6.0 } };
    for (const auto& step : steps)
    {
        // The braces matter: MouseWheelDetails has no default values, so without them the other
        // fields would be indeterminate.
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = step.deltaY;
        editor.mouseWheelMove (mouseEvent (editor, at, at), wheel);
        EXPECT_DOUBLE_EQ (overlay.getHorizontalGrid().getValue(), step.grid) << step.deltaY;
    }
    // The vertical grid keeps its starting value, so the wheel works on one axis.
    EXPECT_DOUBLE_EQ (overlay.getVerticalGrid().getValue(), 4.0);
}

TEST (LumaroWavetableModifierOverlays, LayoutPlacesTheControlStrip)
{
    // Strip area 1000 x 40 at y = 300, padding 5: t = 16, so titled
    // controls sit at 316 with height 24.
    struct Case
    {
        const char* what;
        int type;
        std::function<std::unique_ptr<WavetableComponentOverlay>()> makeOverlay;
        // The sum of the column widths and the paddings between them. With h = 40 the wave source
        // has 320 + 5 + 80 + 5 + 80 = 490.
        int stripWidth;
        // Measured from the strip's left side, at the right end of a column. For the window
        // overlay, 200 is the end of the first column and 200 + 5 + 200 = 405 the end of the
        // second. Warp and line source also have a line at the strip's right end.
        std::vector<int> lines;
        // One entry per titled column from the left, with an empty string holding the place of a
        // column without a title. The filter's fourth column has no entry at all.
        std::vector<juce::String> titles;
    };
    const Case cases[] = {
        { "fold", 8, make<WaveFoldOverlay>, 160, {}, { "MULTIPLY" } },
        { "warp", 9, make<WaveWarpOverlay>, 695, { 140, 345, 490, 695 }, { "", "X WARP", "", "Y WARP" } },
        { "slew", 7, make<SlewLimiterOverlay>, 325, { 160 }, { "UP LIMIT", "DOWN LIMIT" } },
        { "frequency filter", 6, make<FrequencyFilterOverlay>, 655, { 160, 325, 490 }, { "STYLE", "CUTOFF", "SHAPE" } },
        { "phase", 4, make<PhaseModifierOverlay>, 690, { 160, 485 }, { "STYLE", "", "MIX" } },
        { "window", 5, make<WaveWindowOverlay>, 610, { 200, 405 }, { "", "LEFT POSITION", "RIGHT POSITION" } },
        { "line source", 1, make<WaveLineSourceOverlay>, 250, { 80, 165, 250 }, { "PULL POWER", "GRID X", "GRID Y" } },
        // Selector 8h, two grid knobs of 2h.
        { "wave source", 0, make<WaveSourceOverlay>, 490, { 320, 405 }, { "", "GRID X", "GRID Y" } },
        // The file source's strip spans the area less 1.5h on each side; the
        // viewer takes what the two boxes, the knob and the three 3h
        // controls leave.
        { "file source", 2, make<FileSourceOverlay>, 880, { 190, 295, 400, 525, 650, 775 },
          { "", "POSITION", "WINDOW SIZE", "WINDOW FADE", "BLEND STYLE", "PHASE STYLE", "" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        LumaroWavetableModifierOverlaysRig rig (c.type, c.makeOverlay());
        auto& strip = rig.overlay->getControlsBackground();
        // The strip is centred in the area: the 160-wide fold strip starts at (1000 - 160) / 2 =
        // 420. For the file source, 880 less three columns of 100, three of 120 and six paddings
        // of 5 leaves 190 for the viewer, its first line position.
        EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> ((1000 - c.stripWidth) / 2, 300, c.stripWidth, 40));
        // The edit bounds keep the whole area handed in, not the narrower strip.
        EXPECT_EQ (rig.overlay->getEditBounds(), juce::Rectangle<int> (0, 300, 1000, 40));
        EXPECT_EQ (strip.getLinePositions(), c.lines);
        // The loop below indexes both lists by the expected size, so a shorter list has to stop
        // the test here.
        ASSERT_EQ (strip.getTitles().size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i)
        {
            EXPECT_EQ (strip.getTitles()[i], c.titles[i]);
            // An unnamed column has no title band.
            if (c.titles[i].isEmpty() && (int) i < strip.getTitleBackgrounds().getNumQuads())
                EXPECT_FLOAT_EQ (strip.getTitleBackgrounds().getQuadX ((int) i), -2.0f);
        }

        // Every control of the strip lies in it; titled knobs below the
        // title band.
        int inStrip = 0;
        for (auto* child : rig.overlay->getChildren())
        {
            if (dynamic_cast<juce::Slider*> (child) == nullptr && dynamic_cast<juce::Button*> (child) == nullptr)
                continue;
            // A control that was given no bounds is not part of the strip and would fail the
            // checks on position.
            if (child->getBounds().isEmpty())
                continue;
            ++inStrip;
            EXPECT_GE (child->getX(), strip.getX()) << child->getName();
            EXPECT_LE (child->getRight(), strip.getRight()) << child->getName();
            EXPECT_GE (child->getY(), 300) << child->getName();
            EXPECT_LE (child->getBottom(), 340) << child->getName();
        }
        // Keeps the loop from passing because no control was found.
        EXPECT_GE (inStrip, 1);
    }

    LumaroWavetableModifierOverlaysRig fold (8, make<WaveFoldOverlay>());
    EXPECT_EQ (static_cast<WaveFoldOverlay&> (*fold.overlay).getFoldAmount().getBounds(),
               juce::Rectangle<int> (420, 316, 160, 24));
    LumaroWavetableModifierOverlaysRig slew (7, make<SlewLimiterOverlay>());
    auto& slewOverlay = static_cast<SlewLimiterOverlay&> (*slew.overlay);
    // The free space does not halve evenly: (1000 - 325) / 2 is 337 in whole pixels. The second
    // knob follows at 337 + 160 + 5 = 502 and ends at 662, the strip's right side.
    EXPECT_EQ (slewOverlay.getUpLimit().getBounds(), juce::Rectangle<int> (337, 316, 160, 24));
    EXPECT_EQ (slewOverlay.getDownLimit().getBounds(), juce::Rectangle<int> (502, 316, 160, 24));
    LumaroWavetableModifierOverlaysRig filter (6, make<FrequencyFilterOverlay>());
    EXPECT_TRUE (filter.overlay->placeAmplitudeEditor ({ 0, 0, 100, 100 }));
    // The filter works in the amplitude display and leaves the time domain one alone, the reverse
    // of the window overlay.
    EXPECT_FALSE (filter.overlay->placeTimeDomainEditor ({ 0, 0, 100, 100 }));
}

TEST (LumaroWavetableModifierOverlays, TheStripDrawsItsOutlineTitleBandsAndTitlesInTheSkinColours)
{
    // The window overlay's strip: 610 wide at x = 195, y = 300, 40 high;
    // lines at 200 and 405, titles "", "LEFT POSITION", "RIGHT POSITION";
    // the title band is the top 16 rows.
    LumaroWavetableModifierOverlaysRig rig (5, make<WaveWindowOverlay>());
    // Strong, well separated colours, so that a blended pixel at the rim of a shape can still be
    // told apart.
    const juce::Colour body (0xff202020), primary (0xffff0000), lighten (0xff00ff00), text (0xff0000ff);
    // Neighbouring colours a strip must not take.
    brimvale::test::setColours (*rig.overlay,
                                { { Skin::kBody, body },
                                  { Skin::kWidgetPrimary1, primary },
                                  { Skin::kLightenScreen, lighten },
                                  { Skin::kBodyText, text },
                                  { Skin::kBorder, juce::Colour (0xffff00ff) },
                                  { Skin::kBodyHeading, juce::Colour (0xffffff00) },
                                  { Skin::kHeadingText, juce::Colour (0xff00ffff) } });
    // The rig laid the strip out before these colours were set, so it is done again with them in
    // place.
    rig.overlay->layoutControls ({ 0, 300, 1000, 40 });
    auto& strip = rig.overlay->getControlsBackground();
    // The pixel lookups below add 195 and 300 themselves and would read the wrong places if the
    // strip lay elsewhere.
    ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (195, 300, 610, 40));

    juce::Image image (juce::Image::ARGB, 1000, 400, true);
    {
        // The graphics context lives in its own block, so it is gone before the image is read.
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        strip.renderOpenGlComponents (wrapper, false);
        wrapper.restoreViewPort();
    }
    auto at = [&] (int x, int y) { return image.getPixelAt (195 + x, 300 + y); };
    // Adds up the differences of the three channels and ignores alpha. A limit of 40 allows for
    // blending, while plain black is 96 away from the body colour and does not pass for it.
    auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                   + std::abs (a.getBlue() - b.getBlue())
               < 40;
    };

    // The outline runs round the strip in "Widget Primary 1"; inside it the
    // body shows, and the column lines in "Lighten Screen".
    for (int x : { 100, 300, 500 })
    {
        SCOPED_TRACE (x);
        bool outlined = false;
        // Looks for the outline anywhere in the lowest four rows, as its exact thickness and
        // blending are not the point here.
        for (int y = 36; y < 40; ++y)
            outlined = outlined || near (at (x, y), primary);
        EXPECT_TRUE (outlined) << at (x, 39).toDisplayString (true);
        // Row 28 is below the title band's 16 rows and above the outline, so what shows there is
        // the strip's own fill. The three x values lie one in each column.
        EXPECT_TRUE (near (at (x, 28), body)) << at (x, 28).toDisplayString (true);
    }
    for (int line : { 200, 405 })
        EXPECT_TRUE (near (at (line, 28), lighten)) << at (line, 28).toDisplayString (true);

    // Title bands in "Lighten Screen" over the named columns only, and each
    // title in "Body Text" within its own cell.
    EXPECT_TRUE (near (at (100, 4), body)) << "the unnamed first column has no band";
    for (int column : { 1, 2 })
    {
        SCOPED_TRACE (column);
        const int left = column == 1 ? 200 : 405, right = column == 1 ? 405 : 610;
        EXPECT_EQ (strip.getTitleText (column).getBounds(), juce::Rectangle<int> (left, 0, right - left, 16));
        // Three pixels in and two down is past the column line and in the corner of the cell, away
        // from the centred letters.
        EXPECT_TRUE (near (at (left + 3, 2), lighten)) << at (left + 3, 2).toDisplayString (true);
        EXPECT_TRUE (near (at (left + 3, 18), body)) << "the band ends above the controls";
        int lettered = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = left + 1; x < right - 1; ++x)
            {
                const juce::Colour c = at (x, y);
                // Counts pixels that are clearly blue. The green band and the grey body both fail,
                // since their blue is not above their green, while a partly blended letter pixel
                // still passes.
                lettered += c.getBlue() - c.getGreen() > 100 && c.getRed() < 60;
            }
        EXPECT_GT (lettered, 10);
    }
    EXPECT_EQ (strip.getTitleText (0).getBounds().getX(), 0);
    // The empty title is counted as shown too, so it is the band and not the title that is left
    // out for the first column.
    EXPECT_EQ (strip.getNumShownTitles(), 3);
}

// Follows the overlay's pointers through binding, attaching and clearing. The overlay does not own
// the component, so after clearing it must not reach the model from any control or focus call.
TEST (LumaroWavetableModifierOverlays, BindingTheEditedComponentAndLettingItGo)
{
    LumaroWavetableModifierOverlaysRig rig (8, make<WaveFoldOverlay>());
    auto& overlay = static_cast<WaveFoldOverlay&> (*rig.overlay);
    auto* modifier = static_cast<WaveFoldModifier*> (rig.component.get());
    EXPECT_EQ (overlay.getEditedComponent(), modifier);
    // The edited component is held as the general type and also as this overlay's own type. The
    // cases below check the typed one, which is what can refuse a component of another kind.
    EXPECT_EQ (overlay.getEdited(), modifier);
    overlay.keyframeFocused (rig.focused());
    // Makes sure there is a keyframe to forget, as the checks after the next calls would otherwise
    // pass without one.
    ASSERT_NE (overlay.getCurrentKeyframe(), nullptr);

    // Attaching none re-binds the stored component and forgets the keyframe.
    overlay.attachComponent (nullptr);
    EXPECT_EQ (overlay.getEdited(), modifier);
    EXPECT_EQ (overlay.getCurrentKeyframe(), nullptr);

    // A component of another type is not taken for this overlay's type.
    overlay.keyframeFocused (rig.focused());
    auto slew = WavetableComponentFactory::createComponentOfType (7);
    overlay.attachComponent (slew.get());
    EXPECT_EQ (overlay.getEdited(), modifier);

    // Cleared, the overlay holds no pointer into the model: its knob then
    // writes nothing, even after the component is gone.
    overlay.clearEditedComponent();
    EXPECT_EQ (overlay.getEditedComponent(), nullptr);
    EXPECT_EQ (overlay.getEdited(), nullptr);
    EXPECT_EQ (overlay.getCurrentKeyframe(), nullptr);
    // Destroys the component for real before the knob is moved, so a pointer kept by mistake would
    // lead to freed memory and not to a quiet pass.
    rig.component.reset();
    overlay.getFoldAmount().setValue (9.0, juce::sendNotificationSync);
    // A valid keyframe, but with no component bound there is none it could belong to, so it is not
    // taken.
    overlay.keyframeFocused (slew->insertKeyframe (0));
    EXPECT_EQ (overlay.getCurrentKeyframe(), nullptr);
    overlay.attachComponent (nullptr);
    // Attaching none falls back to the stored component, and clearing has emptied that as well.
    EXPECT_EQ (overlay.getEdited(), nullptr);
    // None of the focusing, attaching, clearing or unbound knob moves above counted as an edit.
    EXPECT_EQ (rig.heard.finished + rig.heard.inProgress, 0);

    // The same for an overlay with a display editor: it hides it.
    LumaroWavetableModifierOverlaysRig window (5, make<WaveWindowOverlay>());
    auto& windowOverlay = static_cast<WaveWindowOverlay&> (*window.overlay);
    windowOverlay.keyframeFocused (window.focused());
    EXPECT_TRUE (windowOverlay.getWindowEditor().isVisible());
    windowOverlay.clearEditedComponent();
    // The editor was visible a moment ago and has to go with the keyframe it was showing.
    EXPECT_FALSE (windowOverlay.getWindowEditor().isVisible());
    EXPECT_EQ (windowOverlay.getCurrentKeyframe(), nullptr);

    // Listeners hear announcements in order, and a removed one no more.
    Heard second;
    overlay.addListener (&second);
    // The flag says whether the edit is finished. Announcing works without a bound component, as
    // this overlay was cleared above.
    overlay.announceEdit (false);
    overlay.announceEdit (true);
    EXPECT_EQ (second.inProgress, 1);
    EXPECT_EQ (second.finished, 1);
    overlay.removeListener (&second);
    overlay.announceEdit (true);
    EXPECT_EQ (second.finished, 1);
    // The rig's listener was at zero and stayed registered, so it heard both finished
    // announcements, the one after the removal included.
    EXPECT_EQ (rig.heard.finished, 2);
}
