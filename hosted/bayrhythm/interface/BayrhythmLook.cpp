/*
 * Draws the window's buttons, combo boxes, popup menus and rotary knobs, and builds the knob
 * control that ties a slider to a parameter. The look's constructor fills a colour table that most
 * draw methods read back through findColour, so a colour set on a single control overrides it.
 * Button background and button text are drawn by separate methods that work out the toggle light's
 * position independently and have to agree on it. Knob sizes come from one geometry calculation,
 * which the rotary drawing then paints from the outside in. Knob reserves a caption strip in
 * resized and fills the same strip in paint.
 */
#include "hosted/bayrhythm/interface/BayrhythmLook.h"

#include <cmath>

namespace brvl_bayrhythm
{
using namespace palette;

ByLookAndFeel::ByLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, c (cellBase));
    setColour (juce::ComboBox::textColourId, c (warmText));
    setColour (juce::ComboBox::outlineColourId, c (outline));
    setColour (juce::ComboBox::arrowColourId, c (accentCyan));
    setColour (juce::PopupMenu::backgroundColourId, c (panelBottom));
    setColour (juce::PopupMenu::textColourId, c (lightText));
    setColour (juce::PopupMenu::headerTextColourId, c (accentCyan));
    // Alpha 89 of 255 is about 35 percent, so the menu's own background shows through the
    // highlighted row.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c (accentCyan).withAlpha ((juce::uint8) 89));
    setColour (juce::PopupMenu::highlightedTextColourId, c (lightText));
    setColour (juce::TextButton::textColourOffId, c (lightText));
    setColour (juce::TextButton::textColourOnId, c (lightText));
    setColour (juce::Label::textColourId, c (lightText));
    setColour (juce::Slider::textBoxTextColourId, c (lightText));
    setColour (juce::BubbleComponent::backgroundColourId, c (panelTop));
    setColour (juce::BubbleComponent::outlineColourId, c (outline));
    setColour (juce::TooltipWindow::backgroundColourId, c (panelTop));
    setColour (juce::TooltipWindow::textColourId, c (lightText));
}

// The background colour passed in is ignored; the face is built from the palette and tinted with
// the accent only while the button is toggled on.
void ByLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                          bool down)
{
    // One pixel less than the button, because the shapes start at 0.5: on a 60 pixel button the
    // outline runs from 0.5 to 59.5 and its one pixel stroke exactly fills 0 to 60. The clamp
    // keeps a zero-sized button from giving negative sizes.
    const float w = (float) juce::jmax (0, button.getWidth() - 1), h = (float) juce::jmax (0, button.getHeight() - 1);
    const bool on = button.getToggleState(), pressed = down || on;
    const auto accent = button.findColour (juce::TextButton::buttonOnColourId);
    auto top = c (panelTop).brighter (over ? 0.22f : 0.12f), bottom = c (panelBottom).darker (0.25f);
    // Swapping the gradient ends puts the dark end on top, which makes a held or toggled button
    // look sunken. It comes before the accent tint, so the slightly stronger tint stays on the
    // lower edge in both states.
    if (pressed)
        std::swap (top, bottom);
    if (on)
    {
        top = top.interpolatedWith (accent, 0.18f);
        bottom = bottom.interpolatedWith (accent, 0.22f);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.fillRoundedRectangle (0.5f, pressed ? 1.0f : 2.0f, w, h, 1.5f);
    g.setGradientFill (juce::ColourGradient (top, 0.5f, 0.5f, bottom, 0.5f, h + 0.5f, false));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 1.5f);
    if (! pressed)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 33));
        g.drawLine (2.0f, 1.5f, w - 1.0f, 1.5f, 1.0f);
    }
    g.setColour (c (outline));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 1.5f, 1.0f);
    if (button.getClickingTogglesState() && w > 30.0f)
    {
        // On a 60 by 24 button w is 59 and h is 23, so the light is 5 wide and starts at 51.5, and
        // its glow covers 50 to 58. drawButtonText repeats this sum and the 30 pixel limit to keep
        // text off the glow, so change both together.
        const float o = juce::jmin (h * 0.25f, 5.0f), x = w + 0.5f - o - 3.0f;
        if (on)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 89));
            g.fillRect (x - 1.5f, 2.0f, o + 3.0f, o + 3.0f);
            g.setColour (accent.brighter (0.4f));
        }
        else
            g.setColour (c (cellBase));
        g.fillRect (x, 3.5f, o, o);
    }
}

