// The appearance panel edits the Theme and keeps the settings file in step
// with every change it makes.

#include "GuiTestSupport.h"

using namespace brimvale::test;

namespace
{
// The Theme is shared by the whole process, so each rig puts it and the stored settings back to
// the defaults on the way in and again on the way out. The members are built before the
// constructor body and destroyed after the destructor body, so both saves happen while the
// EditorRig exists.
struct AppearancePanelPanelRig
{
    AppearancePanelPanelRig()
    {
        Theme::get().resetToDefaults();
        saveThemeToSettings();
        panel = std::make_unique<ThemePanel> ([this] { ++changes; });
        panel->setBounds (0, 0, 740, 420);
    }
    ~AppearancePanelPanelRig()
    {
        // The panel goes first, so it is no longer there when the Theme is reset beneath it.
        panel.reset();
        Theme::get().resetToDefaults();
        saveThemeToSettings();
    }

    // What a selector drag does: the colour moves, a change message arrives.
    void drag (juce::Colour c)
    {
        // The selector stays silent and the listener is called by hand, so one drag is exactly one
        // change, with no message loop to wait for.
        panel->selector.setCurrentColour (c, juce::dontSendNotification);
        panel->changeListenerCallback (&panel->selector);
    }

    static juce::String stored (const juce::String& key) { return brimvale::openSettings()->getValue (key, "<none>"); }

    EditorRig rig { false, false }; // a settings folder of its own
    int changes = 0;
    std::unique_ptr<ThemePanel> panel;
};
} // namespace

TEST (AppearancePanel, EveryColourStepIsStoredAsItHappens)
{
    AppearancePanelPanelRig r;
    auto& theme = Theme::get();
    r.panel->selectSlot (5);
    for (int step = 0; step < 5; ++step)
    {
        // Half transparent on purpose, to show that alpha is dropped: step 0 is red 10, green 40,
        // blue 200, and is stored as "ff0a28c8".
        const auto c = juce::Colour ((juce::uint8) (10 * step + 10), 40, 200, (juce::uint8) 0x80);
        r.drag (c);
        EXPECT_EQ (r.changes, step + 1) << "the interface follows every step";
        EXPECT_EQ (theme.colours[5], c.withAlpha ((juce::uint8) 0xff)) << "kept opaque";
        const auto opaque = c.withAlpha ((juce::uint8) 0xff);
        EXPECT_EQ (r.stored ("colour.oscillator"), juce::String::toHexString ((int) opaque.getARGB()))
            << "written before the owner hears of it, step " << step;
    }

    // Back at the default, the key goes; closing the panel has nothing left to write.
    r.drag (Theme::getNormalDefault (ThemeColour::oscillator));
    EXPECT_EQ (r.stored ("colour.oscillator"), "<none>");
    // A colour that differs from the default again, so the key must still be there once the panel
    // is destroyed.
    r.drag (juce::Colour (0xff203040));
    r.panel.reset();
    EXPECT_EQ (r.stored ("colour.oscillator"), "ff203040");
}

TEST (AppearancePanel, SlotsChipsAndThePaletteTheyEdit)
{
    AppearancePanelPanelRig r;
    auto& theme = Theme::get();
    auto& p = *r.panel;

    p.selectSlot (12);
    EXPECT_EQ (p.chips.selected, 12);
    // Entry 12 is shown by the chips, not the grid, so the grid's own selection has to lie past
    // 10.
    EXPECT_GT (p.slots.selected, 10) << "no slot of the grid highlighted";
    p.selectSlot (-4);
    // Indices out of range are clamped to the ends, 0 and 12, not ignored.
    EXPECT_EQ (p.getSelectedEntry(), 0);
    p.selectSlot (99);
    EXPECT_EQ (p.getSelectedEntry(), 12);

    // Moving the selector programmatically is not a user edit.
    EXPECT_EQ (r.changes, 0);
    EXPECT_EQ (p.selector.getCurrentColour(), theme.colours[12]);

    p.glassButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (theme.glass);
    EXPECT_EQ (p.selector.getCurrentColour(), theme.glassColours[12]) << "the same entry of the Glass palette";
    r.drag (juce::Colour (0xff336699));
    // Edits go to the palette in use: the Glass entry changes while the normal one below keeps its
    // default.
    EXPECT_EQ (theme.glassColours[12], juce::Colour (0xff336699)) << "Sheen";
    EXPECT_EQ (theme.colours[12], Theme::getNormalDefault (ThemeColour::knobEnd));
    // Calling onClick directly runs the handler at once, so the result can be checked on the next
    // line.
    p.resetButton.onClick();
    EXPECT_EQ (theme.glassColours[12], Theme::getGlassDefault (ThemeColour::knobEnd));

    // The two looks exclude each other: turning this one on clears the Glass flag, its button and
    // its stored key.
    p.skeuomorphicButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (theme.skeuomorphic);
    EXPECT_FALSE (theme.glass);
    EXPECT_FALSE (p.glassButton.getToggleState());
    EXPECT_TRUE (p.chips.getTooltip().startsWith ("The Skeuomorphic knobs"));
    EXPECT_EQ (r.stored ("ui.skeuomorphic"), "1");
    EXPECT_EQ (r.stored ("ui.glass"), "<none>");

    p.gridToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (theme.grid);
    EXPECT_EQ (r.stored ("grid.show"), "");
    // Resetting everything covers the options as well as the colours, and the toggle must follow
    // the Theme.
    p.resetAllButton.onClick();
    EXPECT_TRUE (theme.grid);
    EXPECT_TRUE (p.gridToggle.getToggleState());

    // A preset reaches both the Theme and the settings file within the click, just as a drag does.
    p.presetButtons[1].onClick();
    EXPECT_EQ (theme.colours[0].getARGB(), 0xffe5bdccu);
    EXPECT_EQ (r.stored ("colour.background"), "ffe5bdcc");

    int resets = 0, closes = 0;
    p.onResetView = [&resets] { ++resets; };
    p.onClose = [&closes] { ++closes; };
    p.resetViewButton.onClick();
    p.doneButton.onClick();
    EXPECT_EQ (resets, 1);
    EXPECT_EQ (closes, 1);
}

