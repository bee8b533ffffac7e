/*
 * Draws curves and bar displays from arrays of points, with an optional fill and a fading
 * highlight. For a line, the owner writes points and boosts, ages the boosts with decayBoosts()
 * and calls drawLines() per channel; both channels share one shape but have separate boosts. Dense
 * curves are merged into one column per device pixel, others are drawn as paths that are cached
 * until a point changes, the channel switches or a boost shows. Bars live in one flat array of
 * corners in a -1 to 1 space, which render() turns into pixel rectangles.
 */
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Keeps a coordinate finite and within a million pixels, so a path never
// sees NaN or a value past what the rasteriser's fixed point holds; every
// point a curve can mean is drawn where it lies.
constexpr float kFarthestPixel = 1.0e6f;

float tame (float v, float fallback)
{
    if (! std::isfinite (v))
        return fallback;
    return std::clamp (v, -kFarthestPixel, kFarthestPixel);
}
} // namespace

juce::Colour fadedFillColour (juce::Colour fill, float fade)
{
    // An alpha of 200 with a fade of 0.25 becomes 150. The negated test also catches a NaN fade,
    // which ends up transparent like a fade of 1 or more, and a negative fade stops at 255.
    const float multiplier = 1.0f - fade;
    if (! (multiplier > 0.0f))
        return fill.withAlpha ((juce::uint8) 0);
    return fill.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) fill.getAlpha() * multiplier)));
}

OpenGlLineRenderer::OpenGlLineRenderer (int points, bool shouldLoop)
    : numPoints (std::max (0, points)), loop (shouldLoop), x ((size_t) numPoints, 0.0f), y ((size_t) numPoints, 0.0f),
      boostLeft ((size_t) numPoints, 0.0f), boostRight ((size_t) numPoints, 0.0f)
{
    // Spreads the points evenly from -1 to 1, so five points lie at -1, -0.5, 0, 0.5 and 1. A
    // single point goes to 0, as the spacing would divide by zero.
    for (int i = 0; i < numPoints; ++i)
        x[(size_t) i] = numPoints > 1 ? (float) i * 2.0f / (float) (numPoints - 1) - 1.0f : 0.0f;
    // The editors and response displays built on a line take the mouse
    // themselves; an owner whose line only shows makes it ignore clicks.
    addRoundedCorners();
}

void OpenGlLineRenderer::setXAt (int i, float v)
{
    if (i >= 0 && i < numPoints)
    {
        x[(size_t) i] = v;
        dirty = true;
    }
}

void OpenGlLineRenderer::setYAt (int i, float v)
{
    if (i >= 0 && i < numPoints)
    {
        y[(size_t) i] = v;
        dirty = true;
    }
}

void OpenGlLineRenderer::setBoostLeft (int i, float b)
{
    if (i >= 0 && i < numPoints)
    {
        boostLeft[(size_t) i] = b;
        // Only ever switches the flag on: writing a zero can't tell whether other points are still
        // boosted. decayBoosts() looks at them all and can clear it.
        anyBoost = anyBoost || b != 0.0f;
        dirty = true;
    }
}

void OpenGlLineRenderer::setBoostRight (int i, float b)
{
    if (i >= 0 && i < numPoints)
    {
        boostRight[(size_t) i] = b;
        anyBoost = anyBoost || b != 0.0f;
        dirty = true;
    }
}

void OpenGlLineRenderer::fitFactors (float& gx, float& gy) const
{
    gx = gy = 1.0f;
    if (! fit)
        return;
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    // Shrinks the curve about its centre to make room for the stroke. With a line width of 6 in a
    // width of 100 the factor is 0.9802, so a point at x = 0 is drawn at 0.99.
    gx = 1.0f - 0.33f * lineWidth / w;
    gy = 1.0f - 0.33f * lineWidth / h;
}

juce::Point<float> OpenGlLineRenderer::mapped (int i) const
{
    float gx, gy;
    fitFactors (gx, gy);
    const float w = (float) getWidth(), h = (float) getHeight();
    // Points are in pixels with y running down. A y that isn't finite falls back to the baseline,
    // where it adds next to no fill, instead of spoiling the whole path.
    const float px = tame (x[(size_t) i], 0.0f), py = tame (y[(size_t) i], baseline());
    return { (px - w * 0.5f) * gx + w * 0.5f, (py - h * 0.5f) * gy + h * 0.5f };
}

