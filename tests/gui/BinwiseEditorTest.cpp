// Binwise's editor: it opens in the card's full-size view; its layout
// scales with the width and the sidebar hides to one button; the display's
// mappings and grid; mouse strokes into the four curves; the colour fields;
// the divider's limits; and display data that is not finite, which never
// reaches the picture.

#include "hosted/binwise/BinwiseEditor.h"
#include "GuiTestSupport.h"
#include "engine/ReadableColour.h"
#include "hosted/binwise/BinwiseProcessor.h"
#include "hosted/binwise/BinwiseTrace.h"
#include "hosting/HostedPluginModule.h"

#include <cmath>
#include <set>

using namespace brimvale::test;
using brvl_binwise::BinwiseAudioProcessor;
using Editor = brvl_binwise::BinwiseAudioProcessorEditor;

namespace
{
// Reads any of the four curves in spite of its name: 0 is main, 1 side, 2 gate, and every other
// index falls through to the enhance curve, so an index out of range gives no error. The processor
// fills a caller-owned buffer of 4097 floats, and the vector hands back a snapshot that later
// strokes cannot change.
std::vector<float> mainCurveOf (BinwiseAudioProcessor& p, int curve = 0)
{
    std::vector<float> c (4097);
    switch (curve)
    {
        case 0: p.copyMainCurve (c.data(), 4097); break;
        case 1: p.copySideCurve (c.data(), 4097); break;
        case 2: p.copyGateCurve (c.data(), 4097); break;
        default: p.copyEnhanceCurve (c.data(), 4097); break;
    }
    return c;
}

// Takes the value in the parameter's own units, such as 1500 for a frequency, and normalises it,
// because setValueNotifyingHost expects 0 to 1. The assertion leaves only this helper: after an
// unknown id the calling test runs on with the parameter unset, so the message names the id.
void setParameter (BinwiseAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void press (Editor& e, juce::Point<float> at) { e.mouseDown (mouseEvent (e, at, at)); }
// The event carries the press position as well as the current one, so `from` has to be the point
// that was handed to press() before.
void dragTo (Editor& e, juce::Point<float> from, juce::Point<float> to)
{
    e.mouseDrag (mouseEvent (e, to, from, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, true));
}
void release (Editor& e, juce::Point<float> at) { e.mouseUp (mouseEvent (e, at, at)); }

// The whole stroke arrives as one drag event from end to end, so the bins between the two points
// are written only if the editor fills them in itself. With equal points it is a click that also
// received a drag without movement.
void stroke (Editor& e, juce::Point<float> from, juce::Point<float> to)
{
    press (e, from);
    dragTo (e, from, to);
    release (e, to);
}
} // namespace

TEST (BinwiseEditor, OpensInTheCardsFullSizeViewAndDrawsItsDisplayAndSidebar)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.binwise", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    // The callback is invoked directly with the id that addModule returned. The cards are rebuilt
    // before it, since the module was added through the processor and not through the canvas.
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    // Every fifth pixel in both directions is enough to gather the colours and keeps the number of
    // getPixelAt calls at a twenty-fifth of the picture.
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 10u) << "grid, labels, curves and the sidebar's controls";
    EXPECT_TRUE (colours.count (0xFF1A1A1A) > 0) << "the dark background";
    e.fullView->getReturnButton().onClick();
    // The full view is checked for null only after the queued messages have run, so a close that
    // is deferred to the message loop passes as well.
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (BinwiseEditor, LayoutScalesWithTheWidthAndTheSidebarHidesToOneButton)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    EXPECT_EQ (e.getWidth(), 1220);
    EXPECT_EQ (e.getHeight(), 660);
    EXPECT_EQ (e.viewWidth(), 1220 - 370);

    // Half the default width gives the scale 0.5, and the numbers below are the default layout
    // halved: sidebar 370 to 185, pad 8 to 4, rows 20 to 10, headers 14 to 7.
    e.setSize (610, 330);
    EXPECT_FLOAT_EQ (e.uiScale, 0.5f);
    EXPECT_EQ (e.sidebarWidth(), 185);
    EXPECT_EQ (e.viewWidth(), 610 - 185);
    EXPECT_EQ (e.sidebarButton.getY(), 4) << "pad 4";
    EXPECT_EQ (e.showButtons[0].getHeight(), 10) << "rows 10 high";
    EXPECT_EQ (e.visualsHeader.getHeight(), 7) << "headers 7 high";
    // The second of three columns: the sidebar starts at 425, the pad takes it to 429, a column is
    // (185 - 8 - 4) / 3 = 57 wide after integer division, and the halved gap adds 2, which gives x
    // 488.
    EXPECT_EQ (e.waterfallButton.getX(), 610 - 185 + 4 + (185 - 8 - 4) / 3 + 2);

    // Captions and text boxes keep their sizes at any width.
    for (int width : { 610, 2440 })
    {
        // Keeps the default aspect ratio, 610 x 330 and 2440 x 1320, so the loop covers the scales
        // 0.5 and 2. The multiplication comes first because the integer quotient 660 / 1220 would
        // be 0.
        e.setSize (width, width * 660 / 1220);
        for (auto* label : { &e.generalHeader, &e.visualsHeader, &e.audioHeader, &e.morphHeader, &e.fftCaption,
                             &e.fromCaption, &e.toCaption, &e.colourCaptions[0], &e.colourCaptions[8] })
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.0f) << width << " " << label->getText();
        for (auto* label : { &e.gateLowCaption, &e.gateHighCaption, &e.enhanceLowCaption, &e.enhanceHighCaption,
                             &e.amountCaption, &e.clarityCaption })
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), 10.5f) << width << " " << label->getText();
        EXPECT_FLOAT_EQ (e.colourFields[3].getFont().getHeight(), 10.5f) << width;
        for (auto* slider : { &e.viewLowSlider, &e.viewHighSlider, &e.gateLowSlider, &e.gateHighSlider,
                              &e.enhanceLowSlider, &e.enhanceHighSlider, &e.amountSlider, &e.claritySlider })
        {
            EXPECT_EQ (slider->getTextBoxWidth(), 54) << width;
            EXPECT_EQ (slider->getTextBoxHeight(), 20) << width;
        }
        for (auto& slider : e.speedSliders)
        {
            EXPECT_EQ (slider.getTextBoxWidth(), 38) << width;
            EXPECT_EQ (slider.getTextBoxHeight(), 20) << width;
        }
    }
    // The loop ended at 2440, and the bounds expected below hold only at the scale 0.5.
    e.setSize (610, 330);

    // Calling onClick directly runs the handler at once, so no messages have to be drained before
    // the checks, unlike with triggerClick.
    e.sidebarButton.onClick();
    EXPECT_FALSE (e.sidebarVisible);
    EXPECT_EQ (e.sidebarButton.getButtonText(), "Show Sidebar");
    EXPECT_EQ (e.viewWidth(), 610);
    // With the sidebar gone the button sits over the view, right-aligned one pad from the edge: x
    // is 610 - 4 - 50 = 556.
    EXPECT_EQ (e.sidebarButton.getBounds(), juce::Rectangle<int> (610 - 4 - 50, 4, 50, 10));
    // Counts what is still visible among the direct children. The resizer is recognised by its
    // type, so a control added to the editor later is caught here if hiding the sidebar misses it.
    int shown = 0;
    for (auto* child : e.getChildren())
        if (child->isVisible() && child != &e.sidebarButton
            && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            ++shown;
    EXPECT_EQ (shown, 0) << "only the sidebar button stays (and the corner resizer)";
    EXPECT_FALSE (e.waterfallButton.isVisible());
    e.sidebarButton.onClick();
    EXPECT_EQ (e.sidebarButton.getButtonText(), "Hide Sidebar");
    EXPECT_TRUE (e.waterfallButton.isVisible());
}

