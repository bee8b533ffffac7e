// Chordwick's editor: its metrics and sizes, the keyboard strip, the scale
// colour strip and its popup, the panels and their refresh, the recorder
// switch and the choosers' completions.

#include "ChordwickTestRig.h"
#include "GuiTestSupport.h"
#include "hosted/chordwick/ChordwickFiles.h"
#include "hosted/chordwick/interface/ChordwickEditor.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

using namespace brvl_chordwick;

namespace
{
int valueOf (ChordwickProcessor& p, const juce::String& id) { return intValueOf (p, id); }

// Takes the value in the parameter's own units, such as 7 for seven semitones; convertTo0to1 maps
// it to the 0 to 1 range that setValueNotifyingHost expects. JUCE calls the parameter's listeners
// on the calling thread before this returns, which the test that sets "mode" from a second thread
// depends on.
void setPlain (ChordwickProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    // ASSERT_NE leaves this helper only, so a test that passes an unknown id records the failure
    // and carries on with its next line. The assertion also expands to a bare return, so the
    // helper has to stay void.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A pointer of the test's own, so that no test moves the desktop's (other
// tests share the display); the keyboard follows it wherever it is.
struct TestPointer
{
    juce::Point<int> screen;
    // The function handed to the keys captures this object's address, so a later moveTo is seen
    // without driving again. The pointer has to stay where it is, neither copied in its place nor
    // gone, for as long as the keys may ask for a position.
    void drive (PianoRollDisplay& keys)
    {
        keys.pointerOnScreen = [this] { return screen; };
    }
    void moveTo (juce::Point<int> p) { screen = p; }
    // Below the keys, where no key is level with it.
    void parkBelow (juce::Component& c) { moveTo (c.localPointToGlobal (juce::Point<int> (10, c.getHeight() + 20))); }
};

// Takes the place of the editor's message box, so that no test waits on a window. shown[i] and
// icons[i] describe the same message because each call pushes to both; the title is dropped. The
// callback captures this object, which must exist whenever the editor may show something.
struct Messages
{
    std::vector<juce::String> shown;
    std::vector<juce::MessageBoxIconType> icons;
    void watch (ChordwickEditor& e)
    {
        e.showMessage = [this] (juce::MessageBoxIconType icon, const juce::String&, const juce::String& text) {
            shown.push_back (text);
            icons.push_back (icon);
        };
    }
};
} // namespace

// Checks the layout numbers without an editor, since computeEditorMetrics needs only a width and a
// height. 560 by 592 is the opening size, at which the scale is 1 and the numbers can be read as
// plain pixels.
TEST (ChordwickEditor, MetricsFollowTheWindowSize)
{
    const auto m = computeEditorMetrics (560, 592);
    // The keyboard takes the left 50 pixels, so 560 - 50 leaves 510 for the content. The vertical
    // numbers join up in the same way: the panel runs from 124 for 298 pixels and ends at 422,
    // where the animation part starts.
    EXPECT_EQ (m.contentWidth, 510);
    EXPECT_FLOAT_EQ (m.uiScale, 1.0f);
    EXPECT_EQ (m.headerHeight, 52);
    EXPECT_EQ (m.rowHeight, 36);
    EXPECT_EQ (m.panelTop, 124);
    EXPECT_EQ (m.panelHeight, 298);
    EXPECT_EQ (m.animationTop, 422);
    EXPECT_EQ (m.manualRowsTop, 146);
    // The first animation row lies 24 pixels below the animation top of 422, and the rest follow
    // 34 pixels apart.
    const int rowsY[] = { 446, 480, 514, 548 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (m.animationRowY[k], rowsY[k]) << k;
    // The Scale panel's rows are not evenly spaced: the steps are 36, 36, 36, 30, 32 and 38. That
    // is why each position is listed instead of being worked out from the row height.
    const int scaleY[] = { 146, 182, 218, 254, 284, 316, 354 };
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (m.scaleRowY[k], scaleY[k]) << k;

    // At the smallest window the two directions shrink by different amounts: (420 - 50) / 510 is
    // 0.7255 and 451 / 592 is 0.7618. The expected 0.7437 agrees with their mean, and with neither
    // ratio alone.
    EXPECT_NEAR (computeEditorMetrics (420, 451).uiScale, 0.7437f, 0.0001f);
    // A 7.5 point text times 0.7437 would be about 5.6 pixels high, so this passes only if
    // fontHeight holds its lower limit of 8.
    EXPECT_GE (computeEditorMetrics (420, 451).fontHeight (7.5f), 8.0f);
    const auto big = computeEditorMetrics (1680, 1706);
    // Width and height have grown by 3 and 2.88 here, yet the scale stops at 2.
    EXPECT_FLOAT_EQ (big.uiScale, 2.0f);
    // The row height comes to 104 pixels, from 36 * 2.88 = 103.7 rounded. Had it followed the
    // capped scale it would be 72.
    EXPECT_EQ (big.rowHeight, juce::roundToInt (36.0f * 1706.0f / 592.0f)); // height keeps scaling

    // The heading and the mode title widen with the window; their boxes keep
    // their heights.
    for (const auto& metrics : { m, big, computeEditorMetrics (420, 451) })
    {
        // Only the widths below are multiplied by s. The heading box is 120 pixels wide at scale
        // 1, 240 at scale 2 and about 89 in the smallest window, while its left edge stays at 60
        // and its height at 16.
        const float s = metrics.uiScale;
        EXPECT_EQ (animationHeadingArea (metrics),
                   juce::Rectangle<float> (60.0f, (float) metrics.animationTop + 4.0f, 120.0f * s, 16.0f));
        for (int mode : { 0, 1, 2 })
            EXPECT_EQ (modeTitleArea (metrics, mode),
                       juce::Rectangle<float> (60.0f, (float) metrics.panelTop + 4.0f, (mode == 2 ? 140.0f : 130.0f) * s,
                                               14.0f))
                << mode;
    }
}

TEST (ChordwickEditor, LabelsAndTheSemitoneTable)
{
    // Each pair holds the label as produced and the label as wanted. The interval's name follows
    // the distance, not the direction, so 7 down and 7 up are both a perfect fifth and only the
    // sign differs. For octaves the singular is used at 1 and -1, and zero takes the plural.
    const std::pair<juce::String, juce::String> cases[] = {
        { intervalLabel (-7), "-7  Perfect 5th" }, { intervalLabel (0), "Unison" },
        { intervalLabel (7), "+7  Perfect 5th" },  { intervalLabel (-12), "-12  Octave" },
        { octaveLabel (-1), "-1 octave" },         { octaveLabel (0), "0 octaves" },
        { octaveLabel (1), "+1 octave" },          { octaveLabel (-2), "-2 octaves" },
        { inversionLabel (0), "Root position" },   { inversionLabel (2), "2nd inversion" },
        { inversionLabel (4), "4th inversion" },
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ (got, want);
    // Pure red shows the lightening channel by channel: the two zero channels rise to 0x26, which
    // is 38 or about 15 % of 255, while the full red channel has no room to rise.
    EXPECT_EQ (juce::Colour (lightenedKeyColour (juce::Colour (0xFFFF0000))).getARGB(), 0xFFFF2626u);
}

// Tests the hit areas as plain arithmetic on the metrics. Key 0 starts at x 62 and key 11 ends at
// 548, a span of 486; twelve keys of 38.667 fill 464 of it, which leaves 2 pixels for each of the
// eleven gaps.
TEST (ChordwickEditor, ScaleStripHitsItsKeys)
{
    const auto m = computeEditorMetrics (560, 592);
    const auto strip = colourStripOf (m);
    EXPECT_EQ (strip.top, 382);
    EXPECT_FLOAT_EQ (strip.keyHeight, 36.0f);
    EXPECT_NEAR (strip.keyWidth, 38.667f, 0.001f);
    // A key of -1 means that nothing was hit. Left and top edges count as inside, right and bottom
    // edges as outside: y 382 hits while y 418, which is 382 + 36, does not, and x 547 is still
    // key 11 while 548 is past it. x 101 lies between key 0's right edge at 100.67 and key 1's
    // left edge at 102.67.
    const struct
    {
        int x, y, key;
    } cases[] = { { 62, 382, 0 }, { 61, 400, -1 }, { 547, 400, 11 }, { 548, 400, -1 }, { 100, 418, -1 },
                  { 101, 400, 0 } /* the gap belongs to the left key */ };
    for (const auto& c : cases)
        EXPECT_EQ (scaleKeyAt (m, c.x, c.y), c.key) << c.x << ", " << c.y;
}

TEST (ChordwickEditor, OpensAtItsSizeWithinItsLimits)
{
    ChordwickProcessor p;
    // Declared after the processor, so that the editor is destroyed first; an editor refers to its
    // processor and must not outlive it.
    std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditor());
    // Confirms the type before the static_cast further down relies on it. A plain EXPECT would let
    // the test run on into that cast.
    ASSERT_NE (dynamic_cast<ChordwickEditor*> (e.get()), nullptr);
    EXPECT_EQ (e->getWidth(), 560);
    EXPECT_EQ (e->getHeight(), 592);
    auto* limits = e->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 420);
    EXPECT_EQ (limits->getMinimumHeight(), 451);
    EXPECT_EQ (limits->getMaximumWidth(), 1680);
    EXPECT_EQ (limits->getMaximumHeight(), 1706);
    auto& ed = static_cast<ChordwickEditor&> (*e);
    // The keyboard fills the left edge from top to bottom, and its 50 pixels are what the content
    // width leaves out. The record button is tied to the opposite corner: 504 + 46 = 550 is 10
    // short of the right edge, and its bottom is 10 above the window's.
    EXPECT_EQ (ed.keyboard.getBounds(), juce::Rectangle<int> (0, 0, 50, 592));
    EXPECT_EQ (ed.customButton.getBounds(), juce::Rectangle<int> (474, 12, 74, 28));
    EXPECT_EQ (ed.previewButton.getBounds(), juce::Rectangle<int> (166, 12, 42, 28)); // left of SAVE and LOAD
    EXPECT_EQ (ed.recordButton.getBounds(), juce::Rectangle<int> (504, 592 - 38, 46, 28));
    EXPECT_EQ (ed.decayLength.slider.getMaximum(), 20.0); // the parameter's range, not the builder's 10 s
}

// A double click on the title brings the editor back to its opening size,
// and lays it out afresh when it already has that size; anywhere else it
// does nothing.
TEST (ChordwickEditor, ADoubleClickOnTheTitleBringsBackTheOpeningSize)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    // Calls the handler directly with a point in the editor's coordinates, so no window or real
    // mouse is needed. The editor itself has to decide whether the point lies in the title.
    const auto doubleClick = [&e] (juce::Point<int> at) {
        e.mouseDoubleClick (brimvale::test::mouseEvent (e, at.toFloat(), at.toFloat()));
    };
    // Any size other than the opening one would do, as long as the limits allow it; the return to
    // 560 by 592 could not be seen otherwise.
    e.setSize (800, 700);
    doubleClick ({ 300, 300 });
    EXPECT_EQ (e.getBounds().getWidth(), 800);
    EXPECT_EQ (e.getBounds().getHeight(), 700);
    doubleClick (e.titleLabel.getBounds().getCentre());
    EXPECT_EQ (e.getWidth(), 560);
    EXPECT_EQ (e.getHeight(), 592);
    EXPECT_EQ (e.customButton.getBounds(), juce::Rectangle<int> (474, 12, 74, 28));

