/*
 * Binds on-screen controls to the processor's parameters and paints them in one of two themes. A
 * user action passes through a parameter attachment to the parameter, and a parameter change comes
 * back through the same attachment to the control without being written out again. The attachments
 * refer to the processor's parameters, so the processor must outlive these components. Painting
 * asks KestrelLook for the current theme, while panels and backdrop are kept as images and
 * rendered again when their size or the theme differs. The textures take repeatable seeds, so a
 * new render at the same size and theme gives the same picture.
 */
#include "hosted/kestrel/editor/KestrelWidgets.h"

#include "hosted/kestrel/KestrelProcessor.h"

#include <cmath>
#include <set>

namespace brvl_kestrel
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Rectangle;

using namespace paint;

// Builds the parameter id from the index, so 64 becomes "p64". The result is dereferenced
// directly, so the index must belong to a parameter that exists in the tree.
juce::RangedAudioParameter& parameterOf (KestrelProcessor& p, int index)
{
    return *p.getParameterTree().getParameter ("p" + juce::String (index));
}

// The set is built on the first call and kept. Knob stores the answer as a property on its slider,
// so a parameter added to the tree has to be entered here too if it is to carry the flag.
bool isBipolar (int parameter)
{
    static const std::set<int> bipolar { 4, 5, 6, 15, 16, 17, 22, 23, 24, 25, 27, 28, 29, 32, 33, 34, 37, 38, 39, 60, 68, 69, 70 };
    return bipolar.count (parameter) > 0;
}

// A draw of 0 to just below 1, as the fixed-seed textures take them.
float drawBelowOne (juce::Random& random) { return juce::jmin (random.nextFloat(), 0.99999994f); }

void drawCaptionOf (juce::Component& c, juce::Graphics& g, const juce::String& name)
{
    // The font goes first because drawCaption uses whatever font the context holds. The caption
    // keeps to the top 16 pixels, the band Knob::resized leaves free above the slider.
    g.setFont (KestrelLook::makeFont (12.5f, juce::Font::bold));
    KestrelLook::of (c).drawCaption (g, name, { 0.0f, 0.0f, (float) c.getWidth(), (float) juce::jmin (c.getHeight(), 16) },
                                     juce::Justification::centred);
}
} // namespace

// With one more option than steps, the entries sit on the step marks: 3 options over 2 steps store
// 0, 0.5 and 1. Otherwise an entry stores the middle of its step: entry 1 of 4 over 4 steps stores
// 1.5 / 4 = 0.375. Must stay the inverse of choiceIndexForValue.
float choiceValueForIndex (int index, int numOptions, int steps)
{
    // A step count below 1 stands for one step per option, and the floor of 1 keeps an empty list
    // from dividing by zero.
    if (steps < 1)
        steps = juce::jmax (1, numOptions);
    const bool exact = numOptions == steps + 1;
    return juce::jlimit (0.0f, 1.0f, (float) ((exact ? index : index + 0.5) / steps));
}

// Undoes choiceValueForIndex: 0.375 over 4 steps gives 1.5 and floors to entry 1, while 0.5 over 2
// steps with 3 options rounds to entry 1. An empty list gives 0.
int choiceIndexForValue (float value, int numOptions, int steps)
{
    if (steps < 1)
        steps = juce::jmax (1, numOptions);
    const bool exact = numOptions == steps + 1;
    // A NaN or infinite value counts as 0, since converting it to int would be undefined.
    const double x = steps * (std::isfinite (value) ? (double) value : 0.0);
    // The small offset catches values a float holds just under a step edge: 0.7f times 10 is about
    // 6.9999999, which would otherwise floor to 6 instead of 7.
    const int index = exact ? (int) std::round (x) : (int) std::floor (x + 0.0001);
    return juce::jlimit (0, juce::jmax (0, numOptions - 1), index);
}

