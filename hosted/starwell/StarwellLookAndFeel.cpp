/*
 * Draws the editor's combo boxes and knobs and picks font sizes for buttons, lists, menus and
 * labels; other drawing stays with LookAndFeel_V4, coloured by the IDs set in the constructor. A
 * knob is drawn from the results of knobGeometry, valueArc and valueArcColour, which depend only
 * on their arguments. Per-knob options come from the slider's component properties, and the
 * drawing methods keep no state between calls.
 */
#include "hosted/starwell/StarwellLookAndFeel.h"

namespace brvl_starwell::starwell
{
namespace
{
const juce::Colour trackColour (0xff1c7fb3), accentColour (0xff6ffaff), outlineColour (0xff3fc8e0);
// A knob's ring in the track's blue a shade lighter: in 0xff1c7fb3 it reads
// at 1.3:1 on the panels' blue, and a knob at zero shows only its pointer.
const juce::Colour knobRingColour (0xff1f8cc5);

// A property that was never set reads as false, so an ordinary knob needs no setup.
bool flag (const juce::Component& c, const char* name) { return (bool) c.getProperties().getWithDefault (name, false); }
} // namespace

StarwellLookAndFeel::StarwellLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff1d8fc4));
    setColour (juce::Label::textColourId, juce::Colours::white);
    // drawComboBox paints with the constants directly and doesn't look up the background, outline
    // or arrow IDs, so overriding those on one box leaves its painting unchanged.
    setColour (juce::ComboBox::backgroundColourId, trackColour);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, outlineColour);
    setColour (juce::ComboBox::arrowColourId, accentColour);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff10618f));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, outlineColour);
    setColour (juce::TextButton::buttonColourId, trackColour);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextEditor::backgroundColourId, trackColour);
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::outlineColourId, outlineColour);
}

juce::Font StarwellLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font ((float) juce::jlimit (13, 17, buttonHeight - 12));
}

juce::Font StarwellLookAndFeel::getPopupMenuFont() { return juce::Font (15.0f); }

void StarwellLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels; jmax keeps a tiny box from
    // getting a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1));
    g.setColour (trackColour);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (box.hasKeyboardFocus (false) ? accentColour : outlineColour);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    juce::Path arrow;
    const float w = (float) width, h = (float) height;
    // Placed from the right edge, since the button rectangle passed in is ignored: in a box 100
    // wide the arrow spans 87.5 to 94.5.
    arrow.addTriangle (w - 12.5f, h / 2.0f - 1.5f, w - 5.5f, h / 2.0f - 1.5f, w - 9.0f, h / 2.0f + 2.5f);
    g.setColour (accentColour);
    g.fillPath (arrow);
}

juce::Font StarwellLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font ((float) juce::jlimit (12, 15, box.getHeight() - 8));
}

juce::Font StarwellLookAndFeel::getLabelFont (juce::Label& label)
{
    // A list's text keeps the list's own font: at its label's height it
    // would be too wide for the box ("Program Only" read "Program...").
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
        return getComboBoxFont (*box);
    return juce::Font ((float) juce::jlimit (12, 24, label.getHeight() - 2));
}

StarwellLookAndFeel::KnobGeometry StarwellLookAndFeel::knobGeometry (int x, int y, int width, int height) noexcept
{
    const float a = (float) juce::jmax (0, width - 4), b = (float) juce::jmax (0, height - 4);
    const float radius = juce::jmin (a, b) / 2.0f;
    const float line = juce::jmax (0.22f * radius, 2.5f);
    return { radius, line, radius - line, (float) x + 2.0f + a / 2.0f, (float) y + 2.0f + b / 2.0f };
}

juce::Range<float> StarwellLookAndFeel::valueArc (float startAngle, float endAngle, float sliderPos,
                                                  bool bipolar) noexcept
{
    const float value = startAngle + sliderPos * (endAngle - startAngle);
    // With angles 0 to 4 and position 0.25 the value is at 1: a bipolar knob starts from 2 and
    // spans 1 to 2, a plain one spans 0 to 1.
    const float from = bipolar ? startAngle + (endAngle - startAngle) / 2.0f : startAngle;
    return { juce::jmin (from, value), juce::jmax (from, value) };
}

juce::Colour StarwellLookAndFeel::valueArcColour (bool isVolume, bool hot) noexcept
{
    // Volume wins over hot, so a volume knob keeps its colour under the mouse.
    if (isVolume)
        return juce::Colour (0xff00ffff);
    return hot ? juce::Colour (0xff72ffe0) : accentColour;
}

void StarwellLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    const auto k = knobGeometry (x, y, width, height);
    const juce::PathStrokeType stroke (k.lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (knobRingColour);
    g.strokePath (track, stroke);

    const auto arc = valueArc (startAngle, endAngle, sliderPos, flag (slider, "bipolar"));
    // Empty for a plain knob at its start or a signed one at its middle.
    if (arc.getLength() > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, arc.getStart(), arc.getEnd(),
                             true);
        g.setColour (valueArcColour (flag (slider, "isVolume"), slider.isMouseOverOrDragging()));
        g.strokePath (value, stroke);
    }

    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    juce::Path pointer;
    // Built pointing up around the origin, which is the zero angle of addCentredArc, so the same
    // angle lines it up with the arc's end. The rotation has to come before the move to the
    // centre.
    pointer.addRoundedRectangle (-0.22f * k.lineWidth, 0.2f * k.lineWidth - k.radius, 0.44f * k.lineWidth,
                                 0.55f * k.radius, 0.2f * k.lineWidth);
    g.setColour (juce::Colours::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (k.centreX, k.centreY));
}
} // namespace brvl_starwell::starwell
