#pragma once

// When a source has more connections than its tile holds, its amount knobs
// leave the tile: a button with one coloured dot per connection takes their
// place, and a click on it opens a box beside the source that shows them
// all. The box closes when it loses the keyboard focus; a click on one of
// its knobs keeps it open, since the knobs do not take the focus.

#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

#include <vector>

namespace brvl_lumaro
{
class ModulationAmountKnob;

class ExpandModulationButton : public OpenGlToggleButton
{
public:
    ExpandModulationButton();

    void setKnobs (std::vector<ModulationAmountKnob*> knobs, std::vector<juce::Colour> colours);
    const std::vector<ModulationAmountKnob*>& getKnobs() const { return knobs; }
    int getCount() const { return (int) knobs.size(); }

    // The columns of a grid of n cells in an area of that height / width:
    // one when a column of square cells holds them all, else the fewest that
    // hold n cells of width / columns.
    static int columnsFor (int n, float aspect);
    // One dot per connection in its colour, in the parent's coordinates.
    void drawDots (juce::Graphics& g) const;

private:
    std::vector<ModulationAmountKnob*> knobs;
    std::vector<juce::Colour> colours;
};

// A toggle whose text follows its state: the on text while it is on (also
// when the host or a load switched it), the off text otherwise.
class BypassButton : public SynthButton
{
public:
    BypassButton (const juce::String& name, const juce::String& onText, const juce::String& offText);

    void buttonStateChanged() override;

private:
    juce::String onText, offText;
};

// The box is a rounded panel of the render pass, drawn among the manager's
// widgets after the amount ranges: an open box hides what lies under it,
// and the knobs it holds draw over it.
class ModulationExpansionBox : public OpenGlQuad
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void expansionFocusLost() = 0;
    };

    ModulationExpansionBox();

    void addListener (Listener* l) { listeners.push_back (l); }
    void setKnobs (std::vector<ModulationAmountKnob*> k) { knobs = std::move (k); }
    const std::vector<ModulationAmountKnob*>& getKnobs() const { return knobs; }
    void focusLost (FocusChangeType cause) override;

private:
    std::vector<ModulationAmountKnob*> knobs;
    std::vector<Listener*> listeners;
};
} // namespace brvl_lumaro
