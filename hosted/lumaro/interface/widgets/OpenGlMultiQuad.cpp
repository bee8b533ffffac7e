/*
 * Keeps an array of floats for a fixed maximum of quads and paints those in use through
 * juce::Graphics in one chosen style. The setters write positions, texture coordinates and shader
 * values into that array. The render pass turns each position into a pixel rectangle and hands it
 * to drawQuad, which reads the other values and branches on the style. Alpha and thickness have
 * targets that the render pass approaches one step per drawn frame, and drawQuad uses the current
 * values, not the targets. The corner set at the end is the same machinery with four quads whose
 * texture coordinates say where each disc is centred.
 */
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr float kPi = juce::MathConstants<float>::pi;

// Scales the colour's own alpha by m: alpha 200 at 0.5 gives 100. The cap at 255 comes before the
// narrowing to eight bits, where 256 would wrap round to 0.
juce::Colour colourAt (juce::Colour c, float m)
{
    return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround ((float) c.getAlpha() * m)));
}

// Replaces the colour's alpha instead of scaling it, so even a colour with no alpha shows at
// strength m; 0.5 gives 127.5, rounded to 128.
juce::Colour opaqueAt (juce::Colour c, float m)
{
    return c.withAlpha ((juce::uint8) std::clamp ((int) std::lround (255.0f * m), 0, 255));
}

// Angle 0 points straight up and angles grow clockwise, the convention of JUCE's arcs, so points
// found here meet the ends of arcs drawn there. An angle of pi / 2 gives the rightmost point.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// The two angles may come in either order. An innerRatio of 0 gives a full wedge, and 0.8 leaves a
// band over the outer fifth of the radius.
void fillPie (juce::Graphics& g, juce::Rectangle<float> square, float a, float b, float innerRatio, juce::Colour c)
{
    if (std::abs (b - a) <= 0.0001f || c.getAlpha() == 0)
        return;
    juce::Path pie;
    pie.addPieSegment (square, std::min (a, b), std::max (a, b), innerRatio);
    g.setColour (c);
    g.fillPath (pie);
}

// Expects a to be no greater than b, with the radius measured to the middle of the stroke.
void drawArc (juce::Graphics& g, juce::Point<float> centre, float radius, float a, float b, float thickness,
              juce::Colour c)
{
    if (c.getAlpha() == 0 || radius <= 0.0f || thickness <= 0.0f)
        return;
    g.setColour (c);
    // An arc with no length still leaves a mark: a round dot as wide as the stroke, standing in
    // for the two rounded caps.
    if (b - a <= 0.0001f)
    {
        const auto dot = onCircle (centre, radius, a);
        g.fillEllipse (dot.x - thickness * 0.5f, dot.y - thickness * 0.5f, thickness, thickness);
        return;
    }
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, a, b, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
}

// Joins the midpoints of the rectangle's sides. It appends a closed sub-path, so two calls on one
// path can form an outline with a hole.
void addDiamond (juce::Path& path, juce::Rectangle<float> r)
{
    path.startNewSubPath (r.getCentreX(), r.getY());
    path.lineTo (r.getRight(), r.getCentreY());
    path.lineTo (r.getCentreX(), r.getBottom());
    path.lineTo (r.getX(), r.getCentreY());
    path.closeSubPath();
}

// A value pair of the linear modulation style as a span of [0, 1] along
// the bar's direction.
juce::Range<float> barSpan (float a, float b, float c, float e)
{
    // With equal ends there is no direction to measure along and the division below would be by
    // zero, so the span is empty.
    if (e == c)
        return {};
    // Values in 0..1 are first stretched to -1..1, then placed between the texture coordinates c
    // and e. With c = -1 and e = 1, the pair 0.25 and 0.75 gives 0.25 and 0.75; with c = 1 and e =
    // -1 it gives 0.75 and 0.25, which is why the results are ordered again.
    const float p = (2.0f * std::min (a, b) - 1.0f - c) / (e - c);
    const float q = (2.0f * std::max (a, b) - 1.0f - c) / (e - c);
    return { std::min (p, q), std::max (p, q) };
}
} // namespace

