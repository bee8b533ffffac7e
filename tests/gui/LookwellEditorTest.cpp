// Lookwell's editor: it opens in the full-size view drawing its panels, lays
// the panels out around the view area, draws a tone's frames and fades old
// pictures, smooths and turns from tick to tick (the ticks driven directly,
// never by the timer), answers the mouse per panel, and its sidebar lays out
// its seven sections and follows the theme.

#include "hosted/lookwell/LookwellEditor.h"
#include "GuiTestSupport.h"
#include "hosted/lookwell/LookwellProcessor.h"

#include <cmath>
#include <set>

using namespace brimvale::test;
using brvl_lookwell::LookwellAudioProcessor;
using Editor = brvl_lookwell::LookwellAudioProcessorEditor;

namespace
{
void set (LookwellAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Fills the ring quickly: 512 points at 4x, so 96 frames take 12288 samples.
void feed (LookwellAudioProcessor& p, float amplitude, int blocks = 500)
{
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    static int phase = 0;
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < 32; ++i, ++phase)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, amplitude * (float) std::sin (0.13 * phase));
        p.processBlock (buffer, midi);
    }
}

void prepareFast (LookwellAudioProcessor& p)
{
    set (p, "AN_FFT_SIZE", 0.0f);
    set (p, "AN_OVERLAP", 2.0f);
    p.prepareToPlay (48000.0, 32);
}

juce::Image render (Editor& e)
{
    e.refreshFrames();
    return e.createComponentSnapshot (e.getLocalBounds());
}

// Pixels of the view area clearly bluer than grey: the low end of the scheme.
int bluishPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = Editor::sidebarWidth; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += c.getBlue() - c.getRed() > 80 ? 1 : 0;
        }
    return count;
}
} // namespace

TEST (LookwellEditor, OpensInTheFullSizeViewDrawingItsPanels)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.lookwell", 100, 100);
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

TEST (LookwellEditor, LaysOutFourPanelsOrOnePanelOverTheViewArea)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's layout");
    LookwellAudioProcessor p;
    Editor editor (p);
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 700);
    render (editor);
    const auto& b = editor.getPanelBounds();
    EXPECT_EQ (b[0], juce::Rectangle<float> (280, 10, 450, 335));
    EXPECT_EQ (b[1], juce::Rectangle<float> (740, 10, 450, 335));
    EXPECT_EQ (b[2], juce::Rectangle<float> (280, 355, 450, 335));
    EXPECT_EQ (b[3], juce::Rectangle<float> (740, 355, 450, 335));

    const juce::Rectangle<float> area (280, 10, 910, 680);
    const int panelOfMode[] = { -1, 0, 1, 2, 3, 0 };
    for (int mode = 1; mode <= 5; ++mode)
    {
        set (p, "VS_VIEW_MODE", (float) mode);
        render (editor);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (editor.getPanelBounds()[(size_t) i], i == panelOfMode[mode] ? area : juce::Rectangle<float>())
                << mode << " " << i;
    }
    // A view area too small for gaps never gives negative sizes.
    for (const auto& r : Editor::layoutPanels ({ 280, 10, 4, 6 }, 0))
        EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f);
}

TEST (LookwellEditor, DrawsATonesDotsAndHidesQuietFrames)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's drawing");
    LookwellAudioProcessor tone, silent;
    prepareFast (tone);
    feed (tone, 0.4f);
    Editor drawn (tone), quiet (silent);
    EXPECT_GT (bluishPixels (render (drawn)), 200) << "the tone map colours a 1 kHz tone near the low end";
    EXPECT_EQ (bluishPixels (render (quiet)), 0) << "silence hides every dot";
    set (silent, "VS_HIDE_QUIET", 0.0f);
    EXPECT_GT (bluishPixels (render (quiet)), 0) << "shown, silent frames sit at the bottom left";
}