    // At that size already, the children still go back to their places.
    e.customButton.setBounds (0, 0, 1, 1);
    // JUCE does nothing when a component is set to the size it already has, so no layout would
    // follow from the resize alone. The button was squeezed to one pixel beforehand to show
    // whether the editor laid out its children all the same.
    doubleClick (e.titleLabel.getBounds().getTopLeft());
    EXPECT_EQ (e.getWidth(), 560);
    EXPECT_EQ (e.getHeight(), 592);
    EXPECT_EQ (e.customButton.getBounds(), juce::Rectangle<int> (474, 12, 74, 28));
    // The title's right and bottom edges are outside it.
    e.customButton.setBounds (0, 0, 1, 1);
    // getBottomRight gives x + width and y + height, the first point past the title, because a
    // JUCE rectangle leaves out its right and bottom edges. The button keeps its one-pixel bounds,
    // so no layout took place.
    doubleClick (e.titleLabel.getBounds().getBottomRight());
    EXPECT_EQ (e.customButton.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}

// The keys cover notes 36 to 96, five octaves and a C, which makes 36 white keys; 592 / 36 gives
// the 16.44 pixels of each. Notes rise from the bottom of the component to its top, so a larger y
// means a lower note.
TEST (ChordwickEditor, KeyboardMapsPointsToKeys)
{
    ChordwickProcessor p;
    PianoRollDisplay keys (p);
    keys.setSize (50, 592);
    // The two ends of the range. y 1 is 591 pixels above the bottom, or 35.9 keys, which falls in
    // the last white key; y 0 is exactly 36 keys up and so past it, giving -1.
    EXPECT_EQ (keys.noteAt (10, 1), 96);
    EXPECT_EQ (keys.noteAt (10, 0), -1);
    EXPECT_EQ (keys.noteAt (10, 591), 36);
    // A key is 16.44 px high; C# is centred 16.44 px above the bottom and
    // reaches 0.31 key heights either way.
    const struct
    {
        int x, y, note;
    } cases[] = {
        { 10, 576, 37 },  { 29, 576, 37 },  { 30, 576, 36 }, // 0.6 of the width: black keys end there
        { 10, 580, 37 },  { 10, 581, 36 },                   // 0.27 and 0.33 below the centre
        { 10, 571, 37 },  { 10, 570, 38 },                   // 0.28 and 0.34 above it
        { 10, 543, 40 },  { 10, 542, 41 },                   // E and F meet without a black key
        { 200, 584, 36 },                                    // right of the keys: the white key
    };
    for (const auto& c : cases)
        EXPECT_EQ (keys.noteAt (c.x, c.y), c.note) << c.x << ", " << c.y;
    // A note just outside 36 to 96 gets an empty rectangle, not that of the nearest key.
    EXPECT_TRUE (keys.keyBounds (35).isEmpty());
    EXPECT_TRUE (keys.keyBounds (97).isEmpty());
}

// Paints the keyboard into an image and reads single pixels back. A note's colour comes from the
// parameter of its pitch class: 60 is 12 * 5, so it takes "notecolor0", and 61 takes "notecolor1".
TEST (ChordwickEditor, KeyboardLightsSoundingNotesInTheirColours)
{
    ChordwickProcessor p;
    // A colour is kept as the plain number 0xRRGGBB in a float parameter. A float holds every
    // whole number up to 2^24 exactly, so all 24-bit colours fit.
    setPlain (p, "notecolor0", (float) 0xFF0000);
    setPlain (p, "notecolor1", (float) 0x00FF00);
    PianoRollDisplay keys (p);
    keys.setSize (50, 592);
    TestPointer pointer;
    pointer.drive (keys);
    // A key level with the pointer is drawn lighter, which would change the colours read below.
    // Parking the pointer puts it level with none.
    pointer.parkBelow (keys);
    // Bit n of the first word stands for note n, so this lights 60 and 61. The cast comes before
    // the shift because a 32-bit 1 cannot be shifted that far.
    p.outputNoteMask[0].store (((juce::uint64) 1 << 60) | ((juce::uint64) 1 << 61));
    // A scale of 1 makes one image pixel one component pixel, so that key bounds can be used as
    // image coordinates.
    const auto picture = keys.createComponentSnapshot (keys.getLocalBounds(), false, 1.0f);
    const auto centre = [&] (int note) { return keys.keyBounds (note).getCentre().toInt(); };
    // x 40 is right of the black keys, which end at 30, so the pixel belongs to the white key
    // itself. A black key has to be read at its own centre instead.
    EXPECT_EQ (picture.getPixelAt (40, centre (60).y).getARGB(), 0xFFFF2626u); // white key, lightened
    EXPECT_EQ (picture.getPixelAt (centre (61).x, centre (61).y).getARGB(), 0xFF00FF00u); // black key, as it is
    EXPECT_EQ (picture.getPixelAt (40, centre (64).y).getARGB(), 0xFFD8D8E0u); // not sounding

    // Scale view, C major: 61 is not lit, 62 is.
    setPlain (p, "mode", 1.0f);
    // The store replaces the whole word, so note 60 from the first picture is no longer sounding.
    p.outputNoteMask[0].store (((juce::uint64) 1 << 61) | ((juce::uint64) 1 << 62));
    const auto scaled = keys.createComponentSnapshot (keys.getLocalBounds(), false, 1.0f);
    // Bit 61 is set, yet the key has its resting dark fill: C# is not in C major and the Scale
    // view leaves it unlit. Note 62 is in the scale and takes the colour of pitch class 2,
    // lightened like any white key.
    EXPECT_EQ (scaled.getPixelAt (centre (61).x, centre (61).y).getARGB(), 0xFF151622u);
    EXPECT_EQ (scaled.getPixelAt (40, centre (62).y).getARGB(),
               lightenedKeyColour (noteColourOf (p, 2)).getARGB());
}

TEST (ChordwickEditor, TheKeyLevelWithThePointerLightensWhereverThePointerIs)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    auto& keys = e.keyboard;
    TestPointer pointer;
    pointer.drive (keys);
    const auto centre = [&] (int note) { return keys.keyBounds (note).getCentre().toInt(); };
    // Takes a new snapshot on each call, so it shows the pointer's position at that moment. x 40
    // again keeps the reading clear of the black keys.
    const auto pixel = [&] (int note) {
        return keys.createComponentSnapshot (keys.getLocalBounds(), false, 1.0f).getPixelAt (40, centre (note).y);
    };
    pointer.parkBelow (e);
    EXPECT_EQ (keys.hoveredNote(), -1);
    EXPECT_EQ (pixel (64).getARGB(), 0xFFD8D8E0u);
    // White at alpha 0x24 over the white key's fill.
    const auto lit = juce::Colour (0xFFD8D8E0).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
    // The keyboard sits at the editor's top left corner, so a y within the keys is the same y
    // within the editor. That lets the loop pass it to the editor's localPointToGlobal.
    const int y = centre (64).y;
    const struct
    {
        // Only the height matters. x 40 is on the keys, 300 over the panels and 700 outside a
        // window 560 wide, and all three must light note 64. The next white key, 65, has to stay
        // as it is each time.
        const char* where;
        int x;
    } places[] = { { "over the key", 40 }, { "over the panels", 300 }, { "right of the editor", 700 } };
    for (const auto& place : places)
    {
        pointer.moveTo (e.localPointToGlobal (juce::Point<int> (place.x, y)));
        EXPECT_EQ (keys.hoveredNote(), 64) << place.where;
        EXPECT_EQ (pixel (64).getARGB(), lit.getARGB()) << place.where;
        EXPECT_EQ (pixel (65).getARGB(), 0xFFD8D8E0u) << place.where;
    }
    pointer.parkBelow (e);
    // Reading the key once more shows that the highlight goes when the pointer leaves, and is not
    // just added.
    EXPECT_EQ (pixel (64).getARGB(), 0xFFD8D8E0u);
}

// Follows a key press from the editor to the processor's output. The press sets a bit in
// editorKeyMask and the next block sends the note; closing the editor clears the bit and the block
// after that sends the note's end. Without this a note held while the window closes would sound
// on.
TEST (ChordwickEditor, AKeyHeldWhenTheEditorClosesEndsInTheNextBlock)
{
    ChordwickTest::Rig rig;
    {
        // Held by pointer in a scope of its own, so that the editor goes while the rig and its
        // processor live on.
        auto e = std::make_unique<ChordwickEditor> (rig.p);
        auto& keys = e->keyboard;
        const auto at = keys.keyBounds (60).getCentre().toInt();
        keys.mouseDown (brimvale::test::mouseEvent (keys, at.toFloat(), at.toFloat()));
        EXPECT_EQ (keys.heldNote(), 60);
        const auto first = rig.block (32);
        // Guards the first[0] below, as indexing an empty vector is undefined.
        ASSERT_FALSE (first.empty());
        EXPECT_TRUE (first[0].on && first[0].note == 60 && first[0].velocity == 80);
    }
    // Read before another block runs, so it is the closing of the editor that cleared both words
    // and not the processing.
    EXPECT_EQ (rig.p.editorKeyMask[0].load() | rig.p.editorKeyMask[1].load(), 0u);
    // The note's end has to be the first event of the very next block, not merely appear at some
    // later time.
    const auto next = rig.block (32);
    ASSERT_FALSE (next.empty());
    EXPECT_FALSE (next[0].on);
    EXPECT_EQ (next[0].note, 60);
}