Knob::Knob (KestrelProcessor& processor, int parameter, const juce::String& knobName) : name (knobName)
{
    auto& param = parameterOf (processor, parameter);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from twelve o'clock, so the sweep covers 270 degrees from lower left to
    // lower right, and its middle, 2 pi, points straight up.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setMouseDragSensitivity (220);
    slider.getProperties().set ("bipolar", isBipolar (parameter));
    addAndMakeVisible (slider);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (KestrelLook::makeFont (12.5f, juce::Font::bold));
    // Knob::paint draws the value's plate under this child, so the label's own background has to
    // stay clear. It also lets clicks through, so it never takes the mouse from what lies behind.
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valueLabel);

    // The attachment gives the slider the parameter's range and current value. It is declared
    // after the slider in the class and so destroyed before it, while the slider it listens to
    // still exists.
    attachment = std::make_unique<juce::SliderParameterAttachment> (param, slider);
    // The attachment's slider listener runs before this callback, so the parameter already holds
    // the new value when its text is read. The first value was set before the callback existed,
    // hence the direct call that fills the label.
    slider.onValueChange = [this, &param] { valueLabel.setText (param.getCurrentValueAsText(), juce::dontSendNotification); };
    slider.onValueChange();
    slider.setDoubleClickReturnValue (true, param.getDefaultValue());
    slider.setTooltip (param.getName (64));
    lookAndFeelChanged();
}

// The label holds its own copy of the colour, so it has to be set again whenever the look changes;
// paint fetches its colours afresh each time.
void Knob::lookAndFeelChanged() { valueLabel.setColour (juce::Label::textColourId, KestrelLook::of (*this).lcdText); }

// The caption takes its space first, then the value, and the slider gets what remains less a
// one-pixel gap. At a height of 80 that is 16, 18 and 45; at 20 the label shrinks to 4 and the
// slider to 0.
void Knob::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmin (h, 16), rest = h - top, lh = juce::jmin (rest, 18);
    valueLabel.setBounds (9, h - lh, juce::jmax (w - 18, 0), lh);
    slider.setBounds (0, top, w, juce::jmax (rest - lh - 1, 0));
}

void Knob::paint (juce::Graphics& g)
{
    drawCaptionOf (*this, g, name);
    const auto& look = KestrelLook::of (*this);
    const auto b = valueLabel.getBounds().toFloat();
    if (look.getTheme() == 1)
    {
        g.setColour (alpha (look.lcd, 224));
        g.fillRect (Rectangle<float> { b.getX(), b.getY() + 1.0f, b.getWidth(), juce::jmax (b.getHeight() - 1.0f, 0.0f) });
        return;
    }
    // The plate is one pixel smaller than the label and shifted by half a pixel, which keeps the
    // 0.9 wide outline inside the label's bounds. Half its height as corner radius makes the ends
    // round.
    const float ph = juce::jmax (b.getHeight() - 1.0f, 0.0f), pw = juce::jmax (b.getWidth() - 1.0f, 0.0f);
    const Rectangle<float> plate { b.getX() + 0.5f, b.getY() + 0.5f, pw, ph };
    g.setGradientFill (ColourGradient::vertical (alpha (white, 242), plate.getY(), Colour (0xe0dcf3e4), plate.getY() + ph));
    g.fillRoundedRectangle (plate, ph * 0.5f);
    g.setColour (alpha (look.outline, 204));
    g.drawRoundedRectangle (plate, ph * 0.5f, 0.9f);
}

Choice::Choice (KestrelProcessor& processor, int parameter, const juce::String& choiceName, const juce::StringArray& options,
                int stepCount)
    : name (choiceName), steps (stepCount < 1 ? options.size() : stepCount)
{
    // Item ids start at 1 because a combo box uses id 0 for no selection, so ids are entry indices
    // plus one.
    box.addItemList (options, 1);
    box.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (box);
    const int n = options.size();
    // Selecting without notification keeps a parameter change from firing onChange, which would
    // replace an in-between value with the centre of its step.
    attachment = std::make_unique<juce::ParameterAttachment> (parameterOf (processor, parameter), [this, n] (float v) {
        box.setSelectedId (choiceIndexForValue (v, n, steps) + 1, juce::dontSendNotification);
    });
    box.onChange = [this, n] {
        // The index is -1 when no item is selected, and then nothing is written.
        const int i = box.getSelectedItemIndex();
        if (i >= 0)
            attachment->setValueAsCompleteGesture (choiceValueForIndex (i, n, steps));
    };
    // Shows the parameter's present value, since the callback otherwise runs only on later
    // changes.
    attachment->sendInitialUpdate();
}

void Choice::paint (juce::Graphics& g) { drawCaptionOf (*this, g, name); }

