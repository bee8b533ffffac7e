/*
 * Paints knobs, buttons and labels, mostly from the palette constants in the class. The drawing
 * methods keep no state between calls. The public glow flag is read at each knob paint, so a
 * change shows at the next repaint, and it has no effect on buttons or labels. Two local helpers
 * build a colour from RGB plus a fraction and the round-ended stroke of the knob arcs.
 */
#include "hosted/thicketon/VibrantLookAndFeel.h"
#include "hosting/RotaryBounds.h"

namespace brvl_thicketon
{
namespace
{
// The top byte of rgb is overwritten, so a bare 0x00dc5a and a full ARGB constant such as accent
// both work. An alpha outside 0..1 is clamped; 0.2 becomes 51 of 255.
juce::Colour withAlpha (juce::uint32 rgb, float alpha)
{
    return juce::Colour (0xff000000 | rgb).withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f));
}

juce::PathStrokeType arcStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

// drawLabel reads the label text colour back, but the knob painting takes its colours straight
// from the constants, so changing a slider colour id does not recolour a knob.
VibrantLookAndFeel::VibrantLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (highlight));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (lime));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (forest));
    setColour (juce::Slider::trackColourId, juce::Colour (knobTrack));
    setColour (juce::Label::textColourId, juce::Colour (mint));
}

void VibrantLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // A wide or tall cell still gets a round knob.
    brimvale::plugins::squareRotaryBounds (x, y, width, height);
    // The 10 px margin makes room for the glow: its widest ring lies 6 px out and is 4 px thick,
    // so it reaches 8 px beyond the knob.
    const auto bounds = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (10.0f);
    const float R = std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const float L = std::min (R / 2.0f, 8.0f);
    // Half the stroke comes off the radius so that the arc's outer edge meets the rim. A 100 px
    // cell gives R 40, L 8 and A 36, an arc from 32 to 40.
    const float A = R - L / 2.0f;
    const float angle = startAngle + position * (endAngle - startAngle);
    const auto centre = bounds.getCentre();

    g.setColour (juce::Colour (knobBody));
    g.fillEllipse (bounds);
    if (glow)
    {
        // The widest, faintest ring goes first so the brighter inner ones land on top: alpha 0.08
        // at n = 3, 0.2 at n = 0.
        for (int n = 3; n >= 0; --n)
        {
            g.setColour (withAlpha (accent, 0.2f - 0.04f * (float) n));
            g.drawEllipse (bounds.expanded (2.0f * (float) n), (float) n + 1.0f);
        }
    }
    else
    {
        g.setColour (juce::Colour (0x5932643c));
        g.drawEllipse (bounds.expanded (1.0f), 1.0f);
    }

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, A, A, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (knobRing));
    g.strokePath (track, arcStroke (L));

    // A disabled knob keeps its ring and pointer but shows no value arc.
    if (slider.isEnabled())
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, A, A, 0.0f, startAngle, angle, true);
        if (glow)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (accent), bounds.getX(), centre.y, juce::Colour (lime),
                                                     bounds.getRight(), centre.y, false));
            g.strokePath (value, arcStroke (L));
            g.setColour (juce::Colour (0x8032ff32));
            g.strokePath (value, arcStroke (L + 2.0f));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2d8241), bounds.getX(), centre.y,
                                                     juce::Colour (0xff46a050), bounds.getRight(), centre.y, false));
            g.strokePath (value, arcStroke (L));
        }
    }

    juce::Path pointer;
    // Built around the origin, pointing up. With R 40 and L 8 it runs from 24 to 4 px above the
    // centre, which leaves a gap of L inside the arc.
    pointer.addRoundedRectangle (-1.75f, 2.0f * L - R, 3.5f, R / 2.0f, 1.0f);
    // The rotation has to come before the move to the centre, or the pointer would swing about the
    // component's origin.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre.x, centre.y));
    if (glow)
    {
        g.setColour (juce::Colour (0xb27fffd4));
        g.fillPath (pointer);
        g.setColour (juce::Colour (mint));
        g.fillPath (pointer);
    }
    else
    {
        g.setColour (juce::Colour (0xbf64af73));
        g.fillPath (pointer);
    }
}

void VibrantLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool)
{
    // The size is held at zero or more, so a button under 2 px does not give a negative rectangle.
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, std::max (0.0f, (float) button.getWidth() - 2.0f),
                                              std::max (0.0f, (float) button.getHeight() - 2.0f));
    if (button.getToggleState())
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff003c14), area.getCentreX(), 1.0f, juce::Colour (0xff001e0c),
                                                 area.getCentreX(), area.getBottom(), false));
        g.fillRoundedRectangle (area, 6.0f);
        for (int n = 2; n >= 0; --n)
        {
            const float alpha = highlighted ? 0.7f - 0.15f * (float) n : 0.5f - 0.12f * (float) n;
            g.setColour (withAlpha (0x00dc5a, alpha));
            g.drawRoundedRectangle (area.expanded (0.8f * (float) n), 6.0f, 1.5f);
        }
    }
    else
    {
        g.setColour (withAlpha (0x123018, highlighted ? 0.9f : 0.7f));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (juce::Colour (0x80376e41));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
    }
}

void VibrantLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const bool on = button.getToggleState();
    g.setColour (juce::Colour (on ? (highlighted ? 0xffc8ffc8 : 0xff32ff32) : 0xff5a9b64));
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void VibrantLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // The label's text editor shows the text during editing; drawing it here too would double it.
    if (label.isBeingEdited())
        return;
    const auto font = getLabelFont (label);
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // As many lines as fit, but at least one: 30 px of height with a 12 px font gives 2.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      std::max (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
}

// Returned as a raw pointer because the slider takes ownership. Colours set on the label itself
// win over the mint default.
juce::Label* VibrantLookAndFeel::createSliderTextBox (juce::Slider&)
{
    auto* label = new juce::Label();
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (highlight));
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setFont (juce::Font (12.0f, juce::Font::bold));
    return label;
}
} // namespace brvl_thicketon