// At the default width every sidebar row stands where the row heights,
// gaps and section gaps put it, down to the last row of the morph section.
TEST (BinwiseEditor, EverySidebarRowStandsBelowTheLastAtTheDefaultWidth)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    ASSERT_EQ (e.getWidth(), 1220);
    // Sidebar 370 wide with pads of 8: inner width 354 from x 858, three
    // columns 115 wide and 4 apart; rows 20, headers 14, row gap 3,
    // section gap 10, captions 62 wide.
    const int X = 858, C = 115, IW = 354;
    // Left edge of column k: 858, 977 and 1096. The column width comes from (354 - 2 * 4) / 3 =
    // 115, rounded down.
    auto col = [&] (int k) { return X + k * (C + 4); };
    using R = juce::Rectangle<int>;
    // The y values chain from row to row, so a changed height or gap moves everything below it.
    // From the top: 8 + 20 + 3 = 31, then 54, then 54 + 23 + 10 = 87 for the Visuals header, and
    // 87 + 14 + 3 = 104 for its first row. Show, speed and freeze controls step by 23 per layer:
    // layer 2 is at 150, layer 4 at 196. The nine colour fields fill three columns row by row, 39
    // apart, so field 4 is in column 1 of the second row.
    const struct
    {
        const char* what;
        juce::Component* control;
        R bounds;
    } rows[] = {
        { "General Controls", &e.generalHeader, R (X, 11, IW - 4 - 100, 14) },
        { "Waterfall", &e.waterfallButton, R (col (1), 8, C, 20) },
        { "Hide Sidebar", &e.sidebarButton, R (col (2), 8, C, 20) },
        { "FFT Size", &e.fftCaption, R (col (0), 31, C, 20) },
        { "Inspect To Hz", &e.toCaption, R (col (2), 31, C, 20) },
        { "FFT size box", &e.fftSizeBox, R (col (0), 54, C, 20) },
        { "view high", &e.viewHighSlider, R (col (2), 54, C, 20) },
        { "Visuals", &e.visualsHeader, R (col (0), 87, C, 14) },
        { "Show Main", &e.showButtons[0], R (col (0), 104, C, 20) },
        { "Delta speed", &e.speedSliders[2], R (col (1), 150, C, 20) },
        { "Freeze Output", &e.freezeButtons[4], R (col (2), 196, C, 20) },
        { "Background", &e.colourCaptions[0], R (col (0), 222, C, 14) },
        { "Background field", &e.colourFields[0], R (col (0), 238, C, 20) },
        { "Sidechain", &e.colourCaptions[4], R (col (1), 261, C, 14) },
        { "Sidechain field", &e.colourFields[4], R (col (1), 277, C, 20) },
        { "Text Color field", &e.colourFields[8], R (col (2), 316, C, 20) },
        { "Reset Visuals", &e.resetVisualsButton, R (col (0), 342, C, 20) },
        { "Interpolate", &e.interpolateButton, R (col (2), 342, C, 20) },
        { "Audio header", &e.audioHeader, R (X, 375, IW, 14) },
        { "Hear Delta", &e.hearDeltaButton, R (col (0), 392, C, 20) },
        { "Reassign", &e.reassignButton, R (col (2), 392, C, 20) },
        { "Gate", &e.gateButton, R (col (0), 415, C, 20) },
        { "gate Low Hz", &e.gateLowCaption, R (X, 438, 62, 20) },
        { "gate low", &e.gateLowSlider, R (X + 64, 438, IW - 64, 20) },
        { "gate high", &e.gateHighSlider, R (X + 64, 461, IW - 64, 20) },
        { "Enhance", &e.enhanceButton, R (col (0), 484, C, 20) },
        { "Compress", &e.compressButton, R (col (1), 484, C, 20) },
        { "enhance low", &e.enhanceLowSlider, R (X + 64, 507, IW - 64, 20) },
        { "enhance High Hz", &e.enhanceHighCaption, R (X, 530, 62, 20) },
        { "Morphing", &e.morphHeader, R (X, 563, IW, 14) },
        { "Amount", &e.amountSlider, R (X + 64, 580, IW - 64, 20) },
        { "Clarity", &e.clarityCaption, R (X, 603, 62, 20) },
        { "Use Smooth", &e.useSmoothButton, R (col (0), 626, C, 20) },
        { "draw selector", &e.drawSelector, R (col (1), 626, C, 20) },
        { "Reset Draws", &e.resetDrawsButton, R (col (2), 626, C, 20) },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.control->getBounds(), row.bounds) << row.what;
}

// The editor may be painted before its first tick: its copies of the four
// curves already hold what the processor holds, so the first picture never
// shows the gate and the enhancer at 0 dB for a frame.
TEST (BinwiseEditor, TheFirstPictureShowsTheCurvesTheProcessorHolds)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    for (int curve = 0; curve < 4; ++curve)
    {
        const auto held = mainCurveOf (p, curve);
        // No tick() may come before this comparison, because a tick refreshes the copies and would
        // hide a constructor that left them unfilled. Comparing whole vectors also checks that a
        // copy has 4097 entries, and the match is exact since the values are only copied.
        EXPECT_EQ (std::vector<float> (e.curveCopies[(size_t) curve].begin(), e.curveCopies[(size_t) curve].end()),
                   held)
            << "curve " << curve;
    }
}

