/*
 * Paints the shared widgets and turns mouse gestures on the integer box into value changes. The
 * sunken and raised painters both end in paintBox and differ in which end of the gradient and
 * which edge line is light; buttons and the number box draw their faces through them. In the
 * number box a press remembers the value, a drag past a small threshold counts steps from it, and
 * a release without a drag is taken as a click. Both gestures end in store, which clamps, repaints
 * and reports.
 */
#include "hosted/pomerill/editor/PomerillKit.h"

#include "engine/ReadableColour.h"

namespace brvl_pomerill::pomerillui
{
namespace
{
// Clamping comes before the scaling because callers multiply by a depth that may exceed 1, and a
// share above 1 would not fit the 8-bit result. A share of 0.2 gives 51.
juce::uint8 alphaOf (float amount) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, amount) * 255.0f); }

// The two edge lines are inset by the corner radius at both ends, which keeps them off the rounded
// corners.
void paintBox (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, juce::Colour bottom,
               juce::Colour topLine, juce::Colour bottomLine)
{
    // A box under 2 px in either direction is not drawn at all; a caller's text still is.
    if (r.getWidth() < 2.0f || r.getHeight() < 2.0f)
        return;
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (topLine);
    g.fillRect (juce::Rectangle<float> (r.getX() + corner, r.getY() + 0.5f, r.getWidth() - 2.0f * corner, 1.0f));
    g.setColour (bottomLine);
    g.fillRect (juce::Rectangle<float> (r.getX() + corner, r.getBottom() - 1.0f, r.getWidth() - 2.0f * corner, 1.0f));
}
} // namespace

// Dark at the top and light along the bottom edge reads as a hollow lit from above. The depth d
// scales the shading and both lines together, so 0 leaves a flat fill.
void paintSunken (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour base, float d)
{
    paintBox (g, r, corner, base.darker (0.22f * d), base.brighter (0.05f * d), colours::black.withAlpha (alphaOf (0.28f * d)),
              colours::white.withAlpha (alphaOf (0.1f * d)));
}

// The reverse of paintSunken: the light end and the light line are at the top.
void paintRaised (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour base, float d)
{
    paintBox (g, r, corner, base.brighter (0.16f * d), base.darker (0.14f * d), colours::white.withAlpha (alphaOf (0.2f * d)),
              colours::black.withAlpha (alphaOf (0.22f * d)));
}

juce::String twoDigits (int n) { return juce::String (n).paddedLeft ('0', 2); }

void Window::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (colours::black.withAlpha ((juce::uint8) 64));
    g.fillRoundedRectangle ({ 0.0f, 2.0f, w, h }, 4.0f);
    g.setGradientFill (juce::ColourGradient (colours::bodyColour.brighter (0.05f), 0.0f, 0.0f, colours::bodyColour.darker (0.07f),
                                             0.0f, h, false));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 4.0f);
    g.setGradientFill (juce::ColourGradient (colours::titleColour.brighter (0.14f), 0.0f, 0.0f,
                                             colours::titleColour.darker (0.1f), 0.0f, 30.0f, false));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, 30.0f }, 4.0f);
    // Squares off the title bar's lower corners: the rounded fill above is 30 px high, and this
    // strip from 6 to 30 px covers its bottom rounding but leaves the top corners. It has to
    // follow that fill directly, as it reuses its gradient.
    g.fillRect (juce::Rectangle<float> (0.0f, 6.0f, w, 24.0f));
    g.setColour (colours::white.withAlpha ((juce::uint8) 36));
    g.fillRect (juce::Rectangle<float> (4.0f, 0.5f, w - 8.0f, 1.0f));
    g.setColour (colours::black.withAlpha ((juce::uint8) 76));
    g.fillRect (juce::Rectangle<float> (0.0f, 29.0f, w, 1.0f));
    g.setColour (colours::lightTextColour.withAlpha ((juce::uint8) 217));
    juce::Path arrow;
    arrow.addTriangle (10.0f, 10.0f, 10.0f, 20.0f, 17.0f, 15.0f);
    g.fillPath (arrow);
    g.setFont (juce::Font (15.0f));
    g.drawText (title, juce::Rectangle<int> (26, 0, juce::jmax (0, getWidth() - 26), 30), juce::Justification::centredLeft, true);
}