TEST (LookwellEditor, OldPicturesFadeByTrailFadePerStepAndNotOnWhite)
{
    BRIMVALE_NEEDS_DISPLAY ("the trail image");
    LookwellAudioProcessor p;
    prepareFast (p);
    set (p, "VS_SHOW_AXES", 0.0f);
    set (p, "MO_TRAIL", 0.5f);
    feed (p, 0.4f);
    Editor editor (p);
    const auto lit = render (editor);
    // The brightest point of the tone map's interior, away from the frame.
    juce::Point<int> at;
    int best = -1;
    for (int y = 40; y < 320; ++y)
        for (int x = 760; x < 1170; ++x)
            if (const int v = lit.getPixelAt (x, y).getBlue(); v > best)
                best = v, at = { x, y };
    ASSERT_GT (best, 100);

    feed (p, 0.0f, 500);
    editor.advance (1.0f);
    const auto faded = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_NEAR (faded.getPixelAt (at.x, at.y).getBlue(), best * 0.5f, 2.0f) << "half the brightness in one step";

    set (p, "VS_WHITE_BG", 1.0f);
    const auto white = render (editor);
    EXPECT_EQ (white.getPixelAt (at.x, at.y).getARGB(), 0xffffffffu) << "nothing earlier stays on white";
}

TEST (LookwellEditor, TicksSmoothFlashAndTurn)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's animation");
    LookwellAudioProcessor p;
    prepareFast (p);
    feed (p, 0.4f);
    Editor editor (p);
    std::vector<brvl_lookwell::SpectralFrame> history ((size_t) LookwellAudioProcessor::historySize);
    p.copyHistory (history.data());
    const auto& newest = history.back();

    editor.advance (1.0f);
    // A new cepstrum size jumps to the newest values.
    ASSERT_EQ (editor.getSmoothedCepstrumCount(), newest.cepstrumCount);
    for (int i = 0; i < newest.cepstrumCount; i += 17)
        EXPECT_EQ (editor.getSmoothedCepstrum()[i], newest.cepstrum[i]) << i;
    // The radar moves from 0.5 toward the newest features by 1 - 0.75 = 0.25 per step.
    EXPECT_NEAR (editor.getRadarValues()[0], 0.5f + (newest.skewness - 0.5f) * 0.25f, 1.0e-6f);
    EXPECT_NEAR (editor.getRadarValues()[4], 0.5f + (newest.flatness - 0.5f) * 0.25f, 1.0e-6f);

    // A steady input: the flash falls from 1 to 0 within 15 steps.
    EXPECT_EQ (editor.getNewestFlash(), 1.0f);
    editor.advance (14.0f);
    EXPECT_GT (editor.getNewestFlash(), 0.0f);
    editor.advance (1.0f);
    EXPECT_EQ (editor.getNewestFlash(), 0.0f);

    // Auto rotation in radians per step; a held drag on panel A stops A only.
    render (editor);
    const float a0 = editor.getAutoAngleA(), b0 = editor.getAutoAngleB();
    editor.advance (2.0f);
    EXPECT_NEAR (editor.getAutoAngleA() - a0, 0.0035f * 2.0f, 1.0e-6f);
    EXPECT_NEAR (editor.getAutoAngleB() - b0, -0.0022f * 2.0f, 1.0e-6f);
    const juce::Point<float> inA (400, 100);
    editor.mouseDown (mouseEvent (editor, inA, inA));
    const float a1 = editor.getAutoAngleA(), b1 = editor.getAutoAngleB();
    editor.advance (2.0f);
    EXPECT_EQ (editor.getAutoAngleA(), a1);
    EXPECT_NE (editor.getAutoAngleB(), b1);
    editor.mouseUp (mouseEvent (editor, inA, inA));
    editor.advance (2.0f);
    EXPECT_NE (editor.getAutoAngleA(), a1);

    set (p, "MO_AUTO_ROTATE", 0.0f);
    set (p, "MO_ANGLE_A", 90.0f);
    editor.advance (1.0f);
    EXPECT_NEAR (editor.getAutoAngleA(), juce::MathConstants<float>::halfPi, 1.0e-5f);
    EXPECT_EQ (editor.getAutoAngleB(), 0.0f);
}

