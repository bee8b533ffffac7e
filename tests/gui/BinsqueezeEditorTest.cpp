// Binsqueeze's window: it opens in the full-size view at its record's size,
// lays its panel out at the default and the smallest size, follows the theme
// at once, reports the side input's use, and draws the curve where the
// pointer was, through the curve shift.

#include "hosted/binsqueeze/BinsqueezeEditor.h"
#include "GuiTestSupport.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_binsqueeze::BinsqueezeAudioProcessor;
using Editor = brvl_binsqueeze::BinsqueezeAudioProcessorEditor;

namespace
{
// Takes the value in the parameter's own units (a mode number, a ratio, bins of shift as a
// percentage) and normalises it first, because setValueNotifyingHost expects 0 to 1. The id must
// name an existing parameter, as the pointer is used without a check.
void setPlain (BinsqueezeAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

// Goes the way a user does: a card for the module, the full-size view opened from that card, then
// the view's own return button.
TEST (BinsqueezeEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.binsqueeze", 100, 100);
    // The id is needed below to open the view, so the test stops here if no module was added.
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    // Sampling every seventh pixel both ways is enough to tell a drawn window from a blank one.
    // The set keeps each colour once, so its size is the number of distinct colours met.
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    EXPECT_TRUE (colours.count (0xFF141618) > 0) << "the dark background";
    e.fullView->getReturnButton().onClick();
    // Runs whatever the click has posted to the message queue before the view is expected to be
    // gone.
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (BinsqueezeEditor, LaysOutItsPanelAtTheDefaultAndTheSmallestSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    BinsqueezeAudioProcessor p;
    Editor editor (p);
    EXPECT_EQ (editor.getWidth(), 1240);
    // 1240 by 780 is the reference for the pixel positions that follow; at this height the layout
    // scale is 1.
    EXPECT_EQ (editor.getHeight(), 780);
    EXPECT_EQ (editor.titleLabel().getBounds(), juce::Rectangle<int> (12, 12, 227, 24));
    EXPECT_EQ (editor.sectionHeader (0).getBounds(), juce::Rectangle<int> (12, 42, 316, 16));
    // The union of label and slider is the knob's whole cell, so the check does not depend on how
    // the cell is divided between them. The cell is 79 wide, a quarter of the 316-pixel section.
    EXPECT_EQ (
        editor.knob (Editor::gainKnob).label.getBounds().getUnion (editor.knob (Editor::gainKnob).slider.getBounds()),
        juce::Rectangle<int> (12, 167, 79, 84));
    // This cell is 63 wide, a fifth of 316 rounded down. It ends at y = 578, six pixels above the
    // status line.
    EXPECT_EQ (
        editor.knob (Editor::matchKnob).label.getBounds().getUnion (editor.knob (Editor::matchKnob).slider.getBounds()),
        juce::Rectangle<int> (12, 494, 63, 84));
    EXPECT_EQ (editor.statusLabel().getBounds(), juce::Rectangle<int> (12, 584, 316, 14));
    EXPECT_EQ (editor.button (Editor::resetButton).getBounds(), juce::Rectangle<int> (97, 640, 53, 22));
    // One row below Reset: 640 + 22 for the button + 6 for the gap = 668.
    EXPECT_EQ (editor.button (Editor::deltaButton).getBounds(), juce::Rectangle<int> (97, 668, 41, 22));

    // The scale follows the height over 780: 663 / 780 = 0.85 and 1248 / 780 = 1.6. At 1600 the
    // quotient would be about 2.05, so the expected 1.6 shows the upper limit.
    for (auto [height, scale] : { std::pair { 663, 0.85f }, { 1248, 1.6f }, { 1600, 1.6f } })
    {
        editor.setSize (1240, height);
        EXPECT_FLOAT_EQ (editor.getUiScale(), scale) << height;
    }
    // The smallest size: the rows of buttons stay whole and centred on a
    // CURVE row that has run short.
    editor.setSize (940, 560);
    EXPECT_EQ (editor.panelWidth(), 289);
    const auto first = editor.button (Editor::resetButton).getBounds();
    const auto second = editor.button (Editor::lightButton).getBounds();
    EXPECT_EQ (first.getHeight(), 18);
    EXPECT_EQ (second.getHeight(), 18);
    EXPECT_EQ (second.getY() - first.getBottom(), 5);
    const auto shift =
        editor.knob (Editor::shiftKnob).label.getBounds().getUnion (editor.knob (Editor::shiftKnob).slider.getBounds());
    // The cell has shrunk from the 84 pixels of the knobs checked above to 36, less than the two
    // button rows need: 18 + 5 + 18 = 41.
    EXPECT_EQ (shift.getHeight(), 36);
    // The rows are 5 pixels taller than the cell. Centred, they stand out 2 above and 3 below it.
    EXPECT_EQ (second.getBottom() - shift.getBottom(), 3);
    EXPECT_GT (editor.curveArea().getWidth(), 0);
}

// The theme is kept in the processor, so it has to outlive the editor that changed it. The inner
// block destroys the first editor before the second one is built from the same processor.
TEST (BinsqueezeEditor, TheLightButtonRecoloursEverythingAndANewEditorKeepsTheTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor draws with its look-and-feel");
    BinsqueezeAudioProcessor p;
    {
        Editor editor (p);
        auto& lnf = editor.getBinsqueezeLookAndFeel();
        EXPECT_EQ (lnf.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFF2D2E30));
        // Asked through the box as well as the look-and-feel: a colour set on the component itself
        // would win over the look-and-feel's and could stay behind when the theme changes.
        EXPECT_EQ (editor.comboBox (0).findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFF2D2E30));
        editor.button (Editor::lightButton).triggerClick();
        // triggerClick only posts the click; without running the queue the theme would still be
        // the dark one below.
        drainMessages();
        EXPECT_TRUE (p.isLightMode());
        EXPECT_EQ (lnf.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFFFBFCFD));
        EXPECT_EQ (editor.comboBox (0).findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFFFBFCFD));
        EXPECT_EQ (editor.titleLabel().findColour (juce::Label::textColourId), juce::Colour (0xFF2F86D6));
    }
    Editor again (p);
    // Nothing is clicked in this editor, so the button's state and the colours must come from its
    // constructor reading the processor.
    EXPECT_TRUE (again.button (Editor::lightButton).getToggleState());
    EXPECT_EQ (again.getBinsqueezeLookAndFeel().findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xFFFBFCFD));
    const auto image = again.createComponentSnapshot ({ 600, 300, 40, 40 });
    // Pixel (5, 5) of the snapshot is (605, 305) in the editor, inside the curve view. The alpha
    // bits are forced on so that only red, green and blue are compared.
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB() | 0xFF000000u, 0xFFFBFCFDu); // clear of every grid line
}

