// The on-screen keyboard: MPE channels per finger, expression values, the key
// width rule and zoom; and the two small controls above it.

#include "DrawnTexts.h"
#include "GuiTestSupport.h"

using namespace brimvale::test;
using Note = ExpressiveKeyboard::ExpressiveNote;

namespace
{
struct KeyboardRig
{
    KeyboardRig() : keys (rig.p(), rig.p().keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
    {
        keys.setBounds (0, 0, 840, 120);
        keys.setBaseKeyWidth (30.0f);
        keys.midiSink = [this] (const juce::MidiMessage& m) { sent.push_back (m); };
        rig.p().mpeEnabled = true;
        // A key is found under the pointer only in a component on the screen.
        if (haveDisplay())
        {
            keys.setVisible (true);
            keys.addToDesktop (0);
        }
    }
    EditorRig rig { false, false };
    ExpressiveKeyboard keys;
    std::vector<juce::MidiMessage> sent;
};
} // namespace

TEST (Keyboard, FifteenChannelsThenSharing)
{
    std::vector<Note> sounding;
    int next = 0;
    for (int i = 0; i < 15; ++i)
    {
        Note n;
        n.channel = ExpressiveKeyboard::chooseChannel (sounding, next) + 2;
        EXPECT_EQ (n.channel, i + 2);
        sounding.push_back (n);
    }
    const int shared = ExpressiveKeyboard::chooseChannel (sounding, next) + 2;
    EXPECT_GE (shared, 2);
    EXPECT_LE (shared, 16);
    EXPECT_EQ (sounding.size(), 15u) << "nothing is stolen";

    // A freed channel is found again, searching on from the last one taken.
    sounding.erase (sounding.begin() + 4); // channel 6
    next = 10;
    EXPECT_EQ (ExpressiveKeyboard::chooseChannel (sounding, next) + 2, 6);
    EXPECT_EQ (next, 5);
}

TEST (Keyboard, ExpressionValues)
{
    const float keyWidth = 30.0f, semitone = keyWidth * 7.0f / 12.0f;
    EXPECT_EQ (ExpressiveKeyboard::bendValueFor (0.0f, keyWidth), 8192);
    EXPECT_EQ (ExpressiveKeyboard::bendValueFor (semitone, keyWidth), 8192 + 171);
    EXPECT_EQ (ExpressiveKeyboard::bendValueFor (-semitone, keyWidth), 8192 - 171);
    EXPECT_EQ (ExpressiveKeyboard::bendValueFor (48.0f * semitone * 3.0f, keyWidth), 16383);
    EXPECT_EQ (ExpressiveKeyboard::bendValueFor (-48.0f * semitone * 3.0f, keyWidth), 1);
}

TEST (Keyboard, KeyWidthRuleAndZoomLimits)
{
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::keyWidthFor (20.0f, 1.0f, 1000.0f), 20.0f);
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::keyWidthFor (20.0f, 0.0f, 1000.0f), 20.0f) << "zoom 0 counts as 1";
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::keyWidthFor (20.0f, 0.3f, 1000.0f), 8.0f);
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::keyWidthFor (20.0f, 4.0f, 200.0f), 50.0f) << "a quarter of the width";
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::keyWidthFor (20.0f, 4.0f, 20.0f), 8.0f);
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::clampZoom (10.0f), 4.0f);
    EXPECT_FLOAT_EQ (ExpressiveKeyboard::clampZoom (0.01f), 0.35f);

    KeyboardRig k;
    k.keys.setZoomAnchored (2.0f, 300.0f, 60.0f);
    EXPECT_FLOAT_EQ (k.rig.p().keyboardZoom, 2.0f);
    EXPECT_FLOAT_EQ (k.keys.getKeyWidth(), 60.0f);
    EXPECT_NEAR (k.keys.keyAt (300.0f), 60.0f, 1.0f) << "the anchor key stays under the anchor";
    k.keys.setZoomAnchored (100.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (k.rig.p().keyboardZoom, 4.0f);
    EXPECT_LE (k.keys.getKeyWidth(), 840.0f / 4.0f);
}

