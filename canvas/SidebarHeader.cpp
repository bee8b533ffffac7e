#include "canvas/SidebarHeader.h"
#include "engine/Theme.h"

SidebarHeader::SidebarHeader()
{
    searchBox.setTextToShowWhenEmpty ("Search modules", juce::Colours::grey);
    searchBox.setSelectAllWhenFocused (true);
    searchBox.onTextChange = [this] {
        if (onSearchChanged)
            onSearchChanged (searchBox.getText());
    };
    searchBox.onEscapeKey = [this] { searchBox.setText ({}, true); };
    addAndMakeVisible (searchBox);

    mpeSwitch.setTooltip ("MPE: every finger on the keys plays its own channel, with bend, timbre and pressure");
    mpeSwitch.onClick = [this] {
        if (onMpeChanged)
            onMpeChanged (mpeSwitch.getToggleState());
    };
    addAndMakeVisible (mpeSwitch);
    applyTheme();
}

SidebarHeader::~SidebarHeader() = default;

juce::Rectangle<int> SidebarHeader::getTitleArea() const { return { 0, 0, getWidth(), 26 }; }

void SidebarHeader::applyTheme()
{
    const auto& theme = Theme::get();
    const auto background = theme.activeColour (ThemeColour::sidebar);
    const auto text = theme.textColourOn (background, 0.6f);
    searchBox.setColour (juce::TextEditor::backgroundColourId, text.withAlpha (0.08f));
    searchBox.setColour (juce::TextEditor::textColourId, text);
    searchBox.setColour (juce::TextEditor::outlineColourId, text.withAlpha (0.25f));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, theme.activeColour (ThemeColour::oscillator));
    searchBox.setColour (juce::CaretComponent::caretColourId, text);
    searchBox.setTextToShowWhenEmpty ("Search modules", text.withAlpha (0.45f));
    mpeSwitch.setColour (juce::ToggleButton::textColourId, text);
    mpeSwitch.setColour (juce::ToggleButton::tickColourId, text);
    mpeSwitch.setColour (juce::ToggleButton::tickDisabledColourId, text.withAlpha (0.5f));
    repaint();
}

void SidebarHeader::resized()
{
    const int w = getWidth();
    searchBox.setBounds (juce::Rectangle<int> (6, 28, w - 12, 22).getIntersection (getLocalBounds()));
    zoomLabelRow = juce::Rectangle<int> (0, 54, w, 24).getIntersection (getLocalBounds());
    mpeSwitch.setBounds (zoomLabelRow.withWidth (juce::jmin (70, w)).reduced (4, 1));
}

void SidebarHeader::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto text = theme.textColourOn (theme.activeColour (ThemeColour::sidebar), 0.6f);
    const auto title = getTitleArea().reduced (8, 0);

    g.setColour (text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Brimvale Duzozud", title, juce::Justification::centredLeft, true);

    if (! zoomLabelRow.isEmpty())
    {
        const auto name = patchNameProvider ? patchNameProvider() : juce::String();
        auto row = zoomLabelRow.reduced (6, 0);
        g.setFont (juce::Font (12.0f));
        g.setColour (text.withAlpha (0.7f));
        g.drawText (zoomLabelText, row.removeFromRight (44), juce::Justification::centredRight, false);
        row.removeFromLeft (70);
        g.setColour (text.withAlpha (0.9f));
        g.drawText (name, row, juce::Justification::centredLeft, true);
    }
}

void SidebarHeader::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasClicked())
        return;
    const auto p = e.getPosition();
    if (getTitleArea().contains (p))
    {
        if (onThemeRequest)
            onThemeRequest();
    }
    else if (zoomLabelRow.withTrimmedLeft (juce::jmax (0, zoomLabelRow.getWidth() - 50)).contains (p))
    {
        if (onResetView)
            onResetView();
    }
}
