/*
 * Draws the plug-in's buttons, toggles, combo boxes, sliders and knobs in colours worked out from
 * two theme colours, a metal and a glow. Fixed design colours go through deriveColour, which
 * shifts them by the difference between a reference colour and the current theme colour.
 * Palette::recompute stores the results that are used most, and the drawing methods derive the
 * rest while painting. Look owns the palette and copies parts of it into JUCE's colour ids, so
 * applyPaletteColours has to run after each recompute. Drawing code outside Look can get the same
 * palette through paletteOf and reuse drawScreenPanel and drawGlowText.
 */
#include "hosted/stormhold/interface/StormholdLook.h"

#include <cmath>

namespace brvl_stormhold::stui
{
namespace
{
// Hue, saturation and brightness, each as a fraction from 0 to 1.
struct Hsb
{
    float h, s, b;
};

// Saturation and brightness come straight from the channels: 0xffa4b5be has a highest channel of
// 190 and a lowest of 164, so s is 26 / 190 = 0.137 and b is 190 / 255 = 0.745. Black would divide
// by zero, so its saturation is set to 0, and a grey gets hue 0 because it has no hue of its own.
Hsb hsbOf (juce::Colour c)
{
    const float r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    const float hi = juce::jmax (r, g, b), lo = juce::jmin (r, g, b);
    const float s = hi > 0.0f ? (hi - lo) / hi : 0.0f;
    return { s > 0.0f ? c.getHue() : 0.0f, s, hi / 255.0f };
}

// Keeps numerator / denominator of each channel's distance to white, so a smaller fraction gives a
// lighter colour; alpha is untouched. With 2 and 3, a channel of 100 becomes (765 - 310) / 3 =
// 151, while truncating the distance instead would give 152.
juce::Colour towardsWhite (juce::Colour c, int numerator, int denominator)
{
    // The moved channel is truncated, not the distance still to go.
    auto channel = [&] (juce::uint8 v) { return (juce::uint8) ((255 * denominator - (255 - v) * numerator) / denominator); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Font plainFont (float height) { return juce::Font (height); }
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }
} // namespace

// Moves a design colour the way the theme colour has moved away from its reference. Hue is
// shifted, saturation and brightness are scaled, and the design's own alpha is kept. With
// keepBrightness the design's brightness stays, so dark edges and wells remain dark under a bright
// theme.
juce::Colour deriveColour (juce::Colour design, juce::Colour reference, juce::Colour current, bool keepBrightness)
{
    // An unchanged theme gives back the exact design colour, with no rounding from the trip
    // through hue, saturation and brightness. The comparison includes alpha.
    if (current.getARGB() == reference.getARGB())
        return design;
    const auto d = hsbOf (design), r = hsbOf (reference), c = hsbOf (current);
    float h = c.h - r.h + d.h;
    // Wraps the hue into 0 to 1 in both directions: -0.3 has a floor of -1 and becomes 0.7.
    h -= std::floor (h);
    float s = d.s;
    // A duller theme scales saturation down in proportion; a stronger one closes the same share of
    // the gap to full saturation, so it can't overshoot. For a design of 0.4 and a reference of
    // 0.5, a current 0.25 gives 0.2 and a current 0.75 gives 0.4 + 0.6 * 0.25 / 0.5 = 0.7. The two
    // limits keep the divisors away from zero; when neither branch applies, the design's
    // saturation stands.
    if (r.s >= c.s && r.s > 0.0001f)
        s = d.s * c.s / r.s;
    else if (r.s < c.s && r.s < 0.9999f)
        s = d.s + (1.0f - d.s) * (c.s - r.s) / (1.0f - r.s);
    s = juce::jlimit (0.0f, 1.0f, s);
    float b = d.b;
    // Brightness follows the ratio of current to reference and is cut off at 1, so light design
    // colours can merge into full brightness under a much brighter theme. An almost black
    // reference leaves the design's brightness alone, which avoids dividing by nearly zero.
    if (! keepBrightness)
        b = juce::jlimit (0.0f, 1.0f, r.b > 0.0001f ? d.b * c.b / r.b : d.b);
    return juce::Colour (h, s, b, design.getAlpha());
}

// For surfaces that should grow lighter or darker with the metal colour.
juce::Colour Palette::metalScaled (juce::uint32 design) const
{
    return deriveColour (juce::Colour (design), juce::Colour (referenceMetal), metalColour, false);
}
// For parts that take the metal's tint but must hold their brightness, such as outlines, wells and
// dark gradient ends.
juce::Colour Palette::metalKept (juce::uint32 design) const
{
    return deriveColour (juce::Colour (design), juce::Colour (referenceMetal), metalColour, true);
}
juce::Colour Palette::glowScaled (juce::uint32 design) const
{
    return deriveColour (juce::Colour (design), juce::Colour (referenceGlow), glowColour, false);
}

// The order matters: the theme colours are stored first because the scaling helpers read them,
// panelBottom comes before darkTheme, and darkTheme and buttonTextOn come before the label and
// panel text that depend on them.
void Palette::recompute (juce::Colour metal, juce::Colour glow)
{
    // Alpha is forced to opaque because deriveColour's equality test looks at the whole ARGB
    // value.
    metalColour = metal.withAlpha ((juce::uint8) 255);
    glowColour = glow.withAlpha ((juce::uint8) 255);
    backgroundTop = metalScaled (0xff333f47);
    backgroundBottom = metalScaled (0xff1a2227);
    panelTop = metalScaled (0xffdde5e9);
    panelBottom = metalScaled (0xffa4b5be);
    well = metalKept (0xff161d22);
    edge = metalKept (0xff10171b);
    buttonText = juce::Colour (0xffe2ecef);
    // Perceived brightness of the lower panel colour, with green weighing most, decides between
    // light and dark captions. The unshifted design value 0xffa4b5be comes to about 0.70, above
    // 0.52, so it counts as a light theme.
    const float r = panelBottom.getFloatRed(), g = panelBottom.getFloatGreen(), b = panelBottom.getFloatBlue();
    darkTheme = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) < 0.52f;
    buttonTextOn = metalKept (0xff13304a);
    labelText = darkTheme ? juce::Colour (0xffe8f0f3) : buttonTextOn;
    panelText = darkTheme ? juce::Colour (0xffb4c4cb) : metalKept (0xff3d5668);
    accent = glowScaled (0xff3fe0f5);
    accentDeep = glowScaled (0xff1593b0);
    screenGlow = glowScaled (0xff23b4d4);
    screen = glowScaled (0xff0a5f78);
    screenText = glowScaled (0xfff2feff);
    screenShadow = glowScaled (0xff04313f);
}

// Finds the palette through the component's look and feel, which JUCE looks up through the
// parents. The reference points into that Look, so it must not outlive it, and its values change
// with the next setThemeColours.
const Palette& paletteOf (juce::Component& component)
{
    if (auto* look = dynamic_cast<Look*> (&component.getLookAndFeel()))
        return look->palette;
    // Used when the component isn't drawn by a Look. It is built once on first use, shared by
    // later callers and does not follow theme changes.
    static const Palette fallback;
    return fallback;
}

//==============================================================================
Look::Look()
{
    palette.recompute (juce::Colour (defaultMetal), juce::Colour (defaultGlow));
    applyPaletteColours();
}

// Refreshes the palette and then the colour ids copied from it. Nothing is repainted here, so
// components show the new theme when they are next painted.
void Look::setThemeColours (juce::Colour metal, juce::Colour glow)
{
    palette.recompute (metal, glow);
    applyPaletteColours();
}

// JUCE's own drawing of menus, tooltips, text editors and alert windows reads colours by id and
// knows nothing of the palette. The ids hold copies, so they go stale if the palette is recomputed
// without this call.
void Look::applyPaletteColours()
{
    const auto& p = palette;
    const auto menu = p.glowScaled (0xff0a4b5e);
    setColour (juce::ComboBox::backgroundColourId, p.screen);
    setColour (juce::ComboBox::textColourId, p.screenText);
    setColour (juce::ComboBox::outlineColourId, p.edge);
    setColour (juce::ComboBox::arrowColourId, p.accent);
    setColour (juce::PopupMenu::backgroundColourId, menu);
    setColour (juce::PopupMenu::textColourId, p.screenText);
    setColour (juce::PopupMenu::headerTextColourId, p.accent);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.accentDeep);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::Label::textColourId, p.labelText);
    setColour (juce::TextButton::buttonColourId, p.metalKept (0xff3a4750));
    setColour (juce::TextButton::textColourOffId, p.buttonText);
    setColour (juce::TextButton::textColourOnId, p.buttonTextOn);
    setColour (juce::ToggleButton::textColourId, p.labelText);
    setColour (juce::ToggleButton::tickColourId, p.accent);
    setColour (juce::Slider::textBoxTextColourId, p.screenText);
    setColour (juce::Slider::textBoxBackgroundColourId, p.screen);
    setColour (juce::Slider::textBoxOutlineColourId, p.edge);
    setColour (juce::TooltipWindow::backgroundColourId, menu);
    setColour (juce::TooltipWindow::textColourId, p.screenText);
    setColour (juce::TooltipWindow::outlineColourId, p.accentDeep);
    setColour (juce::TextEditor::backgroundColourId, p.screen);
    setColour (juce::TextEditor::textColourId, p.screenText);
    setColour (juce::TextEditor::highlightColourId, p.accentDeep);
    setColour (juce::BubbleComponent::backgroundColourId, menu);
    setColour (juce::BubbleComponent::outlineColourId, p.accentDeep);
    setColour (juce::AlertWindow::backgroundColourId, p.metalKept (0xff2a343a));
    setColour (juce::AlertWindow::textColourId, p.buttonText);
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                 bool down)
{
    const auto& p = palette;
    // One pixel less than the button, so that with the 0.5 offset a one-pixel outline falls on
    // whole pixels: at width 60 the body runs from 0.5 to 59.5 and its stroke covers 0 to 60.
    const float w = (float) juce::jmax (button.getWidth() - 1, 0), h = (float) juce::jmax (button.getHeight() - 1, 0);
    // The mere presence of the property selects the screen style; its value isn't read.
    // drawButtonText makes the same test, so background and caption change together. Toggle, hover
    // and pressed states don't alter this background.
    if (button.getProperties().contains ("crt"))
    {
        drawScreenPanel (g, p, { 0.5f, 0.5f, w, h }, 4.0f);
        return;
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    g.fillRoundedRectangle ({ 0.5f, 1.5f, w, h }, 3.5f);
    // The body is a pixel shorter than the shadow and starts a pixel higher, which leaves a dark
    // rim showing beneath it.
    const juce::Rectangle<float> body { 0.5f, 0.5f, w, juce::jmax (h - 1.0f, 0.0f) };
    const bool on = button.getToggleState();
    juce::Colour top, bottom;
    if (on)
    {
        top = towardsWhite (p.accent, 2, 3);
        bottom = p.accentDeep;
    }
    else
    {
        // Pressed takes precedence over hover. Neither matters for a button that is on, which
        // keeps its accent gradient.
        top = p.metalKept (down ? 0xff20292f : highlighted ? 0xff46545e : 0xff3a4750);
        bottom = p.metalKept (down ? 0xff161d22 : 0xff1f282e);
    }
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.5f, bottom, 0.0f, h + 0.5f, false));
    g.fillRoundedRectangle (body, 3.5f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (on ? 128 : 36)));
    g.drawLine (3.5f, 1.5f, w - 2.5f, 1.5f, 1.0f);
    g.setColour (p.metalKept (0xff0a0f12));
    g.drawRoundedRectangle (body, 3.5f, 1.0f);
}

