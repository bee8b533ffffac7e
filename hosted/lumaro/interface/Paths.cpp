/*
 * Builds every icon as filled geometry. Point lists become open lines or closed polygons, lines
 * are turned into outlines by a stroke, and marks without area are appended to fix the bounds the
 * result will be fitted by. The order matters: marks go in after stroking, so they are never
 * widened into visible shapes. The icon functions depend on nothing but their arguments and return
 * a new path by value; the one object kept between calls is the constant chevron stroke.
 */
#include "hosted/lumaro/interface/Paths.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace brvl_lumaro
{
namespace
{
using Point = juce::Point<float>;

// Joins the points in order and leaves the line open. The first point must start the sub-path,
// because a JUCE path that begins with lineTo starts from (0, 0) and would gain a stray edge. An
// empty list gives an empty path.
juce::Path polyline (std::initializer_list<Point> points)
{
    juce::Path p;
    bool first = true;
    for (const Point& q : points)
    {
        if (first)
            p.startNewSubPath (q);
        else
            p.lineTo (q);
        first = false;
    }
    return p;
}

juce::Path polygon (std::initializer_list<Point> points)
{
    juce::Path p = polyline (points);
    p.closeSubPath();
    return p;
}

// Rounded ends reach half the width past the end points, butt ends stop flat on them; callers pass
// butt where a line must not grow into a gap or a neighbouring shape.
juce::PathStrokeType strokeOf (float width, bool butt = false)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, butt ? juce::PathStrokeType::butt : juce::PathStrokeType::rounded);
}

void addStroke (juce::Path& into, const juce::Path& line, float width, bool butt = false)
{
    // The stroker clears its destination before writing, so the outline is made in a path of its
    // own and then appended; stroking straight into the icon would erase what it already holds.
    juce::Path outline;
    strokeOf (width, butt).createStrokedPath (outline, line);
    into.addPath (outline);
}

// Only the last point of the line gets a head, since the start head has zero width and length. The
// order of the points therefore decides which way the arrow points.
void addArrowStroke (juce::Path& into, const juce::Path& line, float width, bool butt = false, float headWidth = 0.4f)
{
    juce::Path outline;
    strokeOf (width, butt).createStrokeWithArrowheads (outline, line, 0.0f, 0.0f, headWidth, 0.26f);
    into.addPath (outline);
}

// Zero-length segments that pin the bounds.
void addMarks (juce::Path& into, std::initializer_list<Point> points, float thickness = 0.2f)
{
    // A mark fills no area, yet its point counts towards the path's bounds.
    for (const Point& q : points)
        into.addLineSegment ({ q, q }, thickness);
}

void addCorners (juce::Path& into, float thickness = 0.2f) { addMarks (into, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, thickness); }

// Strokes all sub-paths of the line in one go and adds the marks afterwards. With no marks the
// bounds are simply those of the outline.
juce::Path strokedIcon (const juce::Path& line, float width, std::initializer_list<Point> marks, float markThickness = 0.2f,
                        bool butt = false)
{
    juce::Path p;
    addStroke (p, line, width, butt);
    addMarks (p, marks, markThickness);
    return p;
}

const juce::PathStrokeType& chevronStroke()
{
    // Made on the first call and shared by both chevrons; it is constant, so sharing it carries no
    // state between them.
    static const juce::PathStrokeType stroke = strokeOf (0.1f);
    return stroke;
}

juce::Path chevron (float fromX, float tipX)
{
    juce::Path p;
    chevronStroke().createStrokedPath (p, polyline ({ { fromX, 0.3f }, { tipX, 0.5f }, { fromX, 0.7f } }));
    // The stroke alone covers about x 0.3 to 0.7 and y 0.25 to 0.75; without the corners, fitting
    // would blow it up to roughly twice its intended size.
    addCorners (p);
    return p;
}

// Three horizontal lines, each thickness lying half above and half below its y. All values share
// the unit of size, so the same code serves the unit box and whole pixels.
juce::Path menuLines (float inset, float thickness, float gap, float centre, float size)
{
    juce::Path p;
    for (float y : { centre - gap, centre, centre + gap })
        p.addLineSegment ({ inset, y, size - inset, y }, thickness);
    return p;
}
} // namespace

