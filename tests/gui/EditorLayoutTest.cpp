// The layout formulas (scale, keyboard strip, toolbar flow, panels, zoom label)
// and the editor placing its children by them. JUCE 7 text widths differ from
// JUCE 8's, so widths are checked against the formula, not against pixels.

#include "editor/EditorLayout.h"
#include "GuiTestSupport.h"

using namespace brimvale::test;
namespace layout = brimvale::layout;

TEST (EditorLayout, ScaleAndLogicalSize)
{
    struct Case
    {
        int w, h;
        float scale;
        int W, H;
    };
    const Case cases[] = {
        { 1200, 700, 1.0f, 1200, 700 }, { 600, 700, 0.5f, 1200, 1400 },  { 2400, 700, 1.0f, 2400, 700 },
        { 600, 350, 0.5f, 1200, 700 },  { 2400, 1400, 2.0f, 1200, 700 }, { 50, 30, 0.1f, 500, 300 },
    };
    for (auto& c : cases)
    {
        const float s = layout::scaleFor (c.w, c.h);
        EXPECT_FLOAT_EQ (s, c.scale) << c.w << " x " << c.h;
        EXPECT_EQ (layout::logical (c.w, s), c.W);
        EXPECT_EQ (layout::logical (c.h, s), c.H);
    }
    // Ties go to the even neighbour.
    EXPECT_EQ (layout::logical (5, 2.0f), 2);
    EXPECT_EQ (layout::logical (7, 2.0f), 4);
}

TEST (EditorLayout, KeyboardStripHeight)
{
    const std::tuple<int, int, int> cases[] = {
        { 700, 0, 116 }, { 400, 0, 90 },    { 1000, 0, 140 },  { 700, -5, 116 }, { 700, 1, 50 },
        { 700, 49, 50 }, { 700, 300, 300 }, { 700, 600, 490 }, { 60, 0, 60 },    { 40, 300, 40 },
    };
    for (auto& [H, stored, strip] : cases)
        EXPECT_EQ (layout::keyboardStripHeight (H, stored), strip) << H << " / " << stored;

    EXPECT_EQ (layout::fullViewKeyboardStripHeight (700, 0), 50);
    EXPECT_EQ (layout::fullViewKeyboardStripHeight (700, 200), 200);
    EXPECT_EQ (layout::fullViewKeyboardStripHeight (700, 600), 350);
}

TEST (EditorLayout, ToolbarFlow)
{
    const std::vector<int> widths { 60, 70, 80 };
    const int m = 65 + (60 + 5) + (70 + 5) + (80 + 5);

    // Enough room: the spare width is shared, the zoom buttons sit at the right end.
    auto roomy = layout::placeToolbar (widths, 1000);
    EXPECT_EQ (roomy.contentWidth, 1000);
    EXPECT_EQ (roomy.stretch, (1000 - m) / 3);
    EXPECT_EQ (roomy.zoomOut, juce::Rectangle<int> (1000 - 60, 8, 25, 22));
    EXPECT_EQ (roomy.zoomIn, juce::Rectangle<int> (1000 - 30, 8, 25, 22));
    EXPECT_EQ (roomy.buttons[0], juce::Rectangle<int> (5, 8, 60 + roomy.stretch, 22));
    EXPECT_EQ (roomy.buttons[1].getX(), 5 + 60 + roomy.stretch + 5);
    EXPECT_LE (roomy.buttons[2].getRight(), roomy.zoomOut.getX());

    // Too narrow: the content is m wide and scrolls; nothing stretches.
    auto narrow = layout::placeToolbar (widths, 200);
    EXPECT_EQ (narrow.contentWidth, m);
    EXPECT_EQ (narrow.stretch, 0);
    EXPECT_EQ (narrow.zoomIn.getRight(), m - 5);
    EXPECT_EQ (narrow.buttons[2].getWidth(), 80);

    // Degenerate widths never give negative sizes.
    auto tiny = layout::placeToolbar ({}, 0);
    EXPECT_EQ (tiny.contentWidth, 65);
    EXPECT_GE (tiny.zoomOut.getWidth(), 0);
}

