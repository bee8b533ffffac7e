/*
 * Draws a range bar, turns mouse positions into a new range and sets up a small number box.
 * pixelOf and valueAt both flip the axis for a vertical bar, so the drag code can work in values
 * alone. pressAt stores the range and position of the press, and dragTo works from those rather
 * than from its last result, so limits hit on the way do not add up. Without a press dragMode is
 * none and dragTo changes nothing.
 */
#include "modules/spectral/RangeBar.h"

#include <cmath>

namespace brimvale::spectral
{
RangeBar::RangeBar (bool isVertical) : vertical (isVertical) {}

// At least 1, so valueAt can divide before the bar has a size.
float RangeBar::length() const noexcept { return (float) std::max (1, vertical ? getHeight() : getWidth()); }

float RangeBar::pixelOf (float v) const noexcept { return vertical ? (1.0f - v) * length() : v * length(); }

float RangeBar::valueAt (float p) const noexcept { return vertical ? 1.0f - p / length() : p / length(); }

// The width is settled before the position, so a range pushed past the end keeps its width: 0.9 to
// 1.2 becomes 0.7 to 1.0. The callback comes last and sees the new values through getLo and getHi,
// and it runs even if nothing changed.
void RangeBar::setRange (float newLo, float newHi)
{
    float w = newHi - newLo;
    if (! (w >= minimumWidth)) // also catches NaN
        w = minimumWidth;
    w = std::min (w, 1.0f);
    lo = newLo < 0.0f || ! std::isfinite (newLo) ? 0.0f : std::min (newLo, 1.0f - w);
    hi = lo + w;
    repaint();
    if (onRangeChanged)
        onRangeChanged (lo, hi);
}

void RangeBar::setRangeSilently (float newLo, float newHi)
{
    lo = newLo;
    hi = newHi;
    repaint();
}

juce::Rectangle<float> RangeBar::getRangeBounds() const noexcept
{
    // At least 6 pixels, so a narrow range stays visible. The absolute value and the minimum below
    // allow for lo above hi, which setRangeSilently does not prevent.
    const float L = length(), extent = std::max (6.0f, L * std::abs (hi - lo));
    if (vertical)
        return { 0.0f, std::min (L * (1.0f - hi), L * (1.0f - lo)), (float) getWidth(), extent };
    return { std::min (L * lo, L * hi), 0.0f, extent, (float) getHeight() };
}

void RangeBar::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 3.0f);

    const auto r = getRangeBounds();
    const float x = r.getX() + 1.0f, y = r.getY() + 1.0f;
    const float w = std::max (0.0f, r.getWidth() - 2.0f), h = std::max (0.0f, r.getHeight() - 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (pressed ? 191 : 128)));
    g.fillRoundedRectangle (x, y, w, h, 3.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    if (vertical)
    {
        g.fillRect (x + 2.0f, y + 3.0f, w - 4.0f, 1.5f);
        g.fillRect (x + 2.0f, y + h - 4.5f, w - 4.0f, 1.5f);
    }
    else
    {
        g.fillRect (x + 3.0f, y + 2.0f, 1.5f, h - 4.0f);
        g.fillRect (x + w - 4.5f, y + 2.0f, 1.5f, h - 4.0f);
    }
}

void RangeBar::pressAt (float p)
{
    pressLo = lo;
    pressHi = hi;
    pressPosition = p;
    const float pLo = pixelOf (lo), pHi = pixelOf (hi);
    // The end zones shrink with the range to leave a middle to drag: a range 20 pixels long has 6
    // at each end and 8 between.
    const float grab = std::min (10.0f, 0.3f * std::abs (pHi - pLo));
    if (std::abs (p - pLo) <= grab)
        dragMode = moveLo;
    else if (std::abs (p - pHi) <= grab)
        dragMode = moveHi;
    else
    {
        dragMode = moveRange;
        const bool inside = p > std::min (pLo, pHi) && p < std::max (pLo, pHi);
        if (! inside)
        {
            const float c = valueAt (p), half = (hi - lo) / 2.0f;
            setRange (c - half, c + half);
            // The range may have been clamped, so the drag must start from where it landed.
            pressLo = lo;
            pressHi = hi;
        }
    }
    pressed = true;
    repaint();
}

void RangeBar::dragTo (float p)
{
    // Subtracting values rather than pixels gives the right sign on vertical bars too.
    const float d = valueAt (p) - valueAt (pressPosition);
    switch (dragMode)
    {
        case moveRange: setRange (pressLo + d, pressHi + d); break;
        // The cap stops one end from crossing the other: with pressHi at 0.5 and a minimumWidth of
        // 0.01, lo is held at 0.49.
        case moveLo: setRange (std::min (pressHi - minimumWidth, pressLo + d), pressHi); break;
        case moveHi: setRange (pressLo, std::max (pressLo + minimumWidth, pressHi + d)); break;
        default: break;
    }
}

void RangeBar::release()
{
    dragMode = none;
    pressed = false;
    repaint();
}

void RangeBar::mouseDown (const juce::MouseEvent& e) { pressAt (along (e)); }
void RangeBar::mouseDrag (const juce::MouseEvent& e) { dragTo (along (e)); }
void RangeBar::mouseUp (const juce::MouseEvent&) { release(); }
void RangeBar::mouseDoubleClick (const juce::MouseEvent&) { setRange (0.0f, 1.0f); }

//==============================================================================
AmountSlider::AmountSlider (double minimum, double maximum, double step, double initial, const juce::String& suffix)
    : juce::Slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft)
{
    setTextBoxStyle (juce::Slider::TextBoxLeft, false, 44, 22);
    setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 89));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // Must come before setValue, which limits the value to the range in force.
    setRange (minimum, maximum, step);
    setTextValueSuffix (suffix);
    setValue (initial, juce::dontSendNotification);
}
} // namespace brimvale::spectral
