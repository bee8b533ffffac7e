/*
 * Stores a drawn curve as an array of atomic points and draws and edits such curves in a
 * component. Mouse positions become a point index and a value through xToIndex and yToValue, and
 * reach the array through set or drawLine. Painting takes the opposite way, from valueAt through
 * valueToY to pixels, with sampleAt giving the height of the play dot. All of these mappings rest
 * on plot(), so drawing and hit testing agree only while both use it. An edit starts in mouseDown,
 * which leaves the point that mouseDrag continues from.
 */
#include "hosting/CurveDisplay.h"
#include "engine/ModuleState.h"
#include "engine/ReadableColour.h"
#include "engine/Theme.h"

#include <cmath>
#include <cstring>

namespace brimvale::plugins
{
DrawnCurve::DrawnCurve (int n, float minValue, float maxValue, float initial)
    : count (n < 3 ? 2 : n), points (new std::atomic<float>[(size_t) count]), minimum (minValue), maximum (maxValue)
{
    // The zeros come first because fill returns early when `initial` is not a number; the points
    // then still hold a definite value.
    for (int i = 0; i < count; ++i)
        store (i, 0.0f);
    fill (initial);
}

void DrawnCurve::fill (float value) noexcept
{
    // clampValue would let NaN through, since both of its comparisons are false for it.
    if (std::isnan (value))
        return;
    for (int i = 0; i < count; ++i)
        store (i, clampValue (value));
}

void DrawnCurve::set (int index, float value) noexcept
{
    if (index >= 0 && index < count && ! std::isnan (value))
        store (index, clampValue (value));
}

// Writes both ends and every index between them, in either direction. From index 2 at 0.0 to index
// 5 at 0.6, r is 3 and the points get 0.0, 0.2, 0.4 and 0.6.
void DrawnCurve::drawLine (int a, float x, int b, float y) noexcept
{
    // With r at 0 the interpolation would be 0 / 0, a NaN that set drops, and the new value would
    // be lost.
    if (a == b)
    {
        set (a, y);
        return;
    }
    const int r = std::abs (b - a);
    const int step = b > a ? 1 : -1;
    for (int s = 0; s <= r; ++s)
        set (a + s * step, x + (y - x) * (float) s / (float) r);
}

float DrawnCurve::valueAt (int index, bool wrap) const noexcept
{
    // % keeps the sign of a negative index, hence the second step: with 8 points, -1 becomes 7.
    // Without wrap, an index past either end reads the end point.
    if (wrap)
        return point (((index % count) + count) % count);
    return point (juce::jlimit (0, count - 1, index));
}

float DrawnCurve::sampleAt (float position) const noexcept
{
    // The limit just below 1 keeps position 1 in the last segment, the one that leads back to
    // point 0. A position that is not finite reads as 0.
    const float u = (float) count * juce::jlimit (0.0f, 0.999999f, std::isfinite (position) ? position : 0.0f);
    const int i = (int) u;
    const float f = u - (float) i;
    const float p0 = valueAt (i - 1, true), p1 = valueAt (i, true), p2 = valueAt (i + 1, true),
                p3 = valueAt (i + 2, true);
    const float v = ((-0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3) * f * f * f
                     + (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) * f * f + (-0.5f * p0 + 0.5f * p2) * f + p1);
    // The cubic can overshoot its points: halfway between two points at 1 whose outer neighbours
    // are 0 it gives 1.125, which a maximum of 1 brings back to 1.
    return clampValue (v);
}

void DrawnCurve::smooth() noexcept
{
    // Each result needs its neighbours' old values, so they are read from a copy; in place, points
    // already smoothed would feed into the next ones.
    std::vector<float> copy ((size_t) count);
    for (int i = 0; i < count; ++i)
        copy[(size_t) i] = point (i);
    auto at = [&] (int j) { return copy[(size_t) (((j % count) + count) % count)]; };
    // The weights add up to 9, so a flat curve stays as it is, and a lone 9 among zeros spreads to
    // 1, 2, 3, 2, 1.
    for (int j = 0; j < count; ++j)
        store (j, clampValue ((at (j - 2) + 2.0f * at (j - 1) + 3.0f * at (j) + 2.0f * at (j + 1) + at (j + 2)) / 9.0f));
}

bool DrawnCurve::isFlatAround (float value, float tolerance) const noexcept
{
    // The comparison is negated so that a NaN in `value` or `tolerance` answers false instead of
    // passing as flat.
    for (int i = 0; i < count; ++i)
        if (! (std::abs (point (i) - value) <= tolerance))
            return false;
    return true;
}

juce::String DrawnCurve::toBase64() const
{
    juce::MemoryBlock block ((size_t) count * sizeof (float));
    auto* bytes = static_cast<char*> (block.getData());
    for (int i = 0; i < count; ++i)
    {
        const float v = point (i);
        juce::uint32 bits;
        std::memcpy (&bits, &v, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + (size_t) i * 4, &bits, 4);
    }
    return block.toBase64Encoding();
}

bool DrawnCurve::restoreFromBase64 (const juce::String& text)
{
    juce::MemoryBlock block;
    // The size must match exactly, so a curve saved with another number of points is refused
    // rather than stretched or cut.
    if (! decodeMemoryBlockBase64 (text, block) || block.getSize() != (size_t) count * sizeof (float))
        return false;
    // Values are decoded and checked here first, and stored only once all have passed; a NaN in
    // the last one would otherwise leave the curve half replaced.
    std::vector<float> values ((size_t) count);
    const auto* bytes = static_cast<const char*> (block.getData());
    for (int i = 0; i < count; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, bytes + (size_t) i * 4, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (&values[(size_t) i], &bits, 4);
        if (std::isnan (values[(size_t) i]))
            return false;
    }
    for (int i = 0; i < count; ++i)
        store (i, clampValue (values[(size_t) i]));
    return true;
}

//==============================================================================
CurveDisplay::CurveDisplay (SynthModule& m, std::vector<Curve> c, std::function<float()> position)
    : module (&m), curves (std::move (c)), positionFunction (std::move (position))
{
    // Every 33 ms when there is a play position to follow, otherwise every 100 ms, enough to show
    // changes made elsewhere.
    startTimer (positionFunction ? 1000 / 30 : 1000 / 10);
}

CurveDisplay::~CurveDisplay() { stopTimer(); }

// A single curve needs no tabs and gives the plot the full height. The limit to getHeight() keeps
// the plot's height from going negative.
int CurveDisplay::tabHeight() const noexcept { return curves.size() >= 2 ? juce::jmin (18, getHeight()) : 0; }

int CurveDisplay::tabWidth() const noexcept
{
    return juce::jmax (40, getWidth() / juce::jmax (1, (int) curves.size()));
}

juce::Rectangle<float> CurveDisplay::plot() const noexcept
{
    const int t = tabHeight();
    return { 0.0f, (float) t, (float) getWidth(), (float) (getHeight() - t) };
}

float CurveDisplay::valueToY (const DrawnCurve& c, float value) const noexcept
{
    const auto p = plot();
    return (c.getMaximum() - value) / juce::jmax (c.getMaximum() - c.getMinimum(), 0.000001f) * p.getHeight() + p.getY();
}

// Inverse of valueToY, but limited to the plot, so a pointer above or below it gives the maximum
// or minimum.
float CurveDisplay::yToValue (const DrawnCurve& c, float y) const noexcept
{
    const auto p = plot();
    return c.getMaximum()
           - (c.getMaximum() - c.getMinimum()) * juce::jlimit (0.0f, 1.0f, (y - p.getY()) / juce::jmax (p.getHeight(), 1.0f));
}

int CurveDisplay::xToIndex (const DrawnCurve& c, float x) const noexcept
{
    const float u = juce::jlimit (0.0f, 1.0f, x / (float) juce::jmax (getWidth(), 1));
    // At the right edge u is 1 and the product equals size(), one past the last point, so it is
    // limited.
    return juce::jlimit (0, c.size() - 1, (int) ((float) c.size() * u));
}

// Null when there are no curves or the selected entry holds none; callers must check.
DrawnCurve* CurveDisplay::selectedCurve() const noexcept
{
    if (selected < 0 || selected >= (int) curves.size())
        return nullptr;
    return curves[(size_t) selected].curve;
}

void CurveDisplay::paint (juce::Graphics& g)
{
    // The curves are raw pointers to the module's own, so nothing may touch them once the weak
    // reference is empty.
    if (module == nullptr)
        return;

    const int t = tabHeight();
    const int W = getWidth(), H = getHeight();
    if (curves.size() >= 2)
    {
        const int w = tabWidth();
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        // An unselected tab's white name lies on the faint tab over the card
        // it is shown on: on a light card it is taken as far darker as it
        // needs to read.
        juce::Colour card (0xff141414);
        for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
            if (c->isColourSpecified (cardBodyColourId))
            {
                card = c->findColour (cardBodyColourId);
                break;
            }
        for (int i = 0; i < (int) curves.size(); ++i)
        {
            // mouseDown repeats this geometry and must change with it: with w at 60, tab 1 covers
            // x 60 to 117 and y 0 to 15.
            const juce::Rectangle<int> tab (i * w, 0, w - 2, 16);
            const bool isSelected = i == selected;
            g.setColour (juce::Colour (curves[(size_t) i].colour).withAlpha (isSelected ? 0.85f : 0.25f));
            g.fillRect (tab);
            const auto tabGround = card.overlaidWith (juce::Colour (curves[(size_t) i].colour).withAlpha (0.25f));
            g.setColour (isSelected ? juce::Colours::black
                                    : brimvale::readableTextOn (juce::Colours::white.withAlpha (0.8f), tabGround));
            g.drawText (curves[(size_t) i].label, tab, juce::Justification::centred, true);
        }
    }

    const auto p = plot();
    g.setColour (juce::Colour (0xff141414));
    g.fillRect (p);

    auto drawCurve = [&] (const Curve& entry, bool isSelected) {
        if (entry.curve == nullptr)
            return;
        const auto& c = *entry.curve;
        if (! std::isnan (entry.marker))
        {
            g.setColour (juce::Colours::white.withAlpha (0.16f));
            g.fillRect (p.getX(), std::floor (valueToY (c, entry.marker)), p.getWidth(), 1.0f);
        }
        const int m = juce::jmax (1, (int) p.getWidth());
        juce::Path path;
        for (int k = 0; k < m; ++k)
        {
            // One path point per pixel column: 256 points over 64 pixels show every fourth, while
            // 4 points over 100 pixels show as steps 25 wide.
            const int index = juce::jlimit (0, c.size() - 1, (int) ((float) k / (float) m * (float) c.size()));
            const float x = p.getX() + (float) k, y = valueToY (c, c.valueAt (index, false));
            if (k == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        g.setColour (juce::Colour (entry.colour).withAlpha (isSelected ? 1.0f : 0.35f));
        g.strokePath (path, juce::PathStrokeType (isSelected ? 1.6f : 1.1f));
    };
    // The selected curve is drawn after the others so that it lies on top.
    for (int i = 0; i < (int) curves.size(); ++i)
        if (i != selected)
            drawCurve (curves[(size_t) i], false);
    if (auto* c = selectedCurve())
    {
        drawCurve (curves[(size_t) selected], true);
        if (positionFunction)
        {
            const float pos = positionFunction();
            if (pos >= 0.0f && std::isfinite (pos))
            {
                const float x = p.getX() + p.getWidth() * juce::jmin (1.0f, pos);
                // The dot follows the interpolated value, so between points it can sit slightly
                // off the line, which shows the stored points.
                const float y = valueToY (*c, c->sampleAt (pos));
                g.setColour (juce::Colours::white.withAlpha (0.25f));
                g.fillRect (x, p.getY(), 1.0f, p.getHeight());
                g.setColour (juce::Colours::white);
                g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
            }
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRect (juce::Rectangle<float> (0.5f, (float) t + 0.5f, (float) juce::jmax (0, W - 1),
                                        (float) juce::jmax (0, H - t - 1)),
                1.0f);
}

void CurveDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (module == nullptr || e.mods.isRightButtonDown() || curves.empty())
        return;
    const int x = e.getPosition().x, y = e.getPosition().y;
    // A press in the gap between two tabs selects nothing and falls through to the plot test,
    // which refuses it because the plot starts below the tabs.
    if (curves.size() >= 2 && y >= 0 && y <= 15)
    {
        const int w = tabWidth();
        for (int i = 0; i < (int) curves.size(); ++i)
            if (x >= i * w && x <= (i + 1) * w - 3)
            {
                selected = i;
                repaint();
                return;
            }
    }
    auto* c = selectedCurve();
    if (c == nullptr || ! plot().contains (e.position))
        return;
    lastPoint = xToIndex (*c, e.position.x);
    lastValue = yToValue (*c, e.position.y);
    c->set (lastPoint, lastValue);
    if (onEdit)
        onEdit();
    repaint();
}

void CurveDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (module == nullptr || e.mods.isRightButtonDown() || curves.empty())
        return;
    auto* c = selectedCurve();
    // The 40 pixel margin lets a drag overshoot the plot and still reach the end points and
    // limits. Farther out, events are ignored and the last point stays, so coming back draws a
    // line from there.
    if (c == nullptr || ! plot().expanded (40.0f).contains (e.position))
        return;
    const int index = xToIndex (*c, e.position.x);
    const float value = yToValue (*c, e.position.y);
    if (index == lastPoint)
        c->set (index, value);
    else
        c->drawLine (lastPoint, lastValue, index, value);
    lastPoint = index;
    lastValue = value;
    if (onEdit)
        onEdit();
    repaint();
}
} // namespace brimvale::plugins
