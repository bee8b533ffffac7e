/*
 * Draws a knob with its row of modulation boxes, plus the small handles that are dragged onto it
 * to assign a source. The knob's own value travels through a slider attachment, while the
 * modulation lives in the processor's current sound, which every paint and edit reaches afresh
 * through `route`. A box is edited by dragging it vertically, by its menu or by dropping a handle,
 * and each of these writes a slot and then calls `host.modulationChanged()`. A handle and a knob
 * share nothing but the text "src:" plus the source number. A negative source number means an
 * empty slot throughout.
 */
#include "hosted/stormhold/interface/StormholdKnobs.h"

#include "hosted/stormhold/interface/StormholdLook.h"
#include "hosted/stormhold/processor/ParameterLayout.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_stormhold
{
namespace
{
// Anything outside 0 to 15, including the -1 of an empty slot, falls into family 3, so the result
// can index a table of four entries without a check.
int familyOf (int source) { return source >= 0 && source < 4 ? 0 : source >= 4 && source < 8 ? 1 : source >= 8 && source < 16 ? 2 : 3; }
bool isModulatorSource (int source) { return source >= 4 && source <= 7; }
bool isUiSource (int source) { return source >= 0 && source < numUiSources; }
} // namespace

// The numbering runs on from envelopes to modulators, so source 4 is "Modulator 5" and source 7 is
// "Modulator 8". Macros start again at one: source 8 is "Macro 1" and source 15 is "Macro 8".
juce::String sourceName (int s)
{
    if (s >= 0 && s < 4)
        return "Envelope " + juce::String (s + 1);
    if (s >= 4 && s < 8)
        return "Modulator " + juce::String (s + 1);
    if (s >= 8 && s < 16)
        return "Macro " + juce::String (s - 7);
    switch (s)
    {
        case 16: return "Key Tracking";
        case 17: return "Velocity";
        case 18: return "Aftertouch";
        case 19: return "Trigger Random";
        default: return "-";
    }
}

// One character, to fit a 13 pixel box. Sources 0 and 8 both give "1", so the colour of the family
// has to tell an envelope from a macro.
juce::String sourceShortName (int s)
{
    if (s >= 0 && s < 8)
        return juce::String (s + 1);
    if (s >= 8 && s < 16)
        return juce::String (s - 7);
    switch (s)
    {
        case 16: return "K";
        case 17: return "V";
        case 18: return "A";
        case 19: return "R";
        default: return "?";
    }
}

juce::Colour sourceColour (int s)
{
    // In the order of `familyOf`: envelopes, modulators, macros, then the rest.
    static const juce::uint32 colours[] { 0xff62a8ff, 0xff52e2a2, 0xffffab4d, 0xfff0dc5a };
    return juce::Colour (colours[familyOf (s)]);
}

juce::Colour sourceRingColour (int s, bool darkTheme)
{
    // Darker versions of the same four hues, in the same order, for rings drawn on a light panel.
    static const juce::uint32 light[] { 0xff1c63c8, 0xff0d8f55, 0xffd0640a, 0xff8f7400 };
    return darkTheme ? sourceColour (s) : juce::Colour (light[familyOf (s)]);
}

//==============================================================================
MKnob::MKnob (KnobHost& h, int index, const juce::String& caption, int ordinarySlots, bool sideChain)
    : paramIndex (index), host (h), label (caption), slotCount (ordinarySlots + (sideChain ? 1 : 0)),
      hasSideChain (sideChain)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A single click with Alt held resets the knob as a double click does.
    slider.setDoubleClickReturnValue (true, stormhold::knobDefault (index), juce::ModifierKeys::altModifier);
    slider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    // Chosen by parameter index; on all other knobs the property is absent rather than false.
    static const int centred[] { 8, 13, 18, 28, 56, 132, 133, 135 };
    for (int c : centred)
        if (c == index)
            slider.getProperties().set ("centre", true);
    addAndMakeVisible (slider);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        host.stormholdProcessor().parameters, knobParameterId (index), slider);
    // The range check keeps an index without a knob away from the name lookup.
    setTooltip (index >= 0 && index < stormhold::numKnobs ? juce::String (stormhold::knobName (index)) : "?");
}

MKnob::~MKnob() = default;

