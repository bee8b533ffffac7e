/*
 * Implements sliders whose value is picked from a popup list. A left click builds the items and
 * passes them to the parent section, and the id of the chosen item comes back as the slider's new
 * value, so item ids must equal parameter values. Right clicks go to SynthSlider on both press and
 * release. The tempo control also shows or hides its linked rate sliders whenever its value
 * changes or a slider is linked.
 */
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
// Points run from left to right. A repeated x makes a vertical step, as at 0.5 in pattern 1, and a
// number outside 1 to 4 gives a flat line at full height.
std::vector<std::pair<float, float>> getPaintPattern (int pattern)
{
    switch (pattern)
    {
        case 1: return { { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f } };
        case 2: return { { 0.0f, 1.0f }, { 1.0f, 0.0f } };
        case 3: return { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
        case 4: return { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } };
        default: return { { 0.0f, 1.0f }, { 1.0f, 1.0f } };
    }
}

namespace
{
// The whole values a list offers: 0 up to the maximum. The ceiling lies far
// beyond any control's range; it only keeps a runaway range (an infinite or
// absurd maximum) from building an endless menu.
int lastListedValue (const juce::Slider& slider)
{
    const double maximum = slider.getMaximum();
    // Written as a negated test so that NaN fails it too. The -1 makes the loop in
    // createSelectionItems run zero times.
    if (! (maximum >= 0.0))
        return -1;
    // The limit is applied before the conversion, so an infinite maximum never reaches the int. A
    // maximum of 3.7 lists 0 to 3.
    return (int) std::floor (std::min (maximum, (double) TextSelector::kMaxListedValue));
}

// Shared by TextSelector and TempoSelector, which each supply their own createSelectionItems.
// Without a parent section a click does nothing.
template <class Selector>
void showList (Selector& selector)
{
    SynthSection* section = selector.getSectionParent();
    if (section == nullptr)
        return;
    // The choice can arrive after the selector has been deleted; the SafePointer is null by then
    // and the choice is dropped.
    juce::Component::SafePointer<Selector> self (&selector);
    section->showPopupSelector (&selector, { 0, selector.getHeight() }, selector.createSelectionItems(), [self] (int id) {
        if (self != nullptr)
            self->setValue (id, juce::sendNotificationAsync);
    });
}

} // namespace

//==============================================================================
void TextSelector::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        SynthSlider::mouseDown (e);
    else
        showSelections();
}

void TextSelector::mouseUp (const juce::MouseEvent& e)
{
    // A left click never drags the value.
    if (e.mods.isPopupMenu())
        SynthSlider::mouseUp (e);
}

void TextSelector::showSelections() { showList (*this); }

PopupItems TextSelector::createSelectionItems() const
{
    PopupItems items;
    const int last = lastListedValue (*this);
    for (int i = 0; i <= last; ++i)
    {
        // A negative count means the table covers the whole list. With a count of 4 and a maximum
        // of 5, items 4 and 5 fall back to the slider's own text.
        if (longLookup != nullptr && (longLookupCount < 0 || i < longLookupCount))
            items.addItem (i, longLookup[i]);
        else
            items.addItem (i, getSliderTextFromValue (i).toStdString());
    }
    return items;
}

//==============================================================================
PaintPatternSelector::PaintPatternSelector (const juce::String& name, int p) : TextSelector (name), padding (p) {}

int PaintPatternSelector::strokeWidthFor (int height)
{
    // Cut to a whole number, then raised if even: height 45 gives 2 and so 3, and heights under 20
    // give 0 and so 1.
    const int t = (int) ((float) height * 0.05f);
    return t % 2 == 0 ? t + 1 : t;
}

