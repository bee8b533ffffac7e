// Lookwell's editor: it opens in the full-size view drawing its panels, lays
// the four panels out around the view area (or one panel over all of it),
// and draws a steady tone's frames.

#include "hosted/lookwell/LookwellEditor.h"
#include "GuiTestSupport.h"
#include "hosted/lookwell/LookwellProcessor.h"

#include <cmath>
#include <set>

using namespace brimvale::test;
using brvl_lookwell::LookwellAudioProcessor;
using Editor = brvl_lookwell::LookwellAudioProcessorEditor;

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
    const auto& b = editor.getPanelBounds();
    EXPECT_EQ (b[0], juce::Rectangle<float> (280, 10, 450, 335));
    EXPECT_EQ (b[1], juce::Rectangle<float> (740, 10, 450, 335));
    EXPECT_EQ (b[2], juce::Rectangle<float> (280, 355, 450, 335));
    EXPECT_EQ (b[3], juce::Rectangle<float> (740, 355, 450, 335));

    const juce::Rectangle<float> area (280, 10, 910, 680);
    const int panelOfMode[] = { -1, 0, 1, 2, 3, 0 };
    for (int mode = 1; mode <= 5; ++mode)
    {
        const auto single = Editor::layoutPanels (area, mode);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (single[(size_t) i], i == panelOfMode[mode] ? area : juce::Rectangle<float>()) << mode << " " << i;
    }
    // A view area too small for gaps never gives negative sizes.
    for (const auto& r : Editor::layoutPanels ({ 280, 10, 4, 6 }, 0))
        EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f);
}

TEST (LookwellEditor, DrawsATonesFramesInTheirColours)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's drawing");
    LookwellAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                buffer.setSample (c, i, 0.4f * (float) std::sin (0.13 * (block * 32 + i)));
        p.processBlock (buffer, midi);
    }
    Editor editor (p);
    const auto countNear = [] (const juce::Image& image, juce::Colour colour) {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 280; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                                     + std::abs (c.getBlue() - colour.getBlue())
                                 < 30
                             ? 1
                             : 0;
            }
        return count;
    };
    const auto quiet = [&] {
        LookwellAudioProcessor silent;
        Editor e (silent);
        e.refreshFrames();
        return e.createComponentSnapshot (e.getLocalBounds());
    }();
    editor.refreshFrames();
    const auto drawn = editor.createComponentSnapshot (editor.getLocalBounds());
    const juce::Colour high (0xffff3b30);
    EXPECT_GT (countNear (drawn, high), 20) << "the newest dots";
    EXPECT_EQ (countNear (quiet, high), 0) << "silence hides every dot";
}

TEST (LookwellEditor, ProjectsThreeDPointsWithPerspective)
{
    const juce::Point<float> c (100.0f, 50.0f);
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

TEST (LookwellEditor, SwatchesPaintAndStorePackedColoursAndCloseSafely)
{
    BRIMVALE_NEEDS_DISPLAY ("the colour swatches");
    LookwellAudioProcessor p;
    auto editor = std::make_unique<Editor> (p);
    auto* low = editor->findSwatch ("CS_LOW_RGB");
    ASSERT_NE (low, nullptr);
    ASSERT_NE (editor->findSwatch ("CS_HIGH_RGB"), nullptr);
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