TEST (BinwiseEditor, MappingsSpanTheViewAndTheGridStopsAtNyquist)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's geometry");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    const float top = e.spectrumTop(), h = e.spectrumHeight(), bottom = e.spectrumBottom();
    // The spectrum takes the full height of 660 while the waterfall is hidden, which is the state
    // of a new editor. The y values here and in the stroke tests rest on this.
    ASSERT_FLOAT_EQ (h, 660.0f);
    struct Case
    {
        const char* what;
        float got, expected;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Levels run over 90 dB from the top edge down: 0.0001 is -80 dB and lands at 80/90 of the
    // height. Deltas span 30 dB and offsets 60 dB to each side of the centre. Infinities clamp to
    // an edge, while NaN goes to the value that means nothing there: the bottom for a level, the
    // centre for a delta.
    const Case cases[] = {
        { "level 1", e.levelToY (1.0f), top },
        { "level 0.0001", e.levelToY (0.0001f), top + h * 8.0f / 9.0f },
        { "level 0", e.levelToY (0.0f), bottom },
        { "level NaN", e.levelToY (nan), bottom },
        { "level inf", e.levelToY (inf), top },
        { "delta +30", e.deltaToY (30.0f), top },
        { "delta -30", e.deltaToY (-30.0f), bottom },
        { "delta +inf", e.deltaToY (inf), top },
        { "delta NaN", e.deltaToY (nan), top + 0.5f * h },
        { "offset +60", e.offsetToY (60.0f), top },
        { "offset -60", e.offsetToY (-60.0f), bottom },
        { "offset 0", e.offsetToY (0.0f), top + 0.5f * h },
        { "x of 20 Hz", e.freqToX (20.0f), 0.0f },
        { "x of 20 kHz", e.freqToX (20000.0f), (float) e.viewWidth() },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.got, c.expected, 1.0e-3f) << c.what;
    // Drawing uses binToX and the mouse uses xToBin, so a bin that did not survive the round trip
    // would put strokes beside the curve they edit.
    EXPECT_EQ (e.xToBin (e.binToX (300)), 300) << "bins and x agree";
    EXPECT_EQ (e.gridFrequencies().size(), 13u);

    // Equal view limits fall back to a 1 Hz span instead of dividing by 0.
    e.viewLowHz = e.viewHighHz = 1000.0f;
    EXPECT_TRUE (std::isfinite (e.freqToX (500.0f)));
    EXPECT_TRUE (std::isfinite (e.freqToX (5000.0f)));

    BinwiseAudioProcessor slow;
    slow.prepareToPlay (32000.0, 32);
    Editor at32 (slow);
    const auto lines = at32.gridFrequencies();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), 10000) << "20 kHz lies above the 16 kHz Nyquist frequency";
    // The constructor leaves the view at 20 kHz even at this sample rate. It is the tick that
    // lowers the limit to Nyquist, half of 32000, and gives the slider the matching range and
    // value.
    EXPECT_FLOAT_EQ (at32.viewHighHz, 20000.0f);
    at32.tick();
    EXPECT_FLOAT_EQ (at32.viewHighHz, 16000.0f);
    EXPECT_DOUBLE_EQ (at32.viewHighSlider.getMinimum(), 220.0);
    EXPECT_DOUBLE_EQ (at32.viewHighSlider.getMaximum(), 16000.0);
    EXPECT_DOUBLE_EQ (at32.viewHighSlider.getValue(), 16000.0);
    // The limits of this editor were set equal above, so the upper one is restored first. Nyquist
    // is 22050 Hz here and the tick has nothing to lower.
    e.viewHighHz = 20000.0f;
    e.tick();
    EXPECT_FLOAT_EQ (e.viewHighHz, 20000.0f) << "44.1 kHz keeps 20 kHz";
}

TEST (BinwiseEditor, StrokesWriteTheSelectedCurveAndClampOutsideTheArea)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's mouse handling");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    // A quarter of 660 is y 165. The offset curves run from +60 dB at the top to 0 at y 330, so
    // this point stands for +30 dB.
    const float mid = e.spectrumHeight() * 0.25f;

    // A click without movement sets exactly one bin.
    const auto before = mainCurveOf (p);
    stroke (e, { 400.0f, mid }, { 400.0f, mid });
    const auto after = mainCurveOf (p);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i] != before[i] ? 1 : 0;
    // The press and the drag both write at the same x. Touching a neighbouring bin, even by
    // rounding, would raise the count above one.
    EXPECT_EQ (changed, 1);
    EXPECT_NEAR (after[(size_t) e.xToBin (400.0f)], 30.0f, 0.1f) << "a quarter down is +30 dB";
    EXPECT_FALSE (p.isMainCurveFlat());

    // Right to left writes what left to right writes.
    BinwiseAudioProcessor q, r;
    q.prepareToPlay (44100.0, 32);
    r.prepareToPlay (44100.0, 32);
    Editor eq (q), er (r);
    stroke (eq, { 200.0f, 100.0f }, { 600.0f, 500.0f });
    stroke (er, { 600.0f, 500.0f }, { 200.0f, 100.0f });
    // The comparison is exact, so the values between the two ends have to come out bit for bit the
    // same in either direction. Two processors are used so that neither stroke starts from the
    // other's result.
    EXPECT_EQ (mainCurveOf (q), mainCurveOf (r));

    // A stroke continued below the area clamps: -60 dB on an offset curve,
    // -90 dB on a level curve; above it +60 and 0.
    struct Case
    {
        int curve;
        float y, expected;
    };
    // Each stroke is pressed inside the area and only then dragged out, since a press outside
    // would not start one. Curve 1 appears twice, and its second stroke overwrites the -60 dB at x
    // 350 with +60 dB.
    for (const auto& c : { Case { 1, 2000.0f, -60.0f }, Case { 2, 2000.0f, -90.0f }, Case { 3, -500.0f, 0.0f },
                           Case { 1, -500.0f, 60.0f } })
    {
        // Item ids are the curve index plus one, because a ComboBox uses the id 0 for no
        // selection. The synchronous notification lets the handler set currentDrawCurve before the
        // next line reads it.
        e.drawSelector.setSelectedId (c.curve + 1, juce::sendNotificationSync);
        ASSERT_EQ (e.currentDrawCurve, c.curve);
        press (e, { 300.0f, mid });
        dragTo (e, { 300.0f, mid }, { 350.0f, c.y });
        release (e, { 350.0f, c.y });
        EXPECT_NEAR (mainCurveOf (p, c.curve)[(size_t) e.xToBin (350.0f)], c.expected, 1.0e-4f) << c.curve;
    }

    // Presses in the sidebar or below the area start no stroke.
    const auto side = mainCurveOf (p, 3);
    // The view ends at x 850, so the press at 1000 is in the sidebar. The drag then enters the
    // view and still must not draw, because it is the press that decides whether a stroke exists.
    stroke (e, { 1000.0f, 200.0f }, { 300.0f, 200.0f });
    EXPECT_EQ (mainCurveOf (p, 3), side);

    // "Reset Draws" then a tick: the defaults everywhere.
    e.resetDrawsButton.onClick();
    // The button changes the processor's curves, and the editor's copies follow with the next
    // tick. The last check asks the processor itself whether its main curve counts as flat again.
    e.tick();
    const float defaults[] = { 0.0f, 0.0f, -60.0f, -30.0f };
    for (int curve = 0; curve < 4; ++curve)
        for (float v : e.curveCopies[(size_t) curve])
            ASSERT_EQ (v, defaults[curve]) << curve;
    EXPECT_TRUE (p.isMainCurveFlat());
}

TEST (BinwiseEditor, ColourFieldsCommitOnlyWholeColours)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's text fields");
    BinwiseAudioProcessor p;
    Editor e (p);
    ASSERT_EQ (Editor::colourRoleOfField (0), (int) BinwiseAudioProcessor::bg);
    EXPECT_EQ (e.colourFields[0].getText(), "FF1A1A1A");
    struct Case
    {
        const char* typed;
        juce::uint32 expected;
        const char* shown;
    };
    // The rows build on one another: a rejected text leaves the colour of the row before it, so
    // "12345" still expects FF00FF00. Six digits get the alpha FF, eight digits carry the alpha
    // first, and a leading # and surrounding spaces are dropped. An accepted text is rewritten as
    // eight upper-case digits, while a rejected one stays as typed so that it can be corrected.
    const Case cases[] = {
        { "#00ff00", 0xFF00FF00, "FF00FF00" },    { "12345", 0xFF00FF00, "12345" },
        { "80ff0000", 0x80FF0000, "80FF0000" },   { "80ff00zz", 0x80FF0000, "80ff00zz" },
        { "  #1a2b3c ", 0xFF1A2B3C, "FF1A2B3C" },
    };
    for (const auto& c : cases)
    {
        // Passing false sends no text-change message, so the colour can change only through the
        // explicit commit below.
        e.colourFields[0].setText (c.typed, false);
        e.commitColourField (0);
        EXPECT_EQ (p.getColour (BinwiseAudioProcessor::bg), c.expected) << c.typed;
        EXPECT_EQ (e.colourFields[0].getText(), c.shown) << c.typed;
    }
    e.resetColoursButton.onClick();
    EXPECT_EQ (p.getColour (BinwiseAudioProcessor::bg), 0xFF1A1A1Au);
    EXPECT_EQ (e.colourFields[0].getText(), "FF1A1A1A");
}