// Gives the font to JUCE code that asks for it; drawButtonText picks its own size, up to the same
// 11.5.
juce::Font Look::getTextButtonFont (juce::TextButton&, int) { return boldFont (11.5f); }

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& p = palette;
    const int width = button.getWidth(), height = button.getHeight();
    if (button.getProperties().contains ("crt"))
    {
        drawGlowText (g, p, button.getButtonText(),
                      { 10.0f, 0.0f, (float) juce::jmax (width - 20, 0), (float) juce::jmax (height, 0) },
                      juce::Justification::centredLeft, p.screenText, juce::jmin (0.62f * (float) height, 16.0f), true);
        // A small triangle pointing down near the right edge, placed from the button's width and
        // its middle height.
        juce::Path arrow;
        const float w = (float) width, mid = (float) height / 2.0f;
        arrow.addTriangle (w - 18.0f, mid - 3.0f, w - 8.0f, mid - 3.0f, w - 13.0f, mid + 4.0f);
        g.setColour (p.screenText);
        g.fillPath (arrow);
        return;
    }
    // The text shrinks with low buttons: a height of 16 gives 9.28, and from a height of 20 the
    // limit of 11.5 applies.
    g.setFont (boldFont (juce::jmin (0.58f * (float) height, 11.5f)));
    auto colour = button.getToggleState() ? p.buttonTextOn : p.buttonText;
    // Only the off state is dimmed when disabled; a button that is on keeps its full text colour.
    if (! button.getToggleState() && ! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) 128);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), 3, 0, juce::jmax (width - 6, 0), juce::jmax (height, 0),
                      juce::Justification::centred, 1);
}

