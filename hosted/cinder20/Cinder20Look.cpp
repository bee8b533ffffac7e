/*
 * Draws the panel's controls, arranges them in rows and ties them to the processor's parameters.
 * The look-and-feel supplies colours and shapes, a section places its items inside a titled frame,
 * and the knob and the choice each wrap a JUCE widget with its own label. A JUCE attachment
 * carries values both ways between widget and parameter. The knob marks its slider with a
 * "bipolar" property, which the rotary drawing reads to decide where the value arc starts.
 */
#include "hosted/cinder20/Cinder20Look.h"

#include "hosted/cinder20/Cinder20Processor.h"

namespace brvl_cinder20
{
namespace
{
juce::Colour c (juce::uint32 argb) { return juce::Colour (argb); }
juce::Font regular (float height) { return juce::Font (height, juce::Font::plain); }
juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }
} // namespace

// True for parameters whose value arc grows from the middle. The last test is a range, so the
// indices from pSrc1Pw to pSrc2Amp must stay contiguous and hold only such parameters.
bool isBipolarParameter (int index) noexcept
{
    return index == pVco2Pitch || index == pFineTune || index == pPan || (index >= pSrc1Pw && index <= pSrc2Amp);
}

//==============================================================================
Cinder20Look::Cinder20Look()
{
    setColour (juce::ComboBox::backgroundColourId, c (palette::panel).brighter (0.08f));
    setColour (juce::ComboBox::textColourId, c (palette::text));
    setColour (juce::ComboBox::outlineColourId, c (palette::outline));
    setColour (juce::ComboBox::arrowColourId, c (palette::accent));
    setColour (juce::PopupMenu::backgroundColourId, c (0xff25282c));
    setColour (juce::PopupMenu::textColourId, c (palette::text));
    // The top byte is alpha: 0xd9 is 217 of 255, so the highlight is about 85% opaque.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c (0xd9ff8a3d));
    setColour (juce::PopupMenu::highlightedTextColourId, c (0xff000000));
    setColour (juce::TextButton::buttonColourId, c (palette::panel).brighter (0.1f));
    setColour (juce::TextButton::buttonOnColourId, c (palette::accent));
    setColour (juce::TextButton::textColourOffId, c (palette::text));
    setColour (juce::TextButton::textColourOnId, c (0xff000000));
    setColour (juce::Label::textColourId, c (palette::text));
    setColour (juce::Slider::trackColourId, c (palette::accent));
    setColour (juce::Slider::backgroundColourId, c (palette::outline));
    setColour (juce::Slider::thumbColourId, c (palette::text));
}

void Cinder20Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over, bool down)
{
    // The toggle state picks the base colour and the mouse state then shifts it. A button held
    // down under the mouse gets both shifts, brighter first and darker after.
    auto colour = button.getToggleState() ? c (palette::accent) : c (palette::panel).brighter (0.12f);
    if (over)
        colour = colour.brighter (0.08f);
    if (down)
        colour = colour.darker (0.15f);
    // The half-pixel inset centres the one-pixel outline on whole pixels: a width of 100 spans 0.5
    // to 99.5. The clamp keeps a zero-sized button from giving a negative size.
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, (float) button.getWidth() - 1.0f),
                                              std::max (0.0f, (float) button.getHeight() - 1.0f));
    g.setColour (colour);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (c (palette::outline).brighter (0.2f));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

juce::Font Cinder20Look::getTextButtonFont (juce::TextButton&, int) { return bold (14.0f); }

void Cinder20Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, width - 1.0f), std::max (0.0f, height - 1.0f));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
    juce::Path arrow;
    const float w = (float) width, h = (float) height;
    // A downward triangle at the right edge. In a 100 by 24 box its top runs from x 82.5 to 91.5
    // at y 9.5, and its tip is at 87, 15.5.
    arrow.addTriangle (w - 17.5f, h / 2 - 2.5f, w - 8.5f, h / 2 - 2.5f, w - 13.0f, h / 2 + 3.5f);
    g.setColour (c (palette::accent));
    g.fillPath (arrow);
}

juce::Font Cinder20Look::getComboBoxFont (juce::ComboBox&) { return regular (14.0f); }

void Cinder20Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 18 pixels before the right edge, just left of the arrow, so long text does
    // not run under it.
    label.setBounds (4, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (regular (14.0f));
    label.setJustificationType (juce::Justification::centred);
}

juce::Font Cinder20Look::getPopupMenuFont() { return regular (15.0f); }

