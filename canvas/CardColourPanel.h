#pragma once

// Picks a card's own colour; "Module Colour" goes back to the type's colour.
// Lives in a call-out box; every change reaches the card at once.

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class CardColourPanel : public juce::Component, private juce::ChangeListener
{
public:
    // `sizeHint`: the size of the window the panel opens in.
    CardColourPanel (juce::Colour current, juce::Colour defaultColour, juce::Point<int> sizeHint,
                     std::function<void (juce::Colour)> onColour);
    ~CardColourPanel() override;

    void resized() override;

    juce::ColourSelector selector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                    | juce::ColourSelector::showColourspace };
    juce::TextButton moduleColourButton { "Module Colour" };
    juce::TextButton doneButton { "Done" };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const juce::Colour defaultColour;
    std::function<void (juce::Colour)> onColour;
};