// A negative maximum counts as zero. The other sizes are taken from maxQuads, not max, which
// relies on maxQuads being declared before numQuads and data.
OpenGlMultiQuad::OpenGlMultiQuad (int max, int type, const juce::String& name)
    : OpenGlComponent (name), shaderType (type), maxQuads (std::max (0, max)), numQuads (maxQuads),
      data ((size_t) (maxQuads * kNumFloatsPerQuad), 0.0f)
{
    static const float corners[kNumVertices][2] = {
        { -1.0f, -1.0f }, { -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f }
    };
    for (int q = 0; q < maxQuads; ++q)
        for (int v = 0; v < kNumVertices; ++v)
        {
            // Vertices run bottom left, top left, top right, bottom right, and the methods that
            // address a vertex by number rely on that order. Within a vertex, floats 0-1 are the
            // position, 2-3 the pixel size, 4-5 the texture coordinate and 6-9 the shader values.
            // Quad 1's vertex 2 thus starts at 40 + 20 = 60.
            float* vertex = data.data() + q * kNumFloatsPerQuad + v * kNumFloatsPerVertex;
            vertex[4] = corners[v][0];
            vertex[5] = corners[v][1];
            // The first shader value starts at 1, so a fading fill shows at full strength until
            // its owner sets something else.
            vertex[6] = 1.0f;
        }
    setInterceptsMouseClicks (false, false);
}

// As y points upwards, (x, y) is the bottom left corner. An index out of range is ignored, and
// texture coordinates and shader values stay as they were.
void OpenGlMultiQuad::setQuad (int i, float x, float y, float w, float h)
{
    if (i < 0 || i >= maxQuads)
        return;
    float* q = data.data() + i * kNumFloatsPerQuad;
    const float xs[kNumVertices] = { x, x, x + w, x + w };
    const float ys[kNumVertices] = { y, y + h, y + h, y };
    for (int v = 0; v < kNumVertices; ++v)
    {
        q[v * kNumFloatsPerVertex] = xs[v];
        q[v * kNumFloatsPerVertex + 1] = ys[v];
    }
    dirty = true;
}

void OpenGlMultiQuad::setShaderValue (int i, float value, int valueIndex)
{
    if (i < 0 || i >= maxQuads || valueIndex < 0 || valueIndex > 3)
        return;
    // The value is repeated on the four vertices, ten floats apart: value 2 of quad 1 goes to 48,
    // 58, 68 and 78.
    for (int v = 0; v < kNumVertices; ++v)
        data[(size_t) (i * kNumFloatsPerQuad + v * kNumFloatsPerVertex + 6 + valueIndex)] = value;
    dirty = true;
}

float OpenGlMultiQuad::getShaderValue (int i, int valueIndex) const
{
    if (i < 0 || i >= maxQuads || valueIndex < 0 || valueIndex > 3)
        return 0.0f;
    // Reading the first vertex is enough, since the setter writes the same value on all four.
    return data[(size_t) (i * kNumFloatsPerQuad + 6 + valueIndex)];
}

// Gives the corners their coordinates in the same vertex order as setQuad; the range check on the
// quad is left to setVertexTexture.
void OpenGlMultiQuad::setTexturePosition (int i, float x, float y, float w, float h)
{
    const float us[kNumVertices] = { x, x, x + w, x + w };
    const float vs[kNumVertices] = { y, y + h, y + h, y };
    for (int v = 0; v < kNumVertices; ++v)
        setVertexTexture (i, v, us[v], vs[v]);
}

// The rounded corner style finds its disc's centre from these coordinates, and the linear
// modulation style its direction.
void OpenGlMultiQuad::setVertexTexture (int quad, int vertex, float u, float v)
{
    if (quad < 0 || quad >= maxQuads || vertex < 0 || vertex >= kNumVertices)
        return;
    float* p = data.data() + quad * kNumFloatsPerQuad + vertex * kNumFloatsPerVertex;
    p[4] = u;
    p[5] = v;
    dirty = true;
}