TEST (BinwiseEditor, AColourFieldsTextIsTheTextColourWhereverItReadsOnTheFieldsOwnColour)
{
    // Each field is filled with the colour it names and writes its hex text
    // in the text colour; only on a field too near that colour (its own, the
    // bright layer colours) does the text turn as far as it must to read.
    BRIMVALE_NEEDS_DISPLAY ("the editor's text fields");
    BinwiseAudioProcessor p;
    Editor e (p);
    struct Case
    {
        int field;
        juce::uint32 shown;
        bool textColourReads;
    };
    const Case cases[] = {
        { 0, 0xFF1A1A1A, true },  // background
        { 1, 0xFF444444, true },  // grid
        { 2, 0xFF1A1A1A, true },  // sidebar
        { 3, 0xFF00FF00, false }, // main
        { 5, 0xFFFFFF00, false }, // delta
        { 8, 0xFFCCCCCC, false }, // the text colour itself
    };
    for (const auto& c : cases)
    {
        auto& field = e.colourFields[(size_t) c.field];
        const auto fill = field.findColour (juce::TextEditor::backgroundColourId);
        const auto ink = field.findColour (juce::TextEditor::textColourId);
        EXPECT_EQ (fill.getARGB(), c.shown) << c.field;
        // Where the text colour is readable it must be used unchanged, so the match is exact.
        // Elsewhere only a contrast ratio of at least 3 is required, which leaves open the shade
        // the text turns to. Field 8 is the extreme case: its fill equals the text colour, and
        // unadjusted text would be invisible.
        if (c.textColourReads)
            EXPECT_EQ (ink.getARGB(), 0xFFCCCCCCu) << c.field;
        else
            EXPECT_GE (brimvale::contrastRatio (ink, fill), 3.0f) << c.field;
    }

    // A new text colour writes every field where it reads; a new field
    // colour turns that field's text only where it must.
    e.colourFields[8].setText ("FFFFAA00", false);
    // Committing the text colour restyles all the fields and not just its own, which is why field
    // 0 is read next. Field 0 then gets FFBB00, too close to the new text colour FFAA00 to read,
    // so its text has to move away from it.
    e.commitColourField (8);
    EXPECT_EQ (e.colourFields[0].findColour (juce::TextEditor::textColourId).getARGB(), 0xFFFFAA00u);
    e.colourFields[0].setText ("FFFFBB00", false);
    e.commitColourField (0);
    EXPECT_GE (brimvale::contrastRatio (e.colourFields[0].findColour (juce::TextEditor::textColourId),
                                        juce::Colour (0xFFFFBB00)),
               3.0f);
}

TEST (BinwiseEditor, TheDividerStopsAt20And85PerCentOfTheHeight)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's mouse handling");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    // The divider exists only between the spectrum and the waterfall, so the waterfall has to be
    // shown before a press can take hold of it.
    e.waterfallButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (e.waterfallVisible);
    const auto curve = mainCurveOf (p);
    for (auto [to, share] : { std::pair { -100.0f, 0.2f }, { 5000.0f, 0.85f } })
    {
        // Taken anew on each pass, because the first drag moved the divider: at the share 0.2 it
        // stands near y 132. The press lands 2 pixels below the split, within the divider's grip.
        // Both drags go far outside the editor, so the share reached is the limit and not the
        // pointer's position.
        const juce::Point<float> on { 100.0f, (float) e.splitY() + 2.0f };
        press (e, on);
        EXPECT_TRUE (e.draggingDivider);
        dragTo (e, on, { 100.0f, to });
        release (e, { 100.0f, to });
        EXPECT_FLOAT_EQ (e.spectrumShare, share);
        EXPECT_FALSE (e.draggingDivider);
    }
    EXPECT_EQ (mainCurveOf (p), curve) << "a press on the divider draws nothing";
    // A press in the strip itself draws nothing either.
    stroke (e, { 100.0f, 640.0f }, { 300.0f, 650.0f });
    // The second pass left the share at 0.85, so the strip begins at y 561 and the stroke at 640
    // to 650 lies inside it.
    EXPECT_EQ (mainCurveOf (p), curve);
}

TEST (BinwiseEditor, TheWaterfallColumnAddsItsLayersAndSkipsAnEmptySpan)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's waterfall");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    e.waterfallButton.setToggleState (true, juce::sendNotificationSync);
    e.tick();
    // The image is ready after a tick with the waterfall shown, and it matches the strip pixel for
    // pixel. New data enters at the right edge, so the checks below read column u - 1.
    ASSERT_TRUE (e.waterfallImage.isValid());
    const int u = e.viewWidth(), v = e.getHeight() - e.splitY();
    ASSERT_EQ (e.waterfallImage.getWidth(), u);
    ASSERT_EQ (e.waterfallImage.getHeight(), v);
    EXPECT_EQ (e.waterfallImage.getPixelAt (u - 1, v / 2).getAlpha(), 0) << "silence leaves the column dark";
    // The layers add up in one column, so the other four are hidden to leave Delta as the only
    // contribution.
    for (int layer : { 0, 1, 3, 4 })
        e.showButtons[(size_t) layer].setToggleState (false, juce::sendNotificationSync);

    // A frozen Delta of 30 dB everywhere lights the full delta colour.
    e.showButtons[2].setToggleState (true, juce::sendNotificationSync);
    e.freezeButtons[2].setToggleState (true, juce::sendNotificationSync);
    // Filled after the freeze button was switched on, because freezing copies the live layer into
    // this buffer and would overwrite the 30 dB. That value is the top of the delta scale and so
    // gives full intensity.
    e.frozenSpectra[2].fill (30.0f);
    e.tick();
    {
        // Raw bytes are read in the order blue, green, red, alpha, so 0, 255, 255, 255 is opaque
        // yellow, the delta colour. The inner scope ends the access to the pixels before the next
        // tick draws into the same image.
        const juce::Image::BitmapData pixels (e.waterfallImage, juce::Image::BitmapData::readOnly);
        const auto* px = pixels.getPixelPointer (u - 1, v / 2);
        EXPECT_EQ (px[0], 0);
        EXPECT_EQ (px[1], 255);
        EXPECT_EQ (px[2], 255);
        EXPECT_EQ (px[3], 255);
    }

    // Partial mode with equal view limits places nothing, and draws.
    setParameter (p, "reassign", 1.0f);
    e.showButtons[0].setToggleState (true, juce::sendNotificationSync);
    // The partial list is filled by hand, with the flag that marks it as arrived. The partials sit
    // exactly on the 1000 Hz limit, the case most likely to slip through a check of the range.
    // Delta is still shown and frozen at 30 dB, so an alpha of 0 means that it places nothing in
    // an empty span either.
    e.hasMainPeaks = true;
    e.mainPeakFrequencies.assign (10, 1000.0f);
    e.mainPeakMagnitudes.assign (10, 1.0f);
    e.viewLowHz = e.viewHighHz = 1000.0f;
    e.tick();
    EXPECT_EQ (e.waterfallImage.getPixelAt (u - 1, v / 2).getAlpha(), 0);
    juce::Image picture (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (picture);
    e.paint (g);
    EXPECT_EQ (picture.getPixelAt (5, 5).getARGB(), 0xFF1A1A1Au);
}