// No audio and no side input reach the processor here, so the modes that want one must ask for it.
// The side link knob is enabled in each case that uses the side input, through the mode or through
// morph; match goes with mode 1 and clarity with morph.
TEST (BinsqueezeEditor, TheStatusLineAndTheEnabledKnobsFollowModeAndMorph)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    BinsqueezeAudioProcessor p;
    Editor editor (p);
    struct Case
    {
        float mode, morph;
        const char* status;
        bool match, clarity, scLink;
    };
    for (const auto& c : { Case { 0, 0, "Sidechain unused in Level Curve mode", false, false, false },
                           Case { 1, 0, "No sidechain - use one in your DAW!", true, false, true },
                           Case { 2, 0, "No sidechain - use one in your DAW!", false, false, true },
                           Case { 0, 1, "Morph needs a sidechain - use one in your DAW!", false, true, true } })
    {
        setPlain (p, "mode", c.mode);
        setPlain (p, "morphAmount", c.morph);
        // The status and the enabled states are read only after this call, which brings the new
        // parameter values into the editor.
        editor.refreshFromProcessor();
        EXPECT_EQ (editor.statusLabel().getText(), c.status) << c.mode << " " << c.morph;
        EXPECT_EQ (editor.knob (Editor::matchKnob).slider.isEnabled(), c.match);
        EXPECT_EQ (editor.knob (Editor::clarityKnob).slider.isEnabled(), c.clarity);
        EXPECT_EQ (editor.knob (Editor::scLinkKnob).slider.isEnabled(), c.scLink);
    }
}

