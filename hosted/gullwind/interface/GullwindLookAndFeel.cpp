/*
 * Paints JUCE's scroll bars, buttons, toggles, knobs and combo boxes, with buttons and knobs in
 * two styles that isFramed picks at every paint: a light framed one and a dark glowing one. The
 * overrides keep no state between calls, while the constructor fills the colour table that widgets
 * look up by id. Glowing captions go through drawGlowText, which uses the font already set on the
 * Graphics, so callers set it first. drawComboBox and positionComboBoxText share one layout, in
 * which the text must end before the arrow begins.
 */
#include "hosted/gullwind/interface/GullwindLookAndFeel.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_gullwind::gwndui
{
namespace
{
const juce::Colour textColour (0xfff2feff), glowColour (0xffc4f6ff), plate (0x66002430),
    ink (0xff13304a);
} // namespace

juce::Font monoFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// The layers go from faint to strong: four copies shifted by 1.2 px, one shifted by half a pixel,
// then the text itself on top. The halo's opacity comes from glow alone and replaces the colour's
// own alpha, while the final text multiplies the two.
void drawGlowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float glow)
{
    // Rejects NaN and infinity as well as zero and below, because lround further down has no
    // defined result for them.
    if (! std::isfinite (glow) || glow <= 0.0f)
        return;
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.1f * glow)));
    for (auto shift : { juce::Point<float> (-1.2f, 0), juce::Point<float> (1.2f, 0), juce::Point<float> (0, -1.2f),
                        juce::Point<float> (0, 1.2f) })
        g.drawText (text, area + shift, justification, false);
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.18f * glow)));
    g.drawText (text, area + juce::Point<float> (0.5f, 0), justification, false);
    // The cap comes before the cast to eight bits: an opaque colour at glow 1.5 gives 383, which
    // the cast alone would wrap to 127. At 0.8 the result is 204.
    g.setColour (colour.withAlpha ((juce::uint8) std::min (255, (int) std::lround (colour.getAlpha() * glow))));
    g.drawText (text, area, justification, false);
}

// A component that never set the property counts as unframed. The property is read at each call,
// so a change shows at the next paint.
bool isFramed (const juce::Component& c) { return (bool) c.getProperties().getWithDefault ("frame", false); }

LookAndFeel::LookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff083f50));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd8f8ff));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x991593b0));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff3fe0f5));
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::arrowColourId, glowColour);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, textColour);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, textColour);
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x808fe3f2));
}

namespace
{
// w' and h' of a component: one pixel in, never negative.
float innerWidth (const juce::Component& c) { return (float) std::max (c.getWidth() - 1, 0); }
// With the 0.5 offset used by the callers, a 1 px outline then lies on whole pixels: a height of
// 22 gives 21, and the stroke around 0.5 to 21.5 covers exactly 0 to 22.
float innerHeight (const juce::Component& c) { return (float) std::max (c.getHeight() - 1, 0); }
} // namespace