juce::Font ByLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The cap takes over at a height of 24; a button 20 high gets an 11 point font.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.55f, 13.0f), juce::Font::bold);
}

void ByLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const bool on = button.getToggleState();
    // Has to come before the width measurement below, which uses the graphics context's current
    // font.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    // Moves the text down a pixel in the same states in which the background looks sunken.
    const int d = down || on ? 1 : 0;
    // Centred, unless that would reach the toggle light or its glow: then
    // only as far left as keeps it a pixel clear of the glow.
    const float w = (float) juce::jmax (0, button.getWidth() - 1), h = (float) juce::jmax (0, button.getHeight() - 1);
    if (button.getClickingTogglesState() && w > 30.0f)
    {
        // Here glow is the left edge of the light's glow. On a 60 by 24 button it is 50, so a 44
        // pixel text, centred from 8 to 52, is moved to start at 5 and end at 49. Text too long
        // for that starts at 2 and may run under the light.
        const float o = juce::jmin (h * 0.25f, 5.0f), glow = w + 0.5f - o - 3.0f - 1.5f;
        const float width = g.getCurrentFont().getStringWidthFloat (button.getButtonText());
        const float centred = ((float) button.getWidth() - width) / 2.0f;
        if (centred + width > glow - 1.0f)
        {
            const float left = juce::jmax (2.0f, glow - 1.0f - width);
            g.drawText (
                button.getButtonText(),
                juce::Rectangle<float> (left, (float) d, (float) button.getWidth() - left, (float) button.getHeight()),
                juce::Justification::centredLeft, false);
            return;
        }
    }
    g.drawText (button.getButtonText(), juce::Rectangle<int> (0, d, button.getWidth(), button.getHeight()),
                juce::Justification::centred, false);
}

void ByLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Takes the palette colour directly instead of the popup background id, so changing that id in
    // the constructor does not change this fill.
    g.fillAll (c (panelBottom));
    g.setColour (c (outline));
    g.drawRect (0, 0, width, height, 1);
}

// The pressed state and the button rectangle are ignored; the arrow is placed from the right edge
// alone.
void ByLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.fillRect (0.5f, 0.5f, w - 1.0f, 2.0f);
    g.setColour (c (outline));
    g.drawRect (0.5f, 0.5f, w - 1.0f, h - 1.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 18));
    g.drawLine (0.5f, h - 0.3f, w - 0.5f, h - 0.3f, 1.0f);
    juce::Path arrow;
    // The arrow spans 12.5 to 5.5 pixels from the right edge. positionComboBoxText ends the label
    // 14 pixels from that edge, so on a box 100 wide the text stops at 86 and the arrow starts at
    // 87.5. Moving either means adjusting the other.
    arrow.addTriangle (w - 12.5f, h / 2 - 1.5f, w - 5.5f, h / 2 - 1.5f, w - 9.0f, h / 2 + 2.5f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font ByLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jmin ((float) box.getHeight() * 0.6f, 13.0f));
}

void ByLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (4, 1, juce::jmax (0, box.getWidth() - 18), juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
}

// Works inwards from the smaller side, each radius depending on the one before. A 44 by 44 area
// gives outer 21, track 3.36, arc 18.72, body 14.64 and 32 rim lines.
KnobGeometry KnobGeometry::of (int width, int height) noexcept
{
    KnobGeometry k {};
    k.outer = (float) juce::jmin (width, height) * 0.5f - 1.0f;
    k.track = juce::jlimit (2.4f, 3.8f, k.outer * 0.16f);
    // The arc radius is the middle of the stroke, so half the track width comes off, plus a little
    // room for the wider dark bed drawn beneath it.
    k.arc = k.outer - k.track * 0.5f - 0.6f;
    // The 2.4 is the gap between the arc's inner edge and the body. The floor of 5 keeps a small
    // knob's body visible: at 20 by 20 the sum gives 3.6 and the floor applies.
    k.body = juce::jmax (k.arc - k.track * 0.5f - 2.4f, 5.0f);
    k.rimLines = juce::jlimit (18, 40, (int) (k.body * 2.2f));
    return k;
}

void ByLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p, float a0,
                                      float a1, juce::Slider& slider)
{
    const auto k = KnobGeometry::of (width, height);
    const float cx = (float) x + (float) width * 0.5f, cy = (float) y + (float) height * 0.5f;
    // Turns the slider position p, from 0 to 1, into an angle between the two ends of the sweep.
    const float t = k.track, r = k.arc, B = k.body, alpha = a0 + p * (a1 - a0);
    const auto accent = slider.findColour (juce::Slider::rotarySliderFillColourId);
    // Angles run clockwise from twelve o'clock, hence sine for x and negative cosine for y. This
    // matches addCentredArc, so the dot and pointer line up with the arc's end.
    const auto at = [cx, cy] (float angle, float radius) {
        return juce::Point<float> (cx + std::sin (angle) * radius, cy - std::cos (angle) * radius);
    };
    const auto arcPath = [cx, cy, r] (float from, float to) {
        juce::Path path;
        path.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        return path;
    };
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const auto track = arcPath (a0, a1);
    g.setColour (juce::Colour (0xff120e0c));
    // A bed 1.4 wider than the track leaves a dark edge of 0.7 on both sides once the track is
    // drawn over it.
    g.strokePath (track, juce::PathStrokeType (t + 1.4f, curved, juce::PathStrokeType::butt));
    g.setColour (juce::Colour (0xff3c3633));
    g.strokePath (track, juce::PathStrokeType (t, curved, juce::PathStrokeType::butt));

    // A range that crosses zero fills from the middle of the travel instead of the start. That
    // middle stands for zero on a symmetric, unskewed range such as -12 to 12.
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const float origin = bipolar ? (a0 + a1) * 0.5f : a0;
    // Skips an arc too short to see; the dot below still marks the position.
    if (std::abs (alpha - origin) > 0.005f)
    {
        juce::ColourGradient fill (accent.darker (0.4f), cx - r, cy, accent.brighter (0.5f), cx + r, cy, false);
        fill.addColour (0.45, accent);
        g.setGradientFill (fill);
        // The angle may lie on either side of the origin, so the ends are sorted: a bipolar knob
        // at 0.25 fills from a quarter to half of the travel.
        g.strokePath (arcPath (juce::jmin (alpha, origin), juce::jmax (alpha, origin)),
                      juce::PathStrokeType (t, curved, juce::PathStrokeType::butt));
    }
    const auto dot = at (alpha, r);
    g.setColour (accent.withAlpha ((juce::uint8) 71));
    g.fillEllipse (juce::Rectangle<float> (2.8f * t, 2.8f * t).withCentre (dot));
    g.setColour (accent.brighter (0.7f));
    g.fillEllipse (juce::Rectangle<float> (1.25f * t, 1.25f * t).withCentre (dot));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.fillEllipse (cx - B + 0.8f, cy - B + 1.9f, 2 * B, 2 * B);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff70747c), cx - B, cy - B, juce::Colour (0xff1f2126),
                                             cx + B, cy + B, false));
    g.fillEllipse (cx - B, cy - B, 2 * B, 2 * B);
    const int n = k.rimLines;
    for (int i = 0; i < n; ++i)
    {
        const float beta = (float) i * juce::MathConstants<float>::twoPi / (float) n;
        // Cosine minus sine peaks at the upper left and is lowest at the lower right, matching the
        // body's gradient. Scaling by 0.35355 and adding 0.5 maps it to 0 to 1, so the alpha runs
        // from 0.06 to 0.36.
        const float lit = ((std::cos (beta) - std::sin (beta)) * 0.35355f + 0.5f) * 0.3f + 0.06f;
        g.setColour (juce::Colours::white.withAlpha (lit));
        g.drawLine (juce::Line<float> (at (beta, 0.8f * B), at (beta, 0.97f * B)), 0.9f);
        // The dark line sits a quarter of the spacing after its light one, so the pair reads as a
        // ridge; with 32 lines that is about 2.8 degrees out of 11.25.
        const float shade = beta + juce::MathConstants<float>::pi / (2.0f * (float) n);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
        g.drawLine (juce::Line<float> (at (shade, 0.8f * B), at (shade, 0.97f * B)), 0.9f);
    }
    g.setColour (juce::Colour (0xff0e0f12));
    g.drawEllipse (cx - B, cy - B, 2 * B, 2 * B, 1.0f);

    const float S = B * 0.74f;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
    g.fillEllipse (cx - S, cy - S + 0.9f, 2 * S, 2 * S);
    juce::ColourGradient cap (juce::Colour (0xffd8dce6), cx - 0.4f * S, cy - 0.5f * S, juce::Colour (0xff5e6570),
                              cx + 0.5f * S, cy + 0.6f * S, false);
    cap.addColour (0.45, juce::Colour (0xffb0b8c4));
    cap.addColour (0.7, juce::Colour (0xff747d8a));
    g.setGradientFill (cap);
    g.fillEllipse (cx - S, cy - S, 2 * S, 2 * S);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    g.fillEllipse (cx - 0.7f * S, cy - 0.75f * S, 0.9f * S, 0.65f * S);
    g.setColour (juce::Colour (0xff3a3e4a));
    g.drawEllipse (cx - S, cy - S, 2 * S, 2 * S, 1.1f);

    // Reaches past the cap and across the rim lines, so it has to be drawn after both. It starts
    // at 0.22 of the cap radius, just outside the accent hub, whose radius is 0.21.
    const juce::Line<float> pointer (at (alpha, 0.22f * S), at (alpha, 0.95f * B));
    const float pw = juce::jmax (S * 0.2f, 1.6f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    // The wider dark line goes first and leaves a 0.6 pixel edge on both sides of the white one,
    // which keeps the pointer readable on the bright cap.
    g.drawLine (pointer, pw + 1.2f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 235));
    g.drawLine (pointer, pw);
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (0.42f * S, 0.42f * S).withCentre ({ cx, cy }));
}