TEST (ChordwickEditor, TheStripShowsAHandOverItsKeysFromTheEditorsOwnPointer)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    // Hands the move straight to the editor, as its own mouse handler would get it. (70, 400) lies
    // in key 0 of the strip, which spans x 62 to 100 and y 382 to 417.
    const auto move = [&] (juce::Point<float> at) { e.mouseMove (brimvale::test::mouseEvent (e, at, at)); };
    move ({ 70.0f, 400.0f });
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor)) << "not in Scale mode";
    e.setMode (1);
    move ({ 70.0f, 400.0f });
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move ({ 70.0f, 200.0f });
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    move ({ 300.0f, 390.0f });
    // The exit event still carries a point over a key. The cursor therefore has to go back because
    // the pointer left, not because of where it was last seen.
    e.mouseExit (brimvale::test::mouseEvent (e, { 300.0f, 390.0f }, { 300.0f, 390.0f }));
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor)) << "left the editor";
}

TEST (ChordwickEditor, PopupStoresTheColourAndOutlivesNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the colour popup is a desktop window");
    // Both are held by pointer so that the test can choose when each is destroyed, ahead of the
    // popup.
    auto p = std::make_unique<ChordwickProcessor>();
    auto e = std::make_unique<ChordwickEditor> (*p);
    e->setMode (1);
    e->openColourPopup (4);
    ASSERT_NE (e->colourPopup.getComponent(), nullptr);
    // A SafePointer turns null when its component is deleted. The test needs copies of its own
    // because the editor's members go with the editor.
    juce::Component::SafePointer<NoteColourPopup> popup = e->colourPopup;
    juce::Component::SafePointer<juce::CallOutBox> box = e->colourBox;
    // The colour is set silently and the callback then called by hand, so the parameter is written
    // at once and not when a change message arrives. The null argument means that the callback
    // must not depend on who sent the change.
    popup->selector.setCurrentColour (juce::Colour (0xFFFF0000), juce::dontSendNotification);
    popup->changeListenerCallback (nullptr);
    // 16711680 is 0xFF0000: the opaque alpha of the chosen colour is not stored.
    EXPECT_EQ (valueOf (*p, "notecolor4"), 16711680);

    // The card goes while the popup is open: what the popup does next
    // reaches nothing that was freed.
    e.reset();
    p.reset();
    // The popup may or may not have gone with the editor. If it is still there, a colour change
    // has to pass without reaching the processor that was just freed.
    if (popup != nullptr)
    {
        popup->selector.setCurrentColour (juce::Colour (0xFF00FF00), juce::dontSendNotification);
        popup->changeListenerCallback (nullptr);
    }
    // The box goes by itself once the message loop runs.
    brimvale::test::drainMessages();
    EXPECT_EQ (box.getComponent(), nullptr);
}

TEST (ChordwickEditor, ModeButtonsShowOnlyTheirPanel)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    struct Case
    {
        juce::TextButton* button;
        int mode;
    };
    // The editor opens in mode 0, so starting with the Scale button makes each of the three clicks
    // a real change of mode.
    const Case cases[] = { { &e.scaleButton, 1 }, { &e.manualButton, 0 }, { &e.customButton, 2 } };
    for (const auto& c : cases)
    {
        // triggerClick only posts a message; the button acts when the message loop runs. Draining
        // the queue before the checks is needed after each such click in these tests.
        c.button->triggerClick();
        brimvale::test::drainMessages();
        EXPECT_EQ (valueOf (p, "mode"), c.mode);
        // One control stands for each panel, and all three are checked after every click, so a
        // panel left showing from the mode before is caught.
        EXPECT_EQ (e.rows[0].semitoneBox.isVisible(), c.mode == 0);
        EXPECT_EQ (e.rootBox.isVisible(), c.mode == 1);
        EXPECT_EQ (e.customRows[0].chordBox.isVisible(), c.mode == 2);
        EXPECT_EQ (c.button->findColour (juce::TextButton::buttonColourId).getARGB(), modeAccent (c.mode));
    }
    // In Custom mode a row whose chord type is Custom shows its offsets.
    e.customRows[3].chordBox.setSelectedId (customChordType + 1, juce::sendNotificationSync);
    // The item's id is the chord type plus 1, because JUCE uses id 0 for "nothing selected". The
    // parameter itself holds the type without that offset.
    EXPECT_EQ (valueOf (p, "pnchord3"), customChordType);
    EXPECT_TRUE (e.customRows[3].offsets.isVisible());
    EXPECT_FALSE (e.customRows[2].offsets.isVisible());
    // The text is set without a change message, so nothing is stored until commitCustomOffsets is
    // called. That trims the outer spaces, while those after the commas stay.
    e.customRows[3].offsets.setText ("  -5, 3, 7 ", false);
    e.commitCustomOffsets (3);
    EXPECT_EQ (p.getCustomChordText (3), "-5, 3, 7");
}

// The Custom panel's RND gives every pitch class one of the thirteen fixed
// chord types, never None or Custom, and its box shows it; RST sets all
// twelve to None. Neither leaves an offsets field shown.
TEST (ChordwickEditor, CustomRandomAndResetSetEveryPitchClassesChordType)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    e.customButton.triggerClick();
    brimvale::test::drainMessages();
    // Shows one offsets field on purpose, so that the loop can tell whether a random draw hides it
    // again.
    e.customRows[3].chordBox.setSelectedId (customChordType + 1, juce::sendNotificationSync);
    ASSERT_TRUE (e.customRows[3].offsets.isVisible());

    // Collects the types over all clicks. The single checks would also pass if every draw gave the
    // same type, and the size of this set rules that out.
    std::set<int> drawn;
    for (int click = 0; click < 20; ++click)
    {
        e.customRandomButton.triggerClick();
        brimvale::test::drainMessages();
        for (int pc = 0; pc < 12; ++pc)
        {
            const int type = valueOf (p, "pnchord" + juce::String (pc));
            // Type 0 is None and customChordType is Custom, so the draw has to stay strictly
            // between the two.
            EXPECT_GE (type, 1) << pc;
            EXPECT_LE (type, customChordType - 1) << pc;
            EXPECT_EQ (e.customRows[pc].chordBox.getSelectedId(), type + 1) << pc;
            EXPECT_FALSE (e.customRows[pc].offsets.isVisible()) << pc;
            drawn.insert (type);
        }
    }
    // Twenty clicks of twelve rows make 240 draws. With thirteen types about equally likely, fewer
    // than seven different ones is practically impossible, so chance will not fail this test.
    EXPECT_GT (drawn.size(), 6u) << "the draws spread over the types";

    // The random draws have left no row on Custom, so one is set again to give the reset a field
    // to hide.
    e.customRows[5].chordBox.setSelectedId (customChordType + 1, juce::sendNotificationSync);
    e.customResetButton.triggerClick();
    brimvale::test::drainMessages();
    for (int pc = 0; pc < 12; ++pc)
    {
        EXPECT_EQ (valueOf (p, "pnchord" + juce::String (pc)), 0) << pc;
        EXPECT_EQ (e.customRows[pc].chordBox.getSelectedId(), 1) << pc;
        EXPECT_FALSE (e.customRows[pc].offsets.isVisible()) << pc;
    }
}

// Components may only be touched on the message thread, but a host may change a parameter on
// another. The editor therefore notes the change and redraws its panels on the keyboard's next
// tick, which the test calls by hand.
TEST (ChordwickEditor, AModeChangeOnAnotherThreadRefreshesOnTheNextTick)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    ASSERT_TRUE (e.rows[0].semitoneBox.isVisible());
    std::thread audio ([&] { setPlain (p, "mode", 1.0f); });
    // Joining first means that the change has been made and its listeners have run, so the check
    // that follows does not race with them.
    audio.join();
    EXPECT_TRUE (e.rows[0].semitoneBox.isVisible()); // nothing ran on that thread
    e.keyboard.tick();
    EXPECT_FALSE (e.rows[0].semitoneBox.isVisible());
    EXPECT_TRUE (e.rootBox.isVisible());
    // Then the editor's own mode change is followed by a tick. The manual panel must still be
    // showing afterwards, so neither the earlier request nor the other parameter brings back an
    // old state.
    setPlain (p, "humanizetime", 20.0f); // another parameter asks for nothing
    e.setMode (0);
    e.keyboard.tick();
    EXPECT_TRUE (e.rows[0].semitoneBox.isVisible());
}

TEST (ChordwickEditor, RandomRowsUseTheTablesAndTheBoxesAgree)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    for (int round = 0; round < 20; ++round)
    {
        e.randomizeAllRows();
        for (int i = 0; i < manualRows; ++i)
        {
            const int semi = valueOf (p, "semi" + juce::String (i)), oct = valueOf (p, "oct" + juce::String (i));
            // The drawn value is looked up in the editor's own table. The test with the separate
            // RND buttons spells the values out, so between them a change of the table is noticed.
            EXPECT_NE (std::find (std::begin (randomSemitones), std::end (randomSemitones), semi),
                       std::end (randomSemitones));
            EXPECT_GE (oct, -1);
            EXPECT_LE (oct, 2);
            // Box ids start at 1, so the offsets shift the lowest value there: semitones -12 to 12
            // become 1 to 25 and octaves -7 to 7 become 1 to 15. Unison is id 13 and no octave is
            // id 8.
            EXPECT_EQ (e.rows[i].semitoneBox.getSelectedId(), semi + 13);
            EXPECT_EQ (e.rows[i].octaveBox.getSelectedId(), oct + 8);
            EXPECT_EQ (e.rows[i].enabledToggle.getToggleState(), valueOf (p, "enabled" + juce::String (i)) != 0);
            EXPECT_EQ (e.rows[i].semitoneBox.isEnabled(), e.rows[i].enabledToggle.getToggleState());
        }
    }
}

// The inversion picker offers the root position and one inversion per added note, so its length
// hangs on "count". The picked value has to be pulled down when the count drops below it.
TEST (ChordwickEditor, PickerFollowsTheCountAndTheInfoLineTheScale)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    e.setMode (1);
    setPlain (p, "count", 5.0f);
    setPlain (p, "invpicker", 4.0f);
    // With a count of 5, the picked inversion 4 is valid. Building the list now gives the later
    // drop to 2 something to correct.
    e.rebuildInversionPicker();
    setPlain (p, "count", 2.0f); // through the bound count box
    // Inversion 4 no longer exists with two added notes, so the parameter itself drops to 2. The
    // box shows id 3, which is 2 + 1, and has three items: root position, first and second
    // inversion.
    EXPECT_EQ (valueOf (p, "invpicker"), 2);
    EXPECT_EQ (e.pickerBox.getSelectedId(), 3);
    EXPECT_EQ (e.pickerBox.getNumItems(), 3);

    setPlain (p, "root", 0.0f);
    setPlain (p, "scale", 0.0f);
    setPlain (p, "count", 3.0f);
    setPlain (p, "harmonicmode", 1.0f);
    // Three added notes and the root make the four notes of the text; stacked in thirds on C in C
    // major they are C, E, G and B.
    e.refreshScaleInfo();
    EXPECT_EQ (e.scaleInfo.getText(), "C  E  G  B   (C major, 4 notes, tertian)");

    // Mode 1 is "Inversion Picker" in the inversion box's list, and mode 2 is "Voice Leader",
    // which has no use for a picked inversion.
    setPlain (p, "invmode", 1.0f);
    EXPECT_TRUE (e.pickerBox.isVisible());
    setPlain (p, "invmode", 2.0f);
    EXPECT_FALSE (e.pickerBox.isVisible());
}

