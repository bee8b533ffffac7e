/*
 * Fills JUCE's colour table from the processor's palette and draws knobs, combo boxes and button
 * backgrounds. The constructor takes the first snapshot, so widgets that JUCE paints itself have
 * theme colours from the start. The custom drawing mixes both sources: most colours come live from
 * the palette, while a combo box's fill and an unlit button's fill arrive through the table and
 * stay old until refreshColours runs.
 */
#include "hosted/binsqueeze/BinsqueezeLookAndFeel.h"

#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include "engine/TextFit.h"

namespace brvl_binsqueeze
{
BrimvaleLookAndFeel::BrimvaleLookAndFeel (BinsqueezeAudioProcessor& p) : processor (p) { refreshColours(); }

juce::Font BrimvaleLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto font = juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
    // JUCE draws a button's text in its width less an indent on either side
    // that grows with the font and the corners.
    const int corner = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    // This has to follow JUCE's own indent for a button with no connected edges. A 60 by 24 button
    // has a corner of 12 and an indent of 8, which leaves 44 pixels for the text.
    const int indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + corner / 2);
    return brimvale::textfit::fontToFit (font, button.getButtonText(), (float) (button.getWidth() - 2 * indent), 0.0f);
}

void BrimvaleLookAndFeel::refreshColours()
{
    const auto& c = processor.getPalette();
    const auto white = juce::Colours::white;
    setColour (juce::Slider::textBoxTextColourId, c.textColour);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    // The cast to uint8 picks the overload that takes 0 to 255, so 0x4C is about 30 % opacity. A
    // plain int would be ambiguous with the float overload.
    setColour (juce::Slider::textBoxHighlightColourId, c.accentColour.withAlpha ((juce::uint8) 0x4C));
    setColour (juce::Label::textColourId, c.textColour);
    setColour (juce::ComboBox::backgroundColourId, c.backgroundColour.brighter (0.12f));
    setColour (juce::ComboBox::textColourId, c.textColour);
    setColour (juce::ComboBox::outlineColourId, c.gridColour);
    setColour (juce::ComboBox::arrowColourId, c.accentColour);
    setColour (juce::PopupMenu::backgroundColourId, c.panelColour.brighter (0.08f));
    setColour (juce::PopupMenu::textColourId, c.textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c.accentColour.withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::TextButton::buttonColourId, c.backgroundColour.brighter (0.12f));
    setColour (juce::TextButton::buttonOnColourId, c.accentColour.withAlpha ((juce::uint8) 0x59));
    setColour (juce::TextButton::textColourOffId, c.textColour);
    setColour (juce::TextButton::textColourOnId, white);
}

void BrimvaleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& c = processor.getPalette();
    // Three pixels stay free on each side, and the clamp keeps a tiny slider from giving a
    // negative size.
    const float w = (float) juce::jmax (width - 6, 0), h = (float) juce::jmax (height - 6, 0);
    const float cx = (float) x + 3.0f + w / 2.0f, cy = (float) y + 3.0f + h / 2.0f;
    const float r = juce::jmin (w, h) / 2.0f;
    const float lw = juce::jmax (0.2f * r, 2.5f);
    // The arc runs along the middle of the stroke, so its outer edge lands exactly on r: with r =
    // 27 the stroke is 5.4 wide and its radius 24.3.
    const float a = r - lw / 2.0f;
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const juce::PathStrokeType stroke (lw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, a, a, 0.0f, startAngle, endAngle, true);
    // The grid colour a little stronger than at 0xCC, at which the track
    // reads under 1.5:1 on either theme's panel and a knob at zero shows
    // only its pointer.
    g.setColour (c.gridColour.withAlpha ((juce::uint8) 0xE6));
    g.strokePath (track, stroke);

    // A range that crosses zero fills from the middle of the arc, so a gain of -30 to 30 dB shows
    // cut to the left and boost to the right. This takes zero to sit at mid-travel, which holds
    // for symmetric ranges without skew.
    const bool acrossZero = slider.getMinimum() < -0.001 && slider.getMaximum() > 0.001;
    const float origin = acrossZero ? startAngle + (endAngle - startAngle) / 2.0f : startAngle;
    // At the origin there is no arc to draw; its round caps would otherwise leave a dot.
    if (std::abs (angle - origin) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, a, a, 0.0f, juce::jmin (angle, origin), juce::jmax (angle, origin), true);
        g.setColour (slider.isEnabled() ? c.accentColour : c.gridColour);
        g.strokePath (value, stroke);
    }

    const float p = juce::jmax (0.1f * r, 1.8f);
    juce::Path pointer;
    // Built pointing straight up around the origin, then turned by the angle and moved to the
    // centre; the other order would swing it around the component's corner.
    pointer.addRoundedRectangle (-p / 2.0f, 0.4f * lw - r, p, 0.55f * r, p / 2.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (c.textColour);
    g.fillPath (pointer);

    // Drawn last and slightly larger than the pointer's inner end, which it hides: at r = 27 the
    // cap reaches 10.2 and the pointer stops at about 10.
    const float centre = 0.42f * a;
    g.setColour (c.backgroundColour.brighter (0.06f));
    g.fillEllipse (cx - centre, cy - centre, 2.0f * centre, 2.0f * centre);
}

void BrimvaleLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const auto& c = processor.getPalette();
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (c.gridColour);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    juce::Path arrow;
    const float mid = (float) height / 2.0f;
    arrow.startNewSubPath ((float) width - 18.0f, mid - 2.0f);
    arrow.lineTo ((float) width - 14.0f, mid + 3.0f);
    arrow.lineTo ((float) width - 10.0f, mid - 2.0f);
    g.setColour (c.accentColour);
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BrimvaleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    const auto& c = processor.getPalette();
    // A lit button takes its fill from the palette, so the colour JUCE passes in counts only while
    // the toggle is off. Pressing is tested before hovering, because a pressed button is usually
    // hovered too.
    auto colour = button.getToggleState() ? c.accentColour.withAlpha ((juce::uint8) 0x4C) : backgroundColour;
    if (isDown)
        colour = colour.brighter (0.25f);
    else if (isHighlighted)
        colour = colour.brighter (0.12f);
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                                    (float) juce::jmax (button.getHeight() - 1, 0));
    g.setColour (colour);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (button.getToggleState() ? c.accentColour : c.gridColour);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}
} // namespace brvl_binsqueeze