// Returns a reference into the live sound, so a write through it is already the edit and must be
// followed by `host.modulationChanged()`. Fetch it anew for each event rather than keeping it. An
// index out of range is clamped to the first or last knob instead of reading past the array.
stormhold::KnobModulation& MKnob::route()
{
    return host.stormholdProcessor().currentSound.mods[(size_t) juce::jlimit (0, stormhold::numKnobs - 1, paramIndex)];
}

void MKnob::setLabel (const juce::String& text)
{
    if (text != label)
    {
        label = text;
        repaint();
    }
}

// Boxes are 13 wide with gaps of 2, so n of them take 15n - 2 pixels, centred. At a width of 60
// with three boxes the row is 43 wide and the boxes start at 9, 24 and 39. The row ends 13 pixels
// above the bottom edge, just where the label begins.
juce::Rectangle<int> MKnob::slotBounds (int box) const
{
    const int n = slotCount;
    return { getWidth() / 2 - (15 * n - 2) / 2 + 15 * box, getHeight() - 24, 13, 11 };
}

int MKnob::slotAt (juce::Point<int> p) const
{
    for (int i = 0; i < slotCount; ++i)
    {
        const auto b = slotBounds (i);
        // Each target is 15 pixels wide, one more than the box on either side, so neighbouring
        // targets meet without a dead gap or an overlap.
        if (p.x >= b.getX() - 1 && p.x < b.getX() + 14 && p.y >= getHeight() - 25 && p.y < getHeight() - 12)
            return i;
    }
    return -1;
}

// The side-chain box is drawn last but is stored in slot 2 whatever the number of ordinary boxes.
// With one ordinary box and a side chain, box 1 maps to slot 2 and slot 1 is not shown. Go through
// this mapping wherever a box number is used to index the slots.
int MKnob::dataSlotOfBox (int box) const noexcept { return hasSideChain && box == slotCount - 1 ? 2 : box; }

void MKnob::resized()
{
    // Room for the label alone, or for the label and the row of boxes.
    const int reserve = slotCount <= 0 ? 12 : 24;
    // Never negative, even when the knob is lower than the reserve. A knob of 60 by 70 with boxes
    // leaves 46, giving a slider 46 square at x = 7, y = 0.
    const int A = getHeight() - juce::jmin (getHeight(), reserve);
    const int S = juce::jmin (A, getWidth());
    slider.setBounds ((getWidth() - S) / 2, (A - S) / 2, S, S);
}

void MKnob::paint (juce::Graphics& g)
{
    const auto& p = stui::paletteOf (*this);
    const int W = getWidth(), H = getHeight();
    g.setFont (juce::Font (10.5f));
    // The name's small letters take the panel text as far from the panel as
    // they need down to its darker foot, a lone "-" of one thin stroke too
    // (6:1).
    g.setColour (brimvale::readableOn (p.panelText, p.darkTheme ? p.panelTop : p.panelBottom, 6.0f));
    // A pixel above the bottom edge, so that descenders keep clear of a box
    // placed right under the knob (the modulation oscillator's source lists).
    g.drawFittedText (label, 0, H - 13, W, 12, juce::Justification::centred, 1);
    if (slotCount <= 0)
        return;
    const auto& r = route();
    for (int i = 0; i < slotCount; ++i)
    {
        const auto b = slotBounds (i).toFloat();
        const bool isSide = hasSideChain && i == slotCount - 1;
        const auto& slot = r.slots[(size_t) dataSlotOfBox (i)];
        const int s = slot.source;
        g.setColour (p.well);
        g.fillRoundedRectangle (b, 2.0f);
        // The source's colour at about 30 percent over the well, so that the full-strength letter
        // drawn later in the same colour still stands out.
        if (s >= 0)
        {
            g.setColour (sourceColour (s).withAlpha ((juce::uint8) 76));
            g.fillRoundedRectangle (b, 2.0f);
        }
        // The side-chain box gets a yellow outline while the side chain is switched on, even if it
        // has no source yet.
        g.setColour (isSide && r.sideChain ? juce::Colour (0xfff0dc5a) : p.edge);
        g.drawRoundedRectangle (b, 2.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 102));
        g.drawLine (b.getX() + 1.0f, b.getY() + 11.5f, b.getX() + 12.0f, b.getY() + 11.5f, 0.8f);
        if (s >= 0)
        {
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            g.setColour (sourceColour (s));
            g.drawText (sourceShortName (s), b, juce::Justification::centred, true);
        }
        else if (isSide)
        {
            g.setFont (juce::Font (7.5f));
            // At 0.45 the empty side-chain box's tiny "SC" all but vanishes
            // in the well: its alpha is raised as far as it needs.
            g.setColour (brimvale::readableTextOn (p.screenText.withAlpha ((juce::uint8) 115), p.well));
            g.drawText ("SC", b, juce::Justification::centred, true);
        }
        // The corner mark appears only where scaling can take effect: the side chain is on and has
        // a source, and this box has a source and is flagged. A flag alone leaves no mark, so it
        // can be set without being visible here.
        if (hasSideChain && ! isSide && i < 2 && r.sideChain && r.slots[2].source >= 0 && r.scaledBySideChain[(size_t) i]
            && s >= 0)
        {
            juce::Path mark;
            mark.addTriangle (b.getX() + 8.0f, b.getY() + 1.0f, b.getX() + 12.0f, b.getY() + 1.0f, b.getX() + 12.0f,
                              b.getY() + 5.0f);
            g.setColour (juce::Colour (0xfff0dc5a));
            g.fillPath (mark);
        }
    }
}