// Apart from its width and zoom, the keyboard is JUCE's own: it opens on the
// keys JUCE's keyboard opens on, however it is laid out.
TEST (Keyboard, OpensWhereTheStandardKeyboardOpens)
{
    EditorRig rig { false, false };
    juce::MidiKeyboardState state;
    for (const auto [width, keyWidth] : { std::pair { 840, 30.0f }, { 1200, 33.3f }, { 300, 18.0f } })
    {
        ExpressiveKeyboard keys (rig.p(), state, juce::KeyboardComponentBase::horizontalKeyboard);
        keys.setBounds (0, 0, width, 116);
        keys.setBaseKeyWidth (keyWidth);

        juce::MidiKeyboardComponent standard (state, juce::KeyboardComponentBase::horizontalKeyboard);
        standard.setAvailableRange (0, 127);
        standard.setBounds (0, 0, width, 116);
        standard.setKeyWidth (keys.getKeyWidth());
        EXPECT_EQ (keys.getLowestVisibleKey(), standard.getLowestVisibleKey()) << width << " px";
    }
}

// Whatever the width, key width and scroll, every key name drawn lies whole
// on the keyboard and clear of its scroll buttons; the C keys in view that
// have room for their name show it.
TEST (Keyboard, EveryKeysNameIsWholeAndClearOfTheScrollButtons)
{
    EditorRig rig { false, false };
    juce::MidiKeyboardState state;
    struct Case
    {
        int width;
        float keyWidth;
        int lowest;
    };
    const Case cases[] = { { 1600, 30.0f, 0 }, { 1600, 45.0f, 0 },  { 1600, 45.5f, 0 },  { 1389, 26.0f, 0 },
                           { 840, 30.0f, 24 }, { 1200, 33.3f, 60 }, { 300, 18.0f, 100 }, { 1000, 20.0f, 127 } };
    for (const auto& c : cases)
    {
        ExpressiveKeyboard keys (rig.p(), state, juce::KeyboardComponentBase::horizontalKeyboard);
        keys.setBounds (0, 0, c.width, 116);
        keys.setBaseKeyWidth (c.keyWidth);
        keys.setLowestVisibleKey (c.lowest);
        std::vector<juce::Rectangle<float>> buttons;
        for (auto* child : keys.getChildren())
            if (child->isVisible())
                buttons.push_back (child->getBounds().toFloat());
        DrawnTextLog log;
        juce::Image image (juce::Image::ARGB, c.width, 116, true);
        {
            juce::Graphics g (image);
            keys.paintEntireComponent (g, false);
        }
        const auto where = juce::String (c.width) + " px, keys from " + juce::String (c.lowest);
        int named = 0;
        for (const auto& t : log.texts)
        {
            const auto ink = inkBounds (t);
            ++named;
            EXPECT_TRUE (keys.getLocalBounds().toFloat().contains (ink))
                << where << ": " << t.text << " at " << ink.toString();
            for (const auto& b : buttons)
                EXPECT_FALSE (b.intersects (ink))
                    << where << ": " << t.text << " under a scroll button " << b.toString();
        }
        int roomyCs = 0;
        for (int note = 0; note < 128; note += 12)
        {
            auto key = keys.getRectangleForKey (note);
            for (const auto& b : buttons)
                if (b.intersects (key))
                    key = {};
            roomyCs += keys.getLocalBounds().toFloat().contains (key) && ! key.isEmpty() ? 1 : 0;
        }
        EXPECT_GE (named, roomyCs) << where;
    }
}