TEST (LookwellEditor, MouseRotatesMovesAndZoomsOnlyThePanelUnderIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's mouse handling");
    LookwellAudioProcessor p;
    Editor editor (p);
    render (editor);
    EXPECT_EQ (editor.getPanelZoom (1), 0.8f) << "the tone map starts zoomed out";

    const auto drag = [&] (juce::Point<float> from, juce::Point<float> to) {
        editor.mouseDown (mouseEvent (editor, from, from));
        editor.mouseDrag (mouseEvent (editor, to, from));
        editor.mouseUp (mouseEvent (editor, to, from));
    };
    drag ({ 400, 100 }, { 450, 80 });
    EXPECT_NEAR (editor.getPanelARotation().x, 50 * 0.012f, 1.0e-6f);
    EXPECT_NEAR (editor.getPanelARotation().y, -20 * 0.012f, 1.0e-6f);
    drag ({ 800, 100 }, { 850, 100 });
    drag ({ 800, 400 }, { 850, 400 });
    EXPECT_EQ (editor.getPanelPan (1), juce::Point<float>());
    EXPECT_EQ (editor.getPanelPan (3), juce::Point<float>());
    drag ({ 400, 400 }, { 400, 410 });
    EXPECT_NEAR (editor.getPanelCRotation().y, 10 * 0.012f, 1.0e-6f);

    editor.getSidebar().dragButton->onClick();
    EXPECT_EQ (editor.getDragMode(), 1);
    EXPECT_EQ (editor.getSidebar().dragButton->getButtonText(), "Drag: Move");
    drag ({ 800, 100 }, { 840, 100 });
    EXPECT_EQ (editor.getPanelPan (1), juce::Point<float> (40 / 0.8f, 0)) << "the picture follows the pointer";
    editor.getSidebar().dragButton->onClick();
    EXPECT_EQ (editor.getSidebar().dragButton->getButtonText(), "Drag: Rotate");

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    const juce::Point<float> inD (900, 500), outside (275, 5);
    editor.mouseWheelMove (mouseEvent (editor, inD, inD), wheel);
    EXPECT_NEAR (editor.getPanelZoom (3), 1.7f, 1.0e-6f);
    for (int i = 0; i < 5; ++i)
        editor.mouseWheelMove (mouseEvent (editor, inD, inD), wheel);
    EXPECT_EQ (editor.getPanelZoom (3), 4.0f);
    wheel.deltaY = -10.0f;
    editor.mouseWheelMove (mouseEvent (editor, inD, inD), wheel);
    EXPECT_EQ (editor.getPanelZoom (3), 0.4f);
    editor.mouseWheelMove (mouseEvent (editor, outside, outside), wheel);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (editor.getPanelZoom (i), i == 1 ? 0.8f : 1.0f) << "a wheel outside every panel changes nothing";

    // In a single-panel mode only the shown panel reacts.
    set (p, "VS_VIEW_MODE", 2.0f);
    render (editor);
    drag ({ 400, 100 }, { 500, 100 });
    EXPECT_NEAR (editor.getPanelARotation().x, 50 * 0.012f, 1.0e-6f);
}

