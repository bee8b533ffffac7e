/*
 * Shows two colour selectors side by side and reports both colours through onChange whenever
 * either one moves. The constructor loads the starting colours and then listens to both selectors.
 * User edits and the reset button end in changeListenerCallback, so the owner has a single place
 * to receive the pair.
 */
#include "hosted/pinecrest/interface/PinecrestThemePicker.h"

#include "hosted/pinecrest/interface/PinecrestTheme.h"

namespace brvl_pinecrest
{
namespace
{
constexpr int selectorFlags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::editableColour
                              | juce::ColourSelector::showColourspace;
}

ThemePicker::ThemePicker (juce::Colour bg, juce::Colour hl) : background (selectorFlags, 7), highlight (selectorFlags, 7)
{
    for (auto* label : { &backgroundLabel, &highlightLabel })
    {
        label->setFont (juce::Font (12.0f, juce::Font::bold));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 217));
        addAndMakeVisible (*label);
    }
    // The starting colours go in without notification and before the listener is attached, so
    // opening the picker does not count as an edit.
    background.setCurrentColour (bg, juce::dontSendNotification);
    highlight.setCurrentColour (hl, juce::dontSendNotification);
    for (auto* selector : { &background, &highlight })
    {
        selector->addChangeListener (this);
        addAndMakeVisible (*selector);
    }
    resetButton.setTooltip ("Back to the original grey and blue");
    resetButton.onClick = [this] { reset(); };
    addAndMakeVisible (resetButton);
    setSize (484, 318);
}

ThemePicker::~ThemePicker()
{
    background.removeChangeListener (this);
    highlight.removeChangeListener (this);
}

void ThemePicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onChange)
        onChange (background.getCurrentColour(), highlight.getCurrentColour());
}

// Both colours are swapped silently, then reported by one direct call. The callback ignores its
// sender, which is why nullptr is fine here.
void ThemePicker::reset()
{
    background.setCurrentColour (juce::Colour (designGrey), juce::dontSendNotification);
    highlight.setCurrentColour (juce::Colour (designBlue), juce::dontSendNotification);
    changeListenerCallback (nullptr);
}

void ThemePicker::resized()
{
    auto content = getLocalBounds().reduced (8);
    resetButton.setBounds (content.removeFromBottom (26).withSizeKeepingCentre (90, 26));
    content.removeFromBottom (8);
    // At the built-in width of 484, each column gets (484 - 24) / 2 = 230 pixels: left spans 8 to
    // 238, right 246 to 476.
    auto left = content.withWidth ((getWidth() - 24) / 2);
    auto right = content.withLeft (left.getRight() + 8);
    backgroundLabel.setBounds (left.removeFromTop (18));
    background.setBounds (left);
    highlightLabel.setBounds (right.removeFromTop (18));
    highlight.setBounds (right);
}
} // namespace brvl_pinecrest