// Calls the functions that run when a file dialog closes, with the file it would have returned, so
// no dialog opens. It saves a state, edits the file, wipes the parameters, loads the file again
// and then tries files that must be turned away.
TEST (ChordwickEditor, PresetsSaveAndLoadThroughTheCompletions)
{
    // createTempFile only finds an unused name and creates nothing, so the folder has to be made
    // in the next step.
    const auto folder = juce::File::createTempFile ("chordwick-editor");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ChordwickProcessor p;
    ChordwickEditor e (p);
    Messages messages;
    messages.watch (e);

    setPlain (p, "count", 2.0f);
    setPlain (p, "invpicker", 2.0f);
    setPlain (p, "pnchord5", (float) customChordType);
    setPlain (p, "enabled1", 1.0f);
    setPlain (p, "semi1", 7.0f);
    setPlain (p, "oct1", -1.0f);
    p.setCustomChordText (5, "0, 4, 7");
    // The name is given without an extension, and the preset is written as "mine.cwstate". A
    // recording is treated differently and keeps the name exactly as chosen.
    e.savePresetChosen (folder.getChildFile ("mine"));
    const auto saved = folder.getChildFile ("mine.cwstate");
    ASSERT_TRUE (saved.existsAsFile());

    // A preset whose picked inversion exceeds its count.
    auto text = saved.loadFileAsString().replace ("count=\"2\"", "count=\"1\"");
    // The file now asks for inversion 2 with a single added note, a pair that the editor's
    // controls would not leave behind.
    saved.replaceWithText (text);
    // Everything that the load should bring back is cleared first. Otherwise the checks would pass
    // on values still there from before the save.
    p.setCustomChordText (5, "");
    setPlain (p, "pnchord5", 0.0f);
    setPlain (p, "enabled1", 0.0f);
    setPlain (p, "semi1", 0.0f);
    setPlain (p, "oct1", 0.0f);
    e.setMode (2);
    e.loadPresetChosen (saved);
    // The manual rows show the loaded row at once, boxes enabled.
    EXPECT_TRUE (e.rows[1].enabledToggle.getToggleState());
    // Id 20 is seven semitones plus 13, and 7 in the next line is octave -1 plus 8. Row 2 was not
    // switched on when the preset was saved, so its boxes stay disabled.
    EXPECT_EQ (e.rows[1].semitoneBox.getSelectedId(), 20);
    EXPECT_EQ (e.rows[1].octaveBox.getSelectedId(), 7);
    EXPECT_TRUE (e.rows[1].semitoneBox.isEnabled());
    EXPECT_EQ (e.rows[1].nameLabel.findColour (juce::Label::textColourId).getARGB(), 0xFFC0CAF5u);
    EXPECT_FALSE (e.rows[2].octaveBox.isEnabled());
    EXPECT_EQ (valueOf (p, "count"), 1);
    // The saved 2 is brought down to the loaded count of 1.
    EXPECT_EQ (valueOf (p, "invpicker"), 1);
    EXPECT_EQ (e.customRows[5].chordBox.getSelectedId(), customChordType + 1);
    EXPECT_EQ (e.customRows[5].offsets.getText(), "0, 4, 7");
    EXPECT_TRUE (e.customRows[5].offsets.isVisible());
    EXPECT_EQ (valueOf (p, "mode"), 2); // a preset holds no mode

    // Cancelled dialogs and a file that is not a preset change nothing.
    const auto junk = folder.getChildFile ("junk.cwstate");
    junk.replaceWithText ("not xml at all");
    // An empty File is what a cancelled dialog gives. Neither that nor a file that cannot be
    // parsed puts up a message, in contrast to the oversized files below.
    e.loadPresetChosen (juce::File());
    e.loadPresetChosen (junk);
    e.savePresetChosen (juce::File());
    EXPECT_EQ (valueOf (p, "count"), 1);
    EXPECT_TRUE (messages.shown.empty());

    // A file past a megabyte is no preset: it is refused, and named.
    auto padded = saved.loadFileAsString();
    // The long comment brings the file to over 3 MB while leaving it well-formed XML, so size is
    // the one reason to refuse it. The count of 3 would show up in the parameter if the file were
    // loaded after all.
    padded = padded.replace ("count=\"1\"", "count=\"3\"") + "\n<!--" + juce::String::repeatedString ("x", 3 << 20) + "-->\n";
    const auto large = folder.getChildFile ("large.cwstate");
    large.replaceWithText (padded);
    e.loadPresetChosen (large);
    EXPECT_EQ (valueOf (p, "count"), 1);
    ASSERT_EQ (messages.shown.size(), 1u);
    EXPECT_EQ (messages.shown[0], "large.cwstate is too large for a preset (over 1 MB).");
    const auto huge = folder.getChildFile ("Huge.cwstate");
    huge.replaceWithText ("<x/>");
    // Stretches the file to 1100 * 2^20 bytes, more than a gigabyte, without building such a text
    // in memory. The message has to be the same as for the 3 MB file.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) 1100 << 20);
    e.loadPresetChosen (huge);
    EXPECT_EQ (valueOf (p, "count"), 1);
    ASSERT_EQ (messages.shown.size(), 2u);
    EXPECT_EQ (messages.shown[1], "Huge.cwstate is too large for a preset (over 1 MB).");
    folder.deleteRecursively();
}

// The take belongs to the processor and the editor only steers it, so the button has to agree with
// the processor in both directions: a new editor takes over the state it finds, and a closing one
// ends the take that is running.
TEST (ChordwickEditor, RecorderSwitchFollowsTheProcessorAndClosingEndsATake)
{
    ChordwickProcessor p;
    // Set before the editor exists, so the button can only know it by reading the processor while
    // it is being built.
    p.previewEnabled.store (true);
    {
        ChordwickEditor e (p);
        EXPECT_TRUE (e.previewButton.getToggleState());
        EXPECT_FALSE (e.recordButton.getToggleState());
        Messages messages;
        messages.watch (e);
        e.recordButton.triggerClick();
        brimvale::test::drainMessages();
        EXPECT_TRUE (p.recording.load());
        // The take is collected every 50 ms, faster than a dense cluster
        // fills the queue.
        EXPECT_TRUE (e.getRecorderTimer().isTimerRunning());
        EXPECT_EQ (e.getRecorderTimer().getTimerInterval(), 50);
        e.recordButton.triggerClick();
        brimvale::test::drainMessages();
        EXPECT_FALSE (p.recording.load());
        EXPECT_FALSE (e.getRecorderTimer().isTimerRunning());
        ASSERT_EQ (messages.shown.size(), 1u);
        // No block was processed between the two clicks, so the take is empty. The user gets a
        // note with the information icon, not a warning.
        EXPECT_EQ (messages.shown[0], nothingRecordedText);
        EXPECT_EQ (messages.icons[0], juce::MessageBoxIconType::InfoIcon);

        e.previewButton.triggerClick();
        brimvale::test::drainMessages();
        EXPECT_FALSE (p.previewEnabled.load());
        // Leaves a take running as the scope ends, so that the editor's destructor has to stop it.
        e.startRecording();
    }
    EXPECT_FALSE (p.recording.load()); // closing the editor ended the take
    // Here the take runs before any editor is open. The new one has to show it and also start its
    // timer, or the notes would not be collected.
    p.recording.store (true);
    ChordwickEditor again (p);
    EXPECT_TRUE (again.recordButton.getToggleState()); // a running take is shown as running
    EXPECT_EQ (again.getRecorderTimer().getTimerInterval(), 50);
    EXPECT_FALSE (again.previewButton.getToggleState());
}

TEST (ChordwickEditor, RecordedMidiIsWrittenWhereChosen)
{
    const auto folder = juce::File::createTempFile ("chordwick-take");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ChordwickProcessor p;
    ChordwickEditor e (p);
    Messages messages;
    messages.watch (e);
    // Four bytes are enough, since the function writes what it is given; the file's size and text
    // then show that all of it arrived.
    juce::MemoryBlock bytes ("MThd", 4);
    e.recordingFileChosen (folder.getChildFile ("take"), bytes);
    EXPECT_EQ (folder.getChildFile ("take").getSize(), 4) << "the name as chosen, no extension given";
    EXPECT_FALSE (folder.getChildFile ("take.mid").exists());
    // Two calls and one message: the cancelled dialog says nothing, while the path in a folder
    // that does not exist cannot be written and gives the warning.
    e.recordingFileChosen (juce::File(), bytes);
    e.recordingFileChosen (folder.getChildFile ("missing/take.mid"), bytes);
    ASSERT_EQ (messages.shown.size(), 1u);
    EXPECT_EQ (messages.shown[0], writeFailedText);
    EXPECT_EQ (messages.icons[0], juce::MessageBoxIconType::WarningIcon);

    // The dialog proposes the take's own name on the desktop.
    const auto proposed = ChordwickEditor::proposedRecordingFile();
    EXPECT_EQ (proposed.getFileName(), "Chordwick_recording.mid");
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Some systems have no desktop folder, and there only the file name can be checked.
    if (desktop.isDirectory())
        EXPECT_EQ (proposed.getParentDirectory(), desktop);

    // Another extension stays, and a ".mid" file of the same name is left alone;
    // the file chosen is replaced at once (its dialog asked about it).
    const auto existing = folder.getChildFile ("older.mid");
    ASSERT_TRUE (existing.replaceWithText ("older take"));
    const auto chosen = folder.getChildFile ("older.txt");
    // The old content is longer than the four new bytes. If the file were overwritten in place
    // without being cut, the rest of this text would remain behind "MThd".
    ASSERT_TRUE (chosen.replaceWithText ("a longer text than the take"));
    e.recordingFileChosen (chosen, bytes);
    EXPECT_EQ (chosen.loadFileAsString(), "MThd");
    EXPECT_EQ (existing.loadFileAsString(), "older take");
    EXPECT_EQ (messages.shown.size(), 1u) << "nothing asked, nothing shown";
    folder.deleteRecursively();
}

