/*
 * Edits the global Theme in place: its palette entries, the two exclusive styles, the switches and
 * the presets. Entries 0 to 10 are shown by the slot grid and 11 and 12 by the knob chips, and
 * both share one selection with the colour selector. A colour edit runs through
 * changeListenerCallback() into the active palette, then changedAndSaved() stores the Theme and
 * tells the owner. Code that replaces palette colours calls selectSlot() again so that the
 * selector shows the new value. resized() lays the panel out by handing pieces of a remaining
 * length to one control after another.
 */
#include "editor/ThemePanel.h"
#include "engine/Theme.h"

namespace
{
// Refers to the Glass palette while Glass is on and to the normal one otherwise, so the reference
// must not be kept across a style change. The index is not checked here; selectSlot() clamps the
// one used for editing.
juce::Colour& activeEntry (int index)
{
    auto& theme = Theme::get();
    return theme.glass ? theme.glassColours[(size_t) index] : theme.colours[(size_t) index];
}

// Takes min(n, what is left) from the free length.
int take (int& left, int n)
{
    // With 10 px left, a request for 84 yields 10 and the next yields 0. A negative request yields
    // 0, so a cramped layout shrinks controls to nothing instead of giving them negative sizes.
    const int t = juce::jlimit (0, juce::jmax (left, 0), n);
    left -= t;
    return t;
}
} // namespace

ThemePanel::ThemePanel (std::function<void()> changed) : onChange (std::move (changed))
{
    // Both strips report a palette index, the chips already adding their offset of 11, so one
    // handler serves both.
    slots.onPick = [this] (int i) { selectSlot (i); };
    chips.onPick = [this] (int i) { selectSlot (i); };
    selector.setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);

    // The button flips its own state before onClick runs, so styleClicked() reads the new state.
    skeuomorphicButton.setClickingTogglesState (true);
    glassButton.setClickingTogglesState (true);
    skeuomorphicButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3fbf7f));
    glassButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2fd17a));
    skeuomorphicButton.setTooltip (
        "Module cards shaded like hardware panels: satin knobs with a glowing arc (Knob Start into Knob End), small "
        "screens for the values, glossy section headers and top bar buttons - in the colours set here, which it leaves "
        "as they are; the plugins' own panels are not changed");
    glassButton.setTooltip (
        "Everything as the Fernhollow plugin looks: a jungle gradient under the patch with drifting leaves, frosted "
        "glass cards and panels, luminous knob arcs and white text - in a palette of its own, which the colours here "
        "edit while it is on (yours come back when it is off)");
    skeuomorphicButton.onClick = [this] { styleClicked (true); };
    glassButton.onClick = [this] { styleClicked (false); };

    gridToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    gridToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff4fc3f7));
    gridToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::white.withAlpha (0.6f));
    // Copies the colours from gridToggle, which therefore has to be coloured first.
    for (auto* t : { &wireToggle, &leavesToggle })
        for (auto id : { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId,
                         juce::ToggleButton::tickDisabledColourId })
            t->setColour (id, gridToggle.findColour (id));
    wireToggle.setTooltip ("The cables drawn as straight lines from socket to socket, instead of hanging down");
    leavesToggle.setTooltip ("Glass: the leaves drifting down over the patch area, on or off");
    gridToggle.onClick = [this] {
        Theme::get().grid = gridToggle.getToggleState();
        changedAndSaved();
    };
    wireToggle.onClick = [this] {
        Theme::get().wires = wireToggle.getToggleState();
        changedAndSaved();
    };
    leavesToggle.onClick = [this] {
        Theme::get().leaves = leavesToggle.getToggleState();
        changedAndSaved();
    };

    for (int p = 0; p < 3; ++p)
        presetButtons[p].onClick = [this, p] {
            // The preset replaces the colours behind the selector's back. Selecting the same entry
            // again loads its new colour into the selector, and only then is the Theme saved and
            // announced.
            Theme::get().applyPalettePreset (p);
            selectSlot (selectedEntry);
            changedAndSaved();
        };
    resetViewButton.setTooltip ("The patch area back to its origin, at 100 %");
    resetViewButton.onClick = [this] {
        if (onResetView)
            onResetView();
    };
    resetButton.onClick = [this] {
        Theme::get().resetColour (selectedEntry);
        selectSlot (selectedEntry);
        changedAndSaved();
    };
    resetAllButton.onClick = [this] {
        Theme::get().resetAllColours();
        // Read back from the Theme after the reset so that the switch agrees with the flag.
        gridToggle.setToggleState (Theme::get().grid, juce::dontSendNotification);
        selectSlot (selectedEntry);
        changedAndSaved();
    };
    doneButton.onClick = [this] {
        if (onClose)
            onClose();
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &slots, &chips, &selector, &resetButton, &resetAllButton, &doneButton, &presetButtons[0],
             &presetButtons[1], &presetButtons[2], &resetViewButton, &skeuomorphicButton, &glassButton, &gridToggle,
             &wireToggle, &leavesToggle })
        addAndMakeVisible (c);

    // The buttons take their states from the Theme before refreshModeTexts() and the first
    // selection, so the panel opens showing the current settings.
    refreshFromTheme();
    selector.addChangeListener (this);
    refreshModeTexts();
    selectSlot (0);
}