TEST (LookwellEditor, SidebarLaysOutSevenSectionsAndShowsTheGridOnlyInItsMode)
{
    BRIMVALE_NEEDS_DISPLAY ("the sidebar");
    LookwellAudioProcessor p;
    Editor editor (p);
    auto& sidebar = editor.getSidebar();
    juce::StringArray titles;
    for (const auto& section : sidebar.getSections())
        titles.add (section.title);
    EXPECT_EQ (titles.joinIntoString ("|"), "ANALYSIS|RANGE|VIEW|CUSTOM 3D GRID|MOTION|VISUAL|COLOUR SCHEME");
    EXPECT_EQ (sidebar.getContentHeight(), 1798);
    EXPECT_EQ (sidebar.getHeight(), 1798);
    EXPECT_EQ (sidebar.getWidth(), 270);

    set (p, "VS_VIEW_MODE", 5.0f);
    render (editor);
    EXPECT_EQ (sidebar.getContentHeight(), 1970);
    const auto& gridRows = sidebar.getSections()[3].rows;
    ASSERT_EQ (gridRows.size(), 3u);
    EXPECT_TRUE (gridRows[0]->comboBox->isVisible());
    // Rows sit below the "VIEW" section: 10 + (24 + 138 + 10) + (24 + 230 + 10) + (24 + 168 + 10) + 24.
    EXPECT_EQ (gridRows[0]->label->getY(), 672);
    EXPECT_EQ (gridRows[0]->comboBox->getBounds(), juce::Rectangle<int> (12, 688, 246, 22));

    set (p, "VS_VIEW_MODE", 1.0f);
    render (editor);
    EXPECT_EQ (sidebar.getContentHeight(), 1798);
    EXPECT_FALSE (gridRows[0]->comboBox->isVisible());

    // Every parameter has its row, and the controls move their parameters.
    const auto& visual = sidebar.getSections()[5].rows;
    visual[0]->toggle->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (p.parameters.getRawParameterValue ("VS_SHOW_AXES")->load(), 0.0f);
    int bound = 0;
    for (const auto& section : sidebar.getSections())
        for (const auto& row : section.rows)
            bound += (row->sliderAttachment || row->comboBoxAttachment || row->buttonAttachment || row->swatch) ? 1 : 0;
    EXPECT_EQ (bound, p.getParameters().size());
}

TEST (LookwellEditor, WhiteBackgroundRecoloursEveryRowIncludingHiddenOnes)
{
    BRIMVALE_NEEDS_DISPLAY ("the sidebar's theme");
    LookwellAudioProcessor p;
    Editor editor (p);
    auto& sidebar = editor.getSidebar();
    const auto& hiddenLabel = *sidebar.getSections()[3].rows[0]->label;
    EXPECT_EQ (hiddenLabel.findColour (juce::Label::textColourId), juce::Colours::white.withAlpha ((juce::uint8) 217));
    set (p, "VS_WHITE_BG", 1.0f);
    editor.advance (1.0f);
    EXPECT_TRUE (sidebar.isWhiteTheme());
    EXPECT_EQ (hiddenLabel.findColour (juce::Label::textColourId), juce::Colours::black.withAlpha ((juce::uint8) 217));
    const auto& slider = *sidebar.getSections()[1].rows[0]->slider;
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (235, 255, 255));
    const auto image = sidebar.createComponentSnapshot ({ 0, 0, 270, 8 });
    EXPECT_EQ (image.getPixelAt (100, 4), juce::Colour (235, 255, 255)) << "the sidebar paints the light theme";
}

TEST (LookwellEditor, ProjectsThreeDPointsWithPerspective)
{
    const juce::Point<float> c (100.0f, 50.0f);
    EXPECT_EQ (Editor::projectPoint (0, 0, 0, 0.7f, -0.3f, c, 220.0f), c);
    const auto right = Editor::projectPoint (1, 0, 0, 0, 0, c, 220.0f);
    EXPECT_FLOAT_EQ (right.x, 100.0f + 220.0f / 2.2f);
    EXPECT_FLOAT_EQ (right.y, 50.0f);
    const auto up = Editor::projectPoint (0, 1, 0, 0, 0, c, 220.0f);
    EXPECT_LT (up.y, 50.0f) << "screen y grows downward";
    // A quarter turn brings x to the far side: depth +1, drawn smaller.
    const auto turned = Editor::projectPoint (1, 0, 0, juce::MathConstants<float>::halfPi, 0, c, 220.0f);
    EXPECT_NEAR (turned.x, 100.0f, 1.0e-4f);
    const auto near = Editor::projectPoint (1, 0, -1, 0, 0, c, 160.0f);
    const auto far = Editor::projectPoint (1, 0, 1, 0, 0, c, 160.0f);
    EXPECT_NEAR ((near - c).getDistanceFromOrigin() / (far - c).getDistanceFromOrigin(), 1.75f, 1.0e-3f);
}

