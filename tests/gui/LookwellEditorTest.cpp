// Lookwell's editor: it opens in the full-size view drawing its panels, lays
// the panels out around the view area, draws a tone's frames and fades old
// pictures, smooths and turns from tick to tick (the ticks driven directly,
// never by the timer), answers the mouse per panel, and its sidebar lays out
// its seven sections and follows the theme.

#include "hosted/lookwell/LookwellEditor.h"
#include "DrawnTexts.h"
#include "GuiTestSupport.h"
#include "hosted/lookwell/LookwellProcessor.h"

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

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
    // The editor sets no size limits of its own: the corner resizer takes it
    // down to a sliver and up to a 4K screen (whose trail image is some
    // 33 MB). At 290 pixels wide or 20 high there is no room for a panel,
    // and a click hits none.
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_LE (limits->getMinimumWidth(), 250);
    EXPECT_LE (limits->getMinimumHeight(), 20);
    EXPECT_GE (limits->getMaximumWidth(), 3840);
    EXPECT_GE (limits->getMaximumHeight(), 2160);
    set (p, "VS_VIEW_MODE", 0.0f);
    for (auto [w, h] : { std::pair { 290, 700 }, { 1200, 20 } })
    {
        editor.setSize (w, h);
        render (editor);
        EXPECT_EQ (editor.getWidth(), w);
        const float a = editor.getPanelBounds()[0].getWidth() * editor.getPanelBounds()[0].getHeight();
        EXPECT_EQ (a, 0.0f) << w << " x " << h;
    }
    editor.setSize (1200, 700);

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

// A dot is its circles filled one over the other, centred on its exact point
// in its exact colour, wherever that point falls between pixels, and as sharp
// as the circles under whatever scale the context it is drawn into has (the
// trail image's own, or another one's).
TEST (LookwellEditor, DotsSitOnTheirExactPointInTheirExactColour)
{
    LookwellAudioProcessor p;
    const juce::AffineTransform outer[] = { {},
                                            juce::AffineTransform::scale (1.5f),
                                            juce::AffineTransform::scale (0.75f).translated (0.3f, 0.6f) };
    for (int pass = 0; pass < 6; ++pass)
    {
        const auto& transform = outer[pass / 2];
        const bool white = pass % 2 == 1;
        set (p, "VS_WHITE_BG", white ? 1.0f : 0.0f);
        Editor editor (p);
        const auto background = white ? juce::Colours::white : juce::Colours::black;
        constexpr int size = 96;
        const auto picture = [&] (const std::function<void (juce::Graphics&)>& draw) {
            juce::Image image (juce::Image::RGB, size, size, true);
            juce::Graphics g (image);
            g.fillAll (background);
            g.addTransform (transform);
            draw (g);
            return image;
        };
        // Channels on the edges of 8-level steps, so a colour held to fewer
        // bits shows; alpha below 255 scales every layer.
        for (const auto colour : { juce::Colour (0xff80f810), juce::Colour (0xb0f8087f) })
            for (const float radius : { 2.37f, 0.3f })
                for (const auto centre : { juce::Point<float> (30.3f, 30.7f), juce::Point<float> (30.55f, 31.2f) })
                {
                    SCOPED_TRACE (juce::String (white ? "white " : "dark ") + colour.toString() + " r "
                                  + juce::String (radius) + " at " + centre.toString() + " scaled "
                                  + juce::String (transform.mat00));
                    const auto drawn =
                        picture ([&] (juce::Graphics& g) { editor.drawDot (g, centre, radius, colour); });
                    const auto filled = picture ([&] (juce::Graphics& g) {
                        const int layers = white ? 1 : 4;
                        for (int n = layers; n >= 0; --n)
                        {
                            const float r = radius * (1.0f + 1.6f * (float) n);
                            const float a = n == 0 ? colour.getFloatAlpha() * 0.9f
                                                   : colour.getFloatAlpha() * 0.1f / (float) n * (white ? 0.5f : 1.0f);
                            g.setColour (colour.withAlpha (a));
                            g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
                        }
                    });
                    // Where either picture has ink, the two agree to within what
                    // two ways of smoothing an edge differ by, and their
                    // ink-weighted centres lie together.
                    double difference = 0.0;
                    int channels = 0;
                    std::array<double, 2> weight {}, sumX {}, sumY {};
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x)
                        {
                            const auto a = drawn.getPixelAt (x, y), b = filled.getPixelAt (x, y);
                            if (a == background && b == background)
                                continue;
                            difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                          + std::abs (a.getBlue() - b.getBlue());
                            channels += 3;
                            for (size_t i = 0; i < 2; ++i)
                            {
                                const auto c = i == 0 ? a : b;
                                const double w = std::abs (c.getRed() - background.getRed())
                                                 + std::abs (c.getGreen() - background.getGreen())
                                                 + std::abs (c.getBlue() - background.getBlue());
                                weight[i] += w;
                                sumX[i] += w * (x + 0.5);
                                sumY[i] += w * (y + 0.5);
                            }
                        }
                    ASSERT_GT (channels, 0);
                    EXPECT_LT (difference / channels, 2.5);
                    EXPECT_NEAR (sumX[0] / weight[0], sumX[1] / weight[1], 0.1);
                    EXPECT_NEAR (sumY[0] / weight[0], sumY[1] / weight[1], 0.1);
                    // Where every circle covers the pixel whole, the colour is exact
                    // (five fills in a row may each round it down by one level).
                    const auto device = centre.transformedBy (transform);
                    const int cx = (int) device.x, cy = (int) device.y;
                    if (radius * transform.mat00 > 1.0f)
                        for (const auto& [a, b] :
                             { std::pair { drawn.getPixelAt (cx, cy), filled.getPixelAt (cx, cy) } })
                        {
                            EXPECT_NEAR (a.getRed(), b.getRed(), 2);
                            EXPECT_NEAR (a.getGreen(), b.getGreen(), 2);
                            EXPECT_NEAR (a.getBlue(), b.getBlue(), 2);
                        }
                }
    }
}