TEST (Keyboard, AFingerPlaysItsOwnChannelWithExpression)
{
    BRIMVALE_NEEDS_DISPLAY ("keys are hit-tested on the screen");
    KeyboardRig k;
    auto& keys = k.keys;
    const juce::Point<float> down (200.0f, 100.0f);
    const int key = keys.getNoteAndVelocityAtPosition (down).note;
    ASSERT_GE (key, 0);

    keys.mouseDown (mouseEvent (keys, down, down));
    ASSERT_EQ (keys.getNotes().size(), 1u);
    // First send: bend, timbre and pressure, then the note-on.
    ASSERT_EQ (k.sent.size(), 4u);
    EXPECT_TRUE (k.sent[0].isPitchWheel());
    EXPECT_EQ (k.sent[0].getPitchWheelValue(), 8192);
    EXPECT_TRUE (k.sent[1].isControllerOfType (74));
    EXPECT_EQ (k.sent[1].getControllerValue(), (int) std::round ((1.0f - 100.0f / 120.0f) * 127.0f));
    EXPECT_TRUE (k.sent[2].isChannelPressure());
    EXPECT_EQ (k.sent[2].getChannelPressureValue(), 0) << "a mouse has no pressure";
    EXPECT_TRUE (k.sent[3].isNoteOn());
    EXPECT_EQ (k.sent[3].getNoteNumber(), key);
    EXPECT_EQ (k.sent[3].getVelocity(), 100);
    for (auto& m : k.sent)
        EXPECT_EQ (m.getChannel(), 2);

    // Sliding one mean semitone width sends the bend alone.
    k.sent.clear();
    const float semitone = keys.getKeyWidth() * 7.0f / 12.0f;
    keys.mouseDrag (mouseEvent (keys, down.translated (semitone, 0.0f), down));
    ASSERT_EQ (k.sent.size(), 1u);
    EXPECT_EQ (k.sent[0].getPitchWheelValue(), 8363);

    k.sent.clear();
    keys.mouseUp (mouseEvent (keys, down.translated (semitone, 0.0f), down));
    ASSERT_EQ (k.sent.size(), 1u);
    EXPECT_TRUE (k.sent[0].isNoteOff());
    EXPECT_EQ (k.sent[0].getNoteNumber(), key);
    EXPECT_TRUE (keys.getNotes().empty());

    // Outside every key nothing plays.
    k.sent.clear();
    keys.setBounds (0, 0, 20000, 120);
    keys.mouseDown (mouseEvent (keys, { 19990.0f, 60.0f }, { 19990.0f, 60.0f }));
    keys.mouseUp (mouseEvent (keys, { 19990.0f, 60.0f }, { 19990.0f, 60.0f }));
    EXPECT_TRUE (k.sent.empty());
}

TEST (Keyboard, WithoutMpeItIsTheStandardKeyboard)
{
    BRIMVALE_NEEDS_DISPLAY ("keys are hit-tested on the screen");
    KeyboardRig k;
    k.rig.p().mpeEnabled = false;
    auto& keys = k.keys;
    const juce::Point<float> down (200.0f, 100.0f);
    const int key = keys.getNoteAndVelocityAtPosition (down).note;
    keys.mouseDown (mouseEvent (keys, down, down));
    EXPECT_TRUE (k.sent.empty());
    EXPECT_TRUE (k.rig.p().keyboardState.isNoteOn (1, key));
    keys.mouseUp (mouseEvent (keys, down, down));
    EXPECT_FALSE (k.rig.p().keyboardState.isNoteOn (1, key));
}

TEST (Keyboard, ShiftDragZoomsAndSettles)
{
    KeyboardRig k;
    int settled = 0;
    k.keys.onZoomSettled = [&settled] { ++settled; };
    k.rig.p().keyboardZoom = 1.0f;
    const auto shiftLeft =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const juce::Point<float> down (400.0f, 60.0f);
    k.keys.mouseDown (mouseEvent (k.keys, down, down, shiftLeft));
    k.keys.mouseDrag (mouseEvent (k.keys, down.translated (160.0f, 0.0f), down, shiftLeft));
    EXPECT_NEAR (k.rig.p().keyboardZoom, std::exp (1.0f), 1.0e-4f);
    EXPECT_TRUE (k.sent.empty()) << "a zoom plays nothing";
    k.keys.mouseUp (mouseEvent (k.keys, down.translated (160.0f, 0.0f), down, shiftLeft));
    EXPECT_EQ (settled, 1);
}

// Shift with the wheel zooms by exp(1.2 d) about the pointer, d being the
// larger of the two wheel axes; the plain wheel leaves the zoom; a magnify
// gesture zooms by its scale.
TEST (Keyboard, ShiftWheelAndMagnifyZoomAboutThePointer)
{
    KeyboardRig k;
    auto& keys = k.keys;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const juce::Point<float> at (420.0f, 60.0f);
    auto wheel = [] (float x, float y) {
        juce::MouseWheelDetails w {};
        w.deltaX = x;
        w.deltaY = y;
        return w;
    };
    struct Case
    {
        float dx, dy, expected;
    };
    for (auto c : { Case { 0.0f, 0.5f, std::exp (0.6f) }, Case { 0.1f, -0.25f, std::exp (-0.3f) },
                    Case { 0.4f, 0.1f, std::exp (0.48f) } })
    {
        k.rig.p().keyboardZoom = 1.0f;
        keys.setZoomAnchored (1.0f, 0.0f, 36.0f);
        const float keyUnder = keys.keyAt (at.x);
        keys.mouseWheelMove (mouseEvent (keys, at, at, shift), wheel (c.dx, c.dy));
        EXPECT_NEAR (k.rig.p().keyboardZoom, c.expected, 1.0e-4f) << c.dx << " " << c.dy;
        EXPECT_NEAR (keys.keyAt (at.x), keyUnder, 1.0f) << "the key under the pointer stays";
    }

    k.rig.p().keyboardZoom = 1.5f;
    keys.mouseWheelMove (mouseEvent (keys, at, at, {}), wheel (0.0f, 0.5f));
    EXPECT_FLOAT_EQ (k.rig.p().keyboardZoom, 1.5f) << "the plain wheel scrolls";

    keys.mouseMagnify (mouseEvent (keys, at, at, {}), 2.0f);
    EXPECT_FLOAT_EQ (k.rig.p().keyboardZoom, 3.0f);
    keys.mouseMagnify (mouseEvent (keys, at, at, {}), 0.01f);
    EXPECT_FLOAT_EQ (k.rig.p().keyboardZoom, 0.35f);
    EXPECT_TRUE (k.sent.empty()) << "a zoom plays nothing";
}