// The rings are drawn here and not in `paint` because the slider is a child and would cover them.
void MKnob::paintOverChildren (juce::Graphics& g)
{
    const auto& p = stui::paletteOf (*this);
    const auto sb = slider.getBounds().toFloat();
    const float bw = juce::jmax (sb.getWidth() - 12.0f, 0.0f), bh = juce::jmax (sb.getHeight() - 12.0f, 0.0f);
    const float cx = sb.getX() + 6.0f + bw / 2.0f, cy = sb.getY() + 6.0f + bh / 2.0f;
    // The first ring lies 2 pixels outside the slider's area less a margin of 6 on each side; each
    // further slot's ring lies 3 pixels beyond the last.
    const float r0 = juce::jmin (bw, bh) / 2.0f + 2.0f;
    const auto& r = route();
    const float v = (float) slider.getValue();
    const int ordinary = slotCount - (hasSideChain ? 1 : 0);
    // Ordinary boxes map to the slots of the same number, so no mapping is needed. With a side
    // chain the loop stops before slot 2, which scales other slots and has no ring of its own.
    for (int i = 0; i < ordinary && i < 3 - (hasSideChain ? 1 : 0); ++i)
    {
        const auto& slot = r.slots[(size_t) i];
        if (slot.source < 0 || ! std::isfinite (slot.depth))
            continue;
        const float m = slot.depth;
        // Modulators swing to both sides of the knob's value, other sources only in the direction
        // of the depth's sign. At value 0.5 and depth 0.3 a modulator's ring spans 0.2 to 0.8, an
        // envelope's 0.5 to 0.8; depth -0.3 gives the envelope 0.2 to 0.5.
        float lo = isModulatorSource (slot.source) ? v - std::abs (m) : v + juce::jmin (m, 0.0f);
        float hi = isModulatorSource (slot.source) ? v + std::abs (m) : v + juce::jmax (m, 0.0f);
        lo = juce::jlimit (0.0f, 1.0f, lo);
        hi = juce::jlimit (0.0f, 1.0f, hi);
        const float pi = juce::MathConstants<float>::pi;
        juce::Path arc;
        const float radius = r0 + 3.0f * (float) i;
        // Angles run clockwise from the top, from 1.2 pi to 2.8 pi, which is JUCE's default rotary
        // sweep. Value 0.5 gives 2.0 pi, straight up. A slider with another sweep would no longer
        // line up with its rings.
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, 1.2f * pi + 1.6f * pi * lo, 1.2f * pi + 1.6f * pi * hi, true);
        g.setColour (sourceRingColour (slot.source, p.darkTheme));
        g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (dropHover)
    {
        g.setColour (p.accentDeep);
        g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0),
                                4.0f, 1.5f);
    }
}

// Presses on the slider go to that child, so those arriving here are around it, on the boxes or
// the label.
void MKnob::mouseDown (const juce::MouseEvent& e)
{
    const int i = slotAt (e.getPosition());
    if (i < 0)
        return;
    if (e.mods.isRightButtonDown())
    {
        showSlotMenu (i);
        return;
    }
    dragSlot = i;
    // Remembers the depth at the press, because the drag works from it and not from the last step.
    dragStartAmount = route().slots[(size_t) dataSlotOfBox (i)].depth;
    dragStartY = e.getMouseDownY();
}

void MKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (dragSlot < 0)
        return;
    auto& slot = route().slots[(size_t) dataSlotOfBox (dragSlot)];
    if (slot.source < 0)
        return;
    const float step = e.mods.isShiftDown() ? 0.0008f : 0.005f;
    const float start = std::isfinite (dragStartAmount) ? dragStartAmount : 0.0f;
    // Dragging up raises the depth. From 0.3, moving 40 pixels up adds 40 * 0.005 and gives 0.5;
    // with Shift held it adds 0.032. Counting from the start of the drag avoids rounding drift,
    // and the limit keeps the depth within -1 to 1.
    slot.depth = juce::jlimit (-1.0f, 1.0f, start - (float) juce::roundToInt ((float) (e.y - dragStartY)) * step);
    host.modulationChanged();
}

void MKnob::mouseUp (const juce::MouseEvent&) { dragSlot = -1; }

void MKnob::showSlotMenu (int box)
{
    if (box < 0 || box >= slotCount)
        return;
    const auto& r = route();
    const bool assigned = r.slots[(size_t) dataSlotOfBox (box)].source >= 0;
    juce::PopupMenu assign;
    // Sources start at 100 to keep clear of the action numbers 1 to 5; `applySlotMenuChoice`
    // relies on the same numbers.
    for (int k = 0; k < numUiSources; ++k)
        assign.addItem (100 + k, sourceName (k));
    juce::PopupMenu menu;
    menu.addSubMenu ("Assign", assign);
    menu.addItem (1, "Remove", assigned);
    menu.addItem (2, "Invert amount", assigned);
    menu.addItem (3, "Amount 0", assigned);
    if (hasSideChain && box == slotCount - 1)
        menu.addItem (4, "Side chain (scales the other slots)", true, r.sideChain);
    if (hasSideChain && box < slotCount - 1 && box < 2)
        menu.addItem (5, "Scaled by the side chain", r.sideChain, r.scaledBySideChain[(size_t) box]);
    // The menu answers later, when the knob may already have been deleted, so the callback holds a
    // pointer that turns null with it.
    juce::Component::SafePointer<MKnob> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe, box] (int id)
                        {
                            if (safe != nullptr)
                                safe->applySlotMenuChoice (box, id);
                        });
}

// Looks the slot up again, as the sound may have changed while the menu was open. A dismissed menu
// delivers 0, which reaches the final `else` and reports no change.
void MKnob::applySlotMenuChoice (int box, int id)
{
    if (box < 0 || box >= slotCount)
        return;
    auto& r = route();
    auto& slot = r.slots[(size_t) dataSlotOfBox (box)];
    const bool isSide = hasSideChain && box == slotCount - 1;
    if (id >= 100 && id < 100 + numUiSources)
    {
        // Only an empty slot receives the starting depth; exchanging one source for another here
        // keeps the depth already set.
        if (slot.source < 0)
            slot.depth = 0.3f;
        slot.source = id - 100;
        // Giving the side-chain box a source switches the side chain on, and removing the source
        // switches it off again.
        if (isSide)
            r.sideChain = true;
    }
    else if (id == 1)
    {
        slot = {};
        if (isSide)
            r.sideChain = false;
    }
    else if (id == 2)
        slot.depth = -slot.depth;
    else if (id == 3)
        slot.depth = 0.0f;
    else if (id == 4)
        r.sideChain = ! r.sideChain;
    else if (id == 5 && box < 2)
        r.scaledBySideChain[(size_t) box] = ! r.scaledBySideChain[(size_t) box];
    else
        return;
    host.modulationChanged();
}