void PaintPatternSelector::paint (juce::Graphics& g)
{
    const auto points = getPaintPattern ((int) getValue());
    // The half pixel centres the odd-width outline on pixels. With width 41 and padding 5 the
    // shape runs from 5.5 to 35.5, the same distance from both sides.
    const float d = (float) padding + 0.5f;
    const float w = (float) (getWidth() - 2 * padding - 1), h = (float) (getHeight() - 2 * padding - 1);
    if (w <= 0.0f || h <= 0.0f)
        return;
    juce::Path shape;
    // The shape starts and ends on the bottom edge but stays open: filling closes it, while the
    // outline leaves the bottom free. Pattern points have y = 1 at the top, so y is flipped for
    // the component.
    shape.startNewSubPath (d, h + d);
    for (const auto& [x, y] : points)
        shape.lineTo (x * w + d, (1.0f - y) * h + d);
    shape.lineTo (w + d, h + d);

    if (isActive())
    {
        g.setColour (findColour (Skin::kWidgetSecondary1, true));
        g.fillPath (shape);
        g.setColour (findColour (Skin::kWidgetSecondary2, true));
        g.fillPath (shape);
        g.setColour (findColour (Skin::kWidgetCenterLine, true));
    }
    else
    {
        g.setColour (findColour (Skin::kLightenScreen, true));
        g.fillPath (shape);
    }
    // Uses the colour set last in the branch above: the centre line's when active, the fill's own
    // otherwise.
    g.strokePath (shape, juce::PathStrokeType ((float) strokeWidthFor (getHeight()), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}

//==============================================================================
TempoSelector::TempoSelector (const juce::String& name) : SynthSlider (name) { setPaintToImage (true); }

void TempoSelector::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        SynthSlider::mouseDown (e);
    else
        showList (*this);
}

void TempoSelector::mouseUp (const juce::MouseEvent& e)
{
    // Filtered like mouseDown, so the base class does not get the release of a click that opened
    // the list.
    if (e.mods.isPopupMenu())
        SynthSlider::mouseUp (e);
}

PopupItems TempoSelector::createSelectionItems() const
{
    PopupItems items;
    items.addItem (kSeconds, "Seconds");
    items.addItem (kTempo, "Tempo");
    items.addItem (kTempoDotted, "Tempo Dotted");
    items.addItem (kTempoTriplets, "Tempo Triplets");
    // Offered only where the range reaches it: a control with a maximum of 3 gets the first four
    // items.
    if (getMaximum() >= kKeytrack)
        items.addItem (kKeytrack, "Keytrack");
    return items;
}

// Any of the four sliders may be null, so this can run while they are still being linked one by
// one.
void TempoSelector::showSlidersForMode()
{
    const int mode = (int) getValue();
    if (freeSlider != nullptr)
        freeSlider->setVisible (mode == kSeconds);
    // Plain, dotted and triplet tempo share this one slider.
    if (tempoSlider != nullptr)
        tempoSlider->setVisible (mode != kSeconds && mode != kKeytrack);
    if (keytrackTransposeSlider != nullptr)
        keytrackTransposeSlider->setVisible (mode == kKeytrack);
    if (keytrackTuneSlider != nullptr)
        keytrackTuneSlider->setVisible (mode == kKeytrack);
}

// Like the other setters, applies the current mode at once, so a slider linked late does not wait
// for the next value change.
void TempoSelector::setFreeSlider (juce::Slider* slider)
{
    freeSlider = slider;
    showSlidersForMode();
}

void TempoSelector::setTempoSlider (juce::Slider* slider)
{
    tempoSlider = slider;
    showSlidersForMode();
}

void TempoSelector::setKeytrackTransposeSlider (juce::Slider* slider)
{
    keytrackTransposeSlider = slider;
    showSlidersForMode();
}

void TempoSelector::setKeytrackTuneSlider (juce::Slider* slider)
{
    keytrackTuneSlider = slider;
    showSlidersForMode();
}

void TempoSelector::valueChanged()
{
    showSlidersForMode();
    // The override replaces the base method, so SynthSlider's own handling has to be called here.
    SynthSlider::valueChanged();
}

juce::Path TempoSelector::iconFor (int mode)
{
    juce::Path icon;
    switch (mode)
    {
        case kSeconds:
            // The end angle is 1 - 2 pi, which leaves a gap of one radian clockwise from twelve
            // o'clock.
            icon.addPieSegment (0.3f, 0.3f, 0.4f, 0.4f, 0.0f, -5.2831855f, 0.0f);
            break;
        case kTempo:
        // Both modes return the same note; paint adds the dot.
        case kTempoDotted:
            icon.addEllipse (0.34375f, 0.55f, 0.25f, 0.2f);
            icon.addRectangle (0.54375f, 0.25f, 0.05f, 0.4f);
            break;
        case kTempoTriplets:
            icon.addRectangle (0.35f, 0.325f, 0.45f, 0.05f);
            for (const float x : { 0.2f, 0.4f, 0.6f })
            {
                icon.addEllipse (x, 0.5416667f, 0.2f, 0.1666667f);
                icon.addRectangle (x + 0.15f, 0.375f, 0.05f, 0.25f);
            }
            break;
        default:
            icon = Paths::keyboard();
            break;
    }
    Paths::addUnitBoxCorners (icon, mode == kKeytrack ? 0.01f : 0.2f);
    return icon;
}

void TempoSelector::paint (juce::Graphics& g)
{
    const int mode = std::clamp ((int) getValue(), (int) kSeconds, (int) kKeytrack);
    const juce::Path icon = iconFor (mode);
    const auto area = getLocalBounds().toFloat();
    if (area.isEmpty())
        return;
    g.setColour (findColour (Skin::kIconSelectorIcon, true));
    // Scales by the path's own bounds and keeps its proportions, so a change to those bounds in
    // iconFor also changes the drawn size.
    g.fillPath (icon, icon.getTransformToScaleToFit (area, true));
    if (mode == kTempoDotted)
    {
        const float w = (float) getWidth();
        // Centres the dot at three quarters of the width: at width 80 it is 10 wide and starts at
        // 55.
        g.fillEllipse (0.75f * w - w / 16.0f, (float) getHeight() / 2.0f, w / 8.0f, w / 8.0f);
    }
}
} // namespace brvl_lumaro