float OpenGlLineRenderer::baseline() const
{
    float gx, gy;
    fitFactors (gx, gy);
    // fillCenter picks the height the fill grows from. In a height of 100 without fitting, -1
    // gives 100 (the bottom), 0 gives 50 and 1 gives 0 (the top).
    return (1.0f - gy * fillCenter) * (float) getHeight() * 0.5f;
}

juce::ColourGradient OpenGlLineRenderer::fillGradient() const
{
    float gx, gy;
    fitFactors (gx, gy);
    const float h = (float) getHeight();
    const float top = h * 0.5f - gy * h * 0.5f, bottom = h * 0.5f + gy * h * 0.5f;
    const float base = baseline();
    // The gradient is symmetric about the baseline and reaches as far as the more distant edge.
    // With the baseline at the bottom of a height of 100 it runs from 0 to 200, of which only the
    // upper half shows. The 0.5 keeps its two ends apart when the height is 0.
    const float a = std::max ({ std::abs (base - top), std::abs (bottom - base), 0.5f });
    juce::ColourGradient gradient (fillColorTo, 0.0f, base - a, fillColorTo, 0.0f, base + a, false);
    gradient.addColour (0.5, fillColorFrom);
    return gradient;
}

//==============================================================================
void OpenGlLineRenderer::boostArray (std::vector<float>& boosts, float start, float end, int c, float d)
{
    // Start and end are positions from 0 to 1 over the n points left after skipping c at both
    // ends. With 9 points, c = 0, d = 0.2, start 0.25 and end 0.6875, a is 2 and b is 5.5, so i0 =
    // 2, i1 = 6 and span = 4. Points 2 to 5 rise to 0.4, 0.6, 0.8 and 1, and point 6 gets 0.5
    // squared, 0.25.
    const int n = numPoints - 2 * c;
    if (n <= 0 || ! std::isfinite (start) || ! std::isfinite (end) || ! std::isfinite (d))
        return;
    anyBoost = true;
    dirty = true;
    const float a = (float) (n - 1) * start, b = (float) (n - 1) * end;
    auto wrap = [n] (float v, bool up) {
        const float rounded = up ? std::ceil (v) : std::floor (v);
        // Negative positions count as 0, and the upper limit keeps the conversion to int defined.
        // The remainder keeps the index below n.
        return (int) std::fmod (std::max (0.0f, std::min (rounded, 1.0e7f)), (float) n);
    };
    int i0 = wrap (a, true), i1 = wrap (b, true);
    float f = b - std::trunc (b);
    int span = i1 - i0;
    int direction = 1;
    if (backwardBoost)
    {
        // Takes the shorter way round. With 9 points, 6 to 4 (span -2) is a step back, but 7 to 1
        // (span -6) is a forward move across the end, and 1 to 7 (span 6) a backward one through
        // 0. When the index hasn't changed, the last direction holds.
        if ((span < 0 && span > -numPoints / 2) || (i0 == i1 && lastNegative))
            direction = -1;
        else if (span > numPoints / 2)
            direction = -1;
    }
    lastNegative = direction < 0;
    if (direction < 0)
    {
        // Going backwards the index rounds down, so i1 is the point just ahead of the movement,
        // and the fraction is turned round to match: at b = 3.25 point 3 gets 0.75 squared.
        i0 = wrap (a, false);
        i1 = wrap (b, false);
        f = 1.0f - f;
        // The second modulo is needed because % keeps the sign of a negative difference in C++.
        span = ((i0 - i1) % n + n) % n;
    }
    else
        span = ((i1 - i0) % n + n) % n;

    // A position that did not move walks nothing (a step of (1 - d) / 0
    // would make every boost NaN).
    if (span > 0)
    {
        float r = d;
        int i = i0;
        for (int k = 0; k < span; ++k)
        {
            r = std::min (1.0f, r + (1.0f - d) / (float) span);
            float& boost = boosts[(size_t) (c + i)];
            // Boosts are only raised here, so a new pass never darkens a brighter trail; lowering
            // them is left to decayBoosts().
            boost = std::max (r, boost);
            i = ((i + direction) % n + n) % n;
        }
    }
    // The walk above stops before i1. This point is only partly reached, so it gets the squared
    // fraction, and a following call that starts at this end brings it up in its own walk.
    float& last = boosts[(size_t) (c + i1)];
    last = std::max (f * f, last);
}