// Paints the thumb alone, without a track, inset by 2 px on each side across the bar. The max
// keeps the thickness at zero for bars narrower than 4 px.
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                                 int thumbStart, int thumbSize, bool, bool)
{
    g.setColour (juce::Colour (0x808fe3f2));
    if (vertical)
        g.fillRoundedRectangle ((float) x + 2.0f, (float) thumbStart, (float) std::max (0, width - 4), (float) thumbSize, 3.0f);
    else
        g.fillRoundedRectangle ((float) thumbStart, (float) y + 2.0f, (float) thumbSize, (float) std::max (0, height - 4), 3.0f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const float w = innerWidth (b), h = innerHeight (b);
    const bool on = b.getToggleState();
    if (isFramed (b))
    {
        g.setColour (juce::Colour (0x40000000));
        g.fillRoundedRectangle (0.5f, 2.0f, w, h, 4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeef3f5), 0.0f, 0.5f, juce::Colour (0xffaebdc4), 0.0f, h + 0.5f,
                                                 false));
        g.fillRoundedRectangle (0.5f, 0.5f, w, h, 4.0f);
        // Hovering darkens the outline by dividing each channel by 1.3, so 111, 133, 144 become
        // 85, 102, 110.
        const float t = highlighted ? 1.0f / 1.3f : 1.0f;
        g.setColour (juce::Colour ((juce::uint8) (111 * t), (juce::uint8) (133 * t), (juce::uint8) (144 * t)));
        g.drawRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 1.0f);
        // The highlight line starts 4 px in from each side, so its width is positive only above 8.
        if (w > 8.0f)
        {
            g.setColour (juce::Colour (0xb2ffffff));
            g.fillRect (4.5f, 1.0f, w - 8.0f, 1.0f);
        }
        // A lit bar near the bottom edge marks both a held and a toggled-on button. Its glow is 4
        // px wider than the bar and therefore starts 2 px further left.
        if (on || down)
        {
            g.setColour (juce::Colour (0x593fe0f5));
            g.fillRoundedRectangle (6.5f, h - 6.5f, std::max (w - 16.0f, 0.0f) + 4.0f, 7.0f, 2.5f);
            g.setColour (juce::Colour (0xff3fe0f5));
            g.fillRoundedRectangle (8.5f, h - 4.5f, std::max (w - 16.0f, 0.0f), 3.0f, 1.5f);
        }
        return;
    }
    // The off colour is written without alpha, so withAlpha has to supply it: 102 normally, 128
    // when hovered. In this unframed style hovering changes only the off state, and pressing
    // changes nothing.
    g.setColour (on ? juce::Colour (0x47c4f6ff)
                    : juce::Colour (0x002430).withAlpha ((juce::uint8) std::min (255, (int) std::lround (102 * (highlighted ? 1.25 : 1.0)))));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 4.0f);
    if (on)
    {
        // The wide, faint stroke lies one pixel outside the outline and has to come before it, so
        // that the crisp line stays on top.
        g.setColour (juce::Colour (0x40f2feff));
        g.drawRoundedRectangle (-0.5f, -0.5f, w + 2.0f, h + 2.0f, 5.0f, 2.5f);
    }
    g.setColour (on ? textColour : juce::Colour (0xa68fe3f2));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // Leaves 3 px on either side of the caption and stops at zero for very narrow buttons.
    const int width = std::max (b.getWidth() - 6, 0);
    if (isFramed (b))
    {
        g.setColour (ink);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawFittedText (b.getButtonText(), juce::Rectangle<int> (3, 0, width, b.getHeight()), juce::Justification::centred, 1);
        return;
    }
    const bool small = (bool) b.getProperties().getWithDefault ("small", false);
    g.setFont (monoFont (small ? 10.0f : 11.5f, true));
    const float glow = b.getToggleState() ? 1.0f : 0.8f;
    drawGlowText (g, b.getButtonText(), { 3.0f, 0.0f, (float) width, (float) b.getHeight() }, juce::Justification::centred,
                  textColour, glow);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    // The disc sits in a square as wide as the shorter side and the caption starts 4 px after it.
    // At 84 x 22 the disc is 16 px across, its lit core 10 px, and the caption runs from x 26 for
    // 58 px.
    const float W = (float) b.getWidth(), H = (float) b.getHeight(), s = std::min (W, H);
    const auto size = [] (float v) { return std::max (0.0f, v); };
    g.setColour (plate);
    g.fillEllipse (3.0f, 3.0f, size (s - 6.0f), size (H - 6.0f));
    g.setColour (juce::Colour (0xbf8fe3f2));
    g.drawEllipse (3.0f, 3.0f, size (s - 6.0f), size (H - 6.0f), 1.0f);
    if (b.getToggleState())
    {
        g.setColour (juce::Colour (0x40f2feff));
        g.fillEllipse (1.5f, 1.5f, size (s - 3.0f), size (H - 3.0f));
        g.setColour (textColour);
        g.fillEllipse (6.0f, 6.0f, size (s - 12.0f), size (H - 12.0f));
    }
    g.setFont (monoFont (11.0f, true));
    drawGlowText (g, b.getButtonText(), { s + 4.0f, 0.0f, size (W - s - 4.0f), H }, juce::Justification::centredLeft, textColour,
                  0.9f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const float cx = (float) x + (float) width / 2.0f, cy = (float) y + (float) height / 2.0f;
    const float R = ((float) std::min (width, height) - 4.0f) / 2.0f;
    // Areas of 4 px or less draw nothing. A zero radius would also make the gradient axis below
    // zero long and divide by zero in its projection.
    if (R <= 0.0f)
        return;
    const float r = 0.76f * R, ra = 0.97f * R;
    // position is the slider's proportion from 0 to 1. Angles are in radians, clockwise from
    // twelve o'clock, as JUCE's arcs and rotations take them.
    const float a = startAngle + position * (endAngle - startAngle);

    g.setColour (juce::Colour (0x55000000));
    g.fillEllipse (cx - r, cy + 1.5f - r, 2.0f * r, 2.0f * r);
    juce::ColourGradient body (juce::Colour (0xff62d9ef), cx - 0.4f * r, cy - r, juce::Colour (0xff0a4b60), cx + 0.3f * r, cy + r,
                               false);
    body.addColour (0.5, juce::Colour (0xff1a93b2));
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xff032d39));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x73ffffff), cx, cy - r, juce::Colour (0x00ffffff), cx, cy, false));
    g.fillEllipse (cx - 0.62f * r, cy - 0.92f * r, 1.24f * r, 0.8f * r);

    // A range around zero draws its value from twelve o'clock.
    const float origin = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0 ? (startAngle + endAngle) / 2.0f : startAngle;
    juce::Path track, value;
    track.addCentredArc (cx, cy, ra, ra, 0.0f, startAngle, endAngle, true);
    // min and max keep the arc running forwards on either side of the origin. With angles from 1.2
    // pi to 2.8 pi and a range of -100 to 100, the value -50 has position 0.25 and angle 1.6 pi,
    // and its arc runs from there to 2.0 pi.
    value.addCentredArc (cx, cy, ra, ra, 0.0f, std::min (a, origin), std::max (a, origin), true);
    const auto stroke = [&g] (const juce::Path& path, juce::Colour colour, float thickness) {
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    if (isFramed (slider))
    {
        stroke (track, juce::Colour (0xff7d939c), 2.6f);
        stroke (value, juce::Colour (0xff1593b0), 2.6f);
    }
    else
    {
        stroke (track, juce::Colour (0x388fe3f2), 2.6f);
        stroke (value, juce::Colour (0x38c4f6ff), 6.0f);
        stroke (value, textColour, 2.4f);
    }
    juce::Path pointer;
    pointer.addRoundedRectangle (-1.3f, -0.92f * r, 2.6f, 0.5f * r, 1.2f);
    // The pointer is built upright around the origin, so it must be rotated before it is moved to
    // the centre. It reaches from 0.42 r to 0.92 r, which puts its middle at 0.67 r.
    pointer.applyTransform (juce::AffineTransform::rotation (a).translated (cx, cy));
    // The white pointer reads on the body's dark side, not on its light cyan
    // top (1.7:1): there it takes the lightness that reads at 3:1 on the
    // body where the pointer's middle lies.
    const juce::Point<float> middle (cx + 0.67f * r * std::sin (a), cy - 0.67f * r * std::cos (a));
    // These end points must stay equal to those of the body gradient above, or the contrast is
    // judged against a colour that is not under the pointer.
    const juce::Point<float> from (cx - 0.4f * r, cy - r), to (cx + 0.3f * r, cy + r);
    const auto axis = to - from;
    // Projects the pointer's middle onto the gradient axis as a fraction of its length. Pointing
    // straight up gives 0.94 / 4.49, about 0.21, on the light side; straight down gives 3.62 /
    // 4.49, about 0.81, on the dark side.
    const float along = ((middle - from).x * axis.x + (middle - from).y * axis.y) / (axis.x * axis.x + axis.y * axis.y);
    g.setColour (brimvale::readableOn (juce::Colour (0xf2ffffff), body.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) along))));
    g.fillPath (pointer);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = innerWidth (box), h = innerHeight (box), W = (float) width, H = (float) height;
    g.setColour (plate);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 4.0f);
    g.setColour (juce::Colour (0x2e8fe3f2));
    g.drawRoundedRectangle (-0.3f, -0.3f, w + 1.6f, h + 1.6f, 4.5f, 2.0f);
    g.setColour (juce::Colour (0xb28fe3f2));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 1.0f);
    juce::Path arrow;
    // The triangle points down and takes the strip from 14 to 6 px before the right edge, which
    // positionComboBoxText keeps free of text.
    arrow.addTriangle (W - 14.0f, H / 2.0f - 2.0f, W - 6.0f, H / 2.0f - 2.0f, W - 10.0f, H / 2.0f + 3.0f);
    g.setColour (glowColour);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return monoFont (11.5f, true); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The 22 px are 6 on the left and 16 on the right. In a box 190 px wide the text ends at 174
    // and the arrow starts at 176.
    label.setBounds (6, 1, std::max (0, box.getWidth() - 22), std::max (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
    // Runs again whenever the box is laid out, so the label is repainted here only if its
    // justification really changes.
    if (label.getJustificationType() != juce::Justification::centredLeft)
    {
        label.setJustificationType (juce::Justification::centredLeft);
        label.repaint();
    }
}

juce::Font LookAndFeel::getPopupMenuFont() { return juce::Font (14.0f, juce::Font::plain); }
} // namespace brvl_gullwind::gwndui