TEST (LookwellEditor, FormatsLabelValuesWithDecimalsOnlyBelowTen)
{
    const std::pair<float, const char*> cases[] = { { 1250.0f, "1250" }, { 0.434f, "0.43" }, { 12.0f, "12" },
                                                    { -3.5f, "-3.50" }, { 9.99f, "9.99" } };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (Editor::formatValue (value), text) << value;
}

TEST (LookwellEditor, EveryViewDrawsFiniteWorkInEveryModeAndTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the views");
    LookwellAudioProcessor p;
    prepareFast (p);
    feed (p, 0.4f);
    Editor editor (p);
    set (p, "VS_LABEL_POINTS", 1.0f);
    set (p, "VS_NORMALIZE", 1.0f);
    for (int panelD = 0; panelD < 2; ++panelD)
        for (int mode = 0; mode <= 5; ++mode)
            for (int snake = 0; snake < 2; ++snake)
            {
                set (p, "VS_PANEL_D_MODE", (float) panelD);
                set (p, "VS_VIEW_MODE", (float) mode);
                set (p, "VS_SNAKE_MODE", (float) snake);
                set (p, "VS_WHITE_BG", (float) (mode % 2));
                const auto image = render (editor);
                std::set<juce::uint32> colours;
                for (int y = 20; y < 690; y += 5)
                    for (int x = 290; x < 1190; x += 5)
                        colours.insert (image.getPixelAt (x, y).getARGB());
                EXPECT_GT (colours.size(), 20u) << "mode " << mode << " panel D " << panelD << " spline " << snake;
            }
}

TEST (LookwellEditor, SwatchesPaintAndStorePackedColoursAndCloseSafely)
{
    BRIMVALE_NEEDS_DISPLAY ("the colour swatches");
    LookwellAudioProcessor p;
    auto editor = std::make_unique<Editor> (p);
    auto* low = editor->findSwatch ("CS_LOW_RGB");
    ASSERT_NE (low, nullptr);
    ASSERT_NE (editor->findSwatch ("CS_HIGH_RGB"), nullptr);
    EXPECT_EQ (low->getBounds(), juce::Rectangle<int> (12, low->getY(), 60, 22));
    const auto image = low->createComponentSnapshot (low->getLocalBounds());
    const auto centre = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    EXPECT_EQ (centre.getRed(), 30);
    EXPECT_EQ (centre.getGreen(), 111);
    EXPECT_EQ (centre.getBlue(), 255);
    low->store (juce::Colour ((juce::uint8) 44, (juce::uint8) 255, (juce::uint8) 107));
    EXPECT_EQ (p.parameters.getRawParameterValue ("CS_LOW_RGB")->load(), 2948971.0f);

    // The selector open in its call-out box when the editor closes: the next
    // colour movement must reach no destroyed swatch.
    juce::Component host;
    host.setSize (1300, 800);
    host.addToDesktop (0);
    host.addAndMakeVisible (*editor);
    low->openSelector();
    juce::Component::SafePointer<juce::ColourSelector> selector (low->getOpenSelector());
    ASSERT_NE (selector.getComponent(), nullptr);
    editor.reset();
    if (selector != nullptr)
        selector->setCurrentColour (juce::Colours::red);
    drainMessages();
    EXPECT_EQ (p.parameters.getRawParameterValue ("CS_LOW_RGB")->load(), 2948971.0f);
}