void OpenGlLineRenderer::boostLeftRange (float start, float end, int bufferPoints, float minimum)
{
    boostArray (boostLeft, start, end, bufferPoints, minimum);
}

void OpenGlLineRenderer::boostRightRange (float start, float end, int bufferPoints, float minimum)
{
    boostArray (boostRight, start, end, bufferPoints, minimum);
}

void OpenGlLineRenderer::boostRange (const float starts[2], const float ends[2], int bufferPoints,
                                     const float minimums[2])
{
    boostArray (boostLeft, starts[0], ends[0], bufferPoints, minimums[0]);
    boostArray (boostRight, starts[1], ends[1], bufferPoints, minimums[1]);
}

void OpenGlLineRenderer::decayBoosts (float leftMultiplier, float rightMultiplier)
{
    bool any = false;
    for (int i = 0; i < numPoints; ++i)
    {
        boostLeft[(size_t) i] *= leftMultiplier;
        boostRight[(size_t) i] *= rightMultiplier;
        // Compares with exactly zero, so the flag stays on while even a faint boost is left. The
        // cached paths hold no boosts, so dirty needs no change.
        any = any || boostLeft[(size_t) i] != 0.0f || boostRight[(size_t) i] != 0.0f;
    }
    anyBoost = any;
}

//==============================================================================
void OpenGlLineRenderer::drawLines (OpenGlWrapper& wrapper, bool left)
{
    if (numPoints == 0 || getWidth() <= 0 || getHeight() <= 0 || ! setViewPort (wrapper))
        return;
    const std::vector<float>& boosts = left ? boostLeft : boostRight;
    const bool boosting = anyBoost && (lineBoostAmount > 0.0f || fillBoostAmount > 0.0f);
    const float scale = std::max (wrapper.displayScale, 1.0f);

    bool increasing = true;
    // Columns need points ordered by x, since only neighbours are merged. Equal x values are
    // allowed, and a NaN fails the test and leads to the path version. At a width of 200 and a
    // scale of 2, columns are used from 400 points on.
    for (int i = 1; i < numPoints && increasing; ++i)
        increasing = x[(size_t) i] >= x[(size_t) i - 1];
    if (increasing && ! loop && (float) numPoints >= (float) getWidth() * scale)
        drawColumns (wrapper.context, boosts, boosting, scale);
    else
        drawPaths (wrapper.context, boosts, boosting, left);
    // Set after drawing, because drawPaths() compares it with the channel drawn before.
    lastLeft = left;
}

