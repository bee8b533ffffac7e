/*
 * Edits one colour through JUCE's colour selector and hands every change to a callback at once.
 * Alpha carries the meaning: a picked colour leaves fully opaque, while the reset button sends a
 * fully transparent one, which showColourPanel reads as no colour of the card's own.
 */
#include "canvas/CardColourPanel.h"

CardColourPanel::CardColourPanel (juce::Colour current, juce::Colour fallback, juce::Point<int> sizeHint,
                                  std::function<void (juce::Colour)> callback)
    : defaultColour (fallback), onColour (std::move (callback))
{
    selector.setCurrentColour (current, juce::dontSendNotification);
    selector.setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector.addChangeListener (this);
    addAndMakeVisible (selector);

    moduleColourButton.onClick = [this] {
        // Set silently, or the selector's change message would follow and store the default as an
        // opaque colour of the card's own.
        selector.setCurrentColour (defaultColour, juce::dontSendNotification);
        if (onColour)
            onColour (juce::Colour (0x00000000));
    };
    addAndMakeVisible (moduleColourButton);

    doneButton.onClick = [this] {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
    addAndMakeVisible (doneButton);

    // A 500 by 400 window gives 0.6 * 500 - 40 = 260 wide and 0.86 * 400 - 40 = 304 high, both
    // inside the limits.
    setSize (juce::jlimit (160, 280, (int) std::floor (0.6 * sizeHint.x) - 40),
             juce::jlimit (150, 330, (int) std::floor (0.86 * sizeHint.y) - 40));
}

CardColourPanel::~CardColourPanel() { selector.removeChangeListener (this); }

void CardColourPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onColour)
        onColour (selector.getCurrentColour().withAlpha ((juce::uint8) 255));
}

void CardColourPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmax (w - 12, 0), d = juce::jmax (h - 12, 0);
    const int bh = juce::jmin (d, 26);
    const int c = juce::jmin (juce::jmax (b / 3, 64), b);
    const int y = h < 13 ? 6 : h - 6 - bh;
    doneButton.setBounds (6 + b - c, y, c, bh);
    moduleColourButton.setBounds (6, y, (b - c) - juce::jmin (b - c, 6), bh);
    selector.setBounds (6, 6, b, (d - bh) - juce::jmin (d - bh, 6));
}