void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto& p = palette;
    const float H = (float) button.getHeight();
    // The round lamp is at most 15 across and starts 3 pixels from the left. At a height of 24, d
    // is 15 and cx is 10.5, so the lamp ends at 18 and the caption, which starts at d + 9 = 24,
    // has a gap of 6.
    const float d = juce::jmin (H - 4.0f, 15.0f), r = d / 2.0f, cx = r + 3.0f, cy = H / 2.0f;
    g.setGradientFill (juce::ColourGradient (p.metalScaled (0xff59666e), cx - 0.3f * d, cy - 0.4f * d,
                                             p.metalKept (0xff12181c), cx + r, cy + r, false));
    g.fillEllipse (cx - r, cy - r, d, d);
    const float d2 = 0.62f * d, r2 = d2 / 2.0f;
    const bool on = button.getToggleState();
    g.setGradientFill (juce::ColourGradient (on ? p.glowScaled (0xffd8fbff) : p.glowScaled (0xff24424b),
                                             cx - 0.2f * d2, cy - 0.25f * d2,
                                             on ? p.accentDeep : p.glowScaled (0xff0a1c22), cx + r2, cy + r2, true));
    g.fillEllipse (cx - r2, cy - r2, d2, d2);
    g.setColour (p.metalKept (0xff0a0f12));
    g.drawEllipse (cx - r2, cy - r2, d2, d2, 0.8f);
    g.setFont (boldFont (juce::jmin (0.62f * H, 12.5f)));
    // An off toggle's caption is see-through: on the light metal its grey
    // is taken darker so that it still reads at 3:1.
    const auto offText = p.darkTheme ? p.panelText : p.panelText.withMultipliedLightness (0.7f);
    g.setColour (on ? p.labelText : offText.withAlpha ((juce::uint8) (highlighted ? 230 : 166)));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (d + 9.0f, 0.0f, (float) button.getWidth() - d - 9.0f, H),
                juce::Justification::centredLeft, true);
}