// Walks through the animation kinds of the three modes. The same number means different kinds: 2
// is Wander in Scale mode but Cloud in the manual and custom modes, so each case names its own
// parameter.
TEST (ChordwickEditor, AnimationPanelsShowWhatTheirKindNeeds)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    struct Case
    {
        int mode;
        const char* kindId;
        int kind;
        // What should be visible for the kind, with one control checked for each group: the chance
        // for Wander, the density for Cloud, the low notes for Cluster. The mute switch is the
        // editor's own and goes with both Cloud and Cluster.
        bool wander, cloud, cluster, mute;
    };
    const Case cases[] = {
        { 1, "animmode", 0, false, false, false, false },  { 1, "animmode", 1, false, false, false, false },
        { 1, "animmode", 2, true, false, false, false },   { 1, "animmode", 3, false, false, false, false },
        { 1, "animmode", 4, false, true, false, true },    { 1, "animmode", 5, false, false, true, true },
        { 0, "manimmode", 2, false, true, false, true },   { 0, "manimmode", 0, false, false, false, false },
        { 2, "pnanimmode", 2, false, true, false, true },  { 2, "pnanimmode", 3, false, false, true, true },
    };
    for (const auto& c : cases)
    {
        // The kind is set before the mode, so the panel has to show the right controls as it
        // appears, and not only when its kind changes while in view.
        setPlain (p, c.kindId, (float) c.kind);
        e.setMode (c.mode);
        auto& panel = e.currentAnimation();
        const auto where = juce::String (c.kindId) + " " + juce::String (c.kind);
        EXPECT_TRUE (panel.kindBox.isVisible()) << where;
        EXPECT_EQ (panel.kindBox.getSelectedId(), c.kind + 1) << where;
        // Kind 0 is Off, for which the rate caption stays in place but is greyed out.
        EXPECT_EQ (panel.rateCaption.isEnabled(), c.kind != 0) << where;
        EXPECT_EQ (panel.prob.isVisible(), c.wander) << where;
        EXPECT_EQ (panel.density.isVisible(), c.cloud) << where;
        EXPECT_EQ (panel.lowNotes.isVisible(), c.cluster) << where;
        EXPECT_EQ (e.muteToggle.isVisible(), c.mute) << where;
        // The three panels share the same part of the window, so two shown together would overlap.
        for (auto* other : { &e.scaleAnimation, &e.manualAnimation, &e.customAnimation })
            if (other != &panel)
                EXPECT_FALSE (other->kindBox.isVisible()) << where;
        // Whatever the kind shows fits in the window.
        for (auto* child : e.getChildren())
            if (child->isVisible())
                EXPECT_TRUE (e.getLocalBounds().contains (child->getBounds()))
                    << where << ": " << child->getBounds().toString();
    }
    // The cloud's decay sits on the rate row, a column right of its second
    // caption.
    const auto& cloudRow = e.scaleAnimation;
    EXPECT_EQ (cloudRow.cloudDecayCaption.getBounds(),
               juce::Rectangle<int> (cloudRow.secondCaption.getX() + 130, cloudRow.rateBox.getY(), 44, 26));
    EXPECT_EQ (cloudRow.cloudDecay.getX(), cloudRow.cloudDecayCaption.getRight() + 6);
    // The manual cloud offers an octave range, never a spread in degrees.
    EXPECT_EQ (e.manualAnimation.secondCaption.getText(), "Oct range:");
    EXPECT_EQ (e.scaleAnimation.secondCaption.getText(), "Spread:");

    // The per-note cluster is bound to its own parameters.
    setPlain (p, "pnclustlownotes", 7.0f);
    // For the note counts the id equals the value, as the list starts at 1, so no offset is needed
    // here. The scale panel's box must not move along, which it would if both were tied to one
    // parameter.
    EXPECT_EQ (e.customAnimation.lowNotes.getSelectedId(), 7);
    EXPECT_NE (e.scaleAnimation.lowNotes.getSelectedId(), 7);

    // The kind box writes its parameter; sync off swaps in the free rate.
    e.setMode (1);
    // Id 5 is kind 4, the Cloud, and the density box appears without another call to setMode.
    e.scaleAnimation.kindBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (valueOf (p, "animmode"), 4);
    EXPECT_TRUE (e.scaleAnimation.density.isVisible());
    // Set while the rate box is in view, then hidden and shown again by the sync switch. Id 6 at
    // the end is 5 + 1, so the choice was kept throughout.
    setPlain (p, "animrate", 5.0f);
    setPlain (p, "animsync", 0.0f);
    EXPECT_FALSE (e.scaleAnimation.rateBox.isVisible());
    EXPECT_TRUE (e.scaleAnimation.rateFree.isVisible());
    setPlain (p, "animsync", 1.0f);
    EXPECT_TRUE (e.scaleAnimation.rateBox.isVisible());
    EXPECT_EQ (e.scaleAnimation.rateBox.getSelectedId(), 6);
}

namespace
{
// Builds the texts from one end to the other, both included. The singular is used for 1 only, so
// zero reads "0 notes". Lists without a plural pass the same text twice.
juce::StringArray counted (int from, int to, const juce::String& one, const juce::String& many)
{
    juce::StringArray items;
    for (int n = from; n <= to; ++n)
        items.add (juce::String (n) + (n == 1 ? one : many));
    return items;
}

juce::StringArray numbered (int from, int to)
{
    juce::StringArray items;
    for (int n = from; n <= to; ++n)
        items.add (juce::String (n));
    return items;
}
} // namespace

TEST (ChordwickEditor, EveryChoiceListHoldsItsItemsInOrderAndChoosesItsValue)
{
    // One table describes all the lists, and a single loop checks each for its texts, its ids, the
    // value that a choice writes and, where the box follows by itself, the choice that a value
    // shows.
    ChordwickProcessor p;
    ChordwickEditor e (p);
    const juce::StringArray velocities { "ppp (8)", "pp (16)", "p (24)", "mp (32)", "mf (48)",
                                         "f (64)",  "ff (80)", "fff (96)", "ffff (112)", "max (127)" };
    juce::StringArray semitones, octaves, percents;
    for (int s = -12; s <= 12; ++s)
        semitones.add (intervalLabel (s));
    for (int o = -7; o <= 7; ++o)
        octaves.add (octaveLabel (o));
    for (int k = 1; k <= 10; ++k)
        percents.add (juce::String (10 * k) + " %");

    struct List
    {
        const char* what;
        int mode; // the panel that shows the box
        // A function rather than a reference, because the box is looked up after the panel's mode
        // has been set. The lambdas spell out their return type; without it they would try to
        // return a copy, which a ComboBox does not allow.
        std::function<juce::ComboBox&()> box;
        const char* id;
        juce::StringArray items;
        // Keeps ids and values apart. The semitone list has first id 1 and first value -12, so
        // item 12 has id 13 and stands for 0. The cluster's note counts start at 1 in both.
        int firstId, firstValue; // item firstId + k stands for firstValue + k
        // False for the chord type, the animation kinds and the rate. For those the loop only
        // checks that a choice writes the value, not that the value moves the box.
        bool bound;              // follows the parameter by itself
    };
    const List lists[] = {
        { "root", 1, [&]() -> juce::ComboBox& { return e.rootBox; }, "root",
          { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 1, 0, true },
        { "scale", 1, [&]() -> juce::ComboBox& { return e.scaleBox; }, "scale",
          { "Major", "Minor", "Penta Major", "Penta Minor", "Lydian", "Mixolydian", "Dorian", "Phrygian", "Locrian",
            "Harmonic Minor", "Melodic Minor", "Lydian Dom.", "Phrygian Dom.", "Altered", "Whole Tone", "Blues",
            "Neapolitan Maj.", "Neapolitan Min." },
          1, 0, true },
        { "added notes", 1, [&]() -> juce::ComboBox& { return e.countBox; }, "count",
          counted (0, 7, " note", " notes"), 1, 0, true },
        { "harmony", 1, [&]() -> juce::ComboBox& { return e.harmonyBox; }, "harmonicmode",
          { "Secundal (2nds / tone clusters)", "Tertian (3rds, classic)", "Quartal (4ths)", "Quintal (5ths)",
            "Sextal (6ths)", "Septimal (7ths)" },
          1, 0, true },
        { "second harmony", 1, [&]() -> juce::ComboBox& { return e.harmony2Box; }, "harmonicmode2",
          { "None", "2nds", "3rds", "4ths", "5ths", "6ths", "7ths" }, 1, 0, true },
        { "note filter", 1, [&]() -> juce::ComboBox& { return e.discardBox; }, "discard",
          { "Allow all notes (default)", "Discard non-scale notes", "Play nearest in-scale note" }, 1, 0, true },
        { "inversion", 1, [&]() -> juce::ComboBox& { return e.invModeBox; }, "invmode",
          { "Normal", "Inversion Picker", "Voice Leader", "Drop 2", "Cycle Up", "Cycle Down", "Random Cycle" }, 1, 0,
          true },
        { "semitones", 0, [&]() -> juce::ComboBox& { return e.rows[2].semitoneBox; }, "semi2", semitones, 1, -12, true },
        { "octaves", 0, [&]() -> juce::ComboBox& { return e.rows[6].octaveBox; }, "oct6", octaves, 1, -7, true },
        { "cloud voices", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.density; }, "clouddensity",
          counted (1, 8, " note", " notes"), 1, 0, true },
        { "manual cloud voices", 0, [&]() -> juce::ComboBox& { return e.manualAnimation.density; }, "mclouddensity",
          counted (1, 8, " note", " notes"), 1, 0, true },
        { "per-note cloud voices", 2, [&]() -> juce::ComboBox& { return e.customAnimation.density; },
          "pnclouddensity", counted (1, 8, " note", " notes"), 1, 0, true },
        { "cloud spread", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.second; }, "cloudspread",
          counted (1, 14, " deg", " deg"), 1, 0, true },
        { "wander spread", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.spread; }, "wandermax",
          counted (1, 7, " deg", " deg"), 1, 0, true },
        { "wander chance", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.prob; }, "wanderprob", percents, 1, 0,
          true },
        { "cloud low velocity", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.cloudVelMin; }, "cloudvelmin",
          velocities, 1, 0, true },
        { "manual cloud high velocity", 0, [&]() -> juce::ComboBox& { return e.manualAnimation.cloudVelMax; },
          "mcloudvelmax", velocities, 1, 0, true },
        { "per-note cloud low velocity", 2, [&]() -> juce::ComboBox& { return e.customAnimation.cloudVelMin; },
          "pncloudvelmin", velocities, 1, 0, true },
        { "cluster high velocity", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.clusterVelMax; },
          "clustvelmax", velocities, 1, 0, true },
        { "per-note cluster low velocity", 2, [&]() -> juce::ComboBox& { return e.customAnimation.clusterVelMin; },
          "pnclustvelmin", velocities, 1, 0, true },
        { "cluster low notes", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.lowNotes; }, "clustlownotes",
          numbered (1, 12), 1, 1, true },
        { "per-note cluster high notes", 2, [&]() -> juce::ComboBox& { return e.customAnimation.highNotes; },
          "pnclusthighnotes", numbered (1, 12), 1, 1, true },
        { "cluster low octave", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.lowStart; }, "clustlowostrt",
          numbered (0, 9), 1, 0, true },
        { "per-note cluster high octave end", 2, [&]() -> juce::ComboBox& { return e.customAnimation.highEnd; },
          "pnclusthighoend", numbered (0, 9), 1, 0, true },
        { "manual cloud octaves", 0, [&]() -> juce::ComboBox& { return e.manualAnimation.second; }, "mcloudoctave",
          { "0 oct (same)", "1 oct", "2 oct", "3 oct" }, 1, 0, true },
        { "per-note cloud octaves", 2, [&]() -> juce::ComboBox& { return e.customAnimation.second; }, "pncloudoctave",
          { "0 oct (same)", "1 oct", "2 oct", "3 oct" }, 1, 0, true },
        { "chord type", 2, [&]() -> juce::ComboBox& { return e.customRows[7].chordBox; }, "pnchord7",
          { "None", "Maj", "Maj7", "Maj9", "Min", "Min7", "Min9", "6/9", "Dom7", "Sus2", "Sus4", "Power", "Aug", "Dim",
            "Custom" },
          1, 0, false },
        { "scale animation", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.kindBox; }, "animmode",
          { "Off", "Re-Voice", "Wander", "Drift", "Cloud", "Cluster" }, 1, 0, false },
        { "manual animation", 0, [&]() -> juce::ComboBox& { return e.manualAnimation.kindBox; }, "manimmode",
          { "Off", "Re-Voice", "Cloud" }, 1, 0, false },
        { "per-note animation", 2, [&]() -> juce::ComboBox& { return e.customAnimation.kindBox; }, "pnanimmode",
          { "Off", "Re-Voice", "Cloud", "Cluster" }, 1, 0, false },
        { "rate", 1, [&]() -> juce::ComboBox& { return e.scaleAnimation.rateBox; }, "animrate",
          { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T", "1/8T", "1/16T" }, 1, 0, false },
    };
    for (const auto& list : lists)
    {
        e.setMode (list.mode);
        auto& box = list.box();
        // Stops the test if the list's length is wrong, since the positions checked below would no
        // longer match.
        ASSERT_EQ (box.getNumItems(), list.items.size()) << list.what;
        for (int k = 0; k < list.items.size(); ++k)
        {
            EXPECT_EQ (box.getItemText (k), list.items[k]) << list.what << " item " << k;
            EXPECT_EQ (box.getItemId (k), list.firstId + k) << list.what << " item " << k;
        }
        const int last = list.items.size() - 1;
        // Goes from the last item down to the first. Selecting the item that is already selected
        // sends no notification, so each step has to differ from the one before for the parameter
        // to be written.
        for (int k : { last, last / 2, 0 })
        {
            box.setSelectedId (list.firstId + k, juce::sendNotificationSync);
            EXPECT_EQ (valueOf (p, list.id), list.firstValue + k) << list.what << ": " << list.items[k];
        }
        // The parameter stands at its first value after the loop above, so writing item 1 and then
        // the last one are both changes that the box has to follow.
        if (list.bound)
            for (int k : { 1, last })
            {
                setPlain (p, list.id, (float) (list.firstValue + k));
                EXPECT_EQ (box.getSelectedId(), list.firstId + k) << list.what << " shows " << list.items[k];
            }
    }
}

