// The tempo box: its text, the drag with its dead zone, the typing window and
// the host's tempo.

#include "GuiTestSupport.h"

using namespace brimvale::test;
using BpmBox = BrimvaleZuzaderAudioProcessorEditor::BpmBox;

TEST (TempoBox, TextOfATempo)
{
    // The text rounds to one decimal and drops a zero one: 120.04 becomes 120.0 and shows as 120,
    // while 133.46 shows as 133.5.
    const std::pair<double, const char*> cases[] = {
        { 120.0, "120 BPM" },    { 120.04, "120 BPM" }, { 119.96, "120 BPM" }, { 99.5, "99.5 BPM" },
        { 133.46, "133.5 BPM" }, { 20.0, "20 BPM" },    { 400.0, "400 BPM" },  { 87.26, "87.3 BPM" },
    };
    for (auto& [bpm, text] : cases)
        EXPECT_EQ (BpmBox::formatTempo (bpm), text) << bpm;
}

TEST (TempoBox, DragSteps)
{
    struct Case
    {
        const char* name;
        double start;
        float dx, dy;
        // alreadyDragging switches the dead zone off, so a single pixel is enough to change the
        // tempo.
        bool shift, alreadyDragging;
        // 0 can stand for no result because a real tempo never falls below 20.
        double expected; // 0: nothing happens
    };
    // Right and up both raise the tempo, by 0.25 BPM a pixel or 0.05 with Shift, rounded to one
    // decimal. So 40 right and 40 up are 80 pixels, which add 20, or 4 with Shift, and one pixel
    // gives 120.25, rounded to 120.3.
    const Case cases[] = {
        { "three pixels right and up change nothing", 120.0, 2.0f, -1.0f, false, false, 0.0 },
        { "the fourth pixel starts the drag", 120.0, 0.0f, -4.0f, false, false, 121.0 },
        { "down lowers", 120.0, 0.0f, 4.0f, false, false, 119.0 },
        { "once dragging every pixel counts", 120.0, 1.0f, 0.0f, false, true, 120.3 },
        { "40 right and 40 up", 120.0, 40.0f, -40.0f, false, false, 140.0 },
        { "the same with Shift", 120.0, 40.0f, -40.0f, true, false, 124.0 },
        { "far down stops at 20", 120.0, 0.0f, 5000.0f, false, false, 20.0 },
        { "far up stops at 400", 120.0, 0.0f, -5000.0f, false, false, 400.0 },
        { "half pixels round each way", 120.0, 3.6f, -0.4f, false, false, 121.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both axes are folded into one signed pixel count first; the dead zone is judged on that
        // sum, so 2 right and 1 up make 3 and still do nothing.
        const int d = BpmBox::dragDistance (c.dx, c.dy);
        const auto tempo = BpmBox::tempoAfterDrag (c.start, d, c.shift, c.alreadyDragging);
        if (c.expected == 0.0)
            EXPECT_FALSE (tempo.has_value());
        else
        {
            // This has to be an ASSERT, as reading an empty optional on the next line would be
            // undefined.
            ASSERT_TRUE (tempo.has_value());
            EXPECT_NEAR (*tempo, c.expected, 1.0e-9);
        }
    }
}

TEST (TempoBox, TypedTempos)
{
    // Typing keeps two decimals, one more than the button shows. A value outside 20 to 400 is
    // refused, not clamped as in a drag; the limits themselves are accepted, and so are spaces
    // around the number.
    const std::pair<const char*, double> cases[] = {
        { "133.456", 133.46 }, { "20", 20.0 }, { "400", 400.0 }, { " 90.5 ", 90.5 }, { "401", 0.0 },
        { "19.99", 0.0 },      { "abc", 0.0 }, { "", 0.0 },      { "-120", 0.0 },
    };
    for (auto& [text, expected] : cases)
    {
        const auto tempo = BpmBox::parseTypedTempo (text);
        if (expected == 0.0)
            EXPECT_FALSE (tempo.has_value()) << text;
        else
        {
            ASSERT_TRUE (tempo.has_value()) << text;
            EXPECT_NEAR (*tempo, expected, 1.0e-9) << text;
        }
    }
}

TEST (TempoBox, DraggingSetsThePatchTempoAndAClickAfterADragOpensNothing)
{
    EditorRig rig;
    auto& box = rig.e().tempoBox;
    box.setBounds (0, 0, 80, 22);
    rig.p().patchTempo = 120.0;

    // Every event below passes this press point too, since the drag is measured from it.
    const juce::Point<float> down (40.0f, 11.0f);
    box.mouseDown (mouseEvent (box, down, down));
    box.mouseDrag (mouseEvent (box, down.translated (0.0f, -2.0f), down));
    EXPECT_DOUBLE_EQ (rig.p().patchTempo.load(), 120.0) << "inside the dead zone";
    // Four pixels from the press leave the dead zone, and all four count: 120 + 4 x 0.25 = 121.
    box.mouseDrag (mouseEvent (box, down.translated (0.0f, -4.0f), down));
    EXPECT_DOUBLE_EQ (rig.p().patchTempo.load(), 121.0);
    // The distance counts from the press and the tempo held then, not from the last step: 120 + 80
    // x 0.25 = 140, where adding to the 121 already set would give 141.
    box.mouseDrag (mouseEvent (box, down.translated (40.0f, -40.0f), down));
    EXPECT_DOUBLE_EQ (rig.p().patchTempo.load(), 140.0);
    EXPECT_EQ (box.getButtonText(), "140 BPM");
    box.mouseUp (mouseEvent (box, down.translated (40.0f, -40.0f), down));
    EXPECT_EQ (box.getTypingWindow(), nullptr);
}

TEST (TempoBox, TheHostTempoIsShownDimmedAndCannotBeChanged)
{
    EditorRig rig;
    auto& box = rig.e().tempoBox;
    box.setBounds (0, 0, 80, 22);
    rig.p().patchTempo = 120.0;
    rig.p().currentTempo = 98.0;
    // This flag makes the box show currentTempo in place of patchTempo; the fields are set
    // directly here, so refresh() has to be called before the text follows.
    rig.p().hostTempoValid = true;
    box.refresh();
    EXPECT_EQ (box.getButtonText(), "98 BPM");
    EXPECT_FLOAT_EQ (box.getAlpha(), 0.6f);

    const juce::Point<float> down (40.0f, 11.0f);
    box.mouseDown (mouseEvent (box, down, down));
    // With the patch tempo in charge, 50 pixels up would give 132.5.
    box.mouseDrag (mouseEvent (box, down.translated (0.0f, -50.0f), down));
    box.mouseUp (mouseEvent (box, down, down));
    EXPECT_DOUBLE_EQ (rig.p().patchTempo.load(), 120.0);
    EXPECT_EQ (box.getTypingWindow(), nullptr);

    // The patch tempo was never touched, so the box returns to it at full opacity once the host's
    // is no longer valid.
    rig.p().hostTempoValid = false;
    box.refresh();
    EXPECT_EQ (box.getButtonText(), "120 BPM");
    EXPECT_FLOAT_EQ (box.getAlpha(), 1.0f);
}

TEST (TempoBox, ATapOpensTheTypingWindow)
{
    BRIMVALE_NEEDS_DISPLAY ("the typing window needs a display");
    EditorRig rig;
    auto& box = rig.e().tempoBox;
    box.setBounds (0, 0, 80, 22);
    rig.p().patchTempo = 120.0;

    const juce::Point<float> at (30.0f, 10.0f);
    // A press and release with no drag between them count as a tap.
    box.mouseDown (mouseEvent (box, at, at));
    box.mouseUp (mouseEvent (box, at, at));
    auto* window = box.getTypingWindow();
    ASSERT_NE (window, nullptr);
    // The field starts with a plain number that keeps its decimal, not with the button's text.
    EXPECT_EQ (window->getTextEditorContents ("bpm"), "120.0");
    window->getTextEditor ("bpm")->setText ("133.456");
    // The result 1 is passed in directly, as if the window had been confirmed; it stores the tempo
    // and closes the window.
    box.finishTyping (1);
    EXPECT_EQ (box.getTypingWindow(), nullptr);
    // The patch keeps both decimals although the button shows only one.
    EXPECT_DOUBLE_EQ (rig.p().patchTempo.load(), 133.46);
    EXPECT_EQ (box.getButtonText(), "133.5 BPM");

    box.mouseDown (mouseEvent (box, at, at));
    box.mouseUp (mouseEvent (box, at, at));
    ASSERT_NE (box.getTypingWindow(), nullptr);
    box.getTypingWindow()->getTextEditor ("bpm")->setText ("401");
    // 401 is out of range, so confirming it leaves the earlier tempo in place.
    box.finishTyping (1);
    EXPECT_DOUBLE_EQ (rig.p().patchTempo.load(), 133.46);

    // A release outside the box opens nothing.
    box.mouseDown (mouseEvent (box, at, at));
    // The box is 80 pixels wide, so x = 95 lies outside it.
    box.mouseUp (mouseEvent (box, { 95.0f, 10.0f }, at));
    EXPECT_EQ (box.getTypingWindow(), nullptr);
    drainMessages();
}

TEST (TempoBox, ADragOnTheTempoBoxLeavesTheToolbarWhereItIs)
{
    BRIMVALE_NEEDS_DISPLAY ("the drag goes through the window's own mouse handling");
    EditorRig rig;
    auto& e = rig.e();
    e.setSize (700, 700); // the toolbar scrolls
    auto& strip = e.toolbar;
    auto& box = e.tempoBox;
    ASSERT_TRUE (box.isVisible());
    ASSERT_GT (strip.content.getWidth(), strip.port.getWidth());
    // Scrolled to its end, so a drag to the right could move it back.
    strip.port.setViewPosition (strip.content.getWidth() - strip.port.getWidth(), 0);
    const auto viewBefore = strip.port.getViewPosition();
    // The drag below runs 60 pixels to the right, so the strip needs more than that to scroll
    // back, or a wrong scroll could be cut short at 0.
    ASSERT_GT (viewBefore.x, 60);
    rig.p().patchTempo = 120.0;

    e.setVisible (true);
    // Only a component on the desktop has a peer, and the events must enter there to be routed as
    // real mouse input is, with the toolbar able to react as well.
    e.addToDesktop (0);
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer takes positions in the editor's coordinates, not the box's.
    const auto start = e.getLocalPoint (&box, box.getLocalBounds().getCentre()).toFloat();
    ASSERT_TRUE (e.getLocalBounds().toFloat().contains (start));
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    juce::int64 time = juce::Time::currentTimeMillis();
    // The order matters: a move without a button puts the mouse over the box, then come the press,
    // twelve moves with the button held and the release, each with a later time.
    peer->handleMouseEvent (source, start, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, start, held, 1.0f, 0.0f, time += 10);
    for (int step = 1; step <= 12; ++step)
        peer->handleMouseEvent (source, start.translated (5.0f * step, 0.0f), held, 1.0f, 0.0f, time += 10);
    peer->handleMouseEvent (source, start.translated (60.0f, 0.0f), {}, 0.0f, 0.0f, time += 10);
    drainMessages();

    // 60 pixels at 0.25 BPM make 135 in full, so 130 leaves some slack while still proving that
    // the box got the drag.
    EXPECT_GT (rig.p().patchTempo.load(), 130.0) << "the drag reached the tempo box";
    EXPECT_EQ (strip.port.getViewPosition(), viewBefore);
    e.removeFromDesktop();
}
