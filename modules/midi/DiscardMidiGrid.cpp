/*
 * Shows the discard switches as a clickable grid of three rows of four, with ALL across the
 * bottom. A box number serves as grid position, parameter index and, through boxId, parameter id,
 * so painting, clicking and cable placement all share boxBounds. The module is held weakly and
 * checked before use.
 */
#include "modules/midi/DiscardMidiModule.h"
#include "engine/NoteNames.h"

namespace
{
// These ids must equal the ones makeDiscardMidiInfo registers, since mouseDown sets parameters by
// them.
juce::String boxId (int box) { return box == DiscardMidiModule::allBox ? juce::String ("all") : "nc" + juce::String (box); }
} // namespace

// A cable can switch a box without a click, so the timer repaints the grid regularly.
DiscardMidiGrid::DiscardMidiGrid (DiscardMidiModule& m) : module (&m) { startTimer (83); }

juce::Rectangle<int> DiscardMidiGrid::boxBounds (int box) const noexcept
{
    const int cw = getWidth() / 4, ch = getHeight() / 4;
    if (box == DiscardMidiModule::allBox)
        return { 2, 3 * ch + 2, juce::jmax (4 * cw - 4, 0), juce::jmax (ch - 4, 0) };
    // Leaves a margin of 2 inside each cell: at 200 by 102 the cells are 50 by 25, and box 5 is at
    // 52, 27 with size 46 by 21.
    return { cw * (box % 4) + 2, ch * (box / 4) + 2, juce::jmax (cw - 4, 0), juce::jmax (ch - 4, 0) };
}

int DiscardMidiGrid::boxAt (juce::Point<int> position) const noexcept
{
    for (int box = 0; box <= DiscardMidiModule::allBox; ++box)
        if (boxBounds (box).expanded (2).contains (position))
            return box;
    return -1;
}

juce::String DiscardMidiGrid::paramAt (juce::Point<int> position)
{
    const int box = boxAt (position);
    return box >= 0 ? boxId (box) : juce::String();
}

juce::Point<int> DiscardMidiGrid::positionOf (const juce::String& paramId)
{
    for (int box = 0; box <= DiscardMidiModule::allBox; ++box)
        if (paramId == boxId (box))
        {
            const auto r = boxBounds (box);
            return { r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2 };
        }
    return { -1, -1 };
}

void DiscardMidiGrid::paint (juce::Graphics& g)
{
    auto* m = module.get();
    if (m == nullptr)
        return;

    g.setFont (juce::Font (12.0f));
    for (int box = 0; box <= DiscardMidiModule::allBox; ++box)
    {
        const auto r = boxBounds (box).toFloat();
        const bool on = m->getParamValue (box) > 0.5f;
        g.setColour (juce::Colour (on ? 0xffd9705a : 0xff262626));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (on ? 0xbf : 0x2e)));
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
        g.setColour (on ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
        g.drawText (box == DiscardMidiModule::allBox ? juce::String ("ALL") : juce::String (getPitchClassName (box)), r,
                    juce::Justification::centred);
        // The marker shows that the value in effect and the knob fall on different sides of 0.5.
        if (on != (m->knobs[(size_t) box] > 0.5f))
        {
            g.setColour (juce::Colour (0xffd970b0));
            g.fillRect (r.getRight() - 6.0f, r.getY() + 2.0f, 4.0f, 4.0f);
        }
    }
}

void DiscardMidiGrid::mouseDown (const juce::MouseEvent& e)
{
    auto* m = module.get();
    if (m == nullptr || e.mods.isRightButtonDown())
        return;
    const int box = boxAt (e.getPosition());
    if (box < 0)
        return;
    // Toggles the knob, not the value in effect, so a click changes the user's own setting even
    // while modulation holds the box the other way.
    m->setParameter (boxId (box), m->knobs[(size_t) box] > 0.5f ? 0.0f : 1.0f);
    repaint();
}