// Joins the two ends: choices are made in the boxes and the result is read from the notes the
// processor sends. A list whose texts are shifted against the engine's meaning would pass the
// editor's own tests but fail here.
TEST (ChordwickEditor, WhatTheChoiceListsChooseIsWhatTheEnginePlays)
{
    ChordwickTest::Rig rig;
    ChordwickEditor e (rig.p);

    // Manual: a row set to a major third an octave up adds 76 to 60.
    e.setMode (0);
    rig.set ("enabled0", 1.0f);
    // The sums show value and id offset apart: 4 semitones plus 13, and 1 octave plus 8. The added
    // note is then 60 + 4 + 12 = 76.
    e.rows[0].semitoneBox.setSelectedId (4 + 13, juce::sendNotificationSync);
    e.rows[0].octaveBox.setSelectedId (1 + 8, juce::sendNotificationSync);
    EXPECT_EQ (e.rows[0].semitoneBox.getText(), "+4  Major 3rd");
    EXPECT_EQ (e.rows[0].octaveBox.getText(), "+1 octave");
    EXPECT_EQ (rig.chordOf (60), (std::vector<int> { 76 }));

    // Scale: D minor, two notes stacked in fifths on D give A and the E above.
    e.setMode (1);
    // Each id is the value plus 1, so 3, 2, 3 and 4 choose root D, Minor, two added notes and
    // fifths. In D minor a fifth is four scale steps up, which leads from D 62 to A 69 and on to E
    // 76.
    e.rootBox.setSelectedId (3, juce::sendNotificationSync);
    e.scaleBox.setSelectedId (2, juce::sendNotificationSync);
    e.countBox.setSelectedId (3, juce::sendNotificationSync);
    e.harmonyBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (e.rootBox.getText() + " " + e.scaleBox.getText() + ", " + e.countBox.getText() + ", "
                   + e.harmonyBox.getText(),
               "D Minor, 2 notes, Quintal (5ths)");
    EXPECT_EQ (rig.chordOf (62), (std::vector<int> { 69, 76 }));

    // A manual cloud of "3 notes" at "max (127)", "0 oct (same)": every
    // step starts three notes of the row's 67 at velocity 127.
    e.setMode (0);
    rig.set ("semi0", 7.0f);
    rig.set ("oct0", 0.0f);
    // With sync off the step length is the free rate, here 10 ms, and does not depend on a tempo.
    rig.set ("manimsync", 0.0f);
    rig.set ("manimratefree", 10.0f);
    auto& cloud = e.manualAnimation;
    cloud.kindBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (cloud.kindBox.getText(), "Cloud");
    cloud.density.setSelectedId (3, juce::sendNotificationSync);
    cloud.second.setSelectedId (1, juce::sendNotificationSync);
    // Lowest and highest velocity are made equal, and the octave range above is zero, so nothing
    // about the cloud's notes is left to chance.
    cloud.cloudVelMin.setSelectedId (10, juce::sendNotificationSync);
    cloud.cloudVelMax.setSelectedId (10, juce::sendNotificationSync);
    rig.block (32); // the kind change settles
    rig.block (32, { { 0, ChordwickTest::Rig::on (60, 100) } });
    // 1280 samples in blocks of 32, which is 40 ms at 32 samples to the millisecond.
    rig.run (32 * 40, 32);
    std::map<juce::int64, std::vector<ChordwickTest::Sent>> steps;
    // Sorts the cloud's notes by the moment they start. The key was played at velocity 100 and the
    // cloud plays at 127, so leaving out 100 keeps notes sent at the played velocity out of the
    // count.
    for (const auto& s : rig.sent)
        if (s.on && s.velocity != 100)
            steps[s.at].push_back (s);
    ASSERT_GE (steps.size(), 2u) << "a 10 ms cloud steps more than once in 40 ms";
    for (const auto& [at, notes] : steps)
    {
        EXPECT_EQ (notes.size(), 3u) << "at " << at;
        for (const auto& s : notes)
        {
            EXPECT_EQ (s.note, 67) << "at " << at;
            EXPECT_EQ (s.velocity, 127) << "at " << at;
        }
    }

    // A scale cluster of "2" low notes in octave "2" to "2" at "mp (32)".
    e.setMode (1);
    // The key held for the cloud is released first, so that it does not carry on into the cluster
    // part.
    rig.block (32, { { 0, ChordwickTest::Rig::off (60) } });
    rig.set ("root", 0.0f);
    rig.set ("scale", 0.0f);
    rig.set ("animsync", 0.0f);
    rig.set ("animratefree", 10.0f);
    auto& cluster = e.scaleAnimation;
    cluster.kindBox.setSelectedId (6, juce::sendNotificationSync);
    cluster.lowNotes.setSelectedId (2, juce::sendNotificationSync);
    // Id 3 is octave 2. Octave n starts at note 12 * n here, so the low notes fall in 24 to 35;
    // the high ones, with id 9 for octave 8, fall in 96 to 107.
    cluster.lowStart.setSelectedId (3, juce::sendNotificationSync);
    cluster.lowEnd.setSelectedId (3, juce::sendNotificationSync);
    cluster.highNotes.setSelectedId (1, juce::sendNotificationSync);
    cluster.highStart.setSelectedId (9, juce::sendNotificationSync);
    cluster.highEnd.setSelectedId (9, juce::sendNotificationSync);
    cluster.clusterVelMin.setSelectedId (4, juce::sendNotificationSync);
    cluster.clusterVelMax.setSelectedId (4, juce::sendNotificationSync);
    rig.block (32);
    // Drops what the cloud and the released key sent, so the counts below hold the cluster's notes
    // only.
    rig.sent.clear();
    rig.block (32, { { 0, ChordwickTest::Rig::on (60, 100) } });
    rig.run (32 * 20, 32);
    int low = 0, high = 0;
    for (const auto& s : rig.sent)
        if (s.on && s.velocity != 100)
        {
            EXPECT_EQ (s.velocity, 32);
            const bool inLow = s.note >= 24 && s.note <= 35, inHigh = s.note >= 96 && s.note <= 107;
            EXPECT_TRUE (inLow || inHigh) << s.note;
            low += inLow ? 1 : 0;
            high += inHigh ? 1 : 0;
        }
    EXPECT_GT (low, 0);
    // Compares the totals, so the number of steps in the run need not be known. It holds only if
    // each low pair comes with its one high note.
    EXPECT_EQ (low, 2 * high) << "two low notes and one high note per step";
}