// Paints the box and its arrow; the chosen item's text is drawn by the combo box's own label,
// using getComboBoxFont. The button area JUCE passes in is ignored, and the arrow is placed from
// the box's width instead.
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = palette;
    const float w = (float) width, h = (float) height;
    g.setColour (p.metalKept (0xff0a0f12));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    // The centre glow at 80 percent strength, so the box is a little dimmer than the larger panels
    // from drawScreenPanel.
    const auto darker = juce::Colour ((juce::uint8) (p.screenGlow.getRed() * 0.8f),
                                      (juce::uint8) (p.screenGlow.getGreen() * 0.8f),
                                      (juce::uint8) (p.screenGlow.getBlue() * 0.8f), p.screenGlow.getAlpha());
    g.setGradientFill (juce::ColourGradient (darker, w / 2.0f, h / 2.0f, p.screen, 0.0f, 0.0f, true));
    g.fillRoundedRectangle (1.2f, 1.2f, juce::jmax (w - 2.4f, 0.0f), juce::jmax (h - 2.4f, 0.0f), 2.5f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 41));
    g.drawLine (2.0f, h - 0.5f, w - 2.0f, h - 0.5f, 1.0f);
    juce::Path arrow;
    arrow.addTriangle (w - 12.0f, 0.38f * h, w - 4.0f, 0.38f * h, w - 8.0f, 0.66f * h);
    g.setColour (box.isEnabled() ? p.screenText : p.panelText);
    g.fillPath (arrow);
}