// The opposite corner's x less the first one's, so the result keeps the sign given to setQuad. The
// index must lie within the array.
float OpenGlMultiQuad::getQuadWidth (int i) const
{
    return data[(size_t) (i * kNumFloatsPerQuad + 2 * kNumFloatsPerVertex)] - getQuadX (i);
}

// Measured from vertex 0 up to vertex 1, which share the left edge.
float OpenGlMultiQuad::getQuadHeight (int i) const
{
    return data[(size_t) (i * kNumFloatsPerQuad + kNumFloatsPerVertex + 1)] - getQuadY (i);
}

// Without reset the thickness glides, closing 40% of the gap per drawn frame: from 1 towards 2 it
// goes 1.4, then 1.64.
void OpenGlMultiQuad::setThickness (float t, bool reset)
{
    targetThickness = t;
    if (reset)
        thickness = t;
}

// Without reset the alpha moves by at most 0.2 per drawn frame, so a fade from 0 to 1 takes about
// five frames.
void OpenGlMultiQuad::setAlpha (float a, bool reset)
{
    targetAlpha = a;
    if (reset)
        alpha = a;
}

void OpenGlMultiQuad::setRounding (float r)
{
    if (r != rounding)
    {
        rounding = r;
        dirty = true;
    }
}

void OpenGlMultiQuad::resized()
{
    OpenGlComponent::resized();
    // The stored pixel sizes are derived from the component's size, so they must be worked out
    // again.
    dirty = true;
}

// The early returns come before the fades are stepped, so an inactive or hidden set keeps its
// alpha and thickness where they were and resumes from there.
void OpenGlMultiQuad::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! active)
        return;
    // With a target set, the quads are laid out over that component and its visibility counts
    // instead of this one's.
    juce::Component* drawn = targetComponent != nullptr ? targetComponent : this;
    if (! drawWhenNotVisible && ! drawn->isVisible())
        return;
    if (! setViewPort (drawn, wrapper))
        return;
    juce::Graphics& g = wrapper.context;
    if (scissorComponent != nullptr)
    {
        juce::Point<int> origin;
        // The area comes back in the interface's coordinates; taking off the viewport's position
        // makes it relative to the viewport, as the quad rectangles below are.
        const auto visible = getVisibleAreaInInterface (scissorComponent, scissorComponent->getLocalBounds(), origin);
        if (! visible.isEmpty() && ! g.reduceClipRegion (visible - wrapper.viewport.getPosition()))
            return;
    }
    // Both must be zero: a set at 0 with a higher target still has to pass here, or its fade-in
    // would never begin.
    if (alpha == 0.0f && targetAlpha == 0.0f)
        return;

    const float width = (float) drawn->getWidth(), height = (float) drawn->getHeight();
    if (dirty)
    {
        dirty = false;
        for (int i = 0; i < numQuads; ++i)
        {
            // Normalised coordinates span 2 units, hence the half: a quad 0.5 wide on a 200 pixel
            // target is 50 pixels wide.
            const float w = getQuadWidth (i) * width * 0.5f, h = getQuadHeight (i) * height * 0.5f;
            for (int v = 0; v < kNumVertices; ++v)
            {
                data[(size_t) (i * kNumFloatsPerQuad + v * kNumFloatsPerVertex + 2)] = w;
                data[(size_t) (i * kNumFloatsPerQuad + v * kNumFloatsPerVertex + 3)] = h;
            }
        }
    }
    // Fades and thickness changes step on every frame drawn, whether or not
    // the frame animates the engine's values.
    (void) animate;
    // The min and max stop the step at the target, so 0.9 moves to 1.0 and not 1.1.
    alpha = alpha < targetAlpha ? std::min (targetAlpha, alpha + 0.2f) : std::max (targetAlpha, alpha - 0.2f);
    thickness += 0.4f * (targetThickness - thickness);

    const float W = (float) wrapper.viewport.getWidth(), H = (float) wrapper.viewport.getHeight();
    for (int i = 0; i < numQuads; ++i)
    {
        const float* q = data.data() + i * kNumFloatsPerQuad;
        // Vertices 0 and 2 give the two x values, and vertices 0 and 1 the two y values.
        const float x0 = q[0], y0 = q[1], x1 = q[2 * kNumFloatsPerVertex], y1 = q[kNumFloatsPerVertex + 1];
        // Maps -1..1 to pixels and flips y, so y = 1 becomes pixel 0 and y = -1 becomes H.
        // Ordering each pair first lets a quad with a negative width or height draw as well.
        const float left = (std::min (x0, x1) + 1.0f) * 0.5f * W;
        const float right = (std::max (x0, x1) + 1.0f) * 0.5f * W;
        const float top = (1.0f - std::max (y0, y1)) * 0.5f * H;
        const float bottom = (1.0f - std::min (y0, y1)) * 0.5f * H;
        // One infinite or NaN edge makes the whole sum non-finite, so a single test covers all
        // four. Quads with no area are skipped here too.
        if (! std::isfinite (left + right + top + bottom) || right - left <= 0.0f || bottom - top <= 0.0f)
            continue;
        drawQuad (g, i, { left, top, right - left, bottom - top });
    }
}