namespace
{
struct RowValues
{
    bool on;
    int semi, oct;
};

// Reads the parameters and not the controls, so that expectRowShows can compare the two sides.
RowValues rowOf (ChordwickProcessor& p, int i)
{
    const juce::String n (i);
    return { valueOf (p, "enabled" + n) != 0, valueOf (p, "semi" + n), valueOf (p, "oct" + n) };
}

// What the row shows agrees with its parameters: toggle, selections, the
// boxes greyed out while the row is off and the caption dimmed with them.
void expectRowShows (ChordwickEditor& e, ChordwickProcessor& p, int i)
{
    const auto v = rowOf (p, i);
    auto& row = e.rows[i];
    EXPECT_EQ (row.enabledToggle.getToggleState(), v.on) << "row " << i;
    EXPECT_EQ (row.semitoneBox.getSelectedId(), v.semi + 13) << "row " << i;
    EXPECT_EQ (row.octaveBox.getSelectedId(), v.oct + 8) << "row " << i;
    EXPECT_EQ (row.semitoneBox.isEnabled(), v.on) << "row " << i;
    EXPECT_EQ (row.octaveBox.isEnabled(), v.on) << "row " << i;
    EXPECT_EQ (row.nameLabel.findColour (juce::Label::textColourId).getARGB(), v.on ? 0xFFC0CAF5u : 0xFF6972A1u)
        << "row " << i;
}

// Writes the parameters as a host would, leaving it to the editor to bring the row's controls into
// line.
void setRow (ChordwickProcessor& p, int i, bool on, int semi, int oct)
{
    const juce::String n (i);
    setPlain (p, "enabled" + n, on ? 1.0f : 0.0f);
    setPlain (p, "semi" + n, (float) semi);
    setPlain (p, "oct" + n, (float) oct);
}
} // namespace

TEST (ChordwickEditor, ResetTurnsEveryRowOffAtUnisonAndNoOctave)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    // Some rows on, some already off, every one away from unison.
    const RowValues before[] = { { true, 7, 2 },   { false, -5, -1 }, { true, 12, 7 }, { false, 3, -7 },
                                 { true, -12, 1 }, { true, 4, 0 },     { false, 0, 3 } };
    for (int i = 0; i < manualRows; ++i)
        setRow (p, i, before[i].on, before[i].semi, before[i].oct);
    e.resetRowsButton.triggerClick();
    brimvale::test::drainMessages();
    for (int i = 0; i < manualRows; ++i)
    {
        const auto v = rowOf (p, i);
        EXPECT_FALSE (v.on) << "row " << i;
        EXPECT_EQ (v.semi, 0) << "row " << i;
        EXPECT_EQ (v.oct, 0) << "row " << i;
        expectRowShows (e, p, i);
        // The texts are checked besides the ids, so the boxes must name the reset values correctly
        // too.
        EXPECT_EQ (e.rows[i].semitoneBox.getText(), "Unison");
        EXPECT_EQ (e.rows[i].octaveBox.getText(), "0 octaves");
    }
}

TEST (ChordwickEditor, RandomActiveSwitchesAboutHalfTheRowsAndOnlyThem)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    // Gives the rows semitones from -3 to 3 and octaves from 0 to 2. A draw that also touched
    // these columns would show up against the known values.
    for (int i = 0; i < manualRows; ++i)
        setRow (p, i, false, i - 3, i % 3);
    const int clicks = 200;
    int on = 0;
    int onPerRow[manualRows] = {};
    for (int c = 0; c < clicks; ++c)
    {
        e.randomActiveButton.triggerClick();
        brimvale::test::drainMessages();
        for (int i = 0; i < manualRows; ++i)
        {
            const auto v = rowOf (p, i);
            on += v.on ? 1 : 0;
            onPerRow[i] += v.on ? 1 : 0;
            EXPECT_EQ (v.semi, i - 3) << "only the switches are drawn";
            EXPECT_EQ (v.oct, i % 3) << "only the switches are drawn";
            expectRowShows (e, p, i);
        }
    }
    // A row is on when its draw lies above 0.45: 55 % of 1400 draws, give
    // or take 1.3 %.
    const double share = (double) on / (clicks * manualRows);
    // The bounds lie 0.07 to either side of 0.55, about five times the expected scatter, so chance
    // alone will hardly ever fail this.
    EXPECT_GT (share, 0.48);
    EXPECT_LT (share, 0.62);
    for (int i = 0; i < manualRows; ++i)
    {
        // The overall share could be right with some rows stuck on and others stuck off. Each row
        // therefore has to have been seen in both states.
        EXPECT_GT (onPerRow[i], 0) << "row " << i;
        EXPECT_LT (onPerRow[i], clicks) << "row " << i;
    }
}

TEST (ChordwickEditor, RandomSemitonesAndOctavesDrawEveryValueOfTheirTablesAndNothingElse)
{
    struct Case
    {
        const char* what;
        // A pointer to a member, since each case makes an editor of its own and the button does
        // not exist while the table is built.
        juce::TextButton ChordwickEditor::*button;
        std::vector<int> values; // what the button may give, every one of them in time
    };
    const Case cases[] = {
        { "RND Sem", &ChordwickEditor::randomSemiButton, { -12, -7, -5, -4, -3, 0, 3, 4, 5, 7, 8, 9, 12 } },
        { "RND Oct", &ChordwickEditor::randomOctButton, { -1, 0, 1, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChordwickProcessor p;
        ChordwickEditor e (p);
        // Semitone 1 and octave -3 are in neither table, so a row that the button passed over is
        // found at once. Every other row is on, which shows that rows are drawn whether they are
        // on or off.
        for (int i = 0; i < manualRows; ++i)
            setRow (p, i, i % 2 == 0, 1, -3); // values neither button gives
        const bool semitones = std::string (c.what) == "RND Sem";
        std::set<int> seen;
        // A hundred clicks on seven rows give 700 draws. If the draws are even, missing one of
        // thirteen values in all of them is practically impossible.
        for (int click = 0; click < 100; ++click)
        {
            (e.*c.button).triggerClick();
            brimvale::test::drainMessages();
            for (int i = 0; i < manualRows; ++i)
            {
                const auto v = rowOf (p, i);
                const int drawn = semitones ? v.semi : v.oct;
                EXPECT_NE (std::find (c.values.begin(), c.values.end(), drawn), c.values.end()) << drawn;
                seen.insert (drawn);
                EXPECT_EQ (v.on, i % 2 == 0) << "the switches stay";
                EXPECT_EQ (semitones ? v.oct : v.semi, semitones ? -3 : 1) << "the other column stays";
                expectRowShows (e, p, i);
            }
        }
        // Every value seen was checked against the table, so an equal count means that all of them
        // came up.
        EXPECT_EQ (seen.size(), c.values.size());
    }
}

TEST (ChordwickEditor, ColourResetsGiveTheDefaultsOrBlackAndWhiteKeys)
{
    struct Case
    {
        const char* what;
        juce::TextButton ChordwickEditor::*button;
        juce::uint32 rgb[12]; // C to B
    };
    const Case cases[] = {
        { "RST CLR",
          &ChordwickEditor::resetColoursButton,
          { 0xFF3737, 0xFF870F, 0xE6D200, 0x78E114, 0x1ED250, 0x00C8AF, 0x00A5FF, 0x1955FF, 0x6923FF, 0xB400FF, 0xE6009B,
            0xFF004B } },
        { "BW CLR",
          &ChordwickEditor::blackWhiteButton,
          { 0xFFFFFF, 0x282828, 0xFFFFFF, 0x282828, 0xFFFFFF, 0xFFFFFF, 0x282828, 0xFFFFFF, 0x282828, 0xFFFFFF, 0x282828,
            0xFFFFFF } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChordwickProcessor p;
        ChordwickEditor e (p);
        e.setMode (1);
        // Starts from twelve different colours that are in neither table, so each pitch class has
        // to be written for the checks to pass.
        for (int pc = 0; pc < 12; ++pc)
            setPlain (p, "notecolor" + juce::String (pc), (float) (0x102030 + 0x010101 * pc));
        (e.*c.button).triggerClick();
        brimvale::test::drainMessages();
        for (int pc = 0; pc < 12; ++pc)
        {
            EXPECT_EQ ((juce::uint32) valueOf (p, "notecolor" + juce::String (pc)), c.rgb[pc]) << "pitch class " << pc;
            // The parameter holds the bare 24 bits, and noteColourOf makes an opaque colour of
            // them for drawing.
            EXPECT_EQ (noteColourOf (p, pc).getARGB(), 0xFF000000u | c.rgb[pc]) << "pitch class " << pc;
        }
    }
}

// Arial is not a font this system has: the title and scale line use the
// default sans-serif face, which always has glyphs.
TEST (ChordwickEditor, TitleAndScaleLineAreSetInTheDefaultSansSerifAtEverySize)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    for (auto [w, h] : { std::pair { 560, 592 }, { 420, 451 }, { 1120, 1184 } })
    {
        e.setSize (w, h);
        const float s = e.metrics().uiScale;
        EXPECT_EQ (e.titleLabel.getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_TRUE (e.titleLabel.getFont().isBold());
        // The title and the scale line scale with the window but are never set below 8 pixels. At
        // 420 by 451 they come to about 14.9 and 8.9, so both still lie above that limit.
        EXPECT_FLOAT_EQ (e.titleLabel.getFont().getHeight(), juce::jmax (20.0f * s, 8.0f));
        EXPECT_EQ (e.scaleInfo.getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_TRUE (e.scaleInfo.getFont().isItalic());
        EXPECT_FLOAT_EQ (e.scaleInfo.getFont().getHeight(), juce::jmax (12.0f * s, 8.0f));
    }
}

TEST (ChordwickEditor, TheRecorderTicksWhileATakeRunsOftenEnoughForADenseCluster)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    Messages messages;
    messages.watch (e);
    // JUCE gives an interval of 0 for a timer that is not running, so this and the last check say
    // that nothing ticks outside a take.
    EXPECT_EQ (e.getRecorderTimer().getTimerInterval(), 0);
    e.recordButton.triggerClick();
    brimvale::test::drainMessages();
    // A dense cluster fills the processor's queue in well under 250 ms.
    EXPECT_EQ (e.getRecorderTimer().getTimerInterval(), 50);
    e.recordButton.triggerClick();
    brimvale::test::drainMessages();
    EXPECT_EQ (e.getRecorderTimer().getTimerInterval(), 0);
}

TEST (ChordwickEditor, ASyncChangeOfAHiddenPanelShowsNothingOverTheCurrentOne)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    // Both kinds are switched on, so that each panel would show its rate controls if it were the
    // current one.
    setPlain (p, "animmode", 1.0f);
    setPlain (p, "manimmode", 1.0f);
    e.setMode (1);
    for (float sync : { 0.0f, 1.0f })
    {
        // The sync parameter's listener runs although its panel is hidden. It chooses between two
        // boxes that share a place, and must do so without making either visible over the Scale
        // panel.
        setPlain (p, "manimsync", sync);
        EXPECT_FALSE (e.manualAnimation.rateBox.isVisible()) << sync;
        EXPECT_FALSE (e.manualAnimation.rateFree.isVisible()) << sync;
    }
    setPlain (p, "manimsync", 0.0f);
    // The choice made while hidden must not be lost: when the manual panel comes up, the free rate
    // is the one showing.
    e.setMode (0);
    EXPECT_FALSE (e.manualAnimation.rateBox.isVisible());
    EXPECT_TRUE (e.manualAnimation.rateFree.isVisible());
}

namespace
{
// Stands in for a component's cached image to see which repaints are asked for.
struct RepaintLog : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;
    // A repaint of the whole component comes without an area, so the bounds are stored here to be
    // logged in its place.
    juce::Rectangle<int> whole;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (whole);
        // Returning false tells JUCE not to pass the repaint on, so the log notes the request and
        // nothing is drawn.
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}
};
} // namespace