juce::Font Look::getComboBoxFont (juce::ComboBox&) { return plainFont (12.0f); }
juce::Font Look::getLabelFont (juce::Label&) { return plainFont (11.0f); }

// Any style other than LinearVertical is drawn as horizontal. The minimum and maximum positions
// are ignored, so there is one thumb even for a range style.
void Look::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto& p = palette;
    const bool vertical = style == juce::Slider::LinearVertical;
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // The groove reaches 3 pixels past both ends of the travel, so it still shows around the
    // middle of a thumb at its limit.
    const auto track = vertical ? juce::Rectangle<float> (fx + fw / 2.0f - 2.5f, fy - 3.0f, 5.0f, fh + 6.0f)
                                : juce::Rectangle<float> (fx - 3.0f, fy + fh / 2.0f - 2.5f, fw + 6.0f, 5.0f);
    g.setColour (p.metalKept (0xff0b1114));
    g.fillRoundedRectangle (track, 2.5f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 115));
    g.drawRoundedRectangle (track.expanded (0.6f), 3.0f, 0.8f);
    // sliderPos is the thumb's centre in pixels, and the thumb is 10 long in the direction of
    // travel. A position of 40 puts it from 35 to 45, with its accent line from 39 to 41.
    const float pos = sliderPos - 5.0f;
    const auto thumb = vertical ? juce::Rectangle<float> (fx + fw / 2.0f - 8.0f, pos, 16.0f, 10.0f)
                                : juce::Rectangle<float> (pos, fy + fh / 2.0f - 8.0f, 10.0f, 16.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.5f), 2.0f);
    g.setGradientFill (juce::ColourGradient (p.metalScaled (0xff66747d), thumb.getX(), thumb.getY(),
                                             p.metalKept (0xff171e22), thumb.getRight(), thumb.getBottom(), false));
    g.fillRoundedRectangle (thumb, 2.0f);
    g.setColour (p.metalKept (0xff0a0f12));
    g.drawRoundedRectangle (thumb, 2.0f, 0.8f);
    g.setColour (slider.isEnabled() ? p.accent : juce::Colour (0xffd3d3d3));
    if (vertical)
        g.fillRect (thumb.getX() + 2.0f, thumb.getY() + thumb.getHeight() / 2.0f - 1.0f, thumb.getWidth() - 4.0f, 2.0f);
    else
        g.fillRect (thumb.getX() + thumb.getWidth() / 2.0f - 1.0f, thumb.getY() + 2.0f, 2.0f, thumb.getHeight() - 4.0f);
}