//==============================================================================
Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& text,
            juce::Colour accent)
    : caption (text)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // drawRotarySlider reads this colour back as the accent for the arc, the dot and the hub.
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    // With no text box, this popup is where the value appears, both while dragging and on hover.
    slider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    // A drag of 180 pixels covers the full range.
    slider.setMouseDragSensitivity (180);
    addAndMakeVisible (slider);
    // An unknown id leaves the knob visible but bound to no parameter, without a tooltip or a
    // double-click default.
    if (auto* parameter = state.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
        const auto range = state.getParameterRange (parameterId);
        // The parameter gives its default as 0 to 1 while the slider works in real units, so it is
        // converted: 0.5 on a linear range of 60 to 180 becomes 120.
        slider.setDoubleClickReturnValue (
            true, (double) range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
        slider.setTooltip (parameter->getName (64));
    }
}

// The attachment listens to the slider and must go first; resetting it here ensures that whatever
// order the members are declared in.
Knob::~Knob() { attachment.reset(); }

void Knob::resized()
{
    // paint computes the same strip, so the two must change together. A captioned knob 44 by 56
    // leaves a 44 by 44 slider, while one less than 12 high gives all its height to the caption.
    const int strip = caption.isEmpty() ? 0 : juce::jmin (getHeight(), 12);
    slider.setBounds (0, 0, getWidth(), getHeight() - strip);
}

void Knob::paint (juce::Graphics& g)
{
    if (caption.isEmpty())
        return;
    const int strip = juce::jmin (getHeight(), 12);
    g.setFont (juce::Font (10.0f));
    g.setColour (c (titleText));
    g.drawText (caption, 0, getHeight() - strip, getWidth(), strip, juce::Justification::centred, false);
}
} // namespace brvl_bayrhythm