void OpenGlLineRenderer::drawColumns (juce::Graphics& g, const std::vector<float>& boosts, bool boosting, float scale)
{
    struct Column
    {
        float x, lowest, highest, farthest, boost;
    };
    const float base = baseline();
    std::vector<Column> columns;
    columns.reserve ((size_t) (getWidth() * scale) + 2);
    int lastColumn = std::numeric_limits<int>::min();
    for (int i = 0; i < numPoints; ++i)
    {
        const auto p = mapped (i);
        // Columns are device pixels: at a scale of 2, x = 10.3 falls in column 20, whose centre is
        // 10.25.
        const int column = (int) std::floor (p.x * scale);
        if (column != lastColumn || columns.empty())
        {
            columns.push_back ({ ((float) column + 0.5f) / scale, p.y, p.y, p.y, boosts[(size_t) i] });
            lastColumn = column;
            continue;
        }
        Column& c = columns.back();
        c.lowest = std::min (c.lowest, p.y);
        c.highest = std::max (c.highest, p.y);
        // The fill follows the point farthest from the baseline, so a narrow peak isn't lost when
        // its column is merged.
        if (std::abs (p.y - base) > std::abs (c.farthest - base))
            c.farthest = p.y;
        c.boost = std::max (c.boost, boosts[(size_t) i]);
    }
    const float halfPixel = 0.5f / scale;
    if (fill)
    {
        juce::Path area;
        // columns.front() relies on drawLines() having returned early for a line without points.
        area.startNewSubPath (columns.front().x - halfPixel, base);
        for (const Column& c : columns)
        {
            area.lineTo (c.x - halfPixel, c.farthest);
            area.lineTo (c.x + halfPixel, c.farthest);
        }
        area.lineTo (columns.back().x + halfPixel, base);
        area.closeSubPath();
        g.setGradientFill (fillGradient());
        g.fillPath (area);
        if (boosting && fillBoostAmount > 0.0f)
        {
            float sum = 0.0f;
            int count = 0;
            juce::RectangleList<float> boosted;
            for (const Column& c : columns)
                if (c.boost > 0.01f)
                {
                    sum += c.boost;
                    ++count;
                    boosted.addWithoutMerging ({ c.x - halfPixel, std::min (base, c.farthest), 2.0f * halfPixel,
                                                 std::abs (c.farthest - base) });
                }
            if (count > 0)
            {
                g.setGradientFill (fillGradient());
                // All boosted columns share one opacity, the mean of their boosts: 0.5 and 1 with
                // a fillBoostAmount of 0.4 give 0.3. It must follow setGradientFill(), which
                // replaces the fill together with its opacity.
                g.setOpacity (std::min (1.0f, sum * fillBoostAmount / (float) count));
                g.fillRectList (boosted);
                g.setOpacity (1.0f);
            }
        }
    }
    const float half = lineWidth * 0.5f;
    juce::Path band;
    // The line is one closed shape, out along the upper edge and back along the lower one. It
    // covers a column's full vertical spread plus half the line width on both sides, so steep
    // parts stay connected.
    band.startNewSubPath (columns.front().x - halfPixel, columns.front().lowest - half);
    for (const Column& c : columns)
        band.lineTo (c.x, c.lowest - half);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        band.lineTo (it->x, it->highest + half);
    band.closeSubPath();
    g.setColour (lineColor);
    g.fillPath (band);
    if (boosting && lineBoostAmount > 0.0f)
    {
        juce::RectangleList<float> boosted;
        for (const Column& c : columns)
            if (c.boost > 0.01f)
            {
                // Thickens the line vertically. A boost of 0.5 with a lineBoostAmount of 2 and a
                // line width of 4 reaches 4 pixels beyond the points instead of 2.
                const float l = (c.boost * lineBoostAmount + 1.0f) * half;
                boosted.addWithoutMerging (
                    { c.x - halfPixel, c.lowest - l, 2.0f * halfPixel, c.highest - c.lowest + 2.0f * l });
            }
        g.setColour (lineColor);
        g.fillRectList (boosted);
    }
}