TEST (BinwiseEditor, NonFiniteDisplayDataIsCopiedAsZeroAndTakingPointsKeepsItsStorage)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's timer");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    setParameter (p, "reassign", 1.0f);
    setParameter (p, "showDelta", 1.0f);
    setParameter (p, "morph", 1.0f);
    Editor e (p);
    // The address is taken before the first tick. The vector reserved room for 4097 entries at
    // construction, so filling it within that capacity must leave the address unchanged, which the
    // end of the frame loop verifies.
    const auto* storage = e.mainPeakFrequencies.data();
    EXPECT_GE (e.mainPeakFrequencies.capacity(), 4097u);
    EXPECT_GE (e.sidePeakMagnitudes.capacity(), 4097u);

    // NaN and inf at both inputs, then a sine, through several frames.
    juce::AudioBuffer<float> buffer (4, 32);
    juce::MidiBuffer midi;
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.5f };
    for (int block = 0; block < 600; ++block)
    {
        // The buffer is refilled for each block because processBlock works in place. For the first
        // 200 blocks NaN, infinity and 0.5 rotate by sample and by block. The remaining 400 carry
        // a sine, so the layers are also checked after the input has recovered.
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 32; ++i)
                buffer.setSample (ch, i, block < 200 ? values[(block + i) % 3] : 0.5f * std::sin (0.1f * (float) i));
        p.processBlock (buffer, midi);
        // One tick per 20 blocks, or 640 samples, gives 30 ticks. Ten of them fall in the
        // non-finite stretch and so read whatever the processor publishes at that time.
        if (block % 20 == 0)
            e.tick();
    }
    // Non-finite values are written straight into bins of the main curve, a path the audio input
    // does not reach. The tick that follows has to bring finite values into the copies.
    p.setMainCurveRange (10, 20, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    e.tick();
    for (const auto& layer : e.liveSpectra)
        for (float v : layer)
            ASSERT_TRUE (std::isfinite (v));
    for (const auto& curve : e.curveCopies)
        for (float v : curve)
            ASSERT_TRUE (std::isfinite (v));
    for (float v : e.mainPeakFrequencies)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (e.mainPeakFrequencies.data(), storage) << "a frame is taken into the reserved storage";

    // Every layer, both styles, the hover readout and the waterfall paint.
    e.waterfallButton.setToggleState (true, juce::sendNotificationSync);
    // Set directly in place of a mouse move, so that paint also builds the readout text.
    e.hoverX = 300.0f;
    for (bool lines : { true, false })
    {
        e.interpolateTraces = lines;
        // The waterfall gains its column in tick and not in paint, so each style needs a tick
        // before it is painted. The pixel check only proves that something was drawn over the
        // transparent image.
        e.tick();
        juce::Image picture (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (picture);
        e.paint (g);
        EXPECT_NE (picture.getPixelAt (10, 10).getARGB(), 0u);
    }
}

TEST (BinwiseEditor, ATraceRunsThroughEveryPointItIsGiven)
{
    // 4097 bins over 850 columns: every one is a vertex of the line.
    brvl_binwise::TraceBuilder dense (100.0f);
    // Neighbouring points are 850 / 4096, about 0.21 pixels, apart, so four or five share a
    // column. A builder that merged the points of a column would fall short of 4097.
    for (int i = 0; i < 4097; ++i)
        dense.add (850.0f * (float) i / 4096.0f, 50.0f + 40.0f * std::sin ((float) i));
    dense.endRun();
    EXPECT_EQ (dense.points, 4097);
    // Every path element is counted, the opening move included. One element per point also means
    // that the stroke has no closing segment along the base.
    int vertices = 0;
    for (juce::Path::Iterator it (dense.stroke); it.next();)
        ++vertices;
    EXPECT_EQ (vertices, 4097);

    // Two points in one column keep both; a run break leaves a gap: two
    // sub-paths, each closed on the base.
    brvl_binwise::TraceBuilder split (100.0f);
    split.add (0.0f, 10.0f);
    split.add (0.5f, 20.0f);
    split.add (5.0f, 20.0f);
    split.endRun();
    // A run of a single point still counts as a point and opens its own sub-path. Without endRun()
    // between the two runs a line would join x 5 to x 10.
    split.add (10.0f, 30.0f);
    split.endRun();
    EXPECT_EQ (split.points, 4);
    int starts = 0;
    for (juce::Path::Iterator it (split.stroke); it.next();)
        starts += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    EXPECT_EQ (starts, 2);
    // The lowest point added has y 30, so a bottom edge at 100 can only come from closing the fill
    // on the base given to the constructor.
    EXPECT_FLOAT_EQ (split.fill.getBounds().getBottom(), 100.0f);
}

TEST (BinwiseEditor, TracesBarsAndDeltaBarsTakeEveryUsableBin)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's traces");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    const int n = p.numBins;
    ASSERT_EQ (n, 1025);
    // Above about 5 kHz several bins share a pixel column of the view.
    auto& main = e.liveSpectra[Editor::mainLayer];
    auto& side = e.liveSpectra[Editor::sideLayer];
    auto& delta = e.liveSpectra[Editor::deltaLayer];
    // The layers are written directly and no tick follows in this test, since a tick would refresh
    // them from the silent processor. Main stays between 0.01 and 0.09, loud enough in every bin,
    // so Side alone decides which bins lack a difference.
    for (int i = 0; i < n; ++i)
    {
        main[(size_t) i] = 0.05f + 0.04f * std::sin ((float) i);
        side[(size_t) i] = i % 7 == 0 ? 0.00005f : 0.01f; // every seventh bin quiet
        delta[(size_t) i] = i % 2 == 0 ? 12.0f : -6.0f;
    }
    int inView = 0, drawable = 0, crowded = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = e.binToX (i);
        // Written as a negated range so that a NaN position is skipped too, because each
        // comparison with NaN is false. Bin 1 is at 21.5 Hz and bin 928 at 19983 Hz, just inside
        // the view from 20 Hz to 20 kHz.
        if (! (x >= 0.0f && x <= (float) e.viewWidth()))
            continue;
        ++inView;
        drawable += i % 7 != 0 ? 1 : 0;
        // Counts the bins whose second neighbour falls into the same pixel column, which means at
        // least three bins there. Without such crowding the test could not tell a trace that keeps
        // every bin from one that keeps one per column.
        crowded += i + 2 < n && (int) e.binToX (i + 2) == (int) x ? 1 : 0;
    }
    ASSERT_GT (crowded, 100) << "the fixture crowds columns";
    ASSERT_GT (inView, 900);

    EXPECT_EQ (e.levelTrace (main.data(), n).points, inView);
    EXPECT_EQ (e.levelBars (main.data(), n).getNumRectangles(), inView);
    // The level trace above takes each bin in view, while the delta trace and the delta bars leave
    // out those where Side is quiet. Each remaining bin has one body and one cap.
    EXPECT_EQ (e.deltaTrace (n).points, drawable);
    const auto bars = e.deltaBars (n);
    EXPECT_EQ (bars.bodies.getNumRectangles(), drawable);
    EXPECT_EQ (bars.caps.getNumRectangles(), drawable);
    // Up and down bars alternate: the +12 dB caps sit above the centre, the
    // -6 dB ones below it, side by side in the crowded columns.
    int above = 0, below = 0;
    const float c = e.spectrumTop() + 0.5f * e.spectrumHeight();
    // The centre line is 0 dB, and a smaller y is higher. The sum is checked as well as both
    // signs, so reducing a column to its tallest bar would show up here.
    for (const auto& cap : bars.caps)
        (cap.getY() < c ? above : below) += 1;
    EXPECT_GT (above, 0);
    EXPECT_GT (below, 0);
    EXPECT_EQ (above + below, drawable);
}

