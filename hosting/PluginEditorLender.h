#pragma once

// A card's extra content that can lend its hosted editor to the editor
// window's full-size view and take it back. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brimvale::plugins
{
struct PluginEditorLender
{
    virtual ~PluginEditorLender() = default;

    // Takes the hosted editor off the card and marks it lent; null when the
    // card has no editor or has lent it already. The caller does not own it.
    virtual juce::Component* lendEditor() = 0;

    // Puts a lent editor back into the card at (0, 0, its own size) with the
    // identity transform; does nothing when nothing is lent.
    virtual void takeEditorBack() = 0;

    // Whether the card offers its full-size command at all.
    virtual bool canLend() const { return true; }

    // Set by the card that shows the content: ask for the full-size view, and
    // (a random-preset card) turn into the full card of what it plays.
    std::function<void()> onOpenFullView;
    std::function<void()> onReturn;
};
} // namespace brimvale::plugins