ThemePanel::~ThemePanel()
{
    selector.removeChangeListener (this);
}

// Sets the states silently: a notification would run the click handlers, which save the Theme and
// call onChange. Swatches need no copying, as they read the Theme when painted.
void ThemePanel::refreshFromTheme()
{
    const auto& theme = Theme::get();
    gridToggle.setToggleState (theme.grid, juce::dontSendNotification);
    wireToggle.setToggleState (theme.wires, juce::dontSendNotification);
    leavesToggle.setToggleState (theme.leaves, juce::dontSendNotification);
    skeuomorphicButton.setToggleState (theme.skeuomorphic, juce::dontSendNotification);
    glassButton.setToggleState (theme.glass, juce::dontSendNotification);
}

void ThemePanel::selectSlot (int index)
{
    // Clamped because activeEntry() indexes the palette without a check.
    selectedEntry = juce::jlimit (0, numThemeColours - 1, index);
    slots.selected = selectedEntry;
    chips.selected = selectedEntry;
    slots.repaint();
    chips.repaint();
    // Loading a colour is not an edit. While `updating` is set, changeListenerCallback() returns
    // at once, so nothing is written back or saved; the setter restores the flag on leaving the
    // function.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    selector.setCurrentColour (activeEntry (selectedEntry), juce::dontSendNotification);
}

void ThemePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (updating)
        return;
    // Stored fully opaque, whatever alpha the selector holds.
    activeEntry (selectedEntry) = selector.getCurrentColour().withAlpha ((juce::uint8) 0xff);
    slots.repaint();
    chips.repaint();
    changedAndSaved();
}

void ThemePanel::changedAndSaved()
{
    // Saved before the owner is told, so the stored settings are current when onChange runs.
    saveThemeToSettings();
    if (onChange)
        onChange();
}

// Skeuomorphic and Glass exclude each other, but both may be off. With Glass on, clicking
// Skeuomorphic turns it on and Glass off; clicking Skeuomorphic again leaves the plain style.
void ThemePanel::styleClicked (bool skeuomorphicClicked)
{
    auto& theme = Theme::get();
    auto& clicked = skeuomorphicClicked ? skeuomorphicButton : glassButton;
    auto& other = skeuomorphicClicked ? glassButton : skeuomorphicButton;
    const bool on = clicked.getToggleState();
    (skeuomorphicClicked ? theme.skeuomorphic : theme.glass) = on;
    if (on)
    {
        (skeuomorphicClicked ? theme.glass : theme.skeuomorphic) = false;
        // Silent, so the other button's handler does not run and save a second time.
        other.setToggleState (false, juce::dontSendNotification);
    }
    changedAndSaved();
    // Must follow the change of flags: the tooltips, the swatches and the selector's colour all
    // depend on which palette is now active.
    refreshModeTexts();
    repaint();
}

