/*
 * Paints the panel's widgets from their own bounds and from one scale shared by the process. The
 * editor stores that scale before it lays out its children, because caption heights are taken from
 * it during layout and font sizes during painting. A knob joins a slider and a label to a
 * look-and-feel it borrows, which draws both, and to a parameter through an attachment that can be
 * swapped. Buttons, section panels and the display paint themselves and hold just the state their
 * owner sets.
 */
#include "hosted/quillon/interface/QuillonControls.h"

#include <atomic>
#include <cmath>

namespace brvl_quillon
{
namespace
{
// One value that guards no other data, so relaxed loads and stores are enough.
std::atomic<float> uiScale { 1.0f };

juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    // Angles run clockwise from twelve o'clock, as the slider's rotary angles do, and y grows
    // downwards: angle 0 gives the point straight above the centre, a quarter turn the point to
    // its right.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

void strokeRadial (juce::Graphics& g, float cx, float cy, float from, float to, float angle, float thickness,
                   juce::PathStrokeType::JointStyle joint, juce::PathStrokeType::EndCapStyle end)
{
    juce::Path line;
    line.startNewSubPath (onCircle (cx, cy, from, angle));
    line.lineTo (onCircle (cx, cy, to, angle));
    g.strokePath (line, { thickness, joint, end });
}

const juce::Colour textWhite { 0xebffffff };
} // namespace

float quillonUiScale() noexcept { return uiScale.load (std::memory_order_relaxed); }

void setQuillonUiScale (float scale) noexcept
{
    // A refused scale leaves the previous one in force. A NaN or zero let through here would reach
    // every font size and caption height computed later.
    if (std::isfinite (scale) && scale > 0.0f)
        uiScale.store (scale, std::memory_order_relaxed);
}

juce::Font makeQuillonFont (float size, bool bold)
{
    // At scale 0.5 a size of 12 would be 6 pixels and is raised to 7; at scale 2 it is 24.
    return juce::Font (juce::jmax (7.0f, size * quillonUiScale()), bold ? juce::Font::bold : juce::Font::plain);
}

//==============================================================================
QuillonLookAndFeel::QuillonLookAndFeel()
{
    setColour (juce::Label::textColourId, juce::Colour (0xe6ffffff));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xbfffffff));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x33000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a1638));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xd9ffffff));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1a0a2e));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffff8ad4));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff6040a0));
}

juce::Font QuillonLookAndFeel::getLabelFont (juce::Label&) { return makeQuillonFont (12.0f, true); }

void QuillonLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The label's own font and justification are not consulted: the size follows the window's
    // scale and the text is centred, whatever the label was given.
    const auto font = getLabelFont (label);
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    // A caption wider than its knob ("VELOCITY") is squeezed to fit rather
    // than cut short, and keeps a third of its height clear of either side:
    // the captions of two knobs side by side would read as one text.
    const int inset = juce::roundToInt (0.35f * font.getHeight());
    g.drawFittedText (label.getText(), inset, 0, juce::jmax (0, label.getWidth() - 2 * inset), label.getHeight(),
                      juce::Justification::centred, 1, 0.7f);
}

void QuillonLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p,
                                           float startAngle, float endAngle, juce::Slider&)
{
    const float s = (float) juce::jmin (width, height);
    // The dial is centred in the largest square that fits, with 7 pixels left free around it. The
    // ring needs them: its radius is r + 2.5 and its glow is 7 pixels wide, so it reaches r + 6. A
    // 56 x 56 slider gives r = 21 and a centre 28 pixels in.
    const float r = juce::jmax (s - 14.0f, 0.0f) / 2.0f;
    const float cx = (float) x + ((float) width - s) / 2.0f + 7.0f + r;
    const float cy = (float) y + ((float) height - s) / 2.0f + 7.0f + r;
    // p is the slider's position from 0 to 1, so a runs from startAngle to endAngle. The value
    // arc, the ridges and the pointer all turn with it.
    const float a = startAngle + p * (endAngle - startAngle);
    const auto curved = juce::PathStrokeType::curved;
    const auto rounded = juce::PathStrokeType::rounded;

    g.setColour (juce::Colour (0x73000000));
    g.fillEllipse (cx - 0.96f * r, cy - 0.96f * r + 0.1f * r, 1.92f * r, 1.92f * r);

    juce::Path track;
    track.addCentredArc (cx, cy, r + 2.5f, r + 2.5f, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0x80000000));
    g.strokePath (track, { 3.0f, curved, rounded });
    // The exact comparison works because p = 0 adds exactly nothing to startAngle; at the minimum
    // no arc and no glow are drawn.
    if (a != startAngle)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, r + 2.5f, r + 2.5f, 0.0f, startAngle, a, true);
        g.setColour (juce::Colour (0xffff2e93));
        g.strokePath (value, { 3.0f, curved, rounded });
        g.setColour (juce::Colour (0x40ff2e93));
        g.strokePath (value, { 7.0f, curved, rounded });
    }

    g.setColour (juce::Colour (0xff17131c));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    for (int k = 0; k < 22; ++k)
    {
        // The 22 ridges turn with the dial, but their brightness depends on the angle on screen,
        // so the light appears to stay where it is while the knob moves. The opacity runs from
        // 0.03 on the dark side to 0.12 at 2.4 radians.
        const float theta = (float) k * juce::MathConstants<float>::twoPi / 22.0f + a;
        const float b = (std::cos (theta - 2.4f) * 0.5f + 0.5f) * 0.09f + 0.03f;
        g.setColour (juce::Colours::white.withAlpha (b));
        strokeRadial (g, cx, cy, 0.78f * r, r, theta, juce::jmax (0.1f * r, 1.0f), juce::PathStrokeType::mitered,
                      juce::PathStrokeType::butt);
    }
    g.setColour (juce::Colour (0x1affffff));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);

    // The same 0.78 as the inner end of the ridges, so the cap meets them without a gap.
    const float c = 0.78f * r;
    juce::ColourGradient cap (juce::Colour (0xff4a4152), cx - 0.42f * r, cy - 0.55f * r, juce::Colour (0xff08060c),
                              cx + 0.45f * r, cy + 0.6f * r, true);
    cap.addColour (0.55, juce::Colour (0xff1c1722));
    g.setGradientFill (cap);
    g.fillEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c);
    g.setColour (juce::Colour (0x21ffffff));
    g.fillEllipse (cx - 0.62f * c, cy - 0.8f * c, 1.05f * c, 0.62f * c);
    g.setColour (juce::Colour (0x0fffffff));
    g.drawEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c, 1.0f);

    g.setColour (juce::Colour (0x8c000000));
    // The dark stroke is the wider one and goes first, leaving a rim around the white pointer:
    // with r = 21 it is 5.4 pixels against about 3.6.
    strokeRadial (g, cx, cy, 0.1f * c, c - 1.5f, a, 0.2f * r + 1.2f, curved, rounded);
    g.setColour (juce::Colour (0xf5ffffff));
    strokeRadial (g, cx, cy, 0.1f * c, c - 1.5f, a, juce::jmax (0.17f * r, 1.8f), curved, rounded);
}

//==============================================================================
QlKnob::QlKnob (juce::AudioProcessorValueTreeState& t, juce::LookAndFeel& lookAndFeel, const juce::String& captionText,
                const juce::String& parameterId)
    : tree (t)
{
    // The knob keeps a reference to the tree and hands out a pointer to the look-and-feel without
    // owning either, so both must outlive it.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (slider);
    caption.setText (captionText, juce::dontSendNotification);
    caption.setLookAndFeel (&lookAndFeel);
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);
    if (parameterId.isNotEmpty())
        attachToParameter (parameterId);
}

QlKnob::~QlKnob()
{
    // The attachment refers to the slider and goes first. The look-and-feel belongs to someone
    // else and must not be left with users when it is destroyed.
    attachment.reset();
    slider.setLookAndFeel (nullptr);
    caption.setLookAndFeel (nullptr);
}

void QlKnob::attachToParameter (const juce::String& parameterId)
{
    // Dropping the old attachment before making the new one matters: a new attachment moves the
    // slider to its parameter's value, and an old one still listening would write that value into
    // the previous parameter.
    attachment.reset();
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
}

int QlKnob::captionHeight (float scale, int height) noexcept
{
    // Scale 1 gives 15 pixels, scale 0.6 gives 9 raised to 11, and large scales stop at 40. The
    // caption is never higher than the knob, so the dial's height in resized can't turn negative.
    return juce::jmin (juce::jlimit (11, 40, juce::roundToInt (15.0f * scale)), juce::jmax (height, 0));
}

void QlKnob::resized()
{
    const int c = captionHeight (quillonUiScale(), getHeight());
    caption.setBounds (0, getHeight() - c, getWidth(), c);
    slider.setBounds (0, 0, getWidth(), getHeight() - c);
}

//==============================================================================
bool QlButton::textFitsBesideLamp() const
{
    // The same geometry as in paintButton, and it has to stay the same, or the text would be
    // judged for a room it is not drawn in. A 60 x 20 button at scale 1 has h = 17, w = 57 and q =
    // 3.74, which leaves 57 - 12.48 - 2 = 42.5 pixels for the text.
    const float h = juce::jmax ((float) getHeight() - 3.0f, 0.0f), w = juce::jmax ((float) getWidth() - 3.0f, 0.0f);
    const float q = juce::jmin (0.22f * h, 4.5f * quillonUiScale());
    const float left = 2.0f * q + 5.0f;
    return makeQuillonFont (12.0f, true).getStringWidthFloat (getButtonText()) <= w - left - 2.0f;
}

void QlButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = juce::jmax ((float) getWidth() - 3.0f, 0.0f), h = juce::jmax ((float) getHeight() - 3.0f, 0.0f);
    const juce::Rectangle<float> pill (1.5f, 1.5f, w, h);
    const bool lit = isLampOn();

    g.setGradientFill ({ juce::Colour (0xff37243f), 1.5f, 1.5f, juce::Colour (0xff0c0714), 1.5f, 1.5f + h, false });
    g.fillRoundedRectangle (pill, h / 2.0f);
    if (down)
    {
        g.setColour (juce::Colour (0x4c000000));
        g.fillRoundedRectangle (pill, h / 2.0f);
    }
    g.setColour (juce::Colour (highlighted ? 0xff54406a : 0xb254406a));
    g.drawRoundedRectangle (pill, h / 2.0f, 1.2f);
    g.setColour (juce::Colour (0x14ffffff));
    g.fillRoundedRectangle (4.5f, 3.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (juce::jmax (0.45f * h, 0.0f) - 3.0f, 0.0f),
                            h / 4.0f);

    g.setFont (makeQuillonFont (12.0f, true));
    g.setColour (textWhite);
    // The area of the whole pill, for buttons without a lamp and for texts too long to stand
    // beside one.
    const juce::Rectangle<int> whole (2, 2, juce::roundToInt (w), juce::roundToInt (h));
    if (! showLamp)
    {
        g.drawFittedText (getButtonText(), whole, juce::Justification::centred, 1, 1.0f);
        return;
    }

    const float q = juce::jmin (0.22f * h, 4.5f * quillonUiScale());
    const float lx = q + 4.5f, ly = h / 2.0f + 1.5f;
    if (lit)
    {
        // The glow reaches no nearer than a pixel from the text beside it.
        const float left = 2.0f * q + 5.0f, room = w - left - 2.0f;
        const float textWidth = makeQuillonFont (12.0f, true).getStringWidthFloat (getButtonText());
        const float textLeft = left + 1.5f + juce::jmax (0.0f, (room - textWidth) / 2.0f);
        // In a 60 x 20 button the lamp's centre lies at 8.24. A text 30 pixels wide starts at
        // about 20.2 and leaves the glow its full 2q = 7.48; one 42 pixels wide starts at about
        // 14.2 and cuts it to 5. The lower limit q keeps the glow at least as large as the lamp.
        const float glow = juce::jlimit (q, 2.0f * q, textLeft - 1.0f - lx);
        g.setColour (juce::Colour (0x66ff3b3b));
        g.fillEllipse (lx - glow, ly - glow, 2.0f * glow, 2.0f * glow);
    }
    g.setColour (juce::Colour (lit ? 0xffff3b3b : 0xff3a1414));
    g.fillEllipse (lx - q, ly - q, 2.0f * q, 2.0f * q);
    g.setColour (juce::Colour (lit ? 0xb2ffffff : 0x33ffffff));
    g.fillEllipse (lx - 0.4f * q, ly - 0.5f * q, 0.7f * q, 0.7f * q);

    g.setColour (textWhite);
    const float left = 2.0f * q + 5.0f;
    // A text a little too long for the room beside the lamp is squeezed
    // into it, clear of the pill's edge, rather than centred over the lamp,
    // where the lamp would lie under its first letters.
    const juce::Rectangle<int> beside (juce::roundToInt (left + 1.5f), 2, juce::roundToInt (w - left - 2.0f),
                                       juce::roundToInt (h));
    // Three cases, from best to worst: the text fits at full width, it fits when narrowed to no
    // less than 0.7, or it takes the whole pill. A room of 40 pixels accepts texts up to about 57
    // pixels wide.
    const float wanted = makeQuillonFont (12.0f, true).getStringWidthFloat (getButtonText());
    if (textFitsBesideLamp())
        g.drawFittedText (getButtonText(), beside, juce::Justification::centred, 1, 1.0f);
    else if (const auto room = beside.withTrimmedRight (3); wanted > 0.0f && (float) room.getWidth() >= 0.7f * wanted)
        g.drawFittedText (getButtonText(), room, juce::Justification::centred, 1, 0.7f);
    else
        g.drawFittedText (getButtonText(), whole, juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
void SectionPanel::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    g.setColour (juce::Colour (0x2effffff));
    g.drawLine (0.5f, 2.0f, 0.5f, h - 2.0f, 1.0f);
    g.setColour (textWhite);
    g.setFont (makeQuillonFont (12.0f, true));
    // The caption strip is 16 pixels high at scale 1 but no higher than the panel, and its left
    // inset of 4 is counted again by the editor when it places the RANDOM pill after the PRESET
    // title.
    g.drawFittedText (title, 4, 0, juce::jmax (getWidth() - 4, 0),
                      juce::roundToInt (juce::jmin (h, 16.0f * quillonUiScale())), juce::Justification::centredLeft, 1,
                      1.0f);
}

//==============================================================================
void LCDDisplay::setText (const juce::String& newText)
{
    // The editor sets the text on every tick: only a change is drawn again.
    if (text == newText)
        return;
    text = newText;
    repaint();
}

void LCDDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xff1a0405));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xff5a1a1a));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.2f);
    // The size follows the display's own height, not the shared scale: 34 pixels high gives a font
    // of 20.4. The dim "8888" has to be drawn before the text, which then covers it.
    g.setFont (juce::Font (0.6f * h, juce::Font::bold));
    g.setColour (juce::Colour (0xff3a0c0c));
    g.drawText ("8888", getLocalBounds(), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xffff4030));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    g.setColour (juce::Colour (0x22ff8080));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace brvl_quillon
