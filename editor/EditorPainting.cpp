/*
 * Paints the editor's background and toolbar strip and spreads a theme change over the editor's
 * children. applyTheme is the entry point: it restyles the buttons first, then rebuilds the
 * sidebar list and repaints the sidebar, its header and the canvas with its cards. Colours are
 * read from the shared Theme at the time of use, so a new theme shows only after these calls. The
 * strip scrolls its content in a viewport without bars and draws a fade at an end where content is
 * hidden.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "lookandfeel/LookAndFeels.h"

namespace
{
constexpr juce::uint32 plainBase = 0xff141210;

juce::Colour activeSidebar() { return Theme::get().activeColour (ThemeColour::sidebar); }

// Opaque black in the sidebar slot means "no colour of its own".
bool isPlainBlack (juce::Colour c) { return c.getARGB() == 0xff000000u; }

// Keeps about 87 percent of each channel's distance to white and leaves alpha alone. A channel of
// 20 becomes 255 - 235 * 0.8696 = 50.65, cut to 50; 255 stays 255.
juce::Colour lighten (juce::Colour c)
{
    auto channel = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0 - (255.0 - v) * 0.86956525); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

void BrimvaleZuzaderAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    if (theme.glass)
    {
        brimvale::shutdownSafe<glass::Backdrop>().draw (g, getLocalBounds());
        if (sidebarViewport.isVisible())
        {
            // The viewport's bounds are converted to the editor's coordinates, because this paints
            // behind the viewport and not inside it. The sidebar colour goes down first and a
            // faint white veil over it.
            const auto area = getLocalArea (&sidebarViewport, sidebarViewport.getLocalBounds());
            g.setColour (activeSidebar().withAlpha ((juce::uint8) 148));
            g.fillRect (area);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
            g.fillRect (area);
        }
    }
    else
        g.fillAll (theme.colours[(size_t) ThemeColour::sidebar]);
}

std::vector<juce::Button*> BrimvaleZuzaderAudioProcessorEditor::getStyledButtons()
{
    // applyToolbarLook styles exactly the buttons returned here, so a new toolbar button has to be
    // added to get the theme's look and colours.
    std::vector<juce::Button*> buttons { &fullScreenButton, &initButton,    &regionSelectButton, &moveOnlyButton,
                                         &cloneButton,      &deleteButton,  &exportButton,       &importButton,
                                         &renderButton,     &tempoBox,      &mutatorButton,      &sidebarButton,
                                         &keysButton,       &zoomOutButton, &zoomInButton,       &undoButton,
                                         &redoButton };
    for (auto* b : mutatorPanel.getButtons())
        buttons.push_back (b);
    return buttons;
}

void BrimvaleZuzaderAudioProcessorEditor::applyToolbarLook()
{
    const auto& theme = Theme::get();
    const auto sidebarColour = activeSidebar();
    // A glass theme counts as custom even when its sidebar is black. Without custom colours the
    // buttons fall back to those of their look-and-feel.
    const bool custom = theme.glass || ! isPlainBlack (sidebarColour);
    const auto base = custom ? sidebarColour : juce::Colour (plainBase);
    const auto accent = theme.activeColour (ThemeColour::oscillator);
    // The sidebar colour is moved 35 percent towards the accent and then lightened, which sets the
    // buttons off from the strip behind them.
    const auto buttonColour = lighten (base.interpolatedWith (accent, 0.35f));

    // Null makes a button inherit its look from its parent, which also undoes the look of an
    // earlier theme. Skeuomorphic wins when both flags are set.
    juce::LookAndFeel* look = nullptr;
    if (theme.skeuomorphic)
        look = &brimvale::shutdownSafe<AeroButtonLookAndFeel>();
    else if (theme.glass)
        look = &brimvale::shutdownSafe<GlassLookAndFeel>();

    for (auto* b : getStyledButtons())
    {
        // JUCE's own setter acts only when the look-and-feel differs.
        b->setLookAndFeel (look);

        // Old colours are cleared first, so that nothing of a custom theme remains after a change
        // to one without its own colours.
        for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                         juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            b->removeColour (id);
        if (custom)
        {
            b->setColour (juce::TextButton::buttonColourId, buttonColour);
            b->setColour (juce::TextButton::buttonOnColourId, accent);
            b->setColour (juce::TextButton::textColourOffId, theme.textColourOn (buttonColour, 0.55f));
            b->setColour (juce::TextButton::textColourOnId, theme.textColourOn (accent, 0.55f));
        }
        b->repaint();
    }

    mutatorPanel.applyColours (custom, buttonColour, accent);

    // Only glass overrides the scroll bar's colours; other themes remove the overrides, so the bar
    // returns to its look-and-feel's colours.
    auto& bar = sidebarViewport.getVerticalScrollBar();
    if (theme.glass)
    {
        bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 97));
        bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    }
    else
        for (auto id :
             { juce::ScrollBar::thumbColourId, juce::ScrollBar::backgroundColourId, juce::ScrollBar::trackColourId })
            bar.removeColour (id);
    bar.repaint();
    toolbar.repaint();
    mutatorPanel.repaint();
}

void BrimvaleZuzaderAudioProcessorEditor::applyTheme()
{
    applyToolbarLook();
    sidebar.rebuildList();
    sidebar.repaint();
    sidebarHeader.applyTheme();
    repaint();
    sidebar.repaint();
    sidebarHeader.repaint();
    canvas.repaint();
    for (auto* child : canvas.getChildren())
    {
        // The canvas may hold children that are not module cards; those are only repainted.
        if (auto* card = dynamic_cast<ModuleComponent*> (child))
            card->applyThemeLook();
        child->repaint();
    }
}

//==============================================================================
BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::Port::~Port() = default;

// Scrolling or resizing can change which end hides content, and the strip learns of it only
// through this callback, which makes it repaint its fades.
void BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::Port::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged();
}

void BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::Content::childrenChanged()
{
    // Dragging on a button must work the button and not scroll the strip; a drag on the space
    // between buttons still scrolls. JUCE calls this whenever a child is added or removed, so
    // buttons added later get the flag too.
    for (auto* child : getChildren())
        child->setViewportIgnoreDragFlag (true);
}

BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::ToolbarStrip()
{
    // The false tells the viewport not to delete the content, which it does not own.
    port.setViewedComponent (&content, false);
    // Both bars are hidden, but the last flag still allows sideways scrolling without one.
    port.setScrollBarsShown (false, false, false, true);
    port.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    port.onVisibleAreaChanged = [this] { repaint(); };
    addAndMakeVisible (port);
}

BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::~ToolbarStrip() = default;

void BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::resized() { port.setBounds (getLocalBounds()); }

bool BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::showsLeftFade() const { return port.getViewPositionX() > 0; }

// With content 900 wide in a 600 wide port, position 0 gives only the right fade, 100 gives both,
// and 300 gives only the left one. Content that fits gives neither.
bool BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::showsRightFade() const
{
    return port.getViewPositionX() + port.getWidth() < content.getWidth();
}

void BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto sidebarColour = activeSidebar();

    if (theme.glass)
    {
        g.setColour (sidebarColour.withAlpha ((juce::uint8) 0x8c));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillAll();
        // With no height, both ends of the gradient would fall on the same point.
        if (h > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x24), 0.0f, 0.0f,
                                                     juce::Colours::white.withAlpha ((juce::uint8) 0x05), 0.0f, h,
                                                     false));
            g.fillAll();
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x42));
        g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w, 1.0f));
        return;
    }

    // The plain base replaces black before the alpha is applied, so the strip matches the base of
    // the uncoloured buttons.
    const auto fill = isPlainBlack (sidebarColour) ? juce::Colour (plainBase) : sidebarColour;
    g.setColour (fill.withAlpha ((juce::uint8) 0xdd));
    g.fillAll();
    if (theme.skeuomorphic)
    {
        // The sheen covers the upper half only, and is left out when the strip is less than two
        // pixels high. A light line on top and a dark one below then give the strip a raised edge.
        const int half = getHeight() / 2;
        if (half > 0)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x26), 0.0f, 0.0f,
                                                     juce::Colours::white.withAlpha ((juce::uint8) 0x05), 0.0f,
                                                     (float) half, false));
            g.fillRect (0, 0, getWidth(), half);
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 1.0f));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w, 1.0f));
    }
}

// Runs after the children are painted, so the fades lie over the buttons and blend them into the
// strip.
void BrimvaleZuzaderAudioProcessorEditor::ToolbarStrip::paintOverChildren (juce::Graphics& g)
{
    const int f = getFadeWidth();
    if (f <= 0)
        return;
    // Only the own palette's black stands for "no colour of its own".
    const auto sidebarColour = activeSidebar();
    const auto c = ! Theme::get().glass && isPlainBlack (sidebarColour) ? juce::Colour (plainBase) : sidebarColour;
    const float h = (float) getHeight(), w = (float) getWidth();

    if (showsLeftFade())
    {
        // Both ends use the same colour and differ only in alpha, so the fade does not shift
        // towards another tint on the way.
        g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, c.withAlpha ((juce::uint8) 0), (float) f, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) f, h));
    }
    if (showsRightFade())
    {
        g.setGradientFill (
            juce::ColourGradient (c.withAlpha ((juce::uint8) 0), w - (float) f, 0.0f, c, w, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (w - (float) f, 0.0f, (float) f, h));
    }
}