// Painted from back to front: track, value arc, body, ridges, cap and pointer. The sizes all
// follow from R, half the shorter side after a 6 pixel margin, so a 60 by 60 area gives R = 24.
void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float startAngle,
                             float endAngle, juce::Slider& slider)
{
    const auto& p = palette;
    const float bw = (float) juce::jmax (width - 12, 0), bh = (float) juce::jmax (height - 12, 0);
    const float R = juce::jmin (bw, bh) / 2.0f, cx = (float) x + 6.0f + bw / 2.0f, cy = (float) y + 6.0f + bh / 2.0f;
    // pos runs from 0 to 1. The angle is in radians, clockwise from twelve o'clock, as JUCE's arcs
    // and rotations expect.
    const float a = startAngle + pos * (endAngle - startAngle);
    const juce::PathStrokeType thin (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    juce::Path track;
    track.addCentredArc (cx, cy, R - 2.0f, R - 2.0f, 0.0f, startAngle, endAngle, true);
    g.setColour (p.metalKept (0xff0b1114));
    g.strokePath (track, thin);
    // The wider translucent stroke also lightens the dark track, so the dark one is drawn again on
    // top. What remains is a light rim of (5.6 - 4.2) / 2 = 0.7 pixels on either side.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
    g.strokePath (track, juce::PathStrokeType (5.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (p.metalKept (0xff0b1114));
    g.strokePath (track, thin);

    // A knob fills from the middle only if it carries the property and its double-click value is
    // 0.5 within 0.001; otherwise the arc grows from the start angle.
    const bool centred = slider.getProperties().contains ("centre")
                         && std::abs (slider.getDoubleClickReturnValue() - 0.5) <= 0.001;
    const float a0 = centred ? startAngle + (endAngle - startAngle) / 2.0f : startAngle;
    juce::Path value;
    // The smaller angle goes first, so a centred knob fills to either side. With angles from -2.4
    // to 2.4 and pos 0.25, a is -1.2 and a0 is 0, and the arc covers -1.2 to 0.
    value.addCentredArc (cx, cy, R - 2.0f, R - 2.0f, 0.0f, juce::jmin (a0, a), juce::jmax (a0, a), true);
    const auto c = slider.isEnabled() ? p.accent : p.panelText;
    // A wide, faint stroke under a narrow, solid one makes the arc seem to glow.
    g.setColour (c.withAlpha ((juce::uint8) 64));
    g.strokePath (value, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (c);
    g.strokePath (value, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float k = 0.72f * R;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
    g.fillEllipse (cx - k - 0.5f, cy - k + 2.0f, 2.0f * k + 1.0f, 2.0f * k + 1.5f);
    g.setGradientFill (juce::ColourGradient (p.metalScaled (0xff6d7b84), cx - 0.6f * k, cy - 0.8f * k,
                                             p.metalKept (0xff141b1f), cx + 0.7f * k, cy + k, false));
    g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour (p.metalKept (0xff0a0f12));
    g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);
    // Small knobs get fewer ridges so that the lines don't run together.
    const int n = k > 14.0f ? 28 : 18;
    for (int i = 0; i < n; ++i)
    {
        // Adding a makes the ridges turn with the knob. Their brightness depends on the final
        // angle b, so the light stays at the upper left while they move through it. At b = -45
        // degrees, cos - sin is 1.414 and alpha reaches about 0.26; on the opposite side it stays
        // at 0.1.
        const float b = juce::MathConstants<float>::twoPi * (float) i / (float) n + a;
        const float alpha = juce::jlimit (0.0f, 1.0f, 0.1f + 0.16f * juce::jmax (0.0f, 0.7f * (std::cos (b) - std::sin (b))));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
        // x uses the sine and y the negative cosine because b is measured clockwise from the top.
        // The ridges span 0.8 to 0.97 of the body radius, outside the cap at 0.66.
        g.drawLine (cx + 0.8f * k * std::sin (b), cy - 0.8f * k * std::cos (b), cx + 0.97f * k * std::sin (b),
                    cy - 0.97f * k * std::cos (b), 1.0f);
    }
    const float kc = 0.66f * k;
    g.setGradientFill (juce::ColourGradient (p.metalScaled (0xfff3f7f9), cx - 0.5f * kc, cy - 0.7f * kc,
                                             p.metalScaled (0xff8b9ca5), cx + 0.6f * kc, cy + kc, false));
    g.fillEllipse (cx - kc, cy - kc, 2.0f * kc, 2.0f * kc);
    g.setColour (p.metalKept (0xff222b30));
    g.drawEllipse (cx - kc, cy - kc, 2.0f * kc, 2.0f * kc, 0.8f);
    // The pointer is built around the origin pointing up, so it must be rotated before it is moved
    // to the centre; the other order would swing it around the component's corner.
    const auto turn = juce::AffineTransform::rotation (a).translated (cx, cy);
    juce::Path pointer, inner;
    pointer.addRoundedRectangle (-1.5f, -0.98f * k, 3.0f, 0.62f * k, 1.2f);
    inner.addRoundedRectangle (-0.7f, -0.94f * k, 1.4f, 0.54f * k, 0.6f);
    g.setColour (p.metalKept (0xff0a0f12));
    g.fillPath (pointer, turn);
    g.setColour (slider.isEnabled() ? p.accent : juce::Colour (0xffd3d3d3));
    g.fillPath (inner, turn);
}

//==============================================================================
void drawScreenPanel (juce::Graphics& g, const Palette& p, juce::Rectangle<float> area, float c)
{
    g.setColour (p.metalKept (0xff0a0f12));
    g.fillRoundedRectangle (area, c + 1.0f);
    const juce::Rectangle<float> inner { area.getX() + 1.5f, area.getY() + 1.5f, juce::jmax (area.getWidth() - 3.0f, 0.0f),
                                         juce::jmax (area.getHeight() - 3.0f, 0.0f) };
    g.setGradientFill (juce::ColourGradient (p.screenGlow, inner.getCentreX(), inner.getCentreY(), p.screen,
                                             inner.getX(), inner.getY(), true));
    g.fillRoundedRectangle (inner, c);
    {
        // Scan lines and sheen are clipped to the rounded screen so they don't spill over its
        // corners. The saved state has to end with this block, since the highlight below lies
        // outside the clip and would vanish.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path outline;
        outline.addRoundedRectangle (inner, c);
        g.reduceClipRegion (outline);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 41));
        // One dark line in every three pixels, starting one pixel below the top.
        for (float y = inner.getY() + 1.0f; y < inner.getBottom(); y += 3.0f)
            g.fillRect (inner.getX(), y, inner.getWidth(), 1.0f);
        // The sheen fades out at 45 percent of the height; below that the gradient holds its
        // transparent end colour, so filling the whole screen adds nothing there.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 26), 0.0f, inner.getY(),
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f,
                                                 inner.getY() + 0.45f * inner.getHeight(), false));
        g.fillRect (inner);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    // Runs just under the given area, so it shows only where the caller leaves room beneath the
    // panel.
    g.drawLine (area.getX() + c, area.getBottom() + 0.5f, area.getRight() - c, area.getBottom() + 0.5f, 1.0f);
}

// Draws the same text six times, from back to front: three shadow passes, two glow passes to the
// sides and the sharp text last, so the soft copies can't cover it. Text too long for the area
// ends in an ellipsis. The font and colour stay set on the graphics context afterwards.
void drawGlowText (juce::Graphics& g, const Palette& p, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float fontHeight, bool bold)
{
    g.setFont (bold ? boldFont (fontHeight) : plainFont (fontHeight));
    auto pass = [&] (juce::Colour c, float dx, float dy)
    {
        g.setColour (c);
        g.drawText (text, area.translated (dx, dy), justification, true);
    };
    // Shadow and glow fade along with the text: an opaque colour gives them alphas of 115 and 64,
    // one at 128 gives 58 and 32.
    const auto halo = p.screenShadow.withAlpha ((juce::uint8) juce::roundToInt (colour.getAlpha() * 0.45f));
    pass (halo, 0.0f, 1.0f);
    pass (halo, 0.8f, 1.2f);
    pass (halo, -0.6f, 0.9f);
    const auto glow = colour.withAlpha ((juce::uint8) juce::roundToInt (colour.getAlpha() * 0.25f));
    pass (glow, -1.0f, 0.0f);
    pass (glow, 1.0f, 0.0f);
    pass (colour, 0.0f, 0.0f);
}
} // namespace brvl_stormhold::stui