TEST (BinwiseEditor, TheLegendAndTheReadoutNameTheVisibleLayersAndTheirLevels)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's display texts");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    EXPECT_EQ (e.legendLabels(), juce::StringArray ({ "Main", "Sidechain", "Output" }))
        << "Morph stays out of the legend while its amount is 0";

    setParameter (p, "morph", 0.5f);
    setParameter (p, "showDelta", 1.0f);
    e.freezeButtons[1].setToggleState (true, juce::sendNotificationSync);
    // No tick runs between the parameter changes and this call, so the legend has to reflect them
    // at once. The amount 0.5 appears as 50%, and the frozen layer keeps its place in the order.
    EXPECT_EQ (e.legendLabels(),
               juce::StringArray ({ "Main", "Sidechain [frozen]", "Delta", "Morph (50%)", "Output" }));

    // Main 20 dB over Side at bin 300 (6459.96 Hz at 1025 bins and 44.1 kHz).
    const int bin = 300;
    e.liveSpectra[Editor::mainLayer][bin] = 0.1f;
    e.liveSpectra[Editor::sideLayer][bin] = 0.01f;
    e.liveSpectra[Editor::morphLayer][bin] = 0.5f;
    e.hoverX = e.binToX (bin);
    // Levels are 20 * log10 of the magnitude: 0.1 gives -20 dB and 0.5 gives -6.0 dB. Output holds
    // 0 and shows the floor of -144 dB. The Delta buffer was never written, so the +20.0 dB has to
    // be computed from Main and Side, not read from that layer.
    EXPECT_EQ (e.hoverReadout(), "6.46 kHz  Main: -20.0 dB  Side: -40.0 dB  ?: +20.0 dB  Morph: -6.0 dB  Out: -144.0 dB");
    std::swap (e.liveSpectra[Editor::mainLayer][bin], e.liveSpectra[Editor::sideLayer][bin]);
    EXPECT_TRUE (e.hoverReadout().contains ("  ?: -20.0 dB  ")) << "a negative difference carries its own minus";
    std::swap (e.liveSpectra[Editor::mainLayer][bin], e.liveSpectra[Editor::sideLayer][bin]);
    // The readout reads the live buffers whatever the freeze flags hold.
    e.frozenSpectra[Editor::sideLayer][bin] = 1.0f;
    // Side is frozen here and its frozen value of 1 would read 0.0 dB, so the -40.0 dB can only
    // come from the live buffer.
    EXPECT_TRUE (e.hoverReadout().contains ("Side: -40.0 dB"));

    // A quiet side drops the difference; hidden layers drop their parts.
    e.liveSpectra[Editor::sideLayer][bin] = 0.00005f;
    e.showButtons[Editor::outputLayer].setToggleState (false, juce::sendNotificationSync);
    setParameter (p, "morph", 0.0f);
    // 0.00005 is -86 dB and still appears as a level, but it is too quiet to give a difference.
    // That part is missing although Delta is still shown. Output is hidden and the morph amount is
    // 0, so both of those parts go as well.
    EXPECT_EQ (e.hoverReadout(), "6.46 kHz  Main: -20.0 dB  Side: -86.0 dB");
    e.hoverX = e.binToX (10);
    // Bin 10 lies at 10 * 44100 / 2048 = 215.3 Hz. Both layers are silent there, so the floor is
    // printed twice and no difference follows.
    EXPECT_EQ (e.hoverReadout(), "215 Hz  Main: -144.0 dB  Side: -144.0 dB") << "below 1 kHz the whole hertz";

    // No readout after the pointer left, nor over the sidebar.
    for (float x : { -1.0f, (float) e.viewWidth() + 1.0f })
    {
        e.hoverX = x;
        EXPECT_TRUE (e.hoverReadout().isEmpty()) << x;
    }
    // The move stores the pointer's x and the exit sets it to -1, the value that the loop above
    // showed to give an empty readout.
    e.mouseMove (mouseEvent (e, { 200.0f, 100.0f }, { 200.0f, 100.0f }));
    EXPECT_FLOAT_EQ (e.hoverX, 200.0f);
    e.mouseExit (mouseEvent (e, { 200.0f, 100.0f }, { 200.0f, 100.0f }));
    EXPECT_FLOAT_EQ (e.hoverX, -1.0f);
}