// The box starts below an 18-pixel caption strip and grows to 28 at most: a height of 40 gives it
// 22, a height of 60 gives it 28.
void Choice::resized()
{
    const int w = getWidth(), h = getHeight();
    box.setBounds (2, juce::jmin (h, 18), juce::jmax (w - 4, 0), juce::jmin (juce::jmax (h - 18, 0), 28));
}

Switch::Switch (KestrelProcessor& processor, int parameter, const juce::String& label) : button (label)
{
    addAndMakeVisible (button);
    attachment = std::make_unique<juce::ParameterAttachment> (parameterOf (processor, parameter), [this] (float v) {
        button.setToggleState (v >= 0.5f, juce::dontSendNotification);
    });
    // The toggle button has already flipped its state when onClick runs, so the new state is what
    // gets written.
    button.onClick = [this] { attachment->setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f); };
    attachment->sendInitialUpdate();
}

void Switch::resized() { button.setBounds (0, 20, getWidth(), juce::jmax (getHeight() - 20, 0)); }

GateSteps::GateSteps (KestrelProcessor& processor)
{
    // The whole pattern lives in one parameter as mask / 65535, with bit 0 for the leftmost step.
    // Steps 0 and 2 make mask 5, stored as about 0.0000763; rounding on the way back absorbs the
    // float error and returns 5.
    attachment = std::make_unique<juce::ParameterAttachment> (parameterOf (processor, 64), [this] (float v) {
        const double x = std::isfinite (v) ? std::round ((double) v * 65535.0) : 0.0;
        mask = (int) juce::jlimit (0.0, 65535.0, x);
        repaint();
    });
    attachment->sendInitialUpdate();
}

// At a width of 320 a step is 20 wide, so x = 45 falls in step 2. Positions beyond either end give
// the nearest end step, and a component without width gives 0.
int GateSteps::stepAt (float x) const
{
    const float sw = (float) getWidth() * 0.0625f;
    return sw > 0.0f ? juce::jlimit (0, 15, (int) (x / sw)) : 0;
}

// Clamping the step keeps the mask within 16 bits. An unchanged mask returns early, so a drag that
// lingers on a step sends no further gestures.
void GateSteps::setStep (int step, bool on)
{
    step = juce::jlimit (0, 15, step);
    const int next = on ? (mask | (1 << step)) : (mask & ~(1 << step));
    if (next == mask)
        return;
    // The mask is set before the parameter is written, so the attachment's callback finds the same
    // pattern already in place.
    mask = next;
    attachment->setValueAsCompleteGesture ((float) ((double) next / 65535.0));
    repaint();
}

void GateSteps::mouseDown (const juce::MouseEvent& e)
{
    const int i = stepAt (e.position.x);
    // The press inverts the step under it, and the drag that follows paints that same state
    // instead of toggling. The initial -1 marks that no press has happened yet.
    paintValue = (mask >> i) & 1 ? 0 : 1;
    setStep (i, paintValue != 0);
}

void GateSteps::mouseDrag (const juce::MouseEvent& e)
{
    if (paintValue >= 0)
        setStep (stepAt (e.position.x), paintValue != 0);
}