namespace Paths
{
// One full sine period, centred in a box of 1701 units instead of the unit box; the marks use the
// same box, so fitting by bounds hides the difference.
juce::Path logo()
{
    constexpr float box = 1701.0f;
    juce::Path wave;
    for (int i = 0; i <= 64; ++i)
    {
        const float t = (float) i / 64.0f;
        // y grows downwards, so subtracting the sine makes the wave rise first: at t = 0.25 the
        // point is at 0.38 of the box across and 0.33 down.
        const Point q { (t * 0.48f + 0.26f) * box, (0.5f - std::sin (juce::MathConstants<float>::twoPi * t) * 0.17f) * box };
        if (i == 0)
            wave.startNewSubPath (q);
        else
            wave.lineTo (q);
    }
    juce::Path p;
    addStroke (p, wave, 119.07f);
    addMarks (p, { { 0.0f, 0.0f }, { box, box } });
    return p;
}

juce::Path prev() { return chevron (0.65f, 0.35f); }
juce::Path next() { return chevron (0.35f, 0.65f); }

void addUnitBoxCorners (juce::Path& path, float thickness) { addCorners (path, thickness); }

juce::Path dragArrows()
{
    // Drawn in a 640-unit box: a disc at the centre and four arrowheads with
    // rounded corners pointing away from it. The upward one spans x 240 to
    // 400 with its base at y 148 and its tip at y 40; the others are it
    // turned by quarters about the centre.
    constexpr float box = 640.0f, c = 320.0f, round = 12.0f;
    juce::Path p;
    p.addEllipse (c - 80.0f, c - 80.0f, 160.0f, 160.0f);
    // The head is the triangle within it by the corner radius, widened by a
    // disc of that radius: its outline keeps the triangle's edges and lies
    // exactly on the head's extremes.
    const Point tip { c, 40.0f + round }, right { 400.0f - round, 148.0f - round }, left { 240.0f + round, 148.0f - round };
    // Directions as the arcs take them, clockwise from straight up: the
    // outward normal of the right edge, straight down, and the left edge's.
    const float toRight = std::atan2 (right.y - tip.y, right.x - tip.x), down = juce::MathConstants<float>::pi;
    // The left normal mirrors the right one: toRight is about 51 degrees here, which makes toLeft
    // about 309.
    const float toLeft = juce::MathConstants<float>::twoPi - toRight;
    juce::Path head;
    // Taking a full turn off the start lets the arc run from about -51 to 51 degrees over the top;
    // from 309 it would sweep back through the bottom. Only this arc starts a sub-path: the next
    // two are joined to it by straight lines, which are the head's edges, and closing adds the
    // last edge.
    head.addCentredArc (tip.x, tip.y, round, round, 0.0f, toLeft - juce::MathConstants<float>::twoPi, toRight, true);
    head.addCentredArc (right.x, right.y, round, round, 0.0f, toRight, down);
    head.addCentredArc (left.x, left.y, round, round, 0.0f, down, toLeft);
    head.closeSubPath();
    for (int quarter = 0; quarter < 4; ++quarter)
        p.addPath (head, juce::AffineTransform::rotation ((float) quarter * juce::MathConstants<float>::halfPi, c, c));
    // Lines of no width that keep the whole box inside the bounds.
    for (const auto& [from, to] : { std::pair<Point, Point> { { 0.0f, 0.0f }, { 0.0f, 1.54f } },
                                    { { 0.0f, 10.0f }, { 0.0f, 11.54f } },
                                    { { 0.0f, 0.0f }, { 0.0f, 1.0f } },
                                    { { box, box }, { box, box + 1.0f } } })
    {
        // The last pair ends one unit below the box, so the finished bounds are 640 wide and 641
        // high.
        p.startNewSubPath (from);
        p.lineTo (to);
    }
    return p;
}

juce::Path menu()
{
    juce::Path p = menuLines (0.2f, 0.05f, 0.2f, 0.5f, 1.0f);
    addCorners (p);
    return p;
}

// Sizes the lines in whole pixels so their edges fall on pixel boundaries when drawn unscaled. A
// width of 24 gives inset 5, thickness 1, gap 4 and centre 12.5: the lines sit at y 8.5, 12.5 and
// 16.5 and each covers exactly one row.
juce::Path menuSnapped (int width)
{
    const int inset = juce::roundToInt (0.2f * (float) width);
    // The product truncates to 0 at small widths (0.96 at 24), which would make the lines vanish
    // without the minimum of 1.
    const int thickness = std::max (1, (int) (0.04f * (float) width));
    const int gap = (int) (0.2f * (float) width);
    // An odd thickness needs its centre in the middle of a pixel, an even one on a boundary.
    const float centre = (float) (width / 2) + (thickness % 2 == 1 ? 0.5f : 0.0f);
    juce::Path p = menuLines ((float) inset, (float) thickness, (float) gap, centre, (float) width);
    addMarks (p, { { 0.0f, 0.0f }, { (float) width, (float) width } });
    return p;
}

juce::Path exitX()
{
    juce::Path line = polyline ({ { 0.25f, 0.25f }, { 0.75f, 0.75f } });
    // Added as a separate sub-path; carrying on the first line would draw an edge between the two
    // diagonals.
    line.addPath (polyline ({ { 0.25f, 0.75f }, { 0.75f, 0.25f } }));
    return strokedIcon (line, 0.03f, { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
}

juce::Path keyboard()
{
    juce::Path p;
    p.addPath (polygon ({ { 0.24f, 0.35f }, { 0.24f, 0.65f }, { 0.41f, 0.65f }, { 0.41f, 0.5f }, { 0.35f, 0.5f }, { 0.35f, 0.35f } }));
    p.addPath (polygon ({ { 0.48f, 0.35f }, { 0.52f, 0.35f }, { 0.52f, 0.5f }, { 0.58f, 0.5f }, { 0.58f, 0.65f }, { 0.42f, 0.65f },
                          { 0.42f, 0.5f }, { 0.48f, 0.5f } }));
    p.addPath (polygon ({ { 0.65f, 0.35f }, { 0.76f, 0.35f }, { 0.76f, 0.65f }, { 0.59f, 0.65f }, { 0.59f, 0.5f }, { 0.65f, 0.5f } }));
    // Marks at 0.2 and 0.8 frame the keys more tightly than the unit corners would: the shape is
    // 0.52 wide in a frame of 0.6, so it fills most of the target.
    addMarks (p, { { 0.2f, 0.2f }, { 0.8f, 0.8f } }, 0.01f);
    return p;
}

juce::Path save()
{
    juce::Path line = polyline ({ { 0.5f, 0.25f }, { 0.5f, 0.6f } });
    line.addPath (polyline ({ { 0.35f, 0.45f }, { 0.5f, 0.6f }, { 0.65f, 0.45f } }));
    line.addPath (polyline ({ { 0.25f, 0.5f }, { 0.2f, 0.5f }, { 0.2f, 0.75f }, { 0.8f, 0.75f }, { 0.8f, 0.5f }, { 0.75f, 0.5f } }));
    return strokedIcon (line, 0.05f, { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
}

juce::Path loop()
{
    juce::Path p;
    // Runs clockwise and stops at x 0.61, just short of its start at 0.68, so the head points at
    // the line's own beginning.
    addArrowStroke (p, polyline ({ { 0.68f, 0.3f }, { 0.85f, 0.3f }, { 0.85f, 0.7f }, { 0.15f, 0.7f }, { 0.15f, 0.3f }, { 0.61f, 0.3f } }), 0.12f);
    addCorners (p);
    return p;
}

juce::Path bounce()
{
    juce::Path p;
    // Two lines from the centre, because an arrow stroke puts a head on one end only; their flat
    // ends meet at x 0.5.
    addArrowStroke (p, polyline ({ { 0.5f, 0.5f }, { 0.0f, 0.5f } }), 0.12f, true);
    addArrowStroke (p, polyline ({ { 0.5f, 0.5f }, { 1.0f, 0.5f } }), 0.12f, true);
    addCorners (p);
    return p;
}

juce::Path stereo()
{
    juce::Path p;
    p.addEllipse (0.4f, 0.4f, 0.2f, 0.2f);
    addArrowStroke (p, polyline ({ { 0.3f, 0.5f }, { 0.0f, 0.5f } }), 0.12f);
    addArrowStroke (p, polyline ({ { 0.7f, 0.5f }, { 1.0f, 0.5f } }), 0.12f);
    addCorners (p);
    return p;
}

juce::Path randomPhase()
{
    juce::Path p;
    // The heads lie 0.4 apart in y, so the narrower 0.35 keeps 0.05 between them where the default
    // width would make them touch.
    addArrowStroke (p, polyline ({ { 0.1f, 0.7f }, { 0.25f, 0.7f }, { 0.55f, 0.3f }, { 0.95f, 0.3f } }), 0.12f, true, 0.35f);
    // The falling line is cut between (0.325, 0.4) and (0.475, 0.6), both on its slope, so it
    // seems to pass beneath the rising one. Butt ends keep that gap open.
    addStroke (p, polyline ({ { 0.1f, 0.3f }, { 0.25f, 0.3f }, { 0.325f, 0.4f } }), 0.12f, true);
    addArrowStroke (p, polyline ({ { 0.475f, 0.6f }, { 0.55f, 0.7f }, { 0.95f, 0.7f } }), 0.12f, true, 0.35f);
    addCorners (p);
    return p;
}

juce::Path pencil()
{
    juce::Path p = polygon ({ { 0.22f, 0.78f }, { 0.36f, 0.78f }, { 0.675f, 0.465f }, { 0.535f, 0.325f }, { 0.22f, 0.64f } });
    p.addPath (polygon ({ { 0.64f, 0.22f }, { 0.78f, 0.36f }, { 0.696f, 0.444f }, { 0.556f, 0.304f } }));
    addCorners (p);
    return p;
}

juce::Path halfSinCurve()
{
    juce::Path curve;
    curve.startNewSubPath (0.285f, 0.76f);
    for (int k = 1; k <= 16; ++k)
    {
        const float t = (float) k / 16.0f;
        // Runs from 0 to 1 and is flat at both ends, so the curve leaves and reaches the rings
        // horizontally; k = 8 gives 0.5, the middle of the box.
        const float a = 0.5f + 0.5f * std::sin ((t - 0.5f) * juce::MathConstants<float>::pi);
        curve.lineTo (0.285f + 0.43f * t, 0.76f - 0.52f * a);
    }
    juce::Path p;
    // The curve ends on the centre line of each ring's stroke. Rounded ends would reach 0.05
    // further and poke into the holes, which begin 0.04 further on.
    addStroke (p, curve, 0.1f, true);
    juce::Path rings;
    rings.addEllipse (0.805f - 0.09f, 0.24f - 0.09f, 0.18f, 0.18f);
    rings.addEllipse (0.195f - 0.09f, 0.76f - 0.09f, 0.18f, 0.18f);
    addStroke (p, rings, 0.08f);
    addCorners (p);
    return p;
}

juce::Path paintBrush()
{
    juce::Path p = polygon ({ { 0.15f, 0.85f }, { 0.23f, 0.85f }, { 0.385f, 0.695f }, { 0.625f, 0.675f }, { 0.325f, 0.375f },
                              { 0.305f, 0.615f }, { 0.15f, 0.77f } });
    p.addPath (polygon ({ { 0.55f, 0.15f }, { 0.85f, 0.45f }, { 0.67f, 0.63f }, { 0.37f, 0.33f } }));
    addCorners (p);
    return p;
}

juce::Path lowPass (float strokeWidth)
{
    // Only the top is pinned, at y 0.2; the other sides follow the stroke, so at width 0.1 the
    // rounded ends take the bounds to x -0.05 and 1.05.
    return strokedIcon (polyline ({ { 1.0f, 0.8f }, { 0.7f, 0.3f }, { 0.5f, 0.5f }, { 0.0f, 0.5f } }), strokeWidth, { { 1.0f, 0.2f } });
}

juce::Path highPass() { return highPassOfWidth (0.1f); }

juce::Path highPassOfWidth (float strokeWidth)
{
    return strokedIcon (polyline ({ { 0.0f, 0.8f }, { 0.3f, 0.3f }, { 0.5f, 0.5f }, { 1.0f, 0.5f } }), strokeWidth, { { 1.0f, 0.2f } });
}

juce::Path midBand()
{
    return strokedIcon (polyline ({ { 0.0f, 0.8f }, { 1.0f / 3.0f, 0.6f }, { 0.5f, 0.25f }, { 2.0f / 3.0f, 0.6f }, { 1.0f, 0.8f } }), 0.1f,
                        { { 1.0f, 0.2f } });
}

juce::Path leftArrow()
{
    juce::Path line = polyline ({ { 1.0f, 0.5f }, { 0.0f, 0.5f } });
    line.addPath (polyline ({ { 0.0f, 0.5f }, { 1.0f / 3.0f, 1.0f / 6.0f } }));
    line.addPath (polyline ({ { 0.0f, 0.5f }, { 1.0f / 3.0f, 5.0f / 6.0f } }));
    // No marks: the arrow fills whatever rectangle it is fitted to. The three lines share the tip,
    // where their rounded ends merge.
    return strokedIcon (line, 0.1f, {});
}

juce::Path rightArrow()
{
    juce::Path line = polyline ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } });
    line.addPath (polyline ({ { 1.0f, 0.5f }, { 2.0f / 3.0f, 1.0f / 6.0f } }));
    line.addPath (polyline ({ { 1.0f, 0.5f }, { 2.0f / 3.0f, 5.0f / 6.0f } }));
    return strokedIcon (line, 0.1f, {});
}

juce::Path bandPeak()
{
    // The marks lie evenly about y 0.5 and outside the stroke, which keeps the middle line centred
    // after fitting.
    return strokedIcon (polyline ({ { 0.0f, 0.5f }, { 1.0f / 3.0f, 0.75f }, { 0.5f, 0.25f }, { 2.0f / 3.0f, 0.75f }, { 1.0f, 0.5f } }), 0.1f,
                        { { 1.0f, 0.15f }, { 1.0f, 0.85f } }, 0.1f);
}

juce::Path comb()
{
    juce::Path line;
    line.startNewSubPath (0.0f, 0.5f);
    // Odd steps go down to 0.75 and even ones up to 0.25, so the eleven inner points begin and end
    // low, between end points at mid height.
    for (int k = 1; k < 12; ++k)
        line.lineTo ((float) k / 12.0f, k % 2 == 1 ? 0.75f : 0.25f);
    line.lineTo (1.0f, 0.5f);
    return strokedIcon (line, 0.1f, { { 1.0f, 0.15f }, { 1.0f, 0.85f } }, 0.1f);
}

juce::Path notch()
{
    return strokedIcon (polyline ({ { 0.0f, 0.4f }, { 1.0f / 3.0f, 0.4f }, { 0.5f, 0.8f }, { 2.0f / 3.0f, 0.4f }, { 1.0f, 0.4f } }), 0.1f,
                        { { 1.0f, 0.2f } }, 0.1f);
}

juce::Path peak()
{
    // With the mark at 0.2 and the stroke's lower edge at 0.85, this has the same bounds as the
    // notch, so exchanging the two does not shift the icon.
    return strokedIcon (polyline ({ { 0.0f, 0.8f }, { 1.0f / 3.0f, 0.8f }, { 0.5f, 0.4f }, { 2.0f / 3.0f, 0.8f }, { 1.0f, 0.8f } }), 0.1f,
                        { { 1.0f, 0.2f } }, 0.1f);
}

juce::Path wideBand()
{
    return strokedIcon (polyline ({ { 0.0f, 0.8f }, { 1.0f / 3.0f, 0.4f }, { 2.0f / 3.0f, 0.4f }, { 1.0f, 0.8f } }), 0.1f, { { 1.0f, 0.2f } },
                        0.1f);
}
} // namespace Paths
} // namespace brvl_lumaro
