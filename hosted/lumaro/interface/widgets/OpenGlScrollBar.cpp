/*
 * Draws a vertical JUCE scroll bar's thumb as a quad that widens under the mouse. The scroll bar
 * keeps the ranges and handles the mouse, passing hover and colour on to the quad. The quad reads
 * the ranges back on each render, so a scroll needs no separate notice.
 */
#include "hosted/lumaro/interface/widgets/OpenGlScrollBar.h"

#include <cmath>

namespace brvl_lumaro
{
void OpenGlScrollQuad::updateThumb()
{
    // Unhovered, the thumb fills half the width, and hovering grows it across the other half;
    // shrinkLeft picks the side that stays put.
    const float left = shrinkLeft ? -1.0f : -hoverAmount;
    const float right = shrinkLeft ? hoverAmount : 1.0f;
    float top = 1.0f, bottom = -1.0f;
    if (scrollBar != nullptr)
    {
        const auto total = scrollBar->getRangeLimit();
        const auto visible = scrollBar->getCurrentRange();
        const double span = total.getLength();
        // An empty range (nothing to scroll) shows the whole bar.
        if (span > 0.0 && std::isfinite (span))
        {
            // With a limit of 0..400 and 100..200 in view, top is 0.5 and bottom is 0, as y points
            // upwards.
            top = 1.0f - 2.0f * (float) ((visible.getStart() - total.getStart()) / span);
            bottom = 1.0f - 2.0f * (float) ((visible.getEnd() - total.getStart()) / span);
        }
    }
    if (! std::isfinite (top) || ! std::isfinite (bottom))
        return;
    setQuad (0, left, bottom, right - left, top - bottom);
}

void OpenGlScrollQuad::render (OpenGlWrapper& wrapper, bool animate)
{
    const float start = std::max (hoverAmount, 0.0f);
    // Moves a fifth of the way per render, held within 0..1, before updateThumb uses it.
    hoverAmount = hovered ? std::min (1.0f, start + 0.2f) : std::max (0.0f, start - 0.2f);
    updateThumb();
    OpenGlQuad::render (wrapper, animate);
}

//==============================================================================
OpenGlScrollBar::OpenGlScrollBar() : juce::ScrollBar (true)
{
    bar.setTargetComponent (this);
    bar.setScrollBar (this);
    addAndMakeVisible (bar);
}

void OpenGlScrollBar::resized()
{
    juce::ScrollBar::resized();
    bar.setBounds (getLocalBounds());
    const float rounding = (float) getWidth() * 0.5f;
    if (bar.getRounding() != rounding)
    {
        bar.setRounding (rounding);
        bar.markDirty();
    }
}

void OpenGlScrollBar::mouseEnter (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseEnter (e);
    bar.setHovered (true);
}

void OpenGlScrollBar::mouseExit (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseExit (e);
    bar.setHovered (false);
}

void OpenGlScrollBar::mouseDown (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseDown (e);
    // Laying the colour over itself makes a translucent one denser while pressed: alpha 0.5
    // becomes about 0.75. An opaque colour stays the same.
    bar.setColor (color.overlaidWith (color));
}

void OpenGlScrollBar::mouseUp (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseUp (e);
    bar.setColor (color);
}

void OpenGlScrollBar::setColor (juce::Colour c)
{
    color = c;
    bar.setColor (c);
}

//==============================================================================
void OverlayBackgroundRenderer::render (OpenGlWrapper& wrapper, bool)
{
    if (! setViewPort (wrapper))
        return;
    // Software drawing has no additive blend; a translucent fill reads alike.
    wrapper.context.setColour (color);
    wrapper.context.fillRect (getLocalBounds());
}
} // namespace brvl_lumaro