void GateSteps::paint (juce::Graphics& g)
{
    const auto& look = KestrelLook::of (*this);
    const float w = (float) getWidth(), h = (float) getHeight(), sw = w * 0.0625f;
    for (int i = 0; i < 16; ++i)
    {
        // Two pixels are left free on both sides, so neighbouring cells stand four apart. Every
        // fourth step, from step 0, gets a stronger unlit colour to mark the beat.
        const float x = (float) i * sw + 2.0f, cw = sw - 4.0f;
        const bool lit = ((mask >> i) & 1) != 0, beat = i % 4 == 0;
        if (look.getTheme() == 1)
        {
            g.setColour (look.lcd);
            g.fillRoundedRectangle ({ x, 0.0f, cw, h }, 4.0f);
            g.setColour (alpha (black, 153));
            g.drawRoundedRectangle ({ x, 0.0f, cw, h }, 4.0f, 1.0f);
            const float xi = x + 3.0f, iw = juce::jmax (cw - 6.0f, 0.0f), ih = juce::jmax (h - 6.0f, 0.0f);
            if (lit)
            {
                // The glow reaches two pixels past the core but stays one inside the cell, and
                // must be drawn before the core that covers its middle.
                g.setColour (alpha (look.accent, 71));
                g.fillRoundedRectangle ({ xi - 2.0f, 1.0f, iw + 4.0f, ih + 4.0f }, 4.0f);
                g.setColour (look.accent);
            }
            else
                g.setColour (look.accentDim.withAlpha (beat ? 0.9f : 0.5f));
            g.fillRoundedRectangle ({ xi, 3.0f, iw, ih }, 3.0f);
            continue;
        }
        const float dh = h - 3.0f, corner = juce::jmin (dh, cw) * 0.5f;
        const Rectangle<float> r { x, 1.0f, cw, dh };
        if (lit)
            KestrelLook::fillGlossyPill (g, r, corner, look.pillTop, look.pillBottom);
        else
        {
            g.setGradientFill (ColourGradient::vertical (Colour (beat ? 0xffcfe6d7 : 0xffdcefe3), 1.0f, white, dh + 1.0f));
            g.fillRoundedRectangle (r, corner);
            g.setColour (look.outline);
            g.drawRoundedRectangle (r, corner, 1.0f);
        }
    }
}

Section::Section (const juce::String& sectionTitle) : juce::Component (sectionTitle), title (sectionTitle)
{
    // The bare panel lets clicks through to what lies behind it, while its child controls still
    // receive theirs.
    setInterceptsMouseClicks (false, true);
}

void Section::paint (juce::Graphics& g)
{
    const auto& look = KestrelLook::of (*this);
    const int w = getWidth(), h = getHeight(), theme = look.getTheme();
    // Size and theme are the whole cache key. A palette colour changed without a theme change
    // would not show until the panel is resized.
    if (! panelImage.isValid() || panelImage.getWidth() != w || panelImage.getHeight() != h || cachedTheme != theme)
    {
        panelImage = theme == 1 ? KestrelLook::renderPanelDark (w, h, 10.0f, look.panelTop, look.panelBottom, title.hashCode())
                                : KestrelLook::renderPanelLight (w, h, 18.0f, look.panelTop, look.panelBottom, look.outline);
        cachedTheme = theme;
    }
    g.drawImageAt (panelImage, 0, 0);
    if (theme == 1)
    {
        g.setFont (KestrelLook::makeFont (14.0f, juce::Font::bold));
        const Rectangle<float> area { 14.0f, 8.0f, (float) juce::jmax (w - 28, 0), (float) juce::jmin (juce::jmax (h - 14, 0), 18) };
        g.setColour (alpha (black, 128));
        g.drawText (title, area, juce::Justification::centredLeft, true);
        g.setColour (white);
        g.drawText (title, area.withY (7.0f), juce::Justification::centredLeft, true);
        for (const float cy : { 11.0f, (float) h - 11.0f })
        {
            const float cx = (float) w - 11.0f;
            g.setGradientFill (ColourGradient (Colour (0xfff0fff0), cx - 3.5f, cy - 3.5f, Colour (0xff285e38), cx + 3.5f,
                                               cy + 3.5f, false));
            g.fillEllipse (cx - 3.5f, cy - 3.5f, 7.0f, 7.0f);
            g.setColour (alpha (black, 128));
            g.drawLine (cx - 2.5f, cy, cx + 2.5f, cy, 0.9f);
        }
        return;
    }
    const auto font = KestrelLook::makeFont (13.5f, juce::Font::bold);
    g.setFont (font);
    // Measured in the font the title is drawn with, which leaves 13 pixels free on either side of
    // the text.
    const float tw = font.getStringWidthFloat (title) + 26.0f;
    KestrelLook::fillGlossyPill (g, { 14.0f, 9.0f, tw, 21.0f }, 10.5f, look.pillTop, look.pillBottom);
    // White on the light glossy pill cannot be read: the title takes its
    // shadow's dark green at full strength, and a soft white edge below.
    g.setColour (alpha (white, 0x70));
    g.drawText (title, Rectangle<float> { 14.0f, 10.0f, tw, 21.0f }, juce::Justification::centred, true);
    g.setColour (Colour (0xff0a4a20));
    g.drawText (title, Rectangle<float> { 14.0f, 9.0f, tw, 21.0f }, juce::Justification::centred, true);
}

