#include "editor/ThemePanel.h"
#include "engine/Theme.h"

ThemePanel::ThemePanel (std::function<void()> changed) : onChange (std::move (changed))
{
    for (auto* b : { &grid, &wires, &leaves, &skeuomorphic, &glass })
    {
        b->onClick = [this, b] {
            // The two styles exclude each other.
            if (b == &skeuomorphic && skeuomorphic.getToggleState())
                glass.setToggleState (false, juce::dontSendNotification);
            if (b == &glass && glass.getToggleState())
                skeuomorphic.setToggleState (false, juce::dontSendNotification);
            switchChanged();
        };
        addAndMakeVisible (*b);
    }
    resetViewButton.onClick = [this] {
        if (onResetView)
            onResetView();
    };
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (resetViewButton);
    addAndMakeVisible (closeButton);
    refreshFromTheme();
}

ThemePanel::~ThemePanel() = default;

void ThemePanel::refreshFromTheme()
{
    const auto& theme = Theme::get();
    grid.setToggleState (theme.grid, juce::dontSendNotification);
    wires.setToggleState (theme.wires, juce::dontSendNotification);
    leaves.setToggleState (theme.leaves, juce::dontSendNotification);
    skeuomorphic.setToggleState (theme.skeuomorphic, juce::dontSendNotification);
    glass.setToggleState (theme.glass, juce::dontSendNotification);

    const auto background =
        theme.activeColour (ThemeColour::sidebar).interpolatedWith (juce::Colour (0xff202428), 0.5f);
    for (auto* b : { &grid, &wires, &leaves, &skeuomorphic, &glass })
        b->setColour (juce::ToggleButton::textColourId, theme.textColourOn (background, 0.55f));
}

void ThemePanel::switchChanged()
{
    auto& theme = Theme::get();
    theme.grid = grid.getToggleState();
    theme.wires = wires.getToggleState();
    theme.leaves = leaves.getToggleState();
    theme.skeuomorphic = skeuomorphic.getToggleState();
    theme.glass = glass.getToggleState() && ! theme.skeuomorphic;
    if (onChange)
        onChange();
    saveThemeToSettings();
    refreshFromTheme();
    repaint();
}

void ThemePanel::resized()
{
    auto area = getLocalBounds().reduced (16);
    area.removeFromTop (30);
    for (auto* b : { &grid, &wires, &leaves, &skeuomorphic, &glass })
        b->setBounds (area.removeFromTop (26).withWidth (juce::jmin (240, area.getWidth())));
    auto buttons = getLocalBounds().reduced (16).removeFromBottom (26);
    closeButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    resetViewButton.setBounds (buttons.removeFromRight (110));
}

void ThemePanel::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto background =
        theme.activeColour (ThemeColour::sidebar).interpolatedWith (juce::Colour (0xff202428), 0.5f);
    g.setColour (background.withAlpha ((juce::uint8) 0xf0));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    const auto text = theme.textColourOn (background, 0.55f);
    g.setColour (text.withAlpha (0.3f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 8.0f, 1.0f);
    g.setColour (text);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("Theme", getLocalBounds().reduced (16).removeFromTop (24), juce::Justification::centredLeft, true);
}