void OpenGlLineRenderer::drawPaths (juce::Graphics& g, const std::vector<float>& boosts, bool boosting, bool left)
{
    float gx, gy;
    fitFactors (gx, gy);
    const float base = baseline();
    if (dirty || left != lastLeft || boosting)
    {
        dirty = false;
        linePath.clear();
        // One period of a looping line, used to repeat its end points beyond the opposite edges.
        const float u = (float) getWidth() * 1.0005f * gx;
        juce::Point<float> lastAdded;
        bool started = false;
        // Drops points less than 0.6 pixels (x and y distances added) from the last one kept.
        // `always` forces the points that must not go, such as the last, so the line ends where
        // its data does.
        auto add = [&] (juce::Point<float> p, bool always) {
            if (! started)
            {
                linePath.startNewSubPath (p);
                started = true;
            }
            else if (always || std::abs (p.x - lastAdded.x) + std::abs (p.y - lastAdded.y) >= 0.6f)
                linePath.lineTo (p);
            else
                return;
            lastAdded = p;
        };
        const bool wrapEnds = loop && numPoints >= 2;
        // Two points from the far end go before the first and two from the start after the last,
        // so the stroke runs through both edges without a cap or a gap. This needs at least two
        // points.
        if (wrapEnds)
        {
            add (mapped (numPoints - 2).translated (-u, 0.0f), true);
            add (mapped (numPoints - 1).translated (-u, 0.0f), true);
        }
        for (int i = 0; i < numPoints; ++i)
            add (mapped (i), i == numPoints - 1);
        if (wrapEnds)
        {
            add (mapped (0).translated (u, 0.0f), true);
            add (mapped (1).translated (u, 0.0f), true);
        }
        fillPath = linePath;
        if (fill && ! linePath.isEmpty())
        {
            // Closes the fill down to the baseline at the right edge and back at the left, which
            // suits a line that runs from left to right.
            const auto bounds = linePath.getBounds();
            fillPath.lineTo (bounds.getRight(), base);
            fillPath.lineTo (bounds.getX(), base);
            fillPath.closeSubPath();
        }
    }
    if (fill && ! fillPath.isEmpty())
    {
        g.setGradientFill (fillGradient());
        g.fillPath (fillPath);
        if (boosting && fillBoostAmount > 0.0f)
            for (int i = 0; i + 1 < numPoints; ++i)
            {
                // Each segment has its own opacity, taken from the mean of its end points: boosts
                // of 0.2 and 0.6 with a fillBoostAmount of 0.5 give 0.2. That is why segments are
                // filled one by one.
                const float amount = 0.5f * (boosts[(size_t) i] + boosts[(size_t) i + 1]) * fillBoostAmount;
                if (amount <= 0.01f)
                    continue;
                const auto a = mapped (i), b = mapped (i + 1);
                juce::Path quad;
                quad.startNewSubPath (a);
                quad.lineTo (b);
                quad.lineTo (b.x, base);
                quad.lineTo (a.x, base);
                quad.closeSubPath();
                g.setGradientFill (fillGradient());
                g.setOpacity (std::min (amount, 1.0f));
                g.fillPath (quad);
                g.setOpacity (1.0f);
            }
    }
    if (! linePath.isEmpty())
    {
        g.setColour (lineColor);
        g.strokePath (linePath,
                      juce::PathStrokeType (lineWidth, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    }
    if (boosting && lineBoostAmount > 0.0f)
        for (int i = 0; i + 1 < numPoints; ++i)
        {
            // Here the threshold applies to the mean before lineBoostAmount. A mean of 0.4 with an
            // amount of 1 draws a line of width 2 again at 2.8.
            const float mean = 0.5f * (boosts[(size_t) i] + boosts[(size_t) i + 1]);
            if (mean <= 0.01f)
                continue;
            juce::Path segment;
            segment.startNewSubPath (mapped (i));
            segment.lineTo (mapped (i + 1));
            g.setColour (lineColor);
            g.strokePath (segment, juce::PathStrokeType ((mean * lineBoostAmount + 1.0f) * lineWidth,
                                                         juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
        }
}

//==============================================================================
BarRenderer::BarRenderer (int points, bool isVertical)
    : vertical (isVertical), numPoints (std::max (0, points)), data ((size_t) numPoints * 12, 0.0f)
{
    // A bar takes 12 floats: four corners of three values, with x first and y second. Corners 0
    // and 1 are the top, 2 and 3 the bottom. With four bars, x starts at -1, -0.5, 0 and 0.5, and
    // y = -1 gives them no height.
    for (int i = 0; i < numPoints; ++i)
        for (int k = 0; k < 4; ++k)
        {
            data[(size_t) (i * 12 + k * 3)] = (float) i / (float) std::max (1, numPoints) * 2.0f - 1.0f;
            data[(size_t) (i * 12 + k * 3 + 1)] = -1.0f;
        }
    addRoundedCorners();
    setInterceptsMouseClicks (false, false);
}

void BarRenderer::setX (int bar, int corner, float value)
{
    if (bar >= 0 && bar < numPoints && corner >= 0 && corner < 4)
    {
        data[(size_t) (bar * 12 + corner * 3)] = value;
        dirty = true;
    }
}

void BarRenderer::setY (int bar, int corner, float value)
{
    if (bar >= 0 && bar < numPoints && corner >= 0 && corner < 4)
    {
        data[(size_t) (bar * 12 + corner * 3 + 1)] = value;
        dirty = true;
    }
}

float BarRenderer::shownFraction (int bar, float d) const
{
    // The weight comes before the root, an order setPowerScale() relies on. Bar 10 with d = 0.125
    // and both scales on becomes 0.25, then 0.5. Bars 0 and 1 share the factor 1/5.
    if (powerScale)
        d *= (float) std::max (bar, 1) / 5.0f;
    return squareScale ? std::sqrt (std::max (0.0f, d)) : d;
}

void BarRenderer::setValue (int bar, float value)
{
    // Maps a fraction of 0 to 1 onto -1 to 1 with y running up, so 0.5 puts the top at 0.
    const float top = 2.0f * shownFraction (bar, value) - 1.0f;
    setY (bar, 0, top);
    setY (bar, 1, top);
}

void BarRenderer::setSquareScale()
{
    if (squareScale)
        return;
    squareScale = true;
    for (int i = 0; i < numPoints; ++i)
    {
        // Converts heights that were set earlier, so they match those setValue() writes from now
        // on: a fraction of 0.25, stored as -0.5, becomes 0.5, stored as 0. The early return above
        // keeps the root from being taken twice.
        const float top = 2.0f * std::sqrt (std::max (0.0f, (getY (i, 0) + 1.0f) * 0.5f)) - 1.0f;
        setY (i, 0, top);
        setY (i, 1, top);
    }
}

void BarRenderer::setPowerScale (bool on)
{
    if (on == powerScale)
        return;
    for (int i = 1; i < numPoints; ++i)
    {
        float d = (getY (i, 0) + 1.0f) * 0.5f;
        // The stored height already includes the root, so it is squared before the weight changes
        // and rooted again afterwards. For bar 10 a shown 0.5 becomes 0.25, loses its factor of 2
        // to give 0.125, and ends near 0.354.
        if (squareScale)
            d *= d;
        const float factor = (float) std::max (i, 1) / 5.0f;
        d = on ? d * factor : d / factor;
        if (squareScale)
            d = std::sqrt (std::max (0.0f, d));
        setY (i, 0, 2.0f * d - 1.0f);
        setY (i, 1, 2.0f * d - 1.0f);
    }
    powerScale = on;
}

void BarRenderer::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! setViewPort (wrapper))
        return;
    const float W = (float) wrapper.viewport.getWidth(), H = (float) wrapper.viewport.getHeight();
    if (dirty)
    {
        dirty = false;
        for (int i = 0; i < numPoints; ++i)
        {
            float* bar = data.data() + i * 12;
            const float extent = vertical ? std::abs (bar[1] - bar[7]) * 0.5f * displayScale
                                          : std::abs (bar[0] - bar[3]) * 0.5f * displayScale;
            for (int k = 0; k < 4; ++k)
                bar[k * 3 + 2] = extent;
        }
    }
    static const float offsets[4][2] = { { 0, 1 }, { 1, 1 }, { 0, 0 }, { 1, 0 } };
    // In the -1 to 1 space 4 / W is two pixels, the least width of a vertical bar. With W = 200,
    // 400 bars at a barWidth and scale of 1 would get 0.005 and are raised to 0.02.
    const float b = std::max (barWidth * scale * 2.0f / (float) std::max (1, numPoints), 4.0f / std::max (1.0f, W));
    drawnBars.clear();
    for (int i = 0; i < numPoints; ++i)
    {
        // The limits start inverted, so a bar whose corners are all non-finite keeps a negative
        // size and is dropped below.
        float minX = 2.0f, maxX = -2.0f, minY = 2.0f, maxY = -2.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float cx = data[(size_t) (i * 12 + k * 3)], cy = data[(size_t) (i * 12 + k * 3 + 1)];
            float px = (cx + 1.0f) * scale - 1.0f, py = cy;
            if (vertical)
                px += offset + b * offsets[k][0];
            else
                py = offset - b * offsets[k][1] + cy;
            if (! std::isfinite (px) || ! std::isfinite (py))
                continue;
            minX = std::min (minX, px);
            maxX = std::max (maxX, px);
            minY = std::min (minY, py);
            maxY = std::max (maxY, py);
        }
        const float left = (minX + 1.0f) * 0.5f * W, right = (maxX + 1.0f) * 0.5f * W;
        // Flips y, which runs up in the data and down on screen: in a height of 100 a top at 0
        // lands on pixel 50.
        const float top = (1.0f - maxY) * 0.5f * H, bottom = (1.0f - minY) * 0.5f * H;
        if (right - left > 0.0f && bottom - top > 0.0f)
            drawnBars.addWithoutMerging ({ left, top, right - left, bottom - top });
    }
    wrapper.context.setColour (colour);
    wrapper.context.fillRectList (drawnBars);
    // Comes last so that the corners cover the ends of the bars.
    renderCorners (wrapper, animate);
}
} // namespace brvl_lumaro
