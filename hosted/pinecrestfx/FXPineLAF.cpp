/*
 * Paints the buttons, toggles, combo boxes, popup menus, labels and rotary knobs of an editor as a
 * JUCE look-and-feel. JUCE calls the overrides during painting and layout with the component's
 * current state, and they keep nothing between calls. They share one font helper and the fxpalette
 * colours. The painting code uses those colours and literals rather than looking up colour ids, so
 * a change of theme has to be made in the constructor and in the drawing code alike.
 */
#include "hosted/pinecrestfx/FXPineLAF.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_pinecrestfx
{
juce::Font fxFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// These ids serve stock JUCE drawing and code that asks for them by id. Several values are
// repeated as literals in the overrides below, such as the menu background 0xff1c2030, and the two
// places have to be kept equal.
FXPineLAF::FXPineLAF()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffcdd2dau));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xff1e2230u));
    setColour (juce::ComboBox::arrowColourId, fxpalette::accent);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff454a56u));
    setColour (juce::ComboBox::focusedOutlineColourId, fxpalette::accent);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c2030u));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffcdd2dau));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, fxpalette::accentDeep);
    setColour (juce::PopupMenu::highlightedTextColourId, fxpalette::white);
}

void FXPineLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                      bool down)
{
    // The one pixel margin leaves room for the outline, which is centred on the rectangle's edge.
    // Pressed, it is 2 pixels thick and reaches exactly to the button's bounds: 80 by 24 gives a
    // 78 by 22 face. The limit stops a tiny button from getting a negative size.
    const float w = juce::jmax ((float) button.getWidth() - 2.0f, 0.0f);
    const float h = juce::jmax ((float) button.getHeight() - 2.0f, 0.0f);
    const juce::Rectangle<float> r (1.0f, 1.0f, w, h);
    juce::Colour top (0xff3a4050u), bottom (0xff252a38u);
    // Pressed is tested before highlighted because a button under the mouse is usually both, and
    // the pressed look has to win.
    if (down)
    {
        top = fxpalette::accentDeep;
        bottom = fxpalette::accent.darker (0.3f);
    }
    else if (highlighted)
    {
        top = fxpalette::accent;
        bottom = juce::Colour (0xff55c4ffu);
    }
    g.setGradientFill (juce::ColourGradient (top, 1.0f, 1.0f, bottom, 1.0f, h + 1.0f, false));
    g.fillRoundedRectangle (r, 5.0f);
    // The cast chooses the withAlpha overload that takes 0 to 255; the other takes a float from 0
    // to 1, and a plain int would be ambiguous between them.
    g.setColour (down || highlighted ? fxpalette::accent : fxpalette::accentDeep.withAlpha ((juce::uint8) 204));
    g.drawRoundedRectangle (r, 5.0f, down ? 2.0f : 1.3f);
}

void FXPineLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (fxFont (10.5f));
    g.setColour (fxpalette::accentLight);
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred,
                true);
}

// The component's name, not its text, chooses the look: exactly "midi" gives the MIDI/AUTO switch,
// and any other name the envelope switch. The button's own text is never drawn.
void FXPineLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const bool midi = button.getName() == "midi";
    const bool on = button.getToggleState();
    const juce::Colour lamp = midi ? fxpalette::accent : fxpalette::envGreen;
    const juce::Colour glow = midi ? fxpalette::accentGlow : fxpalette::greenGlow;
    const char* text = midi ? (on ? "MIDI" : "AUTO") : (on ? "ENV  ON" : "ENV  OFF");

    const float w = juce::jmax ((float) button.getWidth() - 4.0f, 0.0f);
    const float h = juce::jmax ((float) button.getHeight() - 4.0f, 0.0f);
    const juce::Rectangle<float> r (2.0f, 2.0f, w, h);
    // Half the height as corner radius makes the ends full semicircles.
    const float corner = h / 2.0f;

    const juce::Colour top = on ? lamp.darker (0.1f) : juce::Colour (0xff3a4050u);
    const juce::Colour bottom = on ? lamp.darker (0.4f) : juce::Colour (0xff252a38u);
    g.setGradientFill (juce::ColourGradient (top, 2.0f, 2.0f, bottom, 2.0f, h + 2.0f, false));
    g.fillRoundedRectangle (r, corner);

    if (on)
        g.setColour (lamp.withAlpha ((juce::uint8) (highlighted ? 255 : 204)));
    else
        g.setColour (juce::Colour ((juce::uint8) 0x55, (juce::uint8) 0x5f, (juce::uint8) 0x70,
                                   (juce::uint8) (highlighted ? 230 : 153)));
    g.drawRoundedRectangle (r, corner, on ? 1.5f : 1.0f);

    // `d` is the lamp's radius. The lamp stays 5 pixels inside the pill, at the right when on and
    // at the left when off. An 80 by 24 button has w = 76, h = 20 and d = 5.6, so the centre lies
    // at x = 67.4 or 12.6.
    const float d = 0.28f * h;
    const float ly = h / 2.0f + 2.0f;
    const float lx = on ? w + 2.0f - d - 5.0f : d + 7.0f;
    g.setColour (on ? lamp.brighter (0.5f) : juce::Colour (0xff505a6au));
    g.fillEllipse (lx - d, ly - d, 2.0f * d, 2.0f * d);
    if (on)
    {
        // The glow is painted over the lamp and is 2.2 times as wide, so its colour has to be
        // translucent for the lamp to show through.
        g.setColour (glow);
        g.fillEllipse (lx - 2.2f * d, ly - 2.2f * d, 4.4f * d, 4.4f * d);
    }

    g.setFont (fxFont (9.5f, true));
    g.setColour (on ? fxpalette::white.withAlpha ((juce::uint8) 235) : juce::Colour (0xff7a8494u));
    // Off, the text begins just right of the unlit lamp rather than over it.
    const float left = on ? 10.0f : juce::jmax (16.0f, lx + d + 3.0f);
    // When the lamp pushes the unlit text to the right, the width shrinks by the same amount, so
    // the right edge stays at w - 2. With w = 76 and d = 5.6 the text starts at 21.2, is 52.8 wide
    // and ends at 74.
    g.drawText (text, juce::Rectangle<float> (left, 2.0f, juce::jmax (0.0f, w - 18.0f - (left - (on ? 10.0f : 16.0f))), h),
                juce::Justification::centredLeft, false);
}