// Dropped on a box, the source goes there. Dropped elsewhere on the knob, it takes the first
// ordinary box that is empty or already holds it, and replaces box 0 when there is none. With
// boxes holding sources 0 and 5, dropping 9 beside them therefore overwrites source 0.
void MKnob::dropSource (int d, juce::Point<int> position)
{
    if (! isUiSource (d) || slotCount <= 0)
        return;
    auto& r = route();
    int f = slotAt (position);
    const int ordinary = slotCount - (hasSideChain ? 1 : 0);
    if (f < 0)
    {
        f = 0;
        for (int i = 0; i < ordinary; ++i)
        {
            const int s = r.slots[(size_t) dataSlotOfBox (i)].source;
            if (s < 0 || s == d)
            {
                f = i;
                break;
            }
        }
    }
    auto& slot = r.slots[(size_t) dataSlotOfBox (f)];
    // Dropping the source a box already has keeps its depth; a different one starts at 0.3, unlike
    // a change through the menu.
    if (slot.source != d)
        slot.depth = 0.3f;
    slot.source = d;
    if (hasSideChain && f == slotCount - 1)
        r.sideChain = true;
    host.modulationChanged();
}

// A knob without boxes refuses the drag, so it is never highlighted as a target.
bool MKnob::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("src:") && slotCount > 0;
}

void MKnob::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void MKnob::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void MKnob::itemDropped (const SourceDetails& details)
{
    dropHover = false;
    repaint();
    const auto text = details.description.toString();
    // The position is relative to this knob, as `slotAt` expects. `dropSource` rejects a number
    // outside the range of sources.
    dropSource (text.fromFirstOccurrenceOf ("src:", false, false).getIntValue(), details.localPosition.toInt());
}

//==============================================================================
SourceHandle::SourceHandle (int index) : sourceIndex (index)
{
    setTooltip ("Drag onto a knob to modulate it with " + sourceName (index));
}

void SourceHandle::paint (juce::Graphics& g)
{
    const auto& p = stui::paletteOf (*this);
    const auto c = sourceColour (sourceIndex);
    const float w1 = (float) juce::jmax (getWidth() - 2, 0), h1 = (float) juce::jmax (getHeight() - 2, 0);
    g.setGradientFill (juce::ColourGradient (p.metalScaled (0xffeef3f5), 1.0f, 1.0f, p.metalScaled (0xff66777f),
                                             w1 + 1.0f, h1 + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, w1, h1, 3.5f);
    const juce::Rectangle<float> inner { 3.0f, 3.0f, juce::jmax (w1 - 4.0f, 0.0f), juce::jmax (h1 - 4.0f, 0.0f) };
    g.setColour (p.metalKept (0xff0d1418));
    g.fillRoundedRectangle (inner, 2.5f);
    g.setColour (c.withAlpha ((juce::uint8) (isMouseOver() ? 140 : 76)));
    g.fillRoundedRectangle (inner, 2.5f);
    // The brightened channel is truncated, not the distance still to go.
    auto bright = [] (juce::uint8 v) { return (juce::uint8) ((255 * 13 - (255 - v) * 10) / 13); };
    // The plus sign is the source's colour moved towards white: a channel of 98 becomes (3315 -
    // 1570) / 13 = 134, and 255 stays 255.
    g.setColour (juce::Colour (bright (c.getRed()), bright (c.getGreen()), bright (c.getBlue()), c.getAlpha()));
    const float arm = 0.3f * juce::jmin (inner.getWidth(), inner.getHeight());
    const float cx = w1 / 2.0f + 1.0f, cy = h1 / 2.0f + 1.0f;
    g.drawLine (cx - arm, cy, cx + arm, cy, 1.6f);
    g.drawLine (cx, cy - arm, cx, cy + arm, 1.6f);
}

void SourceHandle::mouseDrag (const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Drag events keep coming after the drag has begun, so a running one must not be started
    // again.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    // Up to 3 pixels of movement still counts as a click.
    if (juce::roundToInt (e.getDistanceFromDragStart()) <= 3)
        return;
    const auto& p = stui::paletteOf (*this);
    juce::Image image (juce::Image::ARGB, 18, 18, true);
    {
        juce::Graphics g (image);
        g.setColour (sourceColour (sourceIndex));
        g.fillRoundedRectangle (0.0f, 0.0f, 18.0f, 18.0f, 4.0f);
        g.setColour (p.well);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (sourceShortName (sourceIndex), 0, 0, 18, 18, juce::Justification::centred);
    }
    // `isInterestedInDragSource` and `itemDropped` parse this text, so its form must change in all
    // three places together.
    container->startDragging ("src:" + juce::String (sourceIndex), this, juce::ScaledImage (image), false);
}
} // namespace brvl_stormhold