TEST (ChordwickEditor, MovingOnOrOffAScaleKeyRepaintsTheStripOnly)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    // JUCE drops repaints of a component that is not visible, and the log would stay empty.
    e.setVisible (true);
    auto* log = new RepaintLog();
    log->whole = e.getLocalBounds();
    e.setCachedComponentImage (log); // the editor owns it
    const auto move = [&] (int x, int y) {
        // Clears the log first, so that each call returns the repaints of its own move only and
        // not those of a mode change before it.
        log->areas.clear();
        const juce::Point<float> at ((float) x, (float) y);
        e.mouseMove (brimvale::test::mouseEvent (e, at, at));
        return log->areas;
    };
    // At 560 x 592 the strip's keys lie from y 382 to 417, key 0 from x 62.
    const auto isTheStrip = [&] (const std::vector<juce::Rectangle<int>>& areas) {
        // Exactly one area is asked for. It has to reach from the strip's first key to its lowest
        // row of pixels and yet stay under a quarter of the window's height, which is 148 of 592.
        return areas.size() == 1u && areas[0].contains (70, 382) && areas[0].contains (300, 416)
               && areas[0] != e.getLocalBounds() && areas[0].getHeight() < e.getHeight() / 4;
    };
    EXPECT_TRUE (move (70, 400).empty()) << "not in Scale mode";
    e.setMode (1);
    EXPECT_TRUE (isTheStrip (move (70, 400))) << "onto a key";
    EXPECT_TRUE (isTheStrip (move (300, 400))) << "another key";
    EXPECT_TRUE (isTheStrip (move (300, 200))) << "off the strip, the mark goes";
    EXPECT_TRUE (move (300, 180).empty()) << "away from every key";
    move (300, 400);
    log->areas.clear();
    e.mouseExit (brimvale::test::mouseEvent (e, { 300.0f, 400.0f }, { 300.0f, 400.0f }));
    EXPECT_TRUE (isTheStrip (log->areas)) << "leaving the editor from a key";
    // Deletes the log, as the editor owns it; the pointer and the lambdas using it are of no use
    // from here on.
    e.setCachedComponentImage (nullptr);
}

TEST (ChordwickEditor, PresetChoosersOpenInTheDocumentsOrTheChoosersOwnPlace)
{
    const auto home = juce::File::createTempFile ("chordwick-home");
    ASSERT_TRUE (home.createDirectory());
    // Copied into a string of its own, since the text that getenv points to may change once setenv
    // is called.
    const juce::String savedHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Asked while the new home is still empty, and again below once it has a documents folder, so
    // the folder's presence is the only difference between the two answers.
    const auto without = presetChooserFolder();
    ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    const auto with = presetChooserFolder();
    ::setenv ("HOME", savedHome.toRawUTF8(), 1);
    // The results are compared only after HOME has been put back, so a failure here does not leave
    // the other tests with the temporary home.
    EXPECT_EQ (without, juce::File()) << "no documents folder: the chooser's default";
    EXPECT_EQ (with, home.getChildFile ("Documents"));
    home.deleteRecursively();
}

// SAVE asks for one file to write and, before an existing one is replaced,
// whether to replace it; LOAD asks for one file to read. Neither takes a
// folder or several files.
TEST (ChordwickEditor, PresetChoosersSaveOrOpenOneFile)
{
    using Browser = juce::FileBrowserComponent;
    // Compares the whole set of flags, so an extra one, such as leave to choose folders, fails as
    // surely as a missing one.
    EXPECT_EQ (chooserFlags (true), Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting);
    EXPECT_EQ (chooserFlags (false), Browser::openMode | Browser::canSelectFiles);
}

namespace
{
// A software renderer that keeps every font a paint sets.
struct FontLog : juce::LowLevelGraphicsSoftwareRenderer
{
    explicit FontLog (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}
    void setFont (const juce::Font& f) override
    {
        // Notes the font and then passes it on, so the painting goes on as it would without the
        // log.
        fonts.push_back (f);
        juce::LowLevelGraphicsSoftwareRenderer::setFont (f);
    }
    std::vector<juce::Font> fonts;
};
} // namespace

TEST (ChordwickEditor, TheAnimationHelpLineIsSetInTheDefaultSansSerifItalic)
{
    ChordwickProcessor p;
    ChordwickEditor e (p);
    struct Case
    {
        int mode;
        const char* kindId;
        int kind;
        bool help;
    };
    const Case cases[] = { { 1, "animmode", 1, true },   { 1, "animmode", 3, true }, { 1, "animmode", 2, false },
                           { 0, "manimmode", 1, true },  { 2, "pnanimmode", 1, true }, { 2, "pnanimmode", 2, false } };
    for (auto [w, h] : { std::pair { 560, 592 }, { 420, 451 } })
    {
        e.setSize (w, h);
        // Gives 11 pixels at the opening size and about 8.2 at the smallest. The heights are
        // compared for equality further down, so this has to be the same calculation as the
        // editor's.
        const float height = juce::jmax (11.0f * e.metrics().uiScale, 8.0f);
        for (const auto& c : cases)
        {
            setPlain (p, c.kindId, (float) c.kind);
            e.setMode (c.mode);
            juce::Image image (juce::Image::ARGB, w, h, true);
            FontLog log (image);
            juce::Graphics g (log);
            // Calls paint directly, which draws the editor itself without its child components.
            // Their labels and boxes therefore add no fonts to the log.
            e.paint (g);
            // Face, style and height together pick out the help line among the other texts that
            // the editor paints. It has to be set exactly once, or not at all for kinds with
            // controls in its place.
            const auto helpFonts = std::count_if (log.fonts.begin(), log.fonts.end(), [&] (const juce::Font& f) {
                return f.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() && f.isItalic() && ! f.isBold() && f.getHeight() == height;
            });
            EXPECT_EQ (helpFonts, c.help ? 1 : 0) << c.kindId << " " << c.kind << " at " << w;
        }
    }
}

TEST (ChordwickEditor, AKeyOutOfTheScaleIsNamedFainterThanThoseInItButReadsOnItsDarkKey)
{
    // The strip in C major at its default size, its key names' glyphs noted
    // with the colour each is drawn in.
    struct NameRecorder : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void drawGlyph (int glyph, const juce::AffineTransform& t) override
        {
            // The glyph's own position is relative to the drawing origin. Applying the context's
            // current transform turns it into image coordinates, which can be compared with the
            // strip.
            const auto at = juce::Point<float> (t.getTranslationX(), t.getTranslationY())
                                .transformedBy (stack->transform.getTransformWith ({}));
            // The colour is read at the moment of drawing, because the fill changes from one key
            // name to the next. Its alpha is kept, as the faint names may be see-through.
            drawn.push_back ({ at, stack->fillType.colour });
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
        }
        std::vector<std::pair<juce::Point<float>, juce::Colour>> drawn;
    };
    ChordwickProcessor p;
    setPlain (p, "mode", 1.0f);
    setPlain (p, "root", 0.0f);
    setPlain (p, "scale", 0.0f);
    ChordwickEditor e (p);
    e.setSize (560, 592);
    juce::Image image (juce::Image::ARGB, 560, 592, true);
    NameRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        e.paint (g);
    }
    const auto strip = colourStripOf (e.metrics());
    const auto darkKey = juce::Colour (0xFF181825);
    const std::set<int> inScale { 0, 2, 4, 5, 7, 9, 11 };
    // The relative luminance of an sRGB colour: each channel is made linear and weighted by how
    // bright it looks, which is what the contrast ratio below is defined on.
    auto luminance = [] (juce::Colour c) {
        auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear (c.getFloatRed()) + 0.7152f * linear (c.getFloatGreen())
               + 0.0722f * linear (c.getFloatBlue());
    };
    // Starts at the luminance of white, the highest there is, so the first name found can only
    // lower it.
    float faintestInScale = 1.0f;
    std::vector<std::pair<int, juce::Colour>> outOfScale;
    // Sorts the glyphs by the key they stand on. A glyph may begin slightly left of its key, so
    // two pixels are allowed there; this is just the width of the gap, so no glyph counts for two
    // keys.
    for (const auto& [at, colour] : recorder.drawn)
        if (at.y > (float) strip.top && at.y < (float) strip.top + strip.keyHeight)
            for (int key = 0; key < 12; ++key)
                if (at.x >= strip.left (key) - 2.0f && at.x < strip.left (key) + strip.keyWidth)
                {
                    if (inScale.count (key) > 0)
                    {
                        // Names on light note colours are dark, and counting them would make the
                        // comparison meaningless. Only bright ones enter the minimum.
                        if (colour.getBrightness() > 0.5f) // the white names on the darker note colours
                            faintestInScale = std::min (faintestInScale, luminance (colour.withAlpha (1.0f)));
                    }
                    else
                        outOfScale.emplace_back (key, colour);
                }
    // Makes sure that the names were found at all; with an empty list the loop below would check
    // nothing and pass.
    ASSERT_EQ (outOfScale.size(), 10u) << "C#, D#, F#, G# and A#, two glyphs each";
    for (const auto& [key, colour] : outOfScale)
    {
        // The name's colour is laid over the key's fill first, since what counts is the mixture
        // that is seen. Its contrast to the fill must be at least 4.5 to 1, and it must still be
        // darker than the faintest bright name in the scale.
        const auto shown = darkKey.overlaidWith (colour);
        EXPECT_GE ((luminance (shown) + 0.05f) / (luminance (darkKey) + 0.05f), 4.5f) << "key " << key;
        EXPECT_LT (luminance (shown), faintestInScale) << "key " << key;
    }
}