TEST (BinwiseEditor, SidebarControlsFollowHearDeltaResetAndFreeze)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    auto& tree = p.getValueTreeState();

    // Clarity runs from 0.5 at the left end to 0.01 at the right.
    EXPECT_NEAR (e.claritySlider.valueToProportionOfLength (0.5), 0.0, 1.0e-6);
    // The range runs backwards, from the larger value to the smaller. The mapping from proportion
    // to value is checked as well, since a reversal in one direction only would make the thumb
    // jump away from the pointer.
    EXPECT_NEAR (e.claritySlider.valueToProportionOfLength (0.01), 1.0, 1.0e-6);
    EXPECT_NEAR (e.claritySlider.proportionOfLengthToValue (0.0), 0.5, 1.0e-6);

    // The Morphing header tells why its controls ignore input.
    EXPECT_EQ (e.morphHeader.getText(), "Morphing");
    // The header text and the enabled state of the morph controls are brought up to date by the
    // tick, so each change of Hear Delta below needs one before it is visible.
    e.tick();
    EXPECT_EQ (e.morphHeader.getText(), "Morphing and drawable spectral filters");
    EXPECT_TRUE (e.amountSlider.isEnabled());
    e.hearDeltaButton.setToggleState (true, juce::sendNotificationSync);
    e.tick();
    EXPECT_EQ (e.morphHeader.getText(), "Morphing: To activate, turn off Hear Delta");
    for (juce::Component* c :
         std::initializer_list<juce::Component*> { &e.amountSlider, &e.claritySlider, &e.useSmoothButton })
        EXPECT_FALSE (c->isEnabled());

    // Toggle texts follow their states.
    struct Toggle
    {
        juce::TextButton& button;
        const char *on, *off;
    };
    for (auto& t :
         { Toggle { e.gateButton, "Gate: ON", "Gate: OFF" }, Toggle { e.enhanceButton, "Enhance: ON", "Enhance: OFF" },
           Toggle { e.compressButton, "Compress Down", "Compress Up" } })
    {
        EXPECT_EQ (t.button.getButtonText(), t.off);
        t.button.triggerClick();
        // triggerClick posts its click to the message queue, so the button's text would still be
        // the old one without this.
        drainMessages();
        EXPECT_EQ (t.button.getButtonText(), t.on);
    }

    // A frozen layer keeps its picture; unfrozen, the next tick refreshes it.
    e.liveSpectra[Editor::mainLayer].fill (0.3f);
    // Switching freeze on takes the snapshot, so the live layer has to be filled before this line.
    // The tick that follows leaves the live buffer at 0.3 too, and the first tick after unfreezing
    // replaces it with the processor's zeros in one step.
    e.freezeButtons[Editor::mainLayer].setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (e.frozenSpectra[Editor::mainLayer][100], 0.3f);
    e.tick();
    EXPECT_FLOAT_EQ (e.liveSpectra[Editor::mainLayer][100], 0.3f);
    e.freezeButtons[Editor::mainLayer].setToggleState (false, juce::sendNotificationSync);
    e.tick();
    EXPECT_FLOAT_EQ (e.liveSpectra[Editor::mainLayer][100], 0.0f) << "the processor's silent spectrum";

    // "Reset Visuals": Main and Side shown, the rest hidden, nothing frozen,
    // every speed back at 0.7, in the parameters too.
    e.showButtons[Editor::deltaLayer].setToggleState (true, juce::sendNotificationSync);
    // Delta shown, Output frozen and the Side speed at 0.2 are departures from what the reset
    // should give, so that the reset has something to undo in each of the three groups.
    e.freezeButtons[Editor::outputLayer].setToggleState (true, juce::sendNotificationSync);
    e.speedSliders[Editor::sideLayer].setValue (0.2, juce::sendNotificationSync);
    e.resetVisualsButton.triggerClick();
    drainMessages();
    // This is not the state of a new editor: Output is shown there and hidden here. Each entry is
    // checked in the editor's own flags and in the parameter, since an update of only one of them
    // would let the two disagree.
    const bool shown[] = { true, true, false, false, false };
    const char* const showIds[] = { "showMain", "showSidechain", "showDelta", "showMorph", "showOutput" };
    const char* const speedIds[] = { "smoothMain", "smoothSidechain", "smoothDelta", "smoothMorph", "smoothOutput" };
    for (int i = 0; i < Editor::numLayers; ++i)
    {
        EXPECT_EQ (e.layerVisible[(size_t) i], shown[i]) << i;
        EXPECT_EQ (tree.getRawParameterValue (showIds[i])->load() >= 0.5f, shown[i]) << i;
        EXPECT_FALSE (e.layerFrozen[(size_t) i]) << i;
        EXPECT_NEAR (tree.getRawParameterValue (speedIds[i])->load(), 0.7f, 1.0e-6f) << i;
    }
}

TEST (BinwiseEditor, TheDeltaLayerFollowsTheLevelDifferenceAtItsSpeedUnlessFrozen)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's timer");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    ASSERT_EQ (p.numBins, 1025);
    // Main and Side frozen, so their live buffers keep what is set here.
    auto& mainLive = e.liveSpectra[Editor::mainLayer];
    auto& sideLive = e.liveSpectra[Editor::sideLayer];
    auto& delta = e.liveSpectra[Editor::deltaLayer];
    mainLive[10] = 0.1f, sideLive[10] = 0.01f;   // Main 20 dB over Side
    mainLive[11] = 0.1f, sideLive[11] = 0.00005f; // Side too quiet: no difference
    mainLive[12] = 0.001f, sideLive[12] = 0.1f;   // Main 40 dB under Side
    delta[11] = 8.0f;
    // Frozen only after the values were set, so that the snapshots agree with them. A tick would
    // otherwise replace both live buffers with the processor's silence before the difference is
    // taken.
    for (int layer : { Editor::mainLayer, Editor::sideLayer })
        e.freezeButtons[(size_t) layer].setToggleState (true, juce::sendNotificationSync);
    e.speedSliders[Editor::deltaLayer].setValue (0.5, juce::sendNotificationSync);

    struct Step
    {
        float at10, at11, at12;
    };
    // Speed is the share of the old value that is kept: new = 0.5 * old + 0.5 * difference. Bin 10
    // moves towards +20 as 0, 10, 15, and bin 12 towards -40 as 0, -20, -30. Bin 11 has no
    // difference because Side is too quiet, so its 8 fades towards 0 as 4, 2.
    for (const auto& step : { Step { 10.0f, 4.0f, -20.0f }, Step { 15.0f, 2.0f, -30.0f } })
    {
        e.tick();
        EXPECT_NEAR (delta[10], step.at10, 1.0e-4f);
        EXPECT_NEAR (delta[11], step.at11, 1.0e-4f);
        EXPECT_NEAR (delta[12], step.at12, 1.0e-4f);
    }
    e.speedSliders[Editor::deltaLayer].setValue (0.0, juce::sendNotificationSync);
    e.tick();
    EXPECT_NEAR (delta[10], 20.0f, 1.0e-4f) << "speed 0 takes the difference at once";

    e.freezeButtons[Editor::deltaLayer].setToggleState (true, juce::sendNotificationSync);
    // Main is now 40 dB over Side, and at speed 0 an unfrozen Delta would jump there in one tick.
    mainLive[10] = 1.0f;
    e.tick();
    EXPECT_NEAR (delta[10], 20.0f, 1.0e-4f) << "a frozen Delta is not refreshed";
}