// The toggle state is tested first, so a button that is on keeps its colour while pressed or
// hovered. The red face depends on the text being exactly "Rec"; a renamed record button would
// turn to the accent colour.
juce::Colour Button::faceColour (bool highlighted, bool down) const
{
    if (getToggleState())
        return getButtonText() == "Rec" ? colours::recordColour : colours::accentColour;
    if (down)
        return colours::buttonColour.brighter (0.2f);
    return highlighted ? colours::buttonColour.brighter (0.08f) : colours::buttonColour.darker (0.25f);
}

void Button::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> r (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2));
    const auto face = faceColour (highlighted, down);
    if (down)
        paintSunken (g, r, 3.0f, face, 0.8f);
    else
        paintRaised (g, r, 3.0f, face, 1.0f);
    // Off, the text is brightened by 0.05: by 0.15 it reads under 3:1 on the dimmed face. Either is
    // taken as far darker as its letters need on the face (a lone "-" is one thin stroke).
    g.setColour (brimvale::readableTextOn (
        getToggleState() ? colours::darkTextColour : colours::darkTextColour.brighter (0.05f), face));
    g.setFont (juce::Font (14.0f));
    g.drawText (getButtonText(), r, juce::Justification::centred, true);
}

// Limiting comes before the comparison, so pushing against an end stays silent: at 99 with a
// maximum of 99, a step up neither repaints nor calls onChange. Writing the public value field
// directly skips all of this.
void NumberBox::store (int v)
{
    v = juce::jlimit (minimum, maximum, v);
    if (v == value)
        return;
    // Stored before onChange runs, so a callback that reads the box sees the new value.
    value = v;
    repaint();
    if (onChange)
        onChange (v);
}

void NumberBox::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = value;
    dragged = false;
}

// Movement of up to 4 px is ignored, which lets a slightly shaky click still count as one. After
// that, every 6 px is one step, up being positive: from 10, a dy of -20 gives 13. Steps count from
// the value at the press, so dragging back restores it.
void NumberBox::dragBy (int dy)
{
    if (! dragged && std::abs (dy) <= 4)
        return;
    dragged = true;
    store (dragStartValue + dy / -6);
}

// Only the lower half of the rightmost 16 px counts down; a click anywhere else, label included,
// counts up. In an 80 by 24 box, (70, 18) subtracts one and (70, 12) adds one.
void NumberBox::clickAt (juce::Point<int> at)
{
    const bool down = at.x > getWidth() - 16 && at.y > getHeight() / 2;
    store (value + (down ? -1 : 1));
}

void NumberBox::mouseDrag (const juce::MouseEvent& e) { dragBy (juce::roundToInt (e.position.y - e.mouseDownPosition.y)); }

void NumberBox::mouseUp (const juce::MouseEvent& e)
{
    if (! dragged)
        clickAt (e.getPosition());
}

void NumberBox::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    int L = 0;
    if (label.isNotEmpty())
    {
        const juce::Font font (13.0f);
        // The label takes its text width plus a 6 px gap, capped at the whole width so that the
        // box beside it never gets a negative one.
        L = juce::jmin (W, font.getStringWidth (label) + 6);
        // In full: at 204 the label reads under 3:1 on the window's body.
        g.setColour (colours::lightTextColour);
        g.setFont (font);
        g.drawText (label, juce::Rectangle<int> (0, 0, L, H), juce::Justification::centredLeft, true);
    }
    paintSunken (g, juce::Rectangle<int> (L, 0, W - L, H).toFloat(), 3.0f, colours::numberBoxBase, 1.0f);
    g.setColour (colours::accentColour.withAlpha ((juce::uint8) 153));
    g.drawRoundedRectangle ((float) L + 0.5f, 0.5f, (float) juce::jmax (0, W - L - 1), (float) juce::jmax (0, H - 1), 3.0f, 1.0f);
    g.setColour (colours::lightTextColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    // The number leaves 14 px free on the right for the arrows, which span from 13 to 5 px before
    // the edge.
    g.drawText (twoDigits (value), juce::Rectangle<int> (L, 0, juce::jmax (0, W - L - 14), H), juce::Justification::centred, true);
    const float m = (float) H / 2.0f, w = (float) W;
    juce::Path arrows;
    arrows.addTriangle (w - 13.0f, m - 2.0f, w - 5.0f, m - 2.0f, w - 9.0f, m - 7.0f);
    arrows.addTriangle (w - 13.0f, m + 2.0f, w - 5.0f, m + 2.0f, w - 9.0f, m + 7.0f);
    g.setColour (colours::accentColour);
    g.fillPath (arrows);
}
} // namespace brvl_pomerill::pomerillui