Canvas::Canvas() = default;

void Canvas::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (inLogoBox (e.getPosition()) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Canvas::mouseDown (const juce::MouseEvent& e)
{
    // The handler is optional, and calling an empty std::function would throw.
    if (inLogoBox (e.getPosition()) && onLogoClick)
        onLogoClick();
}

juce::Image Canvas::renderDarkBackground (int w, int h, Colour bottom)
{
    juce::Image image (juce::Image::RGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (image);
    ColourGradient fill = ColourGradient::vertical (Colour (0xff3f9c5c), 0.0f, bottom, (float) h);
    fill.addColour (0.45, Colour (0xff2f8549));
    g.setGradientFill (fill);
    g.fillAll();
    juce::Random random (99);
    for (int y = 0; y < h; y += 2)
    {
        // Gives a row an opacity between 0.012 and 0.042, which is alpha 3 to 11. One draw is
        // taken per painted row, so an extra draw would shift the pattern of the rows after it.
        const float a = drawBelowOne (random) * 0.03f + 0.012f;
        g.setColour (alpha (white, a <= 0.0f ? 0 : a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f)));
        g.fillRect (0, y, w, 1);
    }
    return image;
}

juce::Image Canvas::renderLightBackground (int w, int h)
{
    juce::Image image (juce::Image::RGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (image);
    const float fw = (float) w, fh = (float) h;
    ColourGradient sky = ColourGradient::vertical (Colour (0xff62c6f2), 0.0f, Colour (0xff2f9f4c), fh);
    sky.addColour (0.22, Colour (0xff9fe2f5));
    sky.addColour (0.48, Colour (0xff8fe39a));
    sky.addColour (0.75, Colour (0xff4cc062));
    g.setGradientFill (sky);
    g.fillAll();

    // A radial glow: the distance between the two points, 45% of the height, is its radius.
    g.setGradientFill (ColourGradient (alpha (white, 178), 0.86f * fw, 0.02f * fh, alpha (white, 0), 0.86f * fw,
                                       0.02f * fh + 0.45f * fh, true));
    g.fillAll();

    for (int i = 0; i < 3; ++i)
    {
        // The ribbon's centre and swing scale with the height, but its thickness f is in pixels:
        // 26, 44 and 62. The ends lie 20 pixels outside the image, so they are not seen, and peak
        // alpha falls from 82 to 64 to 46.
        const float c = (0.3f + 0.2f * (float) i) * fh, e = (0.1f + 0.04f * (float) i) * fh, f = 26.0f + 18.0f * (float) i;
        juce::Path ribbon;
        ribbon.startNewSubPath (-20.0f, c);
        ribbon.cubicTo (0.3f * fw, c - e, 0.6f * fw, c + e, fw + 20.0f, c - e / 2.0f);
        ribbon.lineTo (fw + 20.0f, c - e / 2.0f + f);
        ribbon.cubicTo (0.6f * fw, c + e + 0.4f * f, 0.3f * fw, c - e + 1.4f * f, -20.0f, c + f);
        ribbon.closeSubPath();
        g.setGradientFill (ColourGradient (alpha (white, 0), 0.0f, 0.0f,
                                           alpha (white, juce::roundToInt ((0.32f - 0.07f * (float) i) * 255.0f)), 0.5f * fw,
                                           0.0f, false));
        g.fillPath (ribbon);
    }

    juce::Random random (2007);
    for (int i = 0; i < 70; ++i)
    {
        // Separate initialisers fix the order of the draws; as arguments of a single call their
        // order would be unspecified and the picture could differ between builds.
        const float r1 = drawBelowOne (random), r2 = drawBelowOne (random), r3 = drawBelowOne (random);
        // The power favours small bubbles: radii run from 4 to just under 50, and a draw of 0.5
        // gives only about 14.
        const float R = std::pow (r1, 2.2f) * 46.0f + 4.0f, cx = fw * r2, cy = fh * r3;
        const Rectangle<float> bubble { cx - R, cy - R, 2.0f * R, 2.0f * R };
        g.setGradientFill (ColourGradient (alpha (white, 5), cx, cy, alpha (white, 82), cx + R, cy, true));
        g.fillEllipse (bubble);
        g.setColour (alpha (white, 115));
        g.drawEllipse (bubble, 1.0f);
        g.setColour (alpha (white, 153));
        g.fillEllipse (cx - 0.7f * R, cy - 0.675f * R, 0.7f * R, 0.45f * R);
    }
    return image;
}

void Canvas::paint (juce::Graphics& g)
{
    const auto& look = KestrelLook::of (*this);
    const int w = getWidth(), h = getHeight(), theme = look.getTheme();
    // The backdrop's size and theme stand for the header image too, so both have to be rendered
    // together here.
    if (! backgroundImage.isValid() || backgroundImage.getWidth() != w || backgroundImage.getHeight() != h
        || cachedTheme != theme)
    {
        if (theme == 1)
        {
            backgroundImage = renderDarkBackground (w, h, look.background);
            headerImage = KestrelLook::renderPanelDark (w - 16, 104, 10.0f, Colour (0xff7fd497), Colour (0xff2f8a4f), 7);
        }
        else
        {
            backgroundImage = renderLightBackground (w, h);
            headerImage = KestrelLook::renderPanelLight (w - 8, 112, 26.0f, Colour (0xfff8fffb), Colour (0xffcdeefa), look.outline);
        }
        cachedTheme = theme;
    }
    g.drawImageAt (backgroundImage, 0, 0);
    if (theme == 1)
        g.drawImageAt (headerImage, 8, 6);
    else
        g.drawImageAt (headerImage, 4, 2);
    paintLogo (g, look);
}

void Canvas::paintLogo (juce::Graphics& g, const KestrelLook& look) const
{
    if (look.getTheme() == 1)
    {
        g.setFont (KestrelLook::makeFont (36.0f, juce::Font::bold));
        g.setColour (alpha (black, 115));
        g.drawText ("KESTREL", Rectangle<float> { 26.0f, 14.0f, 260.0f, 50.0f }, juce::Justification::centredLeft, true);
        g.setColour (white);
        g.drawText ("KESTREL", Rectangle<float> { 26.0f, 12.0f, 260.0f, 50.0f }, juce::Justification::centredLeft, true);
        g.setFont (KestrelLook::makeFont (13.0f, juce::Font::bold));
        look.drawCaption (g, "VIRTUAL ANALOG SYNTH", { 28.0f, 58.0f, 260.0f, 16.0f }, juce::Justification::centredLeft);
        return;
    }
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (KestrelLook::makeFont (50.0f, juce::Font::bold), "kestrel", 32.0f, 62.0f);
    juce::Path logo;
    glyphs.createPath (logo);
    // A font that yields no outlines leaves the path empty, and then just the line below the logo
    // is drawn.
    if (! logo.isEmpty())
    {
        const auto bounds = logo.getBounds();
        g.setColour (Colour (0x40063a1a));
        g.fillPath (logo, juce::AffineTransform::translation (0.0f, 3.0f));
        g.setColour (white);
        // Half of the 5-pixel stroke falls inside the letters and is covered by the fill after it,
        // leaving a white rim of 2.5 pixels.
        g.strokePath (logo, { 5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        g.setGradientFill (ColourGradient::vertical (Colour (0xff8ff05c), bounds.getY(), Colour (0xff128a3c), bounds.getBottom()));
        g.fillPath (logo);
        // Confines the gloss to the letter shapes. The saved state is restored at the end of this
        // block; without it the text below would be clipped to the logo as well.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (logo);
        g.setGradientFill (ColourGradient::vertical (alpha (white, 191), bounds.getY(), alpha (white, 26),
                                                     bounds.getY() + 0.5f * bounds.getHeight()));
        g.fillRect (Rectangle<float> { bounds.getX(), bounds.getY(), bounds.getWidth(),
                                       juce::jmax (0.0f, 0.48f * bounds.getHeight()) });
    }
    g.setFont (KestrelLook::makeFont (14.0f, juce::Font::bold));
    g.setColour (alpha (white, 191));
    g.drawText ("virtual analog synth", Rectangle<float> { 36.0f, 71.0f, 260.0f, 18.0f }, juce::Justification::centredLeft, true);
    g.setColour (Colour (0xff1c7a8a));
    g.drawText ("virtual analog synth", Rectangle<float> { 36.0f, 70.0f, 260.0f, 18.0f }, juce::Justification::centredLeft, true);
}
} // namespace brvl_kestrel