void ThemePanel::refreshModeTexts()
{
    const bool glass = Theme::get().glass;
    chips.setTooltip (glass ? "Glass: the colour of the leaves drifting over the patch area, and of the sheen on the "
                              "glass cards and bars"
                            : "The Skeuomorphic knobs' value ring: the colour at its start and at its end");
    for (auto& b : presetButtons)
        b.setTooltip (glass ? "The whole Glass palette at once: its " + b.getButtonText() + " version"
                            : "Every colour at once: the " + b.getButtonText() + " colourway");
    resetAllButton.setTooltip (glass ? "The Glass palette back to the jungle's own colours"
                                     : "Every colour back to the start");
    slots.repaint();
    chips.repaint();
    // Same index, but perhaps the other palette now, so the selector has to load the colour again.
    selectSlot (selectedEntry);
    // The constructor calls this before the panel has a size; the layout then waits for the first
    // real resize.
    if (getWidth() > 0 && getHeight() > 0)
        resized();
    repaint();
}

void ThemePanel::resized()
{
    const int width = getWidth(), height = getHeight();
    // What remains inside a 12 px margin on each side. The jmax calls keep a tiny panel from
    // giving negative lengths.
    const int W = juce::jmax (width - 24, 0), H = juce::jmax (height - 24, 0);
    const int hdr = juce::jmin (H, 26);
    headerArea = { 12, 12, W, hdr };
    const int gap = juce::jmin (H - hdr, 8);
    const int y0 = 12 + hdr + gap, H2 = H - hdr - gap;

    // Wanted width of Reset View, growing with the panel between 96 and 150 px: a 1008 px panel
    // gives 128.
    const int rv = juce::jlimit (96, 150, width <= 24 ? -12 : (width - 108) / 7);
    // One unit scales the header buttons. Glass takes 0.62 of it, Skeuomorphic 1.15 and the three
    // presets 0.82 each, 4.23 together; the other 0.8 of the 5.03 is for the chips.
    const auto unitFor = [] (int spare) { return juce::jmin ((int) (spare / 5.03), 140); };
    // 141 is 49 px of gaps in the header plus 92 for the title and its gap. The title is the first
    // thing dropped when the unit would fall below 70.
    const bool title = unitFor (W - (rv + 8) - 141) >= 70;
    // Next, Reset View leaves the header, and 0 here sends it to the bottom row. A 600 px panel (W
    // = 576, rv = 96) has a unit of 65 with the title and 84 without it, so it loses the title but
    // keeps the button.
    const int rvw = unitFor (W - (title ? 141 : 49) - (rv + 8)) >= 70 ? rv : 0;
    const int u = unitFor (W - (rvw > 0 ? rvw + 57 : 49) - (title ? 92 : 0));

    int left = W, x = 12;
    titleArea = {};
    if (title)
    {
        titleArea = { x, 12, take (left, 84), hdr };
        x += titleArea.getWidth() + take (left, 8);
    }
    if (rvw > 0)
    {
        const int w = take (left, rvw);
        // Pinned to the right edge while the others fill from the left; taking its width and gap
        // from `left` keeps them clear of it.
        resetViewButton.setBounds (12 + W - w, 12, w, hdr);
        take (left, 8);
    }
    const auto buttonFont = getLookAndFeel().getTextButtonFont (resetViewButton, 26);
    const juce::String longText ("Reset View to Origin");
    // The long caption is used only if it fits with 16 px to spare. In the bottom row rvw is 0, so
    // the short one is chosen.
    const juce::String viewText = rvw >= buttonFont.getStringWidth (longText) + 16 ? longText : juce::String ("Reset View");
    if (resetViewButton.getButtonText() != viewText)
        resetViewButton.setButtonText (viewText);

    // Moves x past the control but not past a gap; gaps are added separately through take().
    const auto place = [&] (juce::Component& c, int w) {
        c.setBounds (x, 12, w, hdr);
        x += w;
    };
    place (glassButton, take (left, (int) (u * 0.62)));
    x += take (left, 8);
    place (skeuomorphicButton, take (left, (int) (u * 1.15)));
    x += take (left, 8);
    // A preset button wants room for the widest of the three captions plus 26 px, so that the
    // three can share one width.
    int widest = 0;
    for (auto& b : presetButtons)
        widest = juce::jmax (widest, buttonFont.getStringWidth (b.getButtonText()) + 26);
    // 93 is the 33 px of gaps still to come plus at least 60 for the chips, which caps the
    // presets. In the 600 px example `left` is 308, so the cap is 71; if the captions fit in 68, G
    // is 68 and the chips get 308 - 237 = 71.
    const int G = juce::jmax (0, juce::jmin ((left - 93) / 3, juce::jmax ((int) (u * 0.82), widest)));
    place (chips, take (left, juce::jmax (left - (3 * G + 33), 60)));
    // Falls inside the 17 px gap between the chips and the presets; paint() draws the line there.
    separatorX = chips.getRight() + 8;
    x += take (left, 17);
    for (int p = 0; p < 3; ++p)
    {
        if (p > 0)
            x += take (left, 8);
        place (presetButtons[p], take (left, G));
    }

    int Lw, Lh;
    // Wide panels put the selector beside the grid, others put it below. Lw and Lh are the size
    // left for the grid, switches and buttons in either case.
    if ((double) W > 1.15 * H2)
    {
        // At W = 976 the left side is capped at 460 and the selector gets 504 px, starting at x =
        // 484.
        Lw = juce::jmin (W, juce::jmin (W / 2 - 6, 460));
        int rest = W - Lw;
        const int g = take (rest, 12);
        selector.setBounds (12 + Lw + g, y0, W - Lw - g, H2);
        Lh = H2;
    }
    else
    {
        // The selector takes up to 420 px while leaving 200 for the rest, but at least half the
        // height. H2 = 700 gives it 420 and leaves 272 after the gap; H2 = 400 gives it 200.
        const int S = juce::jmin (H2, juce::jmax (H2 / 2, juce::jmin (H2 - 200, 420)));
        selector.setBounds (12, y0 + H2 - S, W, S);
        Lw = W;
        int rest = H2 - S;
        take (rest, 8);
        Lh = rest;
    }

    // Worked out from the bottom up: the button row first, then the switches, and the grid gets
    // the remainder, so it is the grid that shrinks when height is short. With Lh = 272 the
    // buttons sit at y0 + 246, the switches at y0 + 214, and 214 px remain.
    int rest = Lh;
    const int bh = take (rest, 26);
    const int by = y0 + Lh - bh;
    take (rest, 6);
    const int th = take (rest, 26);
    const int ty = y0 + rest;
    const int R = rest;

    const int rowWidth = juce::jmax (Lw - 4, 0);
    juce::Font switchFont (15.0f);
    juce::ToggleButton* switches[] = { &gridToggle, &wireToggle, &leavesToggle };
    int natural[3], sum = 0;
    // Caption width plus 38 px for the tick box and its spacing.
    for (int i = 0; i < 3; ++i)
        sum += natural[i] = switchFont.getStringWidth (switches[i]->getButtonText()) + 38;
    const int extra = juce::jmax (rowWidth - sum, 0) / 3;
    int rowLeft = rowWidth, sx = 14;
    for (int i = 0; i < 3; ++i)
    {
        // Spare width is shared equally, and the last switch takes whatever is left, including the
        // pixels lost to integer division. If the row is too narrow, the last one is squeezed
        // first.
        const int w = take (rowLeft, i == 2 ? rowLeft : natural[i] + extra);
        switches[i]->setBounds (sx, ty, w, th);
        sx += w;
    }

    int bottomLeft = Lw;
    if (rvw == 0)
    {
        // With Reset View here the row holds four equal buttons and three 8 px gaps: Lw = 424
        // gives q = 100, and the remaining 316 px gives 100 for each of the others.
        const int q = take (bottomLeft, juce::jmax (0, (Lw - 24) / 4));
        resetViewButton.setBounds (12 + Lw - q, by, q, bh);
        take (bottomLeft, 8);
    }
    const int each = juce::jmax (0, (bottomLeft - 16) / 3);
    int bx = 12;
    resetButton.setBounds (bx, by, take (bottomLeft, each), bh);
    bx = resetButton.getRight() + take (bottomLeft, 8);
    resetAllButton.setBounds (bx, by, take (bottomLeft, each), bh);
    bx = resetAllButton.getRight() + take (bottomLeft, 8);
    // Done takes the rest of the row, so rounding leaves no gap before its right end or before
    // Reset View's gap.
    doneButton.setBounds (bx, by, juce::jmax (bottomLeft, 0), bh);

    // Keeps 12 px free between the grid and the switches.
    int gridLeft = R;
    take (gridLeft, 4);
    take (gridLeft, 8);
    slots.setBounds (12, y0, Lw, gridLeft);
}

void ThemePanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xf01b1917));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Colours", titleArea, juce::Justification::centredLeft, true);
    // A negative separatorX means no line is drawn.
    if (separatorX >= 0)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x47));
        // Covers the middle 64 % of the header's height, with 18 % free above and below.
        g.fillRect ((float) separatorX - 0.5f, headerArea.getY() + 0.18f * headerArea.getHeight(), 1.0f,
                    0.64f * headerArea.getHeight());
    }
}

//==============================================================================
juce::Rectangle<int> ThemePanel::SlotGrid::slotBounds (int i) const
{
    // Two columns hold the 11 entries in 6 rows, leaving the last cell empty; below 300 px they
    // stack in one column. Cells fill row by row, so with two columns entry 5 is in the right
    // column of the third row.
    const int columns = getWidth() < 300 ? 1 : 2;
    const int rows = columns == 1 ? 11 : 6;
    const float cw = getWidth() / (float) columns, rh = getHeight() / (float) rows;
    const int col = i % columns, row = i / columns;
    // Cells are computed as floats and rounded last, so division remainders spread over the grid
    // instead of piling up at its edge. The 3 px inset leaves 6 px between neighbours.
    return juce::Rectangle<float> (col * cw + 3.0f, row * rh + 3.0f, juce::jmax (cw - 6.0f, 0.0f),
                                   juce::jmax (rh - 6.0f, 0.0f))
        .toNearestInt();
}