TEST (BinsqueezeEditor, StrokesLandWhereThePointerWasThroughTheCurveShift)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's curve view");
    BinsqueezeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    setPlain (p, "curveShift", 10.0f);
    // 10 percent of 1024 is 102.4, cut to 102 bins. The stored bins expected below are worked out
    // from this number, so a different shift ends the test here.
    ASSERT_EQ (p.getCurveShiftBins(), 102);

    // Room for 4097 values, though the curve has 1025 bins at the size used here; the bins beyond
    // those are not looked at one by one.
    std::vector<float> curve (4097);
    // Returns a copy, so a result kept from one stroke is not overwritten when the next one is
    // read into the shared buffer.
    const auto stored = [&] {
        p.copyCurve (curve.data(), 4097);
        return curve;
    };
    const float y = editor.dbToY (-20.0f);
    // The stored bin is the display bin less the shift, wrapped over 1025 bins: 200 - 102 = 98,
    // and 50 - 102 = -52, which becomes -52 + 1025 = 973.
    for (auto [displayBin, storedBin] : { std::pair { 200, 98 }, { 50, 973 } })
    {
        p.setCurveFlat (-45.0f);
        // The pixel column that maps to this display bin.
        float x = (float) editor.panelWidth();
        // Walks right from the curve's left edge in steps much finer than a pixel, so that no bin
        // is stepped over; the assertion after the loop confirms that the wanted bin was hit.
        while (editor.xToBin (x) < displayBin)
            x += 0.05f;
        ASSERT_EQ (editor.xToBin (x), displayBin);
        // Both ends are the same point, as for a click without a drag, and one bin must still be
        // written.
        editor.drawSegment (x, y, x, y);
        const auto c = stored();
        EXPECT_NEAR (c[(size_t) storedBin], -20.0f, 1.0e-3f) << displayBin;
        // The bin with the display's own number stays flat, which shows that the stroke was
        // shifted and not written to both places.
        EXPECT_FLOAT_EQ (c[(size_t) displayBin], -45.0f) << displayBin;
        editor.refreshFromProcessor();
        // Reading for display applies the shift the other way, so the level turns up again under
        // the pointer.
        EXPECT_NEAR (editor.displayedCurve()[(size_t) displayBin], -20.0f, 1.0e-3f);
    }

    // A stroke across the wrap point is written as two ramps, and drawn
    // right to left it stores the same as left to right.
    setPlain (p, "curveShift", 0.0f);
    const float xa = editor.binToX (300), xb = editor.binToX (600);
    const float ya = editor.dbToY (-10.0f), yb = editor.dbToY (-70.0f);
    p.setCurveFlat (-45.0f);
    editor.drawSegment (xa, ya, xb, yb);
    const auto forwards = stored();
    // Flat again before the second stroke; otherwise what the first one left could make the
    // comparison pass.
    p.setCurveFlat (-45.0f);
    editor.drawSegment (xb, yb, xa, ya);
    EXPECT_EQ (stored(), forwards);

    // Display bins 500 to 511 are stored at 1013 to 1024, and 512 to 520 at 0 to 8. The checks
    // take both ends of each piece, then bin 9 as the first one past the stroke.
    setPlain (p, "curveShift", 50.0f); // 512 bins
    p.setCurveFlat (-45.0f);
    editor.drawSegment (editor.binToX (500), ya, editor.binToX (520), ya);
    const auto wrapped = stored();
    EXPECT_NEAR (wrapped[1013], -10.0f, 0.01f); // display 500
    EXPECT_NEAR (wrapped[1024], -10.0f, 0.01f);
    EXPECT_NEAR (wrapped[0], -10.0f, 0.01f);
    EXPECT_NEAR (wrapped[8], -10.0f, 0.01f); // display 520
    EXPECT_FLOAT_EQ (wrapped[9], -45.0f);
}