TEST (EditorLayout, PanelsAndZoomLabel)
{
    EXPECT_EQ (layout::themePanelBounds (220, 980, 584), juce::Rectangle<int> (232, 50, 740, 420));
    EXPECT_EQ (layout::themePanelBounds (0, 500, 300), juce::Rectangle<int> (12, 50, 476, 238));
    EXPECT_EQ (layout::renderPanelBounds (220, 980, 584), juce::Rectangle<int> (220 + 490 - 220, 292 - 150, 440, 300));
    EXPECT_EQ (layout::renderPanelBounds (0, 301, 201), juce::Rectangle<int> (150 - 142, 100 - 92, 285, 185));

    EXPECT_EQ (layout::zoomLabel (1.0f), "100%");
    EXPECT_EQ (layout::zoomLabel (1.25f), "125%");
    EXPECT_EQ (layout::zoomLabel (0.8f), "80%");
    EXPECT_EQ (layout::zoomLabel (0.5f), "50%");
    EXPECT_EQ (layout::zoomLabel (0.125f), "12%");
}

TEST (EditorLayout, TheEditorPlacesItsChildrenByTheFormulas)
{
    EditorRig rig;
    auto& e = rig.e();
    e.setSize (600, 700);
    EXPECT_FLOAT_EQ (e.uiScale, 0.5f);
    EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (220, 0, 980, 1400 - 140));
    EXPECT_EQ (e.keyboard->getBounds(), juce::Rectangle<int> (0, 1260, 1200, 140));
    EXPECT_EQ (e.toolbar.getBounds(), juce::Rectangle<int> (220, 0, 980, 38));
    EXPECT_EQ (e.mutatorPanel.getBounds(), juce::Rectangle<int> (220, 38, 980, 34));
    EXPECT_EQ (e.sidebarHeader.getBounds(), juce::Rectangle<int> (0, 0, 220, 80));
    EXPECT_EQ (e.keyboardHeightHandle.getBounds(), juce::Rectangle<int> (550, 1244, 100, 16));
    EXPECT_EQ (e.keyZoomToggle.getBounds(), juce::Rectangle<int> (636, 1244, 26, 16));
    EXPECT_TRUE (e.canvas.getTransform() == juce::AffineTransform::scale (0.5f));

    // The toolbar flows by the natural widths of the buttons' texts.
    e.setSize (1200, 700);
    const auto buttons = e.getToolbarButtons();
    std::vector<int> widths;
    for (auto* b : buttons)
        widths.push_back (e.naturalButtonWidth (*b));
    const auto expected = layout::placeToolbar (widths, 980);
    EXPECT_EQ (e.toolbar.content.getWidth(), expected.contentWidth);
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ (buttons[i]->getBounds(), expected.buttons[i]) << buttons[i]->getButtonText();
    EXPECT_EQ (e.zoomInButton.getBounds(), expected.zoomIn);

    // Without the browser the patch area starts at the left edge.
    e.sidebarButton.onClick();
    EXPECT_EQ (e.canvas.getX(), 0);
    EXPECT_EQ (e.toolbar.getBounds(), juce::Rectangle<int> (0, 0, 1200, 38));
    EXPECT_EQ (e.sidebarHeader.getHeight(), 0);

    // The zoom label follows the canvas.
    e.canvas.setZoom (1.25f, { 0.0f, 0.0f });
    EXPECT_EQ (e.sidebarHeader.zoomText, "125%");
    e.zoomOutButton.onClick();
    EXPECT_EQ (e.sidebarHeader.zoomText, "100%");
}

TEST (EditorLayout, ToolbarFades)
{
    EditorRig rig;
    auto& strip = rig.e().toolbar;
    rig.e().setSize (4000, 700); // everything fits
    EXPECT_FALSE (strip.showsLeftFade());
    EXPECT_FALSE (strip.showsRightFade());

    rig.e().setSize (700, 700);
    EXPECT_TRUE (strip.showsRightFade());
    EXPECT_FALSE (strip.showsLeftFade());
    strip.port.setViewPosition (strip.content.getWidth(), 0);
    EXPECT_TRUE (strip.showsLeftFade());
    EXPECT_FALSE (strip.showsRightFade());

    strip.setSize (120, 38);
    EXPECT_EQ (strip.getFadeWidth(), 20);
    strip.setSize (600, 38);
    EXPECT_EQ (strip.getFadeWidth(), 36);
}