// The fill is fixed, so a background colour set on an individual text editor has no effect here.
void FXPineLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xffcdd2dau));
    g.fillRect (0, 0, width, height);
}

void FXPineLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (0xff1c2030u));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (fxpalette::accentDeep.withAlpha ((juce::uint8) 128));
    // The half pixel offset centres the one pixel outline on whole pixels, which keeps its
    // straight sides sharp and inside the menu.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f, 1.0f);
}

// Of the item's properties, only the area, the active and highlighted flags and the text are used.
void FXPineLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool active,
                                   bool highlighted, bool, bool, const juce::String& text, const juce::String&,
                                   const juce::Drawable*, const juce::Colour*)
{
    // Both flags are needed so that a disabled item does not light up under the mouse.
    if (highlighted && active)
    {
        g.setColour (fxpalette::accentDeep.withAlpha ((juce::uint8) 178));
        g.fillRoundedRectangle ((float) area.getX() + 2.0f, (float) area.getY() + 1.0f,
                                (float) juce::jmax (area.getWidth() - 4, 0),
                                (float) juce::jmax (area.getHeight() - 2, 0), 3.0f);
    }
    g.setFont (fxFont (11.0f));
    g.setColour (active ? juce::Colour (0xffcdd2dau) : juce::Colour (0xff505a6au));
    g.drawText (text, area.getX() + 10, area.getY(), juce::jmax (area.getWidth() - 20, 0), area.getHeight(),
                juce::Justification::centredLeft, true);
}

// `down` selects the fill, while the outline and the arrow's accent follow whether the popup is
// open. The button area that JUCE passes in is ignored; the arrow is placed from the box's width.
void FXPineLAF::drawComboBox (juce::Graphics& g, int width, int height, bool down, int, int, int, int,
                              juce::ComboBox& box)
{
    const bool open = box.isPopupActive();
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (down ? 0xffc8cddau : 0xffd6dae4u), 0.0f, 0.0f,
                                             juce::Colour (down ? 0xffb8bdc8u : 0xffc0c5d0u), 0.0f, (float) height,
                                             false));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (open ? fxpalette::accent : juce::Colour (0xff7a8090u));
    g.drawRoundedRectangle (r, 4.0f, open ? 1.8f : 1.1f);

    const float w = (float) width, mid = (float) height / 2.0f;
    juce::Path arrow;
    // The arrow spans 17 to 9 pixels from the right edge. It has to stay clear of the label, which
    // positionComboBoxText ends at 19 pixels from that edge: in a box 100 wide the text stops at
    // 81 and the arrow starts at 83.
    arrow.addTriangle (w - 17.0f, mid - 2.5f, w - 9.0f, mid - 2.5f, w - 13.0f, mid + 3.5f);
    // The accent reads at 1.5:1 on the light box: its hue, darkened until
    // it reads at 3:1 down to the box's bottom.
    g.setColour (brimvale::readableOn (open ? fxpalette::accentLight : fxpalette::accent,
                                       juce::Colour (down ? 0xffb8bdc8u : 0xffc0c5d0u)));
    g.fillPath (arrow);
}

juce::Font FXPineLAF::getComboBoxFont (juce::ComboBox&) { return fxFont (10.5f); }

void FXPineLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (5, 0, box.getWidth() - 24, box.getHeight());
    // drawLabel takes its justification from the label, so it has to be set on the label itself.
    // The test avoids a needless repaint each time the box is laid out.
    if (label.getJustificationType() != juce::Justification::centredLeft)
    {
        label.setJustificationType (juce::Justification::centredLeft);
        label.repaint();
    }
}