void Cinder20Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                     float startAngle, float endAngle, juce::Slider& slider)
{
    // Leaves three pixels free on each side: a 60 by 60 area gives a radius of 27.
    const float w = (float) std::max (0, width - 6), h = (float) std::max (0, height - 6);
    const float cx = (float) x + 3.0f + w / 2, cy = (float) y + 3.0f + h / 2;
    const float radius = std::min (w, h) / 2;
    // Angles run clockwise from the top. With the range CnKnob sets, position 0.5 gives 2.0 pi,
    // which points straight up.
    const float angle = startAngle + position * (endAngle - startAngle);
    const juce::PathStrokeType stroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    // The stroke reaches 1.75 pixels either side of its line, so pulling the arc in by 2 keeps it
    // inside the radius.
    track.addCentredArc (cx, cy, radius - 2, radius - 2, 0.0f, startAngle, endAngle, true);
    g.setColour (c (palette::outline).brighter (0.15f));
    g.strokePath (track, stroke);

    // A slider without this property reads as false and fills from the start angle.
    const bool bipolar = (bool) slider.getProperties()["bipolar"];
    const float from = bipolar ? (startAngle + endAngle) / 2 : startAngle;
    if (angle != from)
    {
        juce::Path arc;
        // The arc may run backwards: a bipolar knob at 0.25 goes from 2.0 pi to 1.6 pi, left of
        // the top.
        arc.addCentredArc (cx, cy, radius - 2, radius - 2, 0.0f, from, angle, true);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.strokePath (arc, stroke);
    }

    const float r = 0.68f * radius;
    g.setGradientFill (juce::ColourGradient (c (0xff4a4f56), cx, cy - r, c (0xff202327), cx, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (c (0x80000000));
    g.drawEllipse (cx - r, cy - r, 2 * r, 2 * r, 1.0f);

    juce::Path pointer;
    // Built pointing up from the origin, because the rotation below turns about the origin; only
    // then is it moved to the knob's centre.
    pointer.addRoundedRectangle (-1.6f, -r, 3.2f, 0.62f * r, 1.5f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (c (palette::text));
    g.fillPath (pointer);
}

//==============================================================================
CnSection::CnSection (const juce::String& t, juce::uint32 argb) : title (t), colour (argb) {}

// Keeps a plain pointer and takes no ownership, so the item must outlive its use here. Rows count
// from 0, and items in a row stand in the order they were added. The item is placed at the next
// resized(), in this section's coordinates.
void CnSection::addItem (juce::Component& item, int row) { items.push_back ({ &item, row }); }

void CnSection::paint (juce::Graphics& g)
{
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (0, getWidth() - 2), (float) std::max (0, getHeight() - 2));
    g.setColour (c (palette::panel));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (c (palette::outline));
    g.drawRoundedRectangle (area, 8.0f, 1.0f);
    g.setColour (c (colour));
    g.fillRoundedRectangle (11.0f, 9.0f, 4.0f, 14.0f, 2.0f);
    g.setColour (c (palette::text));
    g.setFont (bold (15.0f));
    g.drawText (title, 21, 6, (getWidth() - 2) - 30, 20, juce::Justification::centredLeft, true);
}

void CnSection::resized()
{
    // Also guards the division by the row count below.
    if (items.empty())
        return;
    int rows = 0;
    // The highest row sets the count, so items on rows 0 and 2 make three rows and the empty one
    // keeps its space.
    for (const auto& item : items)
        rows = std::max (rows, item.row + 1);
    const int availableWidth = std::max (0, getWidth() - 16);
    int availableHeight = std::max (0, getHeight() - 12);
    // At a height of 150, 138 is available: the header takes 22, rows start at y 28, and two rows
    // get 58 each, ending at 144.
    const int header = std::min (availableHeight, 22);
    int y = header + 6;
    availableHeight -= header;
    const int rowHeight = availableHeight / rows;
    for (int r = 0; r < rows; ++r)
    {
        const int h = std::min (availableHeight, rowHeight);
        int count = 0;
        for (const auto& item : items)
            count += item.row == r ? 1 : 0;
        if (count > 0)
        {
            // Whole-pixel division: a section 216 wide has 200 for its cells, so three items get
            // 66 each and two pixels stay free at the right.
            const int cell = availableWidth / count;
            int x = 8, remaining = availableWidth;
            for (const auto& item : items)
                if (item.row == r)
                {
                    const int w = std::min (remaining, cell);
                    // Two pixels come off each side of the cell, which leaves a four-pixel gap
                    // between neighbours.
                    item.component->setBounds (x + 2, y + 2, std::max (0, w - 4), std::max (0, h - 4));
                    x += w;
                    remaining -= w;
                }
        }
        y += h;
        availableHeight -= h;
    }
}

//==============================================================================
CnKnob::CnKnob (Cinder20Processor& processor, int index, const juce::String& l) : parameterIndex (index), label (l)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The sweep runs from 216 to 504 degrees, passing the top at 360, and a drag stops at either
    // end.
    slider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
    // A drag of 220 pixels covers the full range.
    slider.setMouseDragSensitivity (220);
    slider.setVelocityBasedMode (false);
    slider.setDoubleClickReturnValue (true, getParameterDefault (index));
    slider.getProperties().set ("bipolar", isBipolarParameter (index));
    addAndMakeVisible (slider);
    // If the lookup finds no ranged parameter, the knob still draws and turns but drives nothing.
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (getParameterId (index))))
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);
    // The value text is painted by this component, not by the slider, so it has to be repainted
    // when the value moves. The attachment listens to the slider separately and is not displaced
    // by this callback.
    slider.onValueChange = [this] { repaint(); };
    slider.setTooltip (getParameterName (index));
}