// The edge fades take the sidebar colour in force; only the own palette's
// opaque black is drawn as the toolbar's dark brown.
TEST (EditorLayout, ToolbarFadeColours)
{
    struct Case
    {
        bool glass;
        juce::uint32 sidebar, fade;
    };
    const Case cases[] = { { false, 0xff000000, 0xff141210 },
                           { false, 0xff000001, 0xff000001 },
                           { true, 0xff000000, 0xff000000 },
                           { true, 0xff0c482e, 0xff0c482e } };
    auto& theme = Theme::get();
    for (const auto& c : cases)
    {
        theme.resetToDefaults();
        theme.glass = c.glass;
        (c.glass ? theme.glassColours : theme.colours)[(size_t) ThemeColour::sidebar] = juce::Colour (c.sidebar);

        BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip strip;
        strip.setSize (240, 38);
        strip.content.setSize (900, 38);
        strip.port.setViewPosition (300, 0); // buttons hidden on both sides
        juce::Image image (juce::Image::ARGB, 240, 38, true);
        {
            juce::Graphics g (image);
            strip.paintOverChildren (g);
        }
        for (const int x : { 0, 239 })
        {
            const auto seen = image.getPixelAt (x, 19), want = juce::Colour (c.fade);
            EXPECT_NEAR (seen.getRed(), want.getRed(), 2) << std::hex << c.sidebar << " glass " << c.glass << " x " << x;
            EXPECT_NEAR (seen.getGreen(), want.getGreen(), 2) << std::hex << c.sidebar << " x " << x;
            EXPECT_NEAR (seen.getBlue(), want.getBlue(), 2) << std::hex << c.sidebar << " x " << x;
            EXPECT_GT (seen.getAlpha(), 0xe0) << "the fade is opaque at the edge";
        }
    }
    theme.resetToDefaults();
}

// The strip's own ground: the sidebar colour at alpha 0xdd (the own palette's
// opaque black as dark brown); the skeuomorphic style adds a light top row
// and a dark bottom row; the glass style a light bottom row.
TEST (EditorLayout, ToolbarStripGround)
{
    struct Case
    {
        bool glass, skeuomorphic;
        juce::uint32 sidebar;
        juce::Colour middle, top, bottom;
    };
    // Painted over opaque black, as the strip lies over the editor's ground.
    const auto under = juce::Colours::black;
    const auto ground = [under] (juce::uint32 rgb) { return under.overlaidWith (juce::Colour (rgb).withAlpha ((juce::uint8) 0xdd)); };
    const auto brown = ground (0xff141210);
    const auto glassGround = under.overlaidWith (juce::Colour (0x8c0c482e)).overlaidWith (juce::Colour (0x12ffffff));
    const Case cases[] = {
        { false, false, 0xff000000, brown, brown, brown },
        { false, false, 0xff203040, ground (0xff203040), ground (0xff203040), ground (0xff203040) },
        { false, true, 0xff000000, brown,
          brown.overlaidWith (juce::Colour (0x26ffffff)).overlaidWith (juce::Colour (0x2effffff)),
          brown.overlaidWith (juce::Colour (0x59000000)) },
        // The glass gradient runs from alpha 0x24 at the top to 0x05 at the foot (about 0x0c at y = 30).
        { true, false, 0xff0c482e, glassGround.overlaidWith (juce::Colour (0x0cffffff)),
          glassGround.overlaidWith (juce::Colour (0x24ffffff)),
          glassGround.overlaidWith (juce::Colour (0x06ffffff)).overlaidWith (juce::Colour (0x42ffffff)) },
    };
    auto& theme = Theme::get();
    for (const auto& c : cases)
    {
        theme.resetToDefaults();
        theme.glass = c.glass;
        theme.skeuomorphic = c.skeuomorphic;
        (c.glass ? theme.glassColours : theme.colours)[(size_t) ThemeColour::sidebar] = juce::Colour (c.sidebar);

        BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip strip;
        strip.setSize (240, 38);
        juce::Image image (juce::Image::ARGB, 240, 38, true);
        {
            juce::Graphics g (image);
            g.fillAll (under);
            strip.paint (g);
        }
        const std::pair<int, juce::Colour> rows[] = { { 30, c.middle }, { 0, c.top }, { 37, c.bottom } };
        for (auto [y, want] : rows)
        {
            const auto seen = image.getPixelAt (120, y);
            const auto where = juce::String::toHexString ((int) c.sidebar) + " glass " + juce::String ((int) c.glass)
                               + " skeuo " + juce::String ((int) c.skeuomorphic) + " y " + juce::String (y);
            EXPECT_NEAR (seen.getRed(), want.getRed(), 3) << where;
            EXPECT_NEAR (seen.getGreen(), want.getGreen(), 3) << where;
            EXPECT_NEAR (seen.getBlue(), want.getBlue(), 3) << where;
        }
    }
    theme.resetToDefaults();
}