// Two fingers play two notes until their distance has changed by more than
// max(28, 0.8 key widths); then both notes stop and the fingers zoom the keys
// by the ratio of their distances, the key under their middle staying there.
// Lifted one by one, they play nothing more and the zoom settles at the last.
// With the pinch zoom switched off, the same fingers keep playing.
TEST (Keyboard, APinchStopsBothNotesAndZoomsTheKeys)
{
    BRIMVALE_NEEDS_DISPLAY ("keys are hit-tested on the screen");
    for (const bool pinchZoom : { true, false })
    {
        KeyboardRig k;
        auto& keys = k.keys;
        auto& p = k.rig.p();
        p.pinchZoomEnabled = pinchZoom ? 1 : 0;
        keys.setZoomAnchored (1.0f, 0.0f, 36.0f);
        ASSERT_FLOAT_EQ (keys.getKeyWidth(), 30.0f);
        int settled = 0;
        keys.onZoomSettled = [&settled] { ++settled; };
        const juce::Point<float> a (200.0f, 100.0f), b (400.0f, 100.0f);
        auto at = [&keys] (juce::Point<float> to, juce::Point<float> from) { return mouseEvent (keys, to, from); };
        auto noteOffs = [&k] {
            return std::count_if (k.sent.begin(), k.sent.end(), [] (auto& m) { return m.isNoteOff(); });
        };

        keys.pointerDown (0, at (a, a));
        keys.pointerDown (1, at (b, b));
        ASSERT_EQ (keys.getNotes().size(), 2u) << pinchZoom;

        // 28 px apart from where they began is still playing.
        keys.pointerDrag (1, at (b.translated (28.0f, 0.0f), b));
        EXPECT_EQ (keys.getNotes().size(), 2u) << pinchZoom;
        EXPECT_FLOAT_EQ (p.keyboardZoom, 1.0f);

        const float anchor = keys.keyAt ((a.x + b.x + 60.0f) / 2.0f);
        k.sent.clear();
        keys.pointerDrag (1, at (b.translated (60.0f, 0.0f), b));
        if (! pinchZoom)
        {
            EXPECT_EQ (keys.getNotes().size(), 2u) << "two fingers always play";
            EXPECT_EQ (noteOffs(), 0);
            keys.pointerDrag (1, at ({ 720.0f, 100.0f }, b));
            EXPECT_FLOAT_EQ (p.keyboardZoom, 1.0f);
            EXPECT_EQ (keys.getNotes().size(), 2u);
            continue;
        }
        EXPECT_TRUE (keys.getNotes().empty()) << "both notes stop";
        EXPECT_EQ (noteOffs(), 2);
        EXPECT_FLOAT_EQ (p.keyboardZoom, 1.0f) << "measured from the distance at its start";

        // 260 px apart at the start, 520 now: twice the width.
        k.sent.clear();
        keys.pointerDrag (1, at ({ 720.0f, 100.0f }, b));
        EXPECT_FLOAT_EQ (p.keyboardZoom, 2.0f);
        EXPECT_FLOAT_EQ (keys.getKeyWidth(), 60.0f);
        EXPECT_NEAR (keys.keyAt ((a.x + 720.0f) / 2.0f), anchor, 1.0f) << "the key between the fingers stays";
        keys.pointerDrag (0, at ({ 590.0f, 100.0f }, a));
        EXPECT_FLOAT_EQ (p.keyboardZoom, 0.5f);
        EXPECT_TRUE (k.sent.empty()) << "a pinch plays nothing";

        keys.pointerUp (0, at ({ 590.0f, 100.0f }, a));
        EXPECT_EQ (settled, 0) << "one finger is still down";
        keys.pointerDrag (1, at ({ 300.0f, 60.0f }, b));
        EXPECT_FLOAT_EQ (p.keyboardZoom, 0.5f) << "one finger does not zoom";
        keys.pointerUp (1, at ({ 300.0f, 60.0f }, b));
        EXPECT_EQ (settled, 1);
        EXPECT_TRUE (k.sent.empty()) << "the pinch's fingers play nothing until both are up";
        EXPECT_TRUE (keys.getNotes().empty());

        // Afterwards a finger plays again.
        keys.pointerDown (1, at (b, b));
        EXPECT_EQ (keys.getNotes().size(), 1u);
        keys.pointerUp (1, at (b, b));
    }
}

