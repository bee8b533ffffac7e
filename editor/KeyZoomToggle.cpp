/*
 * Draws a pill with a two-headed arrow and calls onToggle when the pointer is released inside it.
 * The state is asked of isOn during each paint, so a change made elsewhere shows at the next
 * repaint.
 */
#include "editor/KeyZoomToggle.h"

KeyZoomToggle::KeyZoomToggle() = default;
KeyZoomToggle::~KeyZoomToggle() = default;

juce::Rectangle<float> KeyZoomToggle::pillBounds (float w, float h)
{
    // At 44 x 50 the margin is 11, giving a pill 42 wide and 28 high. The maxima keep very small
    // sizes from going negative.
    const float y0 = juce::jmax (1.0f, 0.22f * h);
    return { 1.0f, y0, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f * y0) };
}

void KeyZoomToggle::mouseEnter (const juce::MouseEvent&) { repaint(); }
void KeyZoomToggle::mouseExit (const juce::MouseEvent&) { repaint(); }

void KeyZoomToggle::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Dragging off before release cancels the click, and an unset onToggle does nothing.
    if (p.x >= 0.0f && p.x < (float) getWidth() && p.y >= 0.0f && p.y < (float) getHeight() && onToggle)
        onToggle();
    // Comes after the callback, so the paint that follows reads the new state.
    repaint();
}

void KeyZoomToggle::paint (juce::Graphics& g)
{
    const bool on = isOn ? isOn() : false;
    const bool hover = isMouseOver();
    const auto pill = pillBounds ((float) getWidth(), (float) getHeight());
    const float r = pill.getHeight() / 2.0f;

    if (on)
    {
        g.setColour (juce::Colour (0xff4fc3f7).withAlpha (hover ? 1.0f : 0.88f));
        g.fillRoundedRectangle (pill, r);
    }
    else
    {
        g.setColour (juce::Colour (0xcc15191f));
        g.fillRoundedRectangle (pill, r);
        g.setColour (juce::Colour (0xff4fc3f7).withAlpha (hover ? 0.95f : 0.6f));
        // The stroke is centred on its path, so the outline is inset by half a pixel.
        g.drawRoundedRectangle ({ 1.5f, pill.getY() + 0.5f, juce::jmax (0.0f, pill.getWidth() - 1.0f),
                                  juce::jmax (0.0f, pill.getHeight() - 1.0f) },
                                r, 1.2f);
    }

    const float pw = pill.getWidth(), ph = pill.getHeight();
    const float cx = 1.0f + pw / 2.0f, cy = pill.getY() + ph / 2.0f;
    // Sizes follow the pill: at a width of 50, each shaft runs from 3 to 17 pixels either side of
    // the centre.
    const float gap = 0.06f * pw, e = 0.34f * pw, a = 0.24f * ph;
    juce::Path glyph;
    glyph.startNewSubPath (cx - gap, cy);
    glyph.lineTo (cx - e, cy);
    glyph.startNewSubPath (cx - e + a, cy - a);
    glyph.lineTo (cx - e, cy);
    glyph.lineTo (cx - e + a, cy + a);
    glyph.startNewSubPath (cx + gap, cy);
    glyph.lineTo (cx + e, cy);
    glyph.startNewSubPath (cx + e - a, cy - a);
    glyph.lineTo (cx + e, cy);
    glyph.lineTo (cx + e - a, cy + a);
    g.setColour (juce::Colour (on ? 0xff0b2230 : 0xd94fc3f7));
    g.strokePath (glyph, juce::PathStrokeType (juce::jmax (1.4f, 0.12f * ph), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}