TEST (LookwellEditor, FormatsLabelValuesWithDecimalsOnlyBelowTen)
{
    const std::pair<float, const char*> cases[] = {
        { 1250.0f, "1250" }, { 0.434f, "0.43" }, { 12.0f, "12" }, { -3.5f, "-3.50" }, { 9.99f, "9.99" }
    };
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

namespace
{
// A screen point of a 3D point as the plots place it: a turn by yaw, a tilt
// by pitch, then t = 1 / (0.6 d + 2.2).
juce::Point<float> placed (float x, float y, float z, float yaw, float pitch, juce::Point<float> c, float s)
{
    const float x1 = x * std::cos (yaw) - z * std::sin (yaw), l = x * std::sin (yaw) + z * std::cos (yaw);
    const float y1 = y * std::cos (pitch) - l * std::sin (pitch), d = y * std::sin (pitch) + l * std::cos (pitch);
    const float t = 1.0f / (0.6f * d + 2.2f);
    return { c.x + x1 * s * t, c.y - y1 * s * t };
}

// A history of 96 frames, all quiet (hidden) but the ones a case fills in.
// (On the heap: each frame carries a cepstrum of 4096 values.)
using History = std::vector<brvl_lookwell::SpectralFrame>;
History quietHistory() { return History (96); }

brvl_lookwell::SpectralFrame& loud (History& h, int i)
{
    h[(size_t) i].levelDb = -10.0f;
    return h[(size_t) i];
}

// Stores the history, lets the newest frame's flash die away and renders.
juce::Image show (LookwellAudioProcessor& p, Editor& e, const History& h)
{
    for (const auto& f : h)
        p.storeFrameForTests (f);
    e.advance (1.0f);
    e.advance (30.0f);
    return e.createComponentSnapshot (e.getLocalBounds());
}

bool inked (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue() < 600; }
bool greenish (juce::Colour c) { return c.getGreen() > 180 && c.getRed() < 120 && c.getBlue() < 150; }
bool reddish (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 130 && c.getBlue() < 130; }
bool pinkish (juce::Colour c) { return c.getRed() - c.getGreen() > 30 && c.getBlue() - c.getGreen() > 30; }
bool orange (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 200 && c.getBlue() < 90; }

// Inked pixels of a panel's body (below its title strip, inside its outline)
// farther than `radius` from every point given.
int strayInk (const juce::Image& image, juce::Rectangle<float> panel, std::vector<juce::Point<float>> near,
              float radius)
{
    int count = 0;
    for (int y = (int) panel.getY() + 26; y < (int) panel.getBottom() - 3; ++y)
        for (int x = (int) panel.getX() + 3; x < (int) panel.getRight() - 3; ++x)
        {
            if (! inked (image.getPixelAt (x, y)))
                continue;
            bool close = false;
            for (auto q : near)
                close = close || q.getDistanceFrom ({ (float) x, (float) y }) <= radius;
            count += close ? 0 : 1;
        }
    return count;
}

juce::Colour at (const juce::Image& image, juce::Point<float> q)
{
    return image.getPixelAt (juce::roundToInt (q.x), juce::roundToInt (q.y));
}
} // namespace

// Each view beyond the tone map draws known frames where, and in the colour,
// its mapping says: white background, no axes, no auto-rotation, angles 0.
TEST (LookwellEditor, EachViewDrawsKnownFramesWhereItsMappingSays)
{
    BRIMVALE_NEEDS_DISPLAY ("the views");
    LookwellAudioProcessor p;
    set (p, "VS_WHITE_BG", 1.0f);
    set (p, "VS_SHOW_AXES", 0.0f);
    set (p, "MO_AUTO_ROTATE", 0.0f);
    set (p, "VS_CEPSTRUM_SMOOTH", 0.0f);
    Editor editor (p);
    const juce::Rectangle<float> A (280, 10, 450, 335), C (280, 355, 450, 335), D (740, 355, 450, 335);
    const float s = 335.0f * 0.85f * 1.15f; // min side × 0.85 × Graph Scale, zoom 1 in the four-panel view

    // Spread / Entropy: spread 3000 of 4000 Hz and entropy 0.25 put the newest
    // frame at (0.5, -0.5, +1), coloured by amplitude 0.5 (the mid colour).
    // The cube: centroid 2500 of 10000 Hz at x -0.5, AM (0.5 - 0.45) × 6 = 0.3
    // at y 0.3, coloured by flatness 1 (the high colour).
    {
        auto h = quietHistory();
        h[94].amplitude = 0.45f; // hidden, but the cube's AM reads it
        auto& f = loud (h, 95);
        f.spreadHz = 3000.0f;
        f.entropy = 0.25f;
        f.amplitude = 0.5f;
        f.centroidHz = 2500.0f;
        f.flatness = 1.0f;
        const auto image = show (p, editor, h);
        const auto spread = placed (0.5f, -0.5f, 1.0f, 0.0f, 0.5f, A.getCentre(), s);
        EXPECT_TRUE (greenish (at (image, spread))) << at (image, spread).toString();
        EXPECT_EQ (strayInk (image, A, { spread }, 10.0f), 0) << "one shown frame, one dot";
        const auto cube = placed (-0.5f, 0.3f, 1.0f, 0.0f, 0.45f, C.getCentre(), s);
        EXPECT_TRUE (reddish (at (image, cube))) << at (image, cube).toString();
        EXPECT_EQ (strayInk (image, C, { cube }, 10.0f), 0);
        for (auto r : { A, C, D })
        {
            int titled = 0;
            for (int y = (int) r.getY() + 4; y < (int) r.getY() + 22; ++y)
                for (int x = (int) r.getX() + 6; x < (int) r.getRight() - 6; ++x)
                    titled += orange (image.getPixelAt (x, y)) ? 1 : 0;
            EXPECT_GT (titled, 20) << "an orange title in the strip of " << r.toString();
        }
    }

    // Only frame 0 shown: the spread plot draws it at the oldest depth, the
    // cube never draws frame 0.
    {
        auto h = quietHistory();
        auto& f = loud (h, 0);
        f.spreadHz = 2000.0f;
        f.entropy = 0.5f;
        f.amplitude = 0.5f;
        f.centroidHz = 5000.0f;
        const auto image = show (p, editor, h);
        const auto oldest = placed (0.0f, 0.0f, -1.0f, 0.0f, 0.5f, A.getCentre(), s);
        EXPECT_TRUE (greenish (at (image, oldest))) << at (image, oldest).toString();
        EXPECT_EQ (strayInk (image, A, { oldest }, 10.0f), 0);
        EXPECT_EQ (strayInk (image, C, {}, 0.0f), 0) << "the cube starts at frame 1";
    }

    // Cepstrogram: a ramp of 64 values runs from the plot's bottom left to
    // its top right (L = x + 24, T = y + 30, 402 × 275 pixels: clear of the
    // title strip above and with room for the axis title below).
    {
        auto h = quietHistory();
        auto& f = loud (h, 95);
        f.cepstrumCount = 64;
        for (int d = 0; d < 64; ++d)
            f.cepstrum[d] = (float) d / 63.0f;
        const auto image = show (p, editor, h);
        // Bins 16, 32 and 48 carry dots.
        const auto point = [&] (float v) {
            return juce::Point<float> (D.getX() + 24.0f + 402.0f * v, D.getY() + 30.0f + 275.0f * (1.0f - v));
        };
        for (int bin : { 16, 32, 48 })
            EXPECT_TRUE (inked (at (image, point ((float) bin / 63.0f)))) << bin;
        // The line, stroked over the dots in the bright colour of 0.9 (red
        // over green), runs through the middle bin's mid-coloured dot too.
        for (int bin : { 32, 56 })
        {
            const auto line = at (image, point ((float) bin / 63.0f));
            EXPECT_TRUE (line.getRed() > line.getGreen() + 30 && line.getRed() > line.getBlue() + 60)
                << bin << " " << line.toString();
        }
        for (float v : { 0.25f, 0.75f })
        {
            const juce::Point<float> across (D.getX() + 24.0f + 402.0f * v, D.getY() + 30.0f + 275.0f * v);
            EXPECT_FALSE (inked (at (image, across))) << "nothing off the ramp at " << v;
        }
    }

    // Vocal signature: skewness 1 on the spoke pointing straight up, the
    // other four at 0.5; R = 335 × 0.4 × 1.15 would put the top spoke's name
    // above the panel, so R = 335 / 2 - 44.
    set (p, "VS_PANEL_D_MODE", 1.0f);
    {
        auto h = quietHistory();
        auto& f = loud (h, 95);
        f.skewness = 1.0f;
        f.entropy = f.crest = f.slope = f.flatness = 0.5f;
        const auto image = show (p, editor, h);
        const auto c = D.getCentre();
        const float R = 335.0f / 2.0f - 44.0f;
        EXPECT_TRUE (pinkish (at (image, c + juce::Point<float> (0.0f, -0.9f * R)))) << "up to the skewness corner";
        EXPECT_TRUE (pinkish (at (image, c + juce::Point<float> (0.0f, 0.3f * R))));
        EXPECT_FALSE (inked (at (image, c + juce::Point<float> (0.0f, 0.6f * R)))) << "the lower edge at 0.405 R";
        EXPECT_FALSE (inked (at (image, c + juce::Point<float> (0.9f * R, 0.0f)))) << "no spoke points right";
        const auto corner =
            c + juce::Point<float> (0.5f * R * std::cos (-0.31415927f), 0.5f * R * std::sin (-0.31415927f));
        EXPECT_TRUE (inked (at (image, corner))) << "the entropy corner's dot, up and right";
    }

    // Custom 3D Grid, alone in the view (macro zoom 1.6): flatness 0.75 on x,
    // crest 0.75 on y, time on z (the newest frame at +1), coloured by
    // amplitude 1 (the high colour).
    set (p, "VS_VIEW_MODE", 5.0f);
    set (p, "VS_GRID_X", 3.0f);
    set (p, "VS_GRID_Y", 6.0f);
    set (p, "VS_GRID_Z", 8.0f);
    {
        auto h = quietHistory();
        auto& f = loud (h, 95);
        f.flatness = 0.75f;
        f.crest = 0.75f;
        f.amplitude = 1.0f;
        const auto image = show (p, editor, h);
        const juce::Rectangle<float> area (280, 10, 910, 680);
        const auto q = placed (0.5f, 0.5f, 1.0f, 0.0f, 0.5f, area.getCentre(), 680.0f * 0.85f * 1.15f * 1.6f);
        EXPECT_TRUE (reddish (at (image, q))) << at (image, q).toString();
        EXPECT_EQ (strayInk (image, area, { q }, 12.0f), 0);
    }
}

// With their axes shown, every view's texts are drawn whole in their boxes
// and inside their panel, none under a panel's title strip but its title.
TEST (LookwellEditor, EveryViewsTextsLieWholeInsideTheirPanelAndClearOfItsTitle)
{
    BRIMVALE_NEEDS_DISPLAY ("the views");
    LookwellAudioProcessor p;
    set (p, "VS_SHOW_AXES", 1.0f);
    set (p, "MO_AUTO_ROTATE", 0.0f);
    Editor editor (p);
    editor.setSize (1200, 700);
    const juce::StringArray titles { "Spread / Entropy", "Tone Map",        "FM / AM Cube",
                                     "Cepstrogram",      "Vocal Signature", "Custom 3D Grid" };
    for (int mode = 0; mode <= 5; ++mode)
        for (int panelD = 0; panelD <= 1; ++panelD)
        {
            set (p, "VS_VIEW_MODE", (float) mode);
            set (p, "VS_PANEL_D_MODE", (float) panelD);
            auto h = quietHistory();
            loud (h, 95).cepstrumCount = 64;
            brimvale::test::DrawnTextLog log;
            show (p, editor, h);
            int weighed = 0;
            for (const auto& t : log.texts)
            {
                // A panel draws in its own zoom about its centre: its clip,
                // in the drawing's coordinates, is the panel so scaled back.
                auto ink = brimvale::test::inkBounds (t);
                for (int i = 0; i < 4; ++i)
                {
                    const auto r = editor.getPanelBounds()[(size_t) i];
                    const float z = editor.getPanelZoom (i);
                    const auto c = r.getCentre();
                    const auto drawn = juce::AffineTransform::translation (-c.x, -c.y).scaled (z).translated (c.x, c.y);
                    if (! r.isEmpty() && t.clip.transformedBy (drawn).expanded (2.0f).contains (r)
                        && r.expanded (2.0f).contains (t.clip.transformedBy (drawn)))
                        ink = ink.transformedBy (drawn);
                }
                // The sidebar's, and what a plot scaled past its panel puts
                // wholly outside it, where the panel's clip hides it.
                if (ink.getX() < 270.0f || ! t.clip.intersects (brimvale::test::inkBounds (t)))
                    continue;
                ++weighed;
                const auto where = "mode " + juce::String (mode) + " panel D " + juce::String (panelD) + ": \"" + t.text
                                   + "\" at " + ink.toString();
                EXPECT_FALSE (brimvale::test::cutShort (t)) << where;
                EXPECT_FALSE (brimvale::test::cutByTheClip (t)) << where << " past " << t.clip.toString();
                if (titles.contains (t.text))
                    continue;
                for (const auto& r : editor.getPanelBounds())
                    if (r.contains (ink.getCentre()))
                        EXPECT_FALSE (ink.intersects (
                            juce::Rectangle<float> (r.getX() + 6.0f, r.getY() + 4.0f, r.getWidth() - 12.0f, 18.0f)))
                            << where << " under the title of " << r.toString();
            }
            EXPECT_GT (weighed, 5) << "mode " << mode << " panel D " << panelD;
        }
}

TEST (LookwellEditor, NoViewDrawsOneOfItsTextsOnAnother)
{
    // The 3-D views' axes cross at their middle ticks, whose numbers ("2000"
    // and "0.50", "5000" and "0.00") would be drawn on each other there. The
    // one put under the other keeps its letters three quarters of a 9-pixel
    // line clear of the other's, which still tells them apart where the view
    // is shown at half its size, and no axis line is drawn across that gap.
    BRIMVALE_NEEDS_DISPLAY ("the views");
    LookwellAudioProcessor p;
    set (p, "VS_SHOW_AXES", 1.0f);
    set (p, "MO_AUTO_ROTATE", 0.0f);
    Editor editor (p);
    editor.setSize (1200, 700);
    for (int mode : { 0, 1, 3, 5 })
    {
        set (p, "VS_VIEW_MODE", (float) mode);
        auto h = quietHistory();
        loud (h, 95).cepstrumCount = 64;
        brimvale::test::DrawnTextLog log;
        const auto image = show (p, editor, h);
        // Texts of one panel share its clip; the sidebar's are left out.
        std::vector<std::pair<const brimvale::test::DrawnText*, juce::Rectangle<float>>> inks;
        for (const auto& t : log.texts)
            if (t.clip.getX() >= 270.0f && t.text.trim().isNotEmpty())
                inks.push_back ({ &t, brimvale::test::inkBounds (t) });
        int stacked = 0;
        for (size_t i = 0; i < inks.size(); ++i)
            for (size_t j = i + 1; j < inks.size(); ++j)
                if (inks[i].first->clip == inks[j].first->clip)
                {
                    const auto &a = inks[i].second, &b = inks[j].second;
                    const auto pair = "mode " + juce::String (mode) + ": \"" + inks[j].first->text + "\" at "
                                      + b.toString() + " and \"" + inks[i].first->text + "\" at " + a.toString();
                    EXPECT_FALSE (a.intersects (b)) << pair;
                    // Two tick numbers stacked at a crossing share their
                    // centre across.
                    const auto number = [] (const juce::String& t) { return t.containsOnly ("0123456789.-"); };
                    const float gap = std::max (a.getY() - b.getBottom(), b.getY() - a.getBottom());
                    if (! number (inks[i].first->text) || ! number (inks[j].first->text)
                        || std::abs (a.getCentreX() - b.getCentreX()) > 1.0f || gap >= 9.0f || gap < 0.0f)
                        continue;
                    ++stacked;
                    EXPECT_GE (gap, 0.75f * 9.0f) << pair << ": one over the other, too close";
                    // The rows between them, over their common width, are the
                    // background: no line runs there.
                    const auto between =
                        juce::Rectangle<float>::leftTopRightBottom (
                            std::max (a.getX(), b.getX()) + 1.0f, std::min (a.getBottom(), b.getBottom()) + 1.0f,
                            std::min (a.getRight(), b.getRight()) - 1.0f, std::max (a.getY(), b.getY()) - 1.0f)
                            .getSmallestIntegerContainer();
                    int lit = 0;
                    for (int y = between.getY(); y < between.getBottom(); ++y)
                        for (int x = between.getX(); x < between.getRight(); ++x)
                            lit += image.getPixelAt (x, y).getBrightness() > 0.1f ? 1 : 0;
                    EXPECT_EQ (lit, 0) << pair << ": a line between them";
                }
        if (mode == 0)
            EXPECT_GE (stacked, 2) << "the middle ticks of the two 3-D views";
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