// The distance a pinch needs grows with the keys: beyond 0.8 key widths once
// that is more than 28 px. A pinch that starts with the fingers closer than
// 20 px measures its zoom from 20 px.
TEST (Keyboard, ThePinchThresholdFollowsTheKeyWidthAndAPinchMeasuresFromAtLeast20Px)
{
    BRIMVALE_NEEDS_DISPLAY ("keys are hit-tested on the screen");
    struct Case
    {
        float zoom, keyWidth, startGap, playingGap, pinchGap, zoomAtPinch, zoomGap, zoomAfter;
    };
    // 60 px keys: 48 px of change still plays, 49 px pinches, then 297 px apart
    // zoom by 297 / 249. 30 px keys: fingers 50 px apart brought to 10 px
    // pinch as if from 20 px, halving the zoom; 40 px apart double it.
    for (const auto c : { Case { 2.0f, 60.0f, 200.0f, 248.0f, 249.0f, 2.0f, 297.0f, 2.0f * 297.0f / 249.0f },
                          Case { 1.0f, 30.0f, 50.0f, 22.0f, 10.0f, 0.5f, 40.0f, 2.0f } })
    {
        KeyboardRig k;
        auto& keys = k.keys;
        auto& p = k.rig.p();
        p.pinchZoomEnabled = 1;
        keys.setZoomAnchored (c.zoom, 0.0f, 36.0f);
        ASSERT_FLOAT_EQ (keys.getKeyWidth(), c.keyWidth);
        const juce::Point<float> a (200.0f, 100.0f), b (200.0f + c.startGap, 100.0f);
        auto at = [&keys] (juce::Point<float> to, juce::Point<float> from) { return mouseEvent (keys, to, from); };
        keys.pointerDown (0, at (a, a));
        keys.pointerDown (1, at (b, b));
        ASSERT_EQ (keys.getNotes().size(), 2u) << c.keyWidth;
        keys.pointerDrag (1, at ({ a.x + c.playingGap, 100.0f }, b));
        EXPECT_EQ (keys.getNotes().size(), 2u) << c.keyWidth;
        keys.pointerDrag (1, at ({ a.x + c.pinchGap, 100.0f }, b));
        EXPECT_TRUE (keys.getNotes().empty()) << c.keyWidth;
        EXPECT_FLOAT_EQ (p.keyboardZoom, c.zoomAtPinch) << c.keyWidth;
        keys.pointerDrag (1, at ({ a.x + c.zoomGap, 100.0f }, b));
        EXPECT_NEAR (p.keyboardZoom, c.zoomAfter, 1.0e-4f) << c.keyWidth;
        keys.pointerUp (1, at ({ a.x + c.zoomGap, 100.0f }, b));
        keys.pointerUp (0, at (a, a));
    }
}