void CnKnob::resized()
{
    // Label and value bands are taken first, and the slider gets the largest centred square in
    // what remains. At 80 by 90 the rest is 56, so the slider sits at x 12, y 17. In a low
    // component the bands shrink the slider to nothing before they overlap.
    const int top = std::min (getHeight(), 17);
    int rest = getHeight() - top;
    const int bottom = std::min (rest, 17);
    rest -= bottom;
    const int size = std::min (rest, getWidth());
    slider.setBounds ((getWidth() - size) / 2, top + (rest - size) / 2, size, size);
}

void CnKnob::paint (juce::Graphics& g)
{
    const int band = std::min (getHeight(), 16);
    g.setColour (c (palette::text));
    g.setFont (bold (13.0f));
    g.drawFittedText (label, 0, 0, getWidth(), band, juce::Justification::centred, 1);
    g.setColour (c (palette::value));
    g.setFont (regular (13.0f));
    g.drawFittedText (getParameterText (parameterIndex, (float) slider.getValue()), 0, getHeight() - band, getWidth(), band,
                      juce::Justification::centred, 1);
}

//==============================================================================
CnChoice::CnChoice (Cinder20Processor& processor, int index, const juce::String& l)
    : parameterIndex (index), label (l), steps (getParameterSteps (index))
{
    // Positions are spread evenly over 0 to 1: five steps give 0, 0.25, 0.5, 0.75 and 1. Item ids
    // start at 1 because a ComboBox reserves 0 for no selection.
    for (int k = 0; k < steps; ++k)
        menu.addItem (getParameterText (index, steps > 1 ? (float) k / (float) (steps - 1) : 0.0f), k + 1);
    addAndMakeVisible (menu);
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (getParameterId (index))))
    {
        // The attachment hands over the parameter's own unnormalised value, so the comparison with
        // positions from 0 to 1 relies on a parameter range of 0 to 1.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value) {
                if (steps < 1)
                    return;
                // Nearest position, the lower one on a tie.
                int best = 0;
                // Larger than any distance between two values in 0 to 1, so the first position is
                // always taken as a start.
                float bestDistance = 2.0f;
                for (int k = 0; k < steps; ++k)
                {
                    // With five steps, 0.6 is 0.1 from position 2 and 0.15 from position 3, so
                    // item 2 is chosen.
                    const float d = std::abs (value - (steps > 1 ? (float) k / (float) (steps - 1) : 0.0f));
                    if (d < bestDistance)
                    {
                        best = k;
                        bestDistance = d;
                    }
                }
                // Without notification, or a change coming from the host would run onChange and be
                // written back, rounded to a step, as a user edit.
                menu.setSelectedItemIndex (best, juce::dontSendNotification);
            },
            nullptr);
        // The callback otherwise runs only on a change, so this shows the current value at once.
        attachment->sendInitialUpdate();
    }
    menu.onChange = [this] {
        const int k = menu.getSelectedItemIndex();
        // The index is -1 when nothing is selected, and the attachment is null when the parameter
        // was not found. The value is sent as one complete gesture, so the host sees a single edit
        // with a start and an end.
        if (k >= 0 && attachment != nullptr)
            attachment->setValueAsCompleteGesture (steps >= 2 ? (float) k / (float) (steps - 1) : 0.0f);
    };
    menu.setTooltip (getParameterName (index));
}

void CnChoice::resized()
{
    const int top = std::min (getHeight(), 18);
    const int rest = getHeight() - top;
    // The menu is at most 28 high and centred under the label: at a height of 60 it starts at y
    // 25.
    const int box = std::min (rest, 28);
    menu.setBounds (3, top + (rest - box) / 2, getWidth() - 6, box);
}

void CnChoice::paint (juce::Graphics& g)
{
    g.setColour (c (palette::text));
    g.setFont (bold (13.0f));
    g.drawFittedText (label, 0, 0, getWidth(), std::min (getHeight(), 16), juce::Justification::centred, 1);
}
} // namespace brvl_cinder20