TEST (BinwiseEditor, ControlColoursFollowTheColourSet)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    BinwiseAudioProcessor p;
    Editor e (p);
    p.setMainColor (0xFF0080FF);
    // The colour is set on the processor, and this call carries it over to the controls that were
    // built with the old one.
    e.applyColours();
    auto argb = [] (juce::Component& c, int id) { return c.findColour (id).getARGB(); };
    using B = juce::TextButton;
    using S = juce::Slider;
    struct Case
    {
        const char* what;
        juce::uint32 actual, expected;
    };
    // The factors truncate: 0x80 * 0.8 = 102.4 gives 0x66, and 255 * 0.8333333 = 212.5 gives 0xD4.
    // The Clarity thumb is the Amount colour moved one sixth of the way to white, so 0x00 becomes
    // 0x2A and 0xE5 becomes 0xE9. Tracks reuse the thumb colour with the alpha 0x66. Text on a lit
    // button is white or black depending on the brightness of its fill.
    const Case cases[] = {
        { "Show Main on", argb (e.showButtons[0], B::buttonOnColourId), 0xFF0080FF },
        { "Show Main on-text", argb (e.showButtons[0], B::textColourOnId), 0xFFFFFFFF },
        { "Freeze Main on (x 0.8, truncated)", argb (e.freezeButtons[0], B::buttonOnColourId), 0xFF0066CC },
        { "Show Side on-text (brightness 0.556)", argb (e.showButtons[1], B::textColourOnId), 0xFF000000 },
        { "Show Delta on-text", argb (e.showButtons[2], B::textColourOnId), 0xFF000000 },
        { "Monitor Side on (x 0.8333333)", argb (e.monitorSideButton, B::buttonOnColourId), 0xFFD400D4 },
        { "Hear Delta on (x 0.8333333)", argb (e.hearDeltaButton, B::buttonOnColourId), 0xFFD4D400 },
        { "Use Smooth on", argb (e.useSmoothButton, B::buttonOnColourId), 0xFF00E5FF },
        { "Main speed thumb", argb (e.speedSliders[0], S::thumbColourId), 0xFF0080FF },
        { "Main speed track", argb (e.speedSliders[0], S::trackColourId), 0x660080FF },
        { "Amount thumb", argb (e.amountSlider, S::thumbColourId), 0xFF00E5FF },
        { "Amount track", argb (e.amountSlider, S::trackColourId), 0x6600E5FF },
        { "Clarity thumb (lightened)", argb (e.claritySlider, S::thumbColourId), 0xFF2AE9FF },
        { "Clarity track", argb (e.claritySlider, S::trackColourId), 0x662AE9FF },
        { "Reset Draws off-text", argb (e.resetDrawsButton, B::textColourOffId), 0xFFCCCCCC },
        { "Waterfall off-text", argb (e.waterfallButton, B::textColourOffId), 0xFFCCCCCC },
        { "Waterfall on", argb (e.waterfallButton, B::buttonOnColourId), 0xFF2266CC },
        { "Gate on", argb (e.gateButton, B::buttonOnColourId), 0xFFDD4444 },
        { "sidebar button off-text", argb (e.sidebarButton, B::textColourOffId), 0xFFD3D3D3 },
        { "header", argb (e.visualsHeader, juce::Label::textColourId), 0xFFCCCCCC },
        { "caption", argb (e.clarityCaption, juce::Label::textColourId), 0xCCCCCCCC },
        { "colour caption", argb (e.colourCaptions[4], juce::Label::textColourId), 0xCCCCCCCC },
        { "draw selector text", argb (e.drawSelector, juce::ComboBox::textColourId), 0xFFCCCCCC },
        { "main field", argb (e.colourFields[3], juce::TextEditor::backgroundColourId), 0xFF0080FF },
    };
    // Compared as hex strings so that a failure prints readable colours in place of decimal
    // numbers.
    for (const auto& c : cases)
        EXPECT_EQ (juce::String::toHexString ((int) c.actual), juce::String::toHexString ((int) c.expected)) << c.what;
}

TEST (BinwiseEditor, TheRangeMarkersAndTheEnhanceFillShowWhereTheyAct)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's painting");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    e.tick();
    const auto picture = [&e] {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paint (g);
        return image;
    };
    const auto background = juce::Colour (0xFF1A1A1A);

    // Gate lines at 1.5 kHz and 5 kHz: two red columns at a height where
    // nothing else draws; both at 1.5 kHz share one column and draw once,
    // no brighter than a line of their own.
    struct Case
    {
        float start, end;
        int columns;
    };
    juce::Colour firstLine;
    for (const auto& c : { Case { 1500.0f, 5000.0f, 2 }, Case { 1500.0f, 1500.0f, 1 } })
    {
        // These ids speak of bins, but the values are given in hertz.
        setParameter (p, "gateBinStart", c.start);
        setParameter (p, "gateBinEnd", c.end);
        const auto image = picture();
        std::vector<juce::Colour> lines;
        for (int x = 40; x < e.viewWidth() - 10; ++x)
        {
            const auto px = image.getPixelAt (x, 250);
            // The background has equal red and green, so an excess of more than 20 singles out the
            // red lines. At row 250 each line is expected to be exactly one column wide.
            if (px.getRed() > px.getGreen() + 20)
                lines.push_back (px);
        }
        ASSERT_EQ ((int) lines.size(), c.columns) << c.start << " " << c.end;
        // The case with two lines has to run first, as it supplies the reference colour. Drawing a
        // translucent line twice in one column would make it stronger than that reference.
        if (c.columns == 2)
            firstLine = lines.front();
        else
            EXPECT_EQ (lines.front(), firstLine);
    }

    // The Enhance curve sits at -30 dB (y 220): its fill lies below it, and
    // above it while the enhancer attenuates.
    const int x = 590;
    for (bool attenuate : { false, true })
    {
        // On the 90 dB scale -30 dB is 30 / 90 of 660, which is y 220. Rows 100 and 300 lie on
        // either side of it, and exactly one of them may differ from the background in each mode.
        setParameter (p, "enhanceAttenuate", attenuate ? 1.0f : 0.0f);
        const auto image = picture();
        EXPECT_EQ (image.getPixelAt (x, 100) != background, attenuate) << attenuate;
        EXPECT_EQ (image.getPixelAt (x, 300) != background, ! attenuate) << attenuate;
    }
}

TEST (BinwiseEditor, TracesFallBackWithoutPartialsAndDeltaGapsWhereASideIsQuiet)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's painting");
    BinwiseAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    Editor e (p);
    const auto picture = [&e] {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paint (g);
        return image;
    };
    // The strongest red or green in the rows around y at column x.
    const auto around = [] (const juce::Image& image, int x, float y, bool red) {
        // Takes the strongest of three rows, because a trace at a fractional y is spread over
        // neighbouring rows. Green is measured less red, so the grey background counts as 0 and
        // the green Main trace stands out.
        int best = 0;
        for (int row = (int) y - 1; row <= (int) y + 1; ++row)
        {
            const auto px = image.getPixelAt (x, row);
            best = std::max (best, red ? (int) px.getRed() : (int) px.getGreen() - (int) px.getRed());
        }
        return best;
    };
    const int x = 590;
    // No tick may run in this test, as it would replace the layers with the processor's silence.
    // -20 dB puts the Main trace near y 147.
    e.liveSpectra[Editor::mainLayer].fill (0.1f); // -20 dB
    e.liveSpectra[Editor::sideLayer].fill (0.01f);
    const float mainY = e.levelToY (0.1f);

    // With Reassign on, Main stays a trace until a partial list arrives.
    setParameter (p, "reassign", 1.0f);
    EXPECT_GT (around (picture(), x, mainY, false), 100) << "the Main trace";
    // The flag alone separates a list that has not arrived from one that arrived empty. In the
    // first case Main falls back to its trace, in the second it draws no partials and no trace
    // either.
    e.hasMainPeaks = true;
    e.mainPeakFrequencies.clear();
    e.mainPeakMagnitudes.clear();
    EXPECT_LT (around (picture(), x, mainY, false), 60) << "an empty partial list draws nothing";
    setParameter (p, "reassign", 0.0f);

    // Delta +12 dB everywhere, drawn only where Main and Side both sound.
    setParameter (p, "showDelta", 1.0f);
    e.liveSpectra[Editor::deltaLayer].fill (12.0f);
    // Column 590 is near 2.4 kHz, about bin 112. Muting 20 bins on each side opens a gap from
    // roughly x 566 to 610, wide enough to keep the ends of the trace away from the sampled
    // column, while x 450 stays well outside it.
    const int gapBin = e.xToBin ((float) x);
    for (int bin = gapBin - 20; bin <= gapBin + 20; ++bin)
        e.liveSpectra[Editor::sideLayer][(size_t) bin] = 0.00005f;
    const auto image = picture();
    // 12 of 30 dB above the centre is y 330 - 132 = 198. The Delta colour is yellow, so its red
    // channel tells it from the dark background.
    const float deltaY = e.deltaToY (12.0f);
    EXPECT_LT (around (image, x, deltaY, true), 100) << "a gap where Side is quiet";
    EXPECT_GT (around (image, 450, deltaY, true), 150) << "the Delta trace elsewhere";
}
