// Binspread's panel: it opens in the full-size view, its size box keeps the
// processor's size until the user chooses another (which flattens the
// curve), mouse strokes write ramps over the bins under the pointer, a
// double-click flattens, the axis mappings clamp at the panel's edges, and
// the axis numbers lie whole inside the panel, clear of the gain's box and of
// the flat curve.

#include "hosted/binspread/BinspreadEditor.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/binspread/BinspreadProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_binspread::BinspreadAudioProcessor;
using Editor = brvl_binspread::BinspreadAudioProcessorEditor;

namespace
{
std::vector<float> curveOf (BinspreadAudioProcessor& p)
{
    std::vector<float> curve (4097);
    p.copyCurve (curve.data());
    return curve;
}
} // namespace

TEST (BinspreadEditor, OpensInTheFullSizeViewOnItsWhitePanel)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.binspread", 100, 100);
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
    EXPECT_GT (colours.size(), 3u) << "the panel draws itself";
    EXPECT_TRUE (colours.count (0xFFFFFFFF) > 0) << "the white background";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (BinspreadEditor, TheSizeBoxShowsTheSizeAndOnlyAChoiceFlattensTheCurve)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    for (auto [size, id] : { std::pair { 32, 5 }, { 512, 8 }, { 1024, 1 }, { 8192, 4 } })
    {
        EXPECT_EQ (Editor::itemIdForSize (size), id);
        EXPECT_EQ (Editor::sizeForItemId (id), size);
    }
    EXPECT_EQ (Editor::sizeForItemId (99), 2048);

    BinspreadAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    p.setFftSize (4096);
    p.setCurveRange (100, 200, 0.0f, 2.0f);
    const auto drawn = curveOf (p);
    Editor editor (p);
    EXPECT_EQ (editor.getWidth(), 960);
    EXPECT_EQ (editor.getHeight(), 540);
    EXPECT_EQ (editor.fftSizeBox.getSelectedId(), 3);
    EXPECT_EQ (p.fftSize, 4096);
    EXPECT_EQ (curveOf (p), drawn);
    EXPECT_EQ (editor.fftSizeBox.getBounds(), juce::Rectangle<int> (860, 10, 80, 24));
    EXPECT_EQ (editor.gainSlider.getBounds(), juce::Rectangle<int> (900, 350, 60, 180));

    editor.fftSizeBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (p.fftSize, 128);
    EXPECT_EQ (curveOf (p), std::vector<float> (4097, 1.0f));

    // Steps of 0.05 from 0.001.
    editor.gainSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (p.displayGain, 0.501f, 1.0e-6f);
}