//==============================================================================
TEST (KeyboardControls, HeightHandleAndZoomToggle)
{
    EXPECT_EQ (KeyboardHeightHandle::heightAfterDrag (120, -30.0f), 150) << "dragging up makes it taller";
    EXPECT_EQ (KeyboardHeightHandle::heightAfterDrag (120, 500.0f), 1) << "never below 1";
    EXPECT_EQ (KeyboardHeightHandle::heightAfterDrag (120, 0.4f), 120);

    KeyboardHeightHandle handle;
    EXPECT_EQ (handle.getMouseCursor(), juce::MouseCursor()) << "the grip keeps the ordinary pointer";
    // A drag measures from the height the keyboard had at the press, though
    // every step of it changes that height at once.
    int keyboardHeight = 120, asked = -5;
    handle.getHeight = [&keyboardHeight] { return keyboardHeight; };
    handle.setHeight = [&keyboardHeight, &asked] (int h) { keyboardHeight = asked = h; };
    handle.setSize (100, 20);
    const juce::Point<float> press (50.0f, 10.0f);
    handle.mouseDown (mouseEvent (handle, press, press));
    struct Step
    {
        float dy;
        int height;
    };
    for (const auto step : { Step { -30.0f, 150 }, Step { -50.0f, 170 }, Step { -49.6f, 170 }, Step { 20.0f, 100 },
                             Step { 500.0f, 1 }, Step { 0.0f, 120 } })
    {
        handle.mouseDrag (mouseEvent (handle, press.translated (13.0f, step.dy), press));
        EXPECT_EQ (asked, step.height) << "dragged by " << step.dy;
    }
    keyboardHeight = 40;
    handle.mouseDown (mouseEvent (handle, press, press));
    handle.mouseDrag (mouseEvent (handle, press.translated (0.0f, -10.0f), press));
    EXPECT_EQ (asked, 50) << "a new press starts from the height then";

    handle.mouseDoubleClick (mouseEvent (handle, {}, {}));
    EXPECT_EQ (asked, 0) << "back to the automatic height";

    const auto pill20 = KeyZoomToggle::pillBounds (26.0f, 20.0f);
    EXPECT_FLOAT_EQ (pill20.getY(), 4.4f);
    EXPECT_FLOAT_EQ (pill20.getHeight(), 11.2f);
    EXPECT_FLOAT_EQ (pill20.getWidth(), 24.0f);
    const auto pill4 = KeyZoomToggle::pillBounds (26.0f, 4.0f);
    EXPECT_FLOAT_EQ (pill4.getY(), 1.0f);
    EXPECT_FLOAT_EQ (pill4.getHeight(), 2.0f);

    KeyZoomToggle toggle;
    toggle.setSize (26, 16);
    int toggled = 0;
    toggle.onToggle = [&toggled] { ++toggled; };
    toggle.mouseUp (mouseEvent (toggle, { 30.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_EQ (toggled, 0) << "released outside";
    toggle.mouseUp (mouseEvent (toggle, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_EQ (toggled, 1);

    // Not hovered: the grip in its dim cyan; the pill filled cyan when on and
    // dark when off, its double arrow dark on the cyan and cyan on the dark.
    const auto paintedAt = [] (juce::Component& c, std::initializer_list<juce::Point<int>> points) {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g (image);
            c.paint (g);
        }
        std::vector<juce::Colour> seen;
        for (auto p : points)
            seen.push_back (image.getPixelAt (p.x, p.y));
        return seen;
    };
    const auto near = [] (juce::Colour seen, juce::Colour want) {
        return std::abs (seen.getAlpha() - want.getAlpha()) <= 3 && std::abs (seen.getRed() - want.getRed()) <= 3
               && std::abs (seen.getGreen() - want.getGreen()) <= 3 && std::abs (seen.getBlue() - want.getBlue()) <= 3;
    };
    // Centred in the grip itself, whatever height the keyboard has.
    for (const int keyboardHeight : { 0, 300 })
    {
        handle.getHeight = [keyboardHeight] { return keyboardHeight; };
        const auto seen = paintedAt (handle, { { 50, 10 }, { 50, 3 } });
        EXPECT_TRUE (near (seen[0], juce::Colour (0xd94fc3f7))) << keyboardHeight;
        EXPECT_EQ (seen[1].getAlpha(), 0) << "8 pixels high, centred";
    }

    toggle.setSize (40, 20);
    for (const bool on : { true, false })
    {
        toggle.isOn = [on] { return on; };
        const auto seen = paintedAt (toggle, { { 20, 10 }, { 12, 10 } });
        const auto pill = on ? juce::Colour (0xff4fc3f7).withAlpha (0.88f) : juce::Colour (0xcc15191f);
        EXPECT_TRUE (near (seen[0], pill)) << on << " " << seen[0].toDisplayString (true);
        if (on)
            EXPECT_LT (seen[1].getRed() + 20, seen[0].getRed()) << "a dark arrow on the cyan";
        else
            EXPECT_GT (seen[1].getBlue(), seen[0].getBlue() + 20) << "a cyan arrow on the dark";
    }
}