TEST (BinsqueezeEditor, TheLegendListsWhatIsDrawnAndTheReadoutWhatLiesUnderThePointer)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's curve view");
    BinsqueezeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    struct Case
    {
        float mode, morph, downRatio, upRatio;
        bool output, reduction, sidechain;
        std::vector<juce::String> entries;
    };
    // The threshold entries depend on the ratios: 4 lists one, 1 does not, and 1.004 is still near
    // enough to 1 to list none. The two reduction entries go with their button alone, so "Turned
    // up" is listed even at an upwards ratio of 1. The sidechain entry needs its button and also a
    // mode or morph that uses the side input.
    const Case cases[] = {
        { 0,
          0,
          4,
          1,
          true,
          true,
          true,
          { "Input spectrum", "Output (input + reduction)", "Turned down", "Turned up", "Target curve (drawn)",
            "Downwards threshold" } },
        { 0, 0, 4, 1, false, false, true, { "Input spectrum", "Target curve (drawn)", "Downwards threshold" } },
        // Morph lends the side input its place in the legend, even in Level Curve.
        { 0,
          0.5f,
          1,
          2,
          false,
          false,
          true,
          { "Input spectrum", "Sidechain", "Target curve (drawn)", "Upwards threshold" } },
        { 2,
          0,
          1.004f,
          1,
          true,
          false,
          false,
          { "Input spectrum", "Output (input + reduction)", "Target curve (drawn)" } },
        { 1,
          0,
          2,
          3,
          false,
          true,
          true,
          { "Input spectrum", "Turned down", "Turned up", "Sidechain", "Target curve (drawn)", "Downwards threshold",
            "Upwards threshold" } },
    };
    for (const auto& c : cases)
    {
        setPlain (p, "mode", c.mode);
        setPlain (p, "morphAmount", c.morph);
        setPlain (p, "downRatio", c.downRatio);
        setPlain (p, "upRatio", c.upRatio);
        editor.button (Editor::outputButton).setToggleState (c.output, juce::sendNotificationSync);
        editor.button (Editor::reductionButton).setToggleState (c.reduction, juce::sendNotificationSync);
        editor.button (Editor::sidechainButton).setToggleState (c.sidechain, juce::sendNotificationSync);
        std::vector<juce::String> texts;
        for (const auto& entry : editor.legendEntries())
        {
            // Nothing refreshes the editor between setting the state and this loop, so the legend
            // must follow the parameters and buttons as they are now. Order counts, since the
            // lists are compared entry by entry.
            texts.push_back (entry.text);
            EXPECT_EQ (entry.dashed, texts.back().endsWith ("threshold")) << entry.text;
        }
        EXPECT_EQ (texts, c.entries) << c.mode << " " << c.morph;
    }

    // Bin 101 at 48 kHz and 1025 bins lies at 2367.19 Hz.
    p.setCurveRamp (101, 101, -20.0f, -20.0f);
    editor.refreshFromProcessor();
    editor.hoverAt ({ editor.binToX (101), 100.0f });
    // No block has been processed, so the input reads -100.0 and the gain reduction 0.0. Only the
    // curve's level comes from the ramp set above.
    EXPECT_EQ (editor.readoutText(), "2.37 kHz   bin 101   in -100.0 dB   curve -20.0 dB   gr 0.0 dB");
    editor.hoverAt ({ editor.binToX (5), 100.0f });
    // Bin 5 lies at 5 x 48000 / 2048 = 117.19 Hz. Here the readout gives Hz with one decimal,
    // where bin 101 was given in kHz with two. The one-bin ramp at 101 has left this bin at -45
    // dB.
    EXPECT_EQ (editor.readoutText(), "117.2 Hz   bin 5   in -100.0 dB   curve -45.0 dB   gr 0.0 dB");
    // "Tilt +" lowers what lies below 1 kHz, "Reset" brings -45 dB back.
    editor.button (Editor::tiltUpButton).triggerClick();
    drainMessages();
    editor.refreshFromProcessor();
    // The pointer still rests on bin 5, about 3.09 octaves below 1 kHz. The drop of 4.6 dB there
    // amounts to some 1.5 dB per octave.
    EXPECT_TRUE (editor.readoutText().contains ("curve -49.6 dB")) << editor.readoutText();
    editor.button (Editor::resetButton).triggerClick();
    drainMessages();
    editor.refreshFromProcessor();
    EXPECT_TRUE (editor.readoutText().contains ("curve -45.0 dB"));

    // Over the panel, or after the pointer has left, no readout.
    editor.mouseMove (mouseEvent (editor, { 100.0f, 100.0f }, { 100.0f, 100.0f }));
    // x = 100 lies over the 328-pixel panel, while x = 800 below lies over the curve.
    EXPECT_TRUE (editor.readoutText().isEmpty());
    editor.mouseMove (mouseEvent (editor, { 800.0f, 100.0f }, { 800.0f, 100.0f }));
    EXPECT_FALSE (editor.readoutText().isEmpty());
    editor.mouseExit (mouseEvent (editor, { 800.0f, 100.0f }, { 800.0f, 100.0f }));
    EXPECT_TRUE (editor.readoutText().isEmpty());

    // The Delta banner, in the turned-down colour, shows only while Delta is on.
    const auto bannerPixels = [&editor] {
        // Counts reddish pixels in a strip 200 wide and 16 high, just right of the panel. The
        // loose limits on each channel also take in the softened edges of the letters.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        const int x0 = editor.panelWidth() + 10;
        int count = 0;
        for (int y = 10; y < 26; ++y)
            for (int x = x0; x < x0 + 200; ++x)
            {
                const auto px = image.getPixelAt (x, y);
                count += px.getRed() > 180 && px.getGreen() < 140 && px.getBlue() < 130 ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ (bannerPixels(), 0);
    // With a synchronous notification the button's handlers have run when this returns, so no
    // queue has to be drained, unlike after triggerClick.
    editor.button (Editor::deltaButton).setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (bannerPixels(), 20) << "\"Delta mode: Hear difference only\"";
}

// A stroke with the right button sets every bin it sweeps to -45 dB, where
// the pointer is; a stroke with Alt held paints the level of the press
// point across every bin it sweeps; either ends with the button's release,
// and the next plain stroke draws its own levels again.
TEST (BinsqueezeEditor, TheRightButtonErasesAndAltHoldsThePressLevel)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's curve view");
    BinsqueezeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    // Without a shift, display and stored bins have the same numbers, so the curve can be indexed
    // by the bin under the pointer.
    ASSERT_EQ (p.getCurveShiftBins(), 0);
    std::vector<float> curve (4097);
    const auto stored = [&] {
        p.copyCurve (curve.data(), 4097);
        return curve;
    };
    const auto at = [&] (int bin, float db) { return juce::Point<float> (editor.binToX (bin), editor.dbToY (db)); };
    // Plays a whole gesture: press at the first point, a drag to each further one, release at the
    // last. The press point and the modifiers go along with every event, and the release lets the
    // next stroke start afresh.
    const auto stroke = [&] (juce::ModifierKeys mods, std::vector<juce::Point<float>> points) {
        editor.mouseDown (mouseEvent (editor, points.front(), points.front(), mods));
        for (size_t k = 1; k < points.size(); ++k)
            editor.mouseDrag (mouseEvent (editor, points[k], points.front(), mods, juce::MouseInputSource::defaultPressure, true));
        editor.mouseUp (mouseEvent (editor, points.back(), points.front(), mods));
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    // -80 differs from the erasing level, so an untouched bin cannot pass for an erased one. The
    // stroke's own levels, -10, -70 and 0, must leave no trace.
    p.setCurveFlat (-80.0f);
    stroke (right, { at (200, -10.0f), at (260, -70.0f), at (300, 0.0f) });
    auto c = stored();
    // The limits go from bin to x and back, so they are the bins the editor itself finds at those
    // pointer positions.
    for (int bin = editor.xToBin (editor.binToX (200)); bin <= editor.xToBin (editor.binToX (300)); ++bin)
        ASSERT_FLOAT_EQ (c[(size_t) bin], -45.0f) << bin;
    EXPECT_FLOAT_EQ (c[150], -80.0f) << "outside the stroke";
    EXPECT_FLOAT_EQ (c[350], -80.0f);

    p.setCurveFlat (-80.0f);
    // Read back from the y position, since this is the level the editor gets from the press; it
    // may differ from -12 by rounding.
    const float pressLevel = editor.yToDb (at (200, -12.0f).y);
    stroke (alt, { at (200, -12.0f), at (240, -60.0f), at (300, -30.0f) });
    c = stored();
    for (int bin = editor.xToBin (editor.binToX (200)); bin <= editor.xToBin (editor.binToX (300)); ++bin)
        ASSERT_NEAR (c[(size_t) bin], pressLevel, 1.0e-4f) << bin;
    EXPECT_FLOAT_EQ (c[350], -80.0f);

    // Released, a plain stroke ramps from its press level to where it ends.
    p.setCurveFlat (-80.0f);
    stroke (left, { at (200, -12.0f), at (300, -60.0f) });
    c = stored();
    EXPECT_NEAR (c[(size_t) editor.xToBin (editor.binToX (200))], pressLevel, 1.0e-3f);
    EXPECT_NEAR (c[(size_t) editor.xToBin (editor.binToX (300))], editor.yToDb (at (300, -60.0f).y), 1.0e-3f);
    // Halfway along the ramp the level is near -36. Had the Alt stroke's level still been held, it
    // would be about -12 here.
    EXPECT_LT (c[250], -20.0f);
}

// A knob's value arc starts at the middle of its track for a range across
// zero and at the start for one from zero up, is left out where the value
// sits at that origin, and turns to the grid colour while the knob is
// disabled; a toggled button fills with the accent at 0x4C, brightened by
// 0.12 while hovered.
TEST (BinsqueezeEditor, KnobArcsAndButtonFillsFollowTheirRangeStateAndPalette)
{
    BRIMVALE_NEEDS_DISPLAY ("the look-and-feel draws into images");
    BinsqueezeAudioProcessor p;
    // The look-and-feel needs only the processor, which holds the palette, so its drawing can be
    // tested without an editor.
    brvl_binsqueeze::BrimvaleLookAndFeel lnf (p);
    const auto& palette = p.getPalette();
    // The travel covers 1.6 pi, or 288 degrees, and its middle at 2 pi points straight up.
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    // On the arc (radius 42.3 about (50, 50) for a 100-pixel knob), a tenth
    // of the travel in from either end.
    auto arcPixel = [&] (const juce::Image& image, float share) {
        // Angles run clockwise from the top, so x takes the sine and y the negative cosine. A
        // share of 0.1 gives 1.36 pi and the pixel (12, 68); 0.9 gives its mirror image at (88,
        // 68).
        const float angle = start + share * (end - start);
        return image.getPixelAt ((int) std::lround (50.0f + 42.3f * std::sin (angle)),
                                 (int) std::lround (50.0f - 42.3f * std::cos (angle)));
    };
    struct Case
    {
        const char* what;
        double minimum, maximum, value;
        bool enabled;
        juce::Colour nearStart, nearEnd; // transparent: the track alone
    };
    const juce::Colour track {};
    // For -30 to 30 the origin is at share 0.5. At the top value the arc covers 0.5 to 1, so the
    // pixel at 0.1 shows the bare track and the one at 0.9 the accent.
    const Case cases[] = {
        { "across zero, at the top: from the middle", -30.0, 30.0, 30.0, true, track, palette.accentColour },
        { "across zero, at zero: no arc", -30.0, 30.0, 0.0, true, track, track },
        { "from zero, at the top: from the start", 0.0, 1.0, 1.0, true, palette.accentColour, palette.accentColour },
        { "disabled: in the grid colour", 0.0, 1.0, 1.0, false, palette.gridColour, palette.gridColour },
    };
    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::Slider slider;
        parent.addAndMakeVisible (slider);
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value, juce::dontSendNotification);
        // Disables the parent and not the slider: a component counts as disabled when its parent
        // is, and the drawing has to respect that too.
        parent.setEnabled (c.enabled);
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            // The inner block ends the Graphics before pixels are read, so that all drawing has
            // reached the image.
            juce::Graphics g (image);
            g.fillAll (palette.backgroundColour);
            lnf.drawRotarySlider (g, 0, 0, 100, 100, (float) slider.valueToProportionOfLength (c.value), start, end,
                                  slider);
        }
        // The bare track is the grid colour at alpha 0xE6, about 90 percent, over the background,
        // so it is not quite the plain grid colour of a disabled knob's arc.
        const juce::Colour trackOnly = palette.backgroundColour.overlaidWith (palette.gridColour.withAlpha ((juce::uint8) 0xE6));
        for (auto [share, expected] : { std::pair { 0.1f, c.nearStart }, { 0.9f, c.nearEnd } })
        {
            const auto want = expected.isTransparent() ? trackOnly : expected;
            const auto got = arcPixel (image, share);
            // The differences of the three channels are added up, and 6 in total allows for
            // rounding in the blending.
            EXPECT_LE (std::abs (got.getRed() - want.getRed()) + std::abs (got.getGreen() - want.getGreen())
                           + std::abs (got.getBlue() - want.getBlue()),
                       6)
                << c.what << " at " << share;
        }
    }

    juce::TextButton button ("Output");
    button.setSize (60, 22);
    button.setToggleState (true, juce::dontSendNotification);
    for (bool hovered : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 60, 22, true);
        {
            juce::Graphics g (image);
            g.fillAll (palette.backgroundColour);
            // Hovering is handed in as an argument, so both looks can be drawn without a real
            // pointer.
            lnf.drawButtonBackground (g, button, palette.backgroundColour, hovered, false);
        }
        auto fill = palette.accentColour.withAlpha ((juce::uint8) 0x4C);
        if (hovered)
            fill = fill.brighter (0.12f);
        const auto want = palette.backgroundColour.overlaidWith (fill);
        // The middle of the button. Only the background is drawn, so no letter of the caption can
        // cover this pixel.
        const auto got = image.getPixelAt (30, 11);
        EXPECT_LE (std::abs (got.getRed() - want.getRed()) + std::abs (got.getGreen() - want.getGreen())
                       + std::abs (got.getBlue() - want.getBlue()),
                   6)
            << hovered;
        EXPECT_NE (image.getPixelAt (30, 0).getARGB(), got.getARGB()) << "the accent outline";
    }
}