TEST (BinspreadEditor, StrokesWriteRampsOverTheBinsUnderThePointer)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's mouse handling");
    BinspreadAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    const float xa = 300.0f, xb = 600.0f, ya = editor.widthToY (0.5f), yb = editor.widthToY (1.5f);
    const int ba = editor.binAtX (xa), bb = editor.binAtX (xb);
    ASSERT_LT (ba, bb);

    editor.mouseDown (mouseEvent (editor, { xa, ya }, { xa, ya }));
    editor.mouseDrag (mouseEvent (editor, { xb, yb }, { xa, ya }, {}, 1.0f, true));
    editor.mouseUp (mouseEvent (editor, { xb, yb }, { xa, ya }));
    const auto leftToRight = curveOf (p);
    EXPECT_NEAR (leftToRight[(size_t) ba], 0.5f, 1.0e-5f);
    EXPECT_NEAR (leftToRight[(size_t) bb], 1.5f, 1.0e-5f);
    EXPECT_NEAR (leftToRight[(size_t) (ba + bb) / 2], 1.0f, 0.01f);

    p.resetCurve();
    editor.mouseDown (mouseEvent (editor, { xb, yb }, { xb, yb }));
    editor.mouseDrag (mouseEvent (editor, { xa, ya }, { xb, yb }, {}, 1.0f, true));
    EXPECT_EQ (curveOf (p), leftToRight);

    editor.mouseDoubleClick (mouseEvent (editor, { xa, ya }, { xa, ya }));
    EXPECT_EQ (curveOf (p), std::vector<float> (4097, 1.0f));

    // Beyond the panel: 20 Hz and the Nyquist frequency, widths 2 and 0.
    EXPECT_NEAR (editor.xToFrequency (-50.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (editor.xToFrequency (5000.0f), 24000.0f, 0.5f);
    EXPECT_FLOAT_EQ (editor.yToWidth (-10.0f), 2.0f);
    EXPECT_FLOAT_EQ (editor.yToWidth (1000.0f), 0.0f);

    // At 8192 and 44.1 kHz the left edge reaches bin 3, never bins 0 to 2.
    p.prepareToPlay (44100.0, 32);
    p.setFftSize (8192);
    EXPECT_EQ (editor.binAtX (0.0f), 3);
    EXPECT_EQ (editor.binAtX (-100.0f), 3);
    editor.refreshFromProcessor();
    juce::Image image (juce::Image::ARGB, 960, 540, true);
    juce::Graphics g (image);
    editor.paint (g);
    EXPECT_EQ (image.getPixelAt (480, 5).getARGB(), 0xFFFFFFFFu);
}

TEST (BinspreadEditor, TheReadoutFollowsThePointerOverThePanelAndGoesWhenItLeaves)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's mouse handling");
    BinspreadAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    editor.refreshFromProcessor();
    const auto paintPanel = [&editor] {
        juce::Image image (juce::Image::ARGB, 960, 540, true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    };
    const auto brightness = [] (const juce::Image& image, int x, int y) {
        return image.getPixelAt (x, y).getBrightness();
    };

    // Pointer position -> where the readout box's text starts: to the right
    // and above, to the left near the right edge, below near the top.
    struct Case
    {
        juce::Point<int> pointer, text;
    };
    for (const auto& c : { Case { { 300, 400 }, { 312, 375 } }, Case { { 900, 400 }, { 740, 375 } },
                           Case { { 300, 20 }, { 312, 40 } } })
    {
        SCOPED_TRACE (c.pointer.toString());
        const auto at = c.pointer.toFloat();
        // A corner of the box below the text line, away from the glyphs.
        const int bx = c.text.x + 146, by = c.text.y + 15;
        EXPECT_GT (brightness (paintPanel(), bx, by), 0.8f) << "no readout before the pointer comes";
        editor.mouseEnter (mouseEvent (editor, at, at, {}));
        editor.mouseMove (mouseEvent (editor, at, at, {}));
        EXPECT_LT (brightness (paintPanel(), bx, by), 0.35f) << "the dark readout box";
        editor.mouseExit (mouseEvent (editor, at, at, {}));
        EXPECT_GT (brightness (paintPanel(), bx, by), 0.8f) << "the readout goes with the pointer";
    }
}

TEST (BinspreadEditor, TheAxisNumbersLieInsideThePanelClearOfTheGainAndTheFlatCurve)
{
    // The widths 2.0 and 0.0 sit on the top and bottom edges, 20 Hz on the
    // left one, the flat curve of width 1 on the 1.0 line and the gain's
    // value box over the lowest rows at the right edge, where 20 kHz lies.
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        BinspreadAudioProcessor p;
        p.prepareToPlay (rate, 32);
        Editor editor (p);
        editor.refreshFromProcessor();
        const auto marks = paintMarks (editor);
        const auto panel = editor.getLocalBounds().toFloat();
        const auto gainBox =
            (editor.gainSlider.getLookAndFeel().getSliderLayout (editor.gainSlider).textBoxBounds
             + editor.gainSlider.getPosition())
                .toFloat();
        const auto curves = marksIn (marks, juce::Colour (0xff00ffff));
        ASSERT_FALSE (curves.empty());
        int numbers = 0;
        for (const auto& glyph : glyphAreas (marks))
        {
            if (gainBox.contains (glyph))
                continue; // the gain's own value
            ++numbers;
            EXPECT_TRUE (panel.contains (glyph)) << glyph.toString() << " cut by the panel's edge";
            EXPECT_FALSE (glyph.intersects (gainBox.expanded (1.0f))) << glyph.toString() << " on the gain's box";
            for (const auto& curve : curves)
                EXPECT_FALSE (glyph.intersects (curve)) << glyph.toString() << " under the curve " << curve.toString();
        }
        EXPECT_GE (numbers, 30) << "five widths and ten frequencies, with the box's caption and Gain";
        // The frequencies' row holds the frequencies alone ("20" to "20.0k",
        // 35 glyphs): the width 0.0 sits above it, not beside 20.0k as one
        // more frequency.
        int inTheRow = 0;
        for (const auto& glyph : glyphAreas (marks))
            inTheRow += glyph.getCentreY() > panel.getBottom() - 12.0f ? 1 : 0;
        EXPECT_EQ (inTheRow, 35);
    }
}