// Takes the place from r and only the style values from the array, so the quad's stored position
// plays no part. It steps no fade, and i must be a valid quad.
void OpenGlMultiQuad::drawQuad (juce::Graphics& g, int i, juce::Rectangle<float> r) const
{
    const float* q = data.data() + i * kNumFloatsPerQuad;
    const float* bottomLeft = q;
    const float m = alpha, t = thickness;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float cx = r.getCentreX(), cy = r.getCentreY();
    // Round styles take their size from the width alone and centre it vertically, so they reach
    // past r if it is wider than it is high.
    const juce::Rectangle<float> square (x, cy - w * 0.5f, w, w);
    const juce::Colour alt = altColor.getAlpha() == 0 ? color.withAlpha ((juce::uint8) 0) : altColor;
    const float s0 = bottomLeft[6];

    switch (shaderType)
    {
        case Shaders::kFadeColor:
            // A negative fade is no alpha, not one wrapped round to opaque.
            g.setColour (color.withAlpha (
                (juce::uint8) std::clamp ((int) std::lround ((float) colourAt (color, m).getAlpha() * s0), 0, 255)));
            g.fillRect (r);
            return;
        case Shaders::kCircle:
            g.setColour (colourAt (color, m));
            g.fillEllipse (cx - w * 0.5f, cy - w * 0.5f, w, w);
            return;
        case Shaders::kRing:
        case Shaders::kDiamond:
        {
            // The border is the thickness plus one pixel, at most half the width. A width of 20
            // and thickness of 2 give a border of 3 and an inner size of 14; a width of 4 leaves
            // no inside, and the shape is solid.
            const float e = std::min (t + 1.0f, w * 0.5f);
            const float d = std::max (w - 2.0f * e, 0.0f);
            const juce::Rectangle<float> inner (x + e, cy - w * 0.5f + e, d, d);
            const bool diamond = shaderType == Shaders::kDiamond;
            const juce::Colour fill = colourAt (alt, m);
            if (fill.getAlpha() != 0 && d > 0.0f)
            {
                juce::Path inside;
                if (diamond)
                    addDiamond (inside, inner);
                else
                    inside.addEllipse (inner);
                g.setColour (fill);
                g.fillPath (inside);
            }
            juce::Path ring;
            if (diamond)
            {
                addDiamond (ring, square);
                if (d > 0.0f)
                    addDiamond (ring, inner);
            }
            else
            {
                ring.addEllipse (square);
                if (d > 0.0f)
                    ring.addEllipse (inner);
            }
            // Even-odd filling turns the inner shape into a hole; under the non-zero rule, two
            // shapes wound the same way would fill solid.
            ring.setUsingNonZeroWinding (false);
            g.setColour (colourAt (color, m));
            g.fillPath (ring);
            return;
        }
        case Shaders::kRoundedCorner:
        {
            // The disc's centre is where the texture coordinates are 0.
            const float* topLeft = q + kNumFloatsPerVertex;
            const float* bottomRight = q + 3 * kNumFloatsPerVertex;
            const float u0 = bottomLeft[4], u1 = bottomRight[4];
            const float v0 = bottomLeft[5], v1 = topLeft[5];
            // Finds where the coordinate crosses 0 along each side. If u runs from 1 to 0, fx is 1
            // and the centre lies on the right edge; equal ends fall back to the left or bottom
            // edge instead of dividing by zero.
            const float fx = u1 != u0 ? (0.0f - u0) / (u1 - u0) : 0.0f;
            const float fy = v1 != v0 ? (0.0f - v0) / (v1 - v0) : 0.0f;
            const float centreX = x + fx * w, centreY = y + h - fy * h;
            juce::Path mask;
            mask.addRectangle (r);
            mask.addEllipse (centreX - w, centreY - w, 2.0f * w, 2.0f * w);
            // Under the even-odd rule the overlap of square and disc cancels out, leaving the
            // corner outside the disc. The rest of the disc, beyond the square, would be painted
            // as well, so the clip below is needed.
            mask.setUsingNonZeroWinding (false);
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (r.getSmallestIntegerContainer());
            g.setColour (colourAt (color, m));
            g.fillPath (mask);
            return;
        }
        case Shaders::kRoundedRectangle:
            g.setColour (colourAt (color, m));
            // The rounding acts as a diameter: 10 gives a radius of 5, limited to half the shorter
            // side.
            g.fillRoundedRectangle (r, std::min ({ rounding * 0.5f, w * 0.5f, h * 0.5f }));
            return;
        case Shaders::kRoundedRectangleBorder:
        {
            const float half = t * 0.5f;
            g.setColour (colourAt (color, m));
            // The stroke is centred on its outline, so the box moves in by half the thickness to
            // stay inside r. The radius shrinks by the same amount: rounding 10 and thickness 2
            // give 4, and the outer edge still curves at 5.
            g.drawRoundedRectangle (x + half, y + half, std::max (w - t, 0.0f), std::max (h - t, 0.0f),
                                    std::max (std::min ({ rounding * 0.5f, w * 0.5f, h * 0.5f }) - half, 0.0f), t);
            return;
        }
        case Shaders::kRotarySlider:
        {
            // Leaves half the stroke and half a pixel of margin: width 40 and thickness 4 give
            // 17.5, with the outer edge at 19.5.
            const float radius = w * 0.5f - t * 0.5f - 0.5f;
            const juce::Point<float> centre (cx, cy);
            drawArc (g, centre, radius, -maxArc, maxArc, t, colourAt (alt, m));
            // The value arc runs between startPos and the value's angle, whichever is lower first,
            // and is cut to the track's ends.
            const float lo = std::max (std::min (s0, startPos), -maxArc);
            const float hi = std::min (std::max (s0, startPos), maxArc);
            // Without this test, a value resting at startPos would make drawArc leave a dot.
            if (hi > lo)
                drawArc (g, centre, radius, lo, hi, t, colourAt (color, m));
            // Here thumbAmount is a fraction of the half width: 0.5 on a width of 40 draws a hand
            // reaching 10 pixels inwards from the arc.
            const float length = w * 0.5f * thumbAmount;
            if (length > 0.0f && thumbColor.getAlpha() != 0)
            {
                juce::Path hand;
                hand.startNewSubPath (onCircle (centre, radius, s0));
                hand.lineTo (onCircle (centre, radius - length, s0));
                g.setColour (colourAt (thumbColor, m));
                g.strokePath (hand,
                              juce::PathStrokeType (t, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
            }
            return;
        }
        case Shaders::kRotaryModulation:
        {
            // The hole's share of the radius: width 40 and thickness 4 give 16 / 20 = 0.8. A
            // thickness of half the width or more gives 0, a full wedge.
            const float k = w > 0.0f && (w * 0.5f - t) / (w * 0.5f) > 0.0f ? (w * 0.5f - t) / (w * 0.5f) : 0.0f;
            const float a0 = bottomLeft[6] - startPos, a1 = bottomLeft[7] - startPos;
            const float b0 = bottomLeft[8] - startPos, b1 = bottomLeft[9] - startPos;
            fillPie (g, square, a0, a1, k, opaqueAt (color, m));
            fillPie (g, square, b0, b1, k, opaqueAt (altColor, m));
            // The overlap runs from the later start to the earlier end and is painted last, over
            // both arcs: 0..1 and 0.5..1.5 share 0.5..1.
            const float lo = std::max (std::min (a0, a1), std::min (b0, b1));
            const float hi = std::min (std::max (a0, a1), std::max (b0, b1));
            if (lo < hi)
                fillPie (g, square, lo, hi, k, opaqueAt (modColor, m));
            return;
        }
        case Shaders::kHorizontalSlider:
        case Shaders::kVerticalSlider:
        {
            const bool horizontal = shaderType == Shaders::kHorizontalSlider;
            const juce::Rectangle<float> track = horizontal ? juce::Rectangle<float> (x, y + (h - t) * 0.5f, w, t)
                                                            : juce::Rectangle<float> (x + (w - t) * 0.5f, y, t, h);
            const float corner = std::min ({ rounding * 0.5f, track.getWidth() * 0.5f, track.getHeight() * 0.5f });
            // The value runs 0..1 but startPos runs -1..1, so startPos 0 is the middle. On a track
            // 100 wide, a value of 0.75 fills from 50 to 75.
            const float u = horizontal ? x + s0 * w : y + (1.0f - s0) * h;
            const float start = horizontal ? x + (startPos + 1.0f) * 0.5f * w : y + (1.0f - startPos) * 0.5f * h;
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (track, corner);
            // The fills below have square ends; clipping to the track rounds them. The thumb is
            // clipped too, so at either end only the half inside the track shows.
            g.reduceClipRegion (clip);
            g.setColour (colourAt (alt, m));
            g.fillRect (track);
            const float lo = std::min (u, start), hi = std::max (u, start);
            g.setColour (colourAt (color, m));
            if (horizontal)
                g.fillRect (juce::Rectangle<float> (lo, track.getY(), hi - lo, track.getHeight()));
            else
                g.fillRect (juce::Rectangle<float> (track.getX(), lo, track.getWidth(), hi - lo));
            if (thumbColor.getAlpha() != 0)
            {
                // The thumb is centred on the value, and here thumbAmount is its size in pixels.
                const juce::Rectangle<float> thumb =
                    horizontal
                        ? juce::Rectangle<float> (u - thumbAmount * 0.5f, track.getY(), thumbAmount, track.getHeight())
                        : juce::Rectangle<float> (track.getX(), u - thumbAmount * 0.5f, track.getWidth(), thumbAmount);
                g.setColour (colourAt (thumbColor, m));
                g.fillRoundedRectangle (
                    thumb, std::min ({ rounding * 0.5f, thumb.getWidth() * 0.5f, thumb.getHeight() * 0.5f }));
            }
            return;
        }
        case Shaders::kLinearModulation:
        {
            const float* topLeft = q + kNumFloatsPerVertex;
            const float* topRight = q + 2 * kNumFloatsPerVertex;
            const float c = topLeft[4];
            // The bar is horizontal if the texture's u changes along the top edge. Otherwise it is
            // vertical, and its fractions count from the top edge down to the bottom one.
            const bool horizontal = topRight[4] != c;
            const float e = horizontal ? topRight[4] : bottomLeft[4];
            auto bar = [&] (juce::Range<float> span) {
                // Only the part within the quad is drawn; a span wholly outside gives an empty
                // rectangle, which paints nothing.
                const auto along = span.getIntersectionWith ({ 0.0f, 1.0f });
                if (along.isEmpty())
                    return juce::Rectangle<float>();
                return horizontal ? juce::Rectangle<float> (x + along.getStart() * w, y, along.getLength() * w, h)
                                  : juce::Rectangle<float> (x, y + along.getStart() * h, w, along.getLength() * h);
            };
            const auto first = bar (barSpan (bottomLeft[6], bottomLeft[7], c, e));
            const auto second = bar (barSpan (bottomLeft[8], bottomLeft[9], c, e));
            g.setColour (opaqueAt (color, m));
            g.fillRect (first);
            g.setColour (opaqueAt (altColor, m));
            g.fillRect (second);
            const auto both = first.getIntersection (second);
            if (! both.isEmpty())
            {
                g.setColour (opaqueAt (modColor, m));
                g.fillRect (both);
            }
            return;
        }
        case Shaders::kModulationKnob:
        {
            // The alternate colour runs clockwise from the top to this angle and the main colour
            // takes the rest. A value of 0 splits the knob into halves; pi / 2 leaves the
            // alternate colour a quarter.
            const float a = kPi - s0;
            fillPie (g, square, 0.0f, a, 0.0f, colourAt (alt, m));
            fillPie (g, square, a, kTwoPi, 0.0f, colourAt (color, m));
            if (thumbColor.getAlpha() != 0)
            {
                // The stroke adds its thickness to this diameter, so the ring's outer edge is w -
                // 1 across, half a pixel inside the square.
                const float d = w - t - 1.0f;
                if (d > 0.0f)
                {
                    g.setColour (colourAt (thumbColor, m));
                    g.drawEllipse (cx - d * 0.5f, cy - d * 0.5f, d, d, t);
                }
            }
            if (modColor.getAlpha() != 0)
            {
                const float f = (float) modColor.getAlpha() / 255.0f * m;
                const juce::Colour background = getBackgroundColor();
                // A disc of the background colour goes down first, so the smaller dot has a gap
                // around it: on a width of 40 they are 19.2 and 14 across.
                g.setColour (background.withAlpha (background.getFloatAlpha() * f));
                g.fillEllipse (cx - 0.24f * w, cy - 0.24f * w, 0.48f * w, 0.48f * w);
                g.setColour (modColor.withAlpha (modColor.getFloatAlpha() * f));
                g.fillEllipse (cx - 0.175f * w, cy - 0.175f * w, 0.35f * w, 0.35f * w);
            }
            return;
        }
        default:
            g.setColour (colourAt (color, m));
            g.fillRect (r);
            return;
    }
}

//==============================================================================
OpenGlCorners::OpenGlCorners() : OpenGlMultiQuad (4, Shaders::kRoundedCorner)
{
    // Texture coordinates put each disc's centre (0, 0) at the inner corner.
    static const float textures[4][4][2] = { { { 1, 1 }, { 1, 0 }, { 0, 0 }, { 0, 1 } },
                                             { { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } },
                                             { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } },
                                             { { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } } };
    // These are set once, as setCorners moves only the positions.
    for (int q = 0; q < 4; ++q)
        for (int v = 0; v < 4; ++v)
            setVertexTexture (q, v, textures[q][v][0], textures[q][v][1]);
}

// Converts r pixels to normalised units: on a 200 x 100 widget, 10 pixels become 0.1 across and
// 0.2 up. Sizes below 1 count as 1 to avoid dividing by zero.
void OpenGlCorners::setCorners (juce::Rectangle<int> bounds, float r, bool onlyBottom)
{
    const float w = (float) std::max (1, bounds.getWidth()), h = (float) std::max (1, bounds.getHeight());
    const float rw = 2.0f * r / w, rh = 2.0f * r / h;
    setQuad (0, -1.0f, -1.0f, rw, rh);
    setQuad (1, -1.0f, 1.0f - rh, rw, rh);
    setQuad (2, 1.0f - rw, 1.0f - rh, rw, rh);
    setQuad (3, 1.0f - rw, -1.0f, rw, rh);
    if (onlyBottom)
    {
        // The render pass skips quads with no area. All four squares are placed above on each
        // call, so a later call without onlyBottom brings these back.
        setQuad (1, -2.0f, -2.0f, 0.0f, 0.0f);
        setQuad (2, -2.0f, -2.0f, 0.0f, 0.0f);
    }
}
} // namespace brvl_lumaro
