#include "hosted/gullwind/interface/GullwindLookAndFeel.h"

#include <cmath>

namespace brvl_gullwind::gwndui
{
namespace
{
const juce::Colour accent (0xff8fe3f2), textColour (0xfff2feff), glowColour (0xffc4f6ff), plate (0x66002430),
    ink (0xff13304a);
} // namespace

juce::Font monoFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

void drawGlowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float glow)
{
    if (! std::isfinite (glow) || glow <= 0.0f)
        return;
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.1f * glow)));
    for (auto shift : { juce::Point<float> (-1.2f, 0), juce::Point<float> (1.2f, 0), juce::Point<float> (0, -1.2f),
                        juce::Point<float> (0, 1.2f) })
        g.drawText (text, area + shift, justification, false);
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.18f * glow)));
    g.drawText (text, area + juce::Point<float> (0.5f, 0), justification, false);
    g.setColour (colour.withAlpha ((juce::uint8) std::min (255, (int) std::lround (colour.getAlpha() * glow))));
    g.drawText (text, area, justification, false);
}

bool isFramed (const juce::Component& c) { return (bool) c.getProperties().getWithDefault ("frame", false); }

LookAndFeel::LookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xf0062a36));
    setColour (juce::PopupMenu::textColourId, textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff1593b0));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, textColour);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const auto w = (float) b.getWidth() - 1.0f, h = (float) b.getHeight() - 1.0f;
    const bool on = b.getToggleState() || down;
    if (isFramed (b))
    {
        g.setColour (juce::Colour (0x30000000));
        g.fillRoundedRectangle (1.0f, 2.0f, w - 1.0f, h - 1.0f, 4.0f);
        juce::ColourGradient face (juce::Colour (highlighted ? 0xfffbfdfe : 0xfff1f5f7), 0, 0, juce::Colour (0xffc9d5db), 0, h,
                                   false);
        g.setGradientFill (face);
        g.fillRoundedRectangle (0.5f, 0.5f, w, h - 1.0f, 4.0f);
        g.setColour (juce::Colour (0xff60757f));
        g.drawRoundedRectangle (0.5f, 0.5f, w, h - 1.0f, 4.0f, 1.0f);
        if (on)
        {
            g.setColour (juce::Colour (0x593fe0f5));
            g.fillRoundedRectangle (6.5f, h - 6.5f, std::max (w - 16.0f, 0.0f) + 4.0f, 7.0f, 2.5f);
            g.setColour (juce::Colour (0xff3fe0f5));
            g.fillRoundedRectangle (8.5f, h - 4.5f, std::max (w - 16.0f, 0.0f), 3.0f, 1.5f);
        }
        return;
    }
    g.setColour (on ? juce::Colour (0x5a0e5d72) : plate);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 4.0f);
    if (on)
    {
        g.setColour (juce::Colour (0x40f2feff));
        g.drawRoundedRectangle (-0.5f, -0.5f, w + 2.0f, h + 2.0f, 5.0f, 2.5f);
    }
    g.setColour (on ? textColour : juce::Colour (0xa68fe3f2));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    const auto w = (float) b.getWidth(), h = (float) b.getHeight();
    if (isFramed (b))
    {
        g.setColour (ink);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawFittedText (b.getButtonText(), juce::Rectangle<int> (3, 0, std::max (0, b.getWidth() - 6), b.getHeight() - 2),
                          juce::Justification::centred, 1);
        return;
    }
    const bool small = (bool) b.getProperties().getWithDefault ("small", false);
    g.setFont (monoFont (small ? 10.0f : 11.5f, true));
    drawGlowText (g, b.getButtonText(), { 3.0f, 0.0f, std::max (w - 6.0f, 0.0f), h }, juce::Justification::centred,
                  textColour, b.getToggleState() ? 1.0f : 0.8f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    const float h = (float) b.getHeight(), s = std::min (h - 4.0f, 14.0f);
    const juce::Rectangle<float> box (2.0f, (h - s) * 0.5f, s, s);
    g.setColour (plate);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (accent.withAlpha (0.7f));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    if (b.getToggleState())
    {
        g.setColour (textColour);
        g.fillRoundedRectangle (box.reduced (3.0f), 1.5f);
    }
    g.setFont (monoFont (11.0f, true));
    drawGlowText (g, b.getButtonText(), { s + 4.0f + 2.0f, 0.0f, (float) b.getWidth() - s - 6.0f, h },
                  juce::Justification::centredLeft, textColour, 0.9f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();
    const float radius = std::max (0.0f, std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f - 3.0f);
    if (radius <= 1.0f)
        return;
    const auto centre = bounds.getCentre();
    const float angle = startAngle + position * (endAngle - startAngle);
    const bool framed = isFramed (slider);

    juce::Path track, value;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, angle, true);
    g.setColour (framed ? juce::Colour (0x5513304a) : accent.withAlpha (0.25f));
    g.strokePath (track, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (framed ? juce::Colour (0xff1593b0) : textColour);
    g.strokePath (value, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float knob = radius * 0.72f;
    if (framed)
    {
        juce::ColourGradient face (juce::Colour (0xfff6f9fa), centre.x, centre.y - knob, juce::Colour (0xffaebfc7), centre.x,
                                   centre.y + knob, false);
        g.setGradientFill (face);
    }
    else
        g.setColour (plate);
    g.fillEllipse (centre.x - knob, centre.y - knob, knob * 2.0f, knob * 2.0f);
    g.setColour (framed ? juce::Colour (0xff60757f) : accent.withAlpha (0.6f));
    g.drawEllipse (centre.x - knob, centre.y - knob, knob * 2.0f, knob * 2.0f, 1.0f);
    juce::Path pointer;
    pointer.startNewSubPath (centre.x + knob * 0.25f * std::sin (angle), centre.y - knob * 0.25f * std::cos (angle));
    pointer.lineTo (centre.x + knob * 0.9f * std::sin (angle), centre.y - knob * 0.9f * std::cos (angle));
    g.setColour (framed ? ink : textColour);
    g.strokePath (pointer, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (juce::Colour (0x2e8fe3f2));
    g.drawRoundedRectangle (-0.3f, -0.3f, w + 0.6f, h + 0.6f, 4.5f, 2.0f);
    g.setColour (plate);
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f);
    g.setColour (accent.withAlpha (0.6f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);
    juce::Path arrow;
    const float ax = w - 14.0f, ay = h * 0.5f;
    arrow.addTriangle (ax - 4.0f, ay - 2.0f, ax + 4.0f, ay - 2.0f, ax, ay + 3.0f);
    g.setColour (glowColour);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return monoFont (11.0f, true); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (4, 1, std::max (0, box.getWidth() - 26), std::max (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
}

juce::Font LookAndFeel::getPopupMenuFont() { return monoFont (12.0f, true); }
} // namespace brvl_gullwind::gwndui