// This also paints the text of a combo box, which is a Label inside the box. The colour is fixed,
// and no background or outline is drawn.
void FXPineLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setFont (getLabelFont (label));
    g.setColour (juce::Colour (0xff606a7au));
    g.drawText (label.getText(), 0, 0, label.getWidth(), label.getHeight(), label.getJustificationType(), true);
}

juce::Font FXPineLAF::getLabelFont (juce::Label&) { return fxFont (10.0f); }

void FXPineLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                  float startAngle, float endAngle, juce::Slider&)
{
    // There is a margin of 8 pixels on every side and a further 13 kept free at the bottom. An
    // area of 64 by 77 gives w = h = 48, a knob of radius 24 centred at (32, 32) from the corner,
    // and an arc of radius 28. With its 3.8 stroke the arc reaches 29.9, inside the margin.
    const float w = (float) juce::jmax (width - 16, 0);
    const float h = (float) juce::jmax (height - 13 - 16, 0);
    const float cx = (float) x + 8.0f + w / 2.0f, cy = (float) y + 8.0f + h / 2.0f;
    const float r = juce::jmin (w, h) / 2.0f;
    // JUCE measures these angles clockwise from straight up, which is why points below use sin for
    // x and minus cos for y. With a range of 1.2 pi to 2.8 pi, position 0.5 gives 2 pi, pointing
    // straight up.
    const float a = startAngle + position * (endAngle - startAngle);
    const float arcRadius = r + 4.0f;

    g.setColour (juce::Colour (0x50000000u));
    g.fillEllipse (cx - r + 1.5f, cy - r + 2.5f, 2.0f * r, 2.0f * r);

    // The gradient runs from the light upper left to the dark lower right. It is kept in a
    // variable because the pointer's colour is later sampled from it.
    juce::ColourGradient body (juce::Colour (0xffd8dce6u), cx - 0.4f * r, cy - 0.5f * r, juce::Colour (0xff5e6570u),
                               cx + 0.5f * r, cy + 0.6f * r, false);
    body.addColour (0.45, juce::Colour (0xffb0b8c4u));
    body.addColour (0.7, juce::Colour (0xff747d8au));
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (fxpalette::white.withAlpha ((juce::uint8) 46));
    g.fillEllipse (cx - 0.7f * r, cy - 0.75f * r, 0.9f * r, 0.65f * r);

    g.setColour (juce::Colour (0xff3a3e4au));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.4f);

    const juce::PathStrokeType stroke (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff454a56u));
    g.strokePath (track, stroke);

    // At the minimum the value arc is left out along with its end dot, since the rounded stroke
    // ends would show a blob even for an arc of almost no length.
    if (position > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, a, true);
        // The deep accent at the arc's start reads at 1.7:1 on the dark
        // track: lightened until it reads at 3:1 there.
        juce::ColourGradient arc (brimvale::readableOn (fxpalette::accentDeep, juce::Colour (0xff454a56u)), cx - arcRadius,
                                  cy, fxpalette::accentLight, cx + arcRadius, cy, false);
        // The colours run from left to right across the knob, not along the arc, so a given spot
        // on the track keeps its colour as the value moves.
        arc.addColour (0.4, fxpalette::accent);
        arc.addColour (0.75, juce::Colour (0xff55c4ffu));
        g.setGradientFill (arc);
        g.strokePath (value, stroke);

        const float px = cx + arcRadius * std::sin (a), py = cy - arcRadius * std::cos (a);
        g.setColour (fxpalette::accentLight);
        g.fillEllipse (px - 2.8f, py - 2.8f, 5.6f, 5.6f);
        g.setColour (fxpalette::accentGlow);
        g.fillEllipse (px - 5.5f, py - 5.5f, 11.0f, 11.0f);
    }

    // The white pointer reads on the body's dark side, not on its light one
    // (2:1): there it takes the lightness that reads at 3:1 on the body
    // where the pointer's middle lies.
    const juce::Point<float> middle (cx + 0.52f * r * std::sin (a), cy - 0.52f * r * std::cos (a));
    // These two points repeat the end points of the body gradient and must move with them.
    const juce::Point<float> from (cx - 0.4f * r, cy - 0.5f * r), to (cx + 0.5f * r, cy + 0.6f * r);
    const auto axis = to - from;
    // Projects the pointer's middle onto the gradient's axis, giving 0 at the light end and 1 at
    // the dark end; the radius cancels out. Pointing straight up gives 0.338 / 2.02, about 0.17,
    // near the light end, while pointing to the lower right at 45 degrees gives about 0.81.
    const float along = ((middle - from).x * axis.x + (middle - from).y * axis.y) / (axis.x * axis.x + axis.y * axis.y);
    g.setColour (brimvale::readableOn (fxpalette::white.withAlpha ((juce::uint8) 230),
                                       body.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) along))));
    g.drawLine (cx + 0.25f * r * std::sin (a), cy - 0.25f * r * std::cos (a), cx + 0.8f * r * std::sin (a),
                cy - 0.8f * r * std::cos (a), 2.0f);

    g.setColour (fxpalette::accent);
    g.fillEllipse (cx - 2.2f, cy - 2.2f, 4.4f, 4.4f);
}
} // namespace brvl_pinecrestfx