void ThemePanel::SlotGrid::paint (juce::Graphics& g)
{
    const bool glass = Theme::get().glass;
    for (int i = 0; i < 11; ++i)
    {
        const auto slot = slotBounds (i);
        const bool on = i == selected;
        g.setColour (juce::Colours::white.withAlpha (on ? 0.16f : 0.05f));
        g.fillRoundedRectangle (slot.toFloat(), 5.0f);
        if (on)
        {
            g.setColour (juce::Colour (0xff4fc3f7));
            g.drawRoundedRectangle (slot.toFloat().reduced (0.75f), 5.0f, 1.5f);
        }
        const int inner = juce::jmax (slot.getHeight() - 12, 0);
        const int s = juce::jmin (26, inner);
        // The middle term is 0 while the swatch fits. In a slot too narrow for it the term turns
        // negative, which centres the swatch over the space there is.
        const juce::Rectangle<int> swatch (slot.getX() + 6 + (juce::jmin (juce::jmax (slot.getWidth() - 12, 0), s) - s) / 2,
                                           slot.getY() + 6 + (inner - s) / 2, s, s);
        g.setColour (activeEntry (i));
        g.fillRoundedRectangle (swatch.toFloat(), 4.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (swatch.toFloat(), 4.0f, 1.0f);

        // The 8 px gap before the label shrinks to what is left in the slot, so the text does not
        // start beyond the inner edge.
        const int textX = swatch.getRight() + juce::jmin (8, juce::jmax (slot.getRight() - 6 - swatch.getRight(), 0));
        g.setColour (juce::Colours::white.withAlpha (on ? 1.0f : 0.8f));
        // Text grows with the slot: a 30 px slot gives 12.6, held between 11 and 15.
        g.setFont (juce::Font (juce::jlimit (11.0f, 15.0f, slot.getHeight() * 0.42f)));
        g.drawFittedText (Theme::getColourLabel (i, glass),
                          { textX, slot.getY() + 6, juce::jmax (slot.getRight() - 6 - textX, 0), inner },
                          juce::Justification::centredLeft, 1, 0.8f);
    }
}

// Picks on release, using the same rectangles paint() draws. A release in the gap between slots
// picks nothing.
void ThemePanel::SlotGrid::mouseUp (const juce::MouseEvent& e)
{
    for (int i = 0; i < 11; ++i)
        if (slotBounds (i).contains (e.getPosition()))
        {
            if (onPick)
                onPick (i);
            return;
        }
}

juce::Rectangle<int> ThemePanel::KnobChips::chipBounds (int chip) const
{
    // The upper half is entry 11 and the lower half entry 12. A 26 px strip gives two chips 11 px
    // high, at y = 1 and y = 14.
    return { 0, chip * (getHeight() / 2) + 1, juce::jmax (getWidth(), 0), juce::jmax (getHeight() / 2 - 2, 0) };
}

void ThemePanel::KnobChips::paint (juce::Graphics& g)
{
    const bool glass = Theme::get().glass;
    for (int i = 0; i < 2; ++i)
    {
        const auto chip = chipBounds (i);
        // `selected` holds a palette index, as in the grid, so a selection from 0 to 10 highlights
        // neither chip.
        const bool on = selected == 11 + i;
        g.setColour (juce::Colours::white.withAlpha (on ? 0.16f : 0.05f));
        g.fillRoundedRectangle (chip.toFloat(), 4.0f);
        if (on)
        {
            g.setColour (juce::Colour (0xff4fc3f7));
            g.drawRoundedRectangle (chip.toFloat().reduced (0.75f), 4.0f, 1.2f);
        }
        // Chips are tight: one 11 px high leaves 7 px inside, so the swatch is 7 px, well under
        // its limit of 16.
        const int inner = juce::jmax (chip.getHeight() - 4, 0);
        const int s = juce::jmin (16, inner);
        const juce::Rectangle<int> swatch (3 + (juce::jmin (juce::jmax (getWidth() - 6, 0), s) - s) / 2,
                                           chip.getY() + 2 + (inner - s) / 2, s, s);
        g.setColour (activeEntry (11 + i));
        g.fillRoundedRectangle (swatch.toFloat(), 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (swatch.toFloat(), 3.0f, 1.0f);

        const int textX = swatch.getRight() + juce::jmin (5, juce::jmax (getWidth() - 3 - swatch.getRight(), 0));
        g.setColour (juce::Colours::white.withAlpha (on ? 1.0f : 0.8f));
        // The same chip would ask for 8.8, so the lower limit of 10 applies; drawFittedText may
        // squeeze the label to 70 % of its width.
        g.setFont (juce::Font (juce::jlimit (10.0f, 14.0f, chip.getHeight() * 0.8f)));
        g.drawFittedText (Theme::getColourLabel (11 + i, glass),
                          { textX, chip.getY() + 2, juce::jmax (getWidth() - 3 - textX, 0), inner },
                          juce::Justification::centredLeft, 1, 0.7f);
    }
}

void ThemePanel::KnobChips::mouseUp (const juce::MouseEvent& e)
{
    for (int i = 0; i < 2; ++i)
        if (chipBounds (i).contains (e.getPosition()))
        {
            if (onPick)
                onPick (11 + i);
            return;
        }
}