TEST (AppearancePanel, LayoutNarrowsStepByStep)
{
    AppearancePanelPanelRig r;
    auto& p = *r.panel;
    p.setBounds (0, 0, 740, 420);
    EXPECT_EQ (p.resetViewButton.getY(), 12) << "in the header";
    EXPECT_GT (p.selector.getX(), p.slots.getRight()) << "beside the slots";
    EXPECT_LE (p.slots.getWidth(), 460);
    EXPECT_GE (p.slots.getWidth(), 300);
    // Neighbouring slots share a row when there are two columns; with one column, slot 1 drops
    // below slot 0, as checked further down.
    EXPECT_EQ (p.slots.slotBounds (1).getY(), p.slots.slotBounds (0).getY()) << "two columns";

    p.setBounds (0, 0, 300, 600);
    EXPECT_EQ (p.resetViewButton.getButtonText(), "Reset View");
    EXPECT_GT (p.resetViewButton.getY(), 12) << "in the bottom row";
    EXPECT_GT (p.selector.getY(), p.slots.getBottom()) << "below the slots";
    EXPECT_LT (p.slots.getWidth(), 300);
    EXPECT_GT (p.slots.slotBounds (1).getY(), p.slots.slotBounds (0).getY()) << "one column below 300 px";

    // Sizes smaller than the margins, where subtracting them could leave a child with a negative
    // width.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (20, 10), juce::Point<int> (90, 500) })
    {
        p.setBounds (0, 0, size.x, size.y); // no negative sizes, no crash
        for (auto* c : p.getChildren())
            EXPECT_GE (c->getWidth(), 0);
    }
}

// The header gives up its "Colours" title when the inner width W falls below
// rv + 502, and then moves the reset-view button into the bottom row below
// rv + 410, rv being the button's width from the panel's width.
TEST (AppearancePanel, HeaderDropsTheTitleFirstThenTheResetViewButton)
{
    AppearancePanelPanelRig r;
    auto& p = *r.panel;
    // The width less 108, divided by 7 and held between 96 and 150. Up to a panel width of 786
    // this gives 96, so the title needs W of at least 598 (width 622) and the header button at
    // least 506 (width 530).
    const auto rvFor = [] (int width) { return juce::jlimit (96, 150, (width - 108) / 7); };
    struct Case
    {
        int width;
        bool title, viewInHeader;
    };
    std::vector<Case> cases;
    // One pixel at a time across both thresholds, so a layout that switches a pixel early or late
    // fails at that width.
    for (int width = 480; width <= 800; ++width)
    {
        const int W = width - 24, rv = rvFor (width);
        cases.push_back ({ width, W >= rv + 502, W >= rv + 410 });
    }
    int titleChanges = 0, viewChanges = 0;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        if (i > 0)
        {
            // Counts how often the expected layout flips between neighbouring widths. Exactly one
            // flip each, checked at the end, proves that the sweep really crosses both thresholds.
            titleChanges += c.title != cases[i - 1].title ? 1 : 0;
            viewChanges += c.viewInHeader != cases[i - 1].viewInHeader ? 1 : 0;
        }
        // The same panel is resized throughout, so growing has to bring the button and then the
        // title back into the header.
        p.setBounds (0, 0, c.width, 420);
        // With the title the Glass button starts after it and its gap (12 + 84 + 8).
        EXPECT_EQ (p.glassButton.getX(), c.title ? 104 : 12) << c.width;
        // Compares the two conditions for equality, so a button in the header when it belongs in
        // the bottom row fails as well.
        EXPECT_EQ (p.resetViewButton.getY() == 12, c.viewInHeader) << c.width;
        if (! c.viewInHeader)
            EXPECT_EQ (p.resetViewButton.getButtonText(), "Reset View") << c.width;
    }
    EXPECT_EQ (titleChanges, 1);
    EXPECT_EQ (viewChanges, 1);
}
