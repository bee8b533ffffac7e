/*
 * Keeps an editable list of bent segments and draws it into a lookup table, which a second thread
 * can read while the shape is edited. Edits change points and powers; render() then turns them
 * into the table through curve(), and publish() copies the table and the linear flag into a spare
 * buffer and swaps it in atomically. The add and remove methods and the plain setters do not
 * redraw, so the caller must follow them with render(). Point heights count downward: y = 1 is
 * stored as 0 in the table. Editing belongs to one thread and the acquiring calls to one other.
 */
#include "hosted/lumaro/state/LineGenerator.h"

#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Uses e^v = 2^(v * log2 e), with 1.442695 as log2 e: v = 1 gives 2^1.442695, about 2.718. The
// argument is widened to a poly_float and one element is taken back.
float fastExp (float v) { return rozoz::fastPow2 (rozoz::poly_float (v * 1.442695f))[0]; }
} // namespace

// Points and powers get their full 100 entries at once, so later edits never resize them. At least
// two samples are needed because render() divides by resolution - 1.
LineGenerator::LineGenerator (int res)
    : points ((size_t) kMaxPoints), powers ((size_t) kMaxPoints, 0.0f), resolution (std::max (2, res)),
      table ((size_t) std::max (2, res) + 3, 0.0f)
{
    // The buffers must have the table's length before initLinear(), whose render already publishes
    // into them.
    for (auto& copy : copies)
        copy.assign (table.size(), 0.0f);
    initLinear();
}

// The hand-over state is not copied: the new object starts with its own buffers and indices, and
// publish() makes the copied table available to its reader.
LineGenerator::LineGenerator (const LineGenerator& other)
    : name (other.name), lastFile (other.lastFile), points (other.points), powers (other.powers),
      numPoints (other.numPoints), resolution (other.resolution), table (other.table), smooth (other.smooth),
      linear (other.linear), loop (other.loop), renderCount (other.renderCount)
{
    for (auto& copy : copies)
        copy.assign (table.size(), 0.0f);
    publish();
}

LineGenerator& LineGenerator::operator= (const LineGenerator& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    lastFile = other.lastFile;
    points = other.points;
    powers = other.powers;
    numPoints = other.numPoints;
    smooth = other.smooth;
    linear = other.linear;
    loop = other.loop;
    // Counts as a new render even when the table is merely copied below.
    renderCount = other.renderCount + 1;
    if (other.resolution == resolution)
        table = other.table;
    else
    {
        // A different size is rendered at this generator's own: the copies
        // the audio thread may be reading never change size.
        render();
        return *this;
    }
    publish();
    return *this;
}

// Writer's half of the exchange. The back buffer belongs to the writer alone, so it is filled
// without a lock. On the first call back is 0 and middle 2: middle becomes 4 (buffer 0, marked
// fresh) and back becomes 2.
void LineGenerator::publish()
{
    std::vector<float>& target = copies[(size_t) back];
    std::copy (table.begin(), table.end(), target.begin());
    copyLinear[(size_t) back] = linear;
    // The release half makes the finished buffer visible before its index. Masking with 3 drops
    // the fresh mark; if the reader never took the previous table, that buffer simply comes back
    // for reuse.
    back = middle.exchange (back | kFresh, std::memory_order_acq_rel) & 3;
    publishCount.fetch_add (1, std::memory_order_relaxed);
}

// Reader's half. The front index goes back without the fresh mark, so an unchanged table is not
// swapped again. Since publishedCubicValueAt and isPublishedLinear also come through here, either
// can retire a table pointer obtained earlier.
LineGenerator::Published LineGenerator::acquirePublished() const noexcept
{
    if ((middle.load (std::memory_order_acquire) & kFresh) != 0)
        front = middle.exchange (front, std::memory_order_acq_rel) & 3;
    return { copies[(size_t) front].data(), copyLinear[(size_t) front] };
}

float LineGenerator::publishedCubicValueAt (float position) const noexcept
{
    return cubicValueIn (acquirePublished().table, resolution, position);
}

// The line falls from y = 1 to y = 0, so the table rises from 0 to 1. The flags are set before
// render() because it publishes the linear flag and curve() reads smooth.
void LineGenerator::initLinear()
{
    points[0] = { 0.0f, 1.0f };
    points[1] = { 1.0f, 0.0f };
    powers[0] = powers[1] = 0.0f;
    numPoints = 2;
    linear = true;
    name = "Linear";
    smooth = false;
    render();
}

void LineGenerator::initTriangle()
{
    points[0] = { 0.0f, 1.0f };
    points[1] = { 0.5f, 0.0f };
    points[2] = { 1.0f, 1.0f };
    powers[0] = powers[1] = powers[2] = 0.0f;
    numPoints = 3;
    linear = false;
    name = "Triangle";
    smooth = false;
    render();
}

// Maps progress along a segment to its bent progress. Power 2 at t = 0.5 gives (2.718 - 1) /
// (7.389 - 1), about 0.27; power -2 gives about 0.73.
float LineGenerator::curve (float t, float power) const
{
    if (smooth)
        t = 0.5f + 0.5f * std::sin ((t - 0.5f) * 3.1415927f);
    // Near zero power the quotient tends to 0 / 0, so such segments stay straight.
    if (std::abs (power) >= 0.01f)
        t = (fastExp (power * t) - 1.0f) / (fastExp (power) - 1.0f);
    return std::clamp (t, 0.0f, 1.0f);
}

float LineGenerator::getValueBetweenPoints (float x, int from, int to) const
{
    const Point a = points[(size_t) from], b = points[(size_t) to];
    const float width = b.x - a.x;
    // Two points at the same x form a step: take the later height and avoid dividing by zero.
    if (width <= 0.0f)
        return b.y;
    const float t = curve ((x - a.x) / width, powers[(size_t) from]);
    return a.y + t * (b.y - a.y);
}

// Gives the point-side height, not the flipped table value. Where two points share an x, the
// earlier segment answers; an x outside all segments gets the last point's height.
float LineGenerator::getValueAtX (float x) const
{
    for (int i = 0; i < numPoints - 1; ++i)
        if (points[(size_t) i].x <= x && x <= points[(size_t) i + 1].x)
            return getValueBetweenPoints (x, i, i + 1);
    return points[(size_t) numPoints - 1].y;
}

float LineGenerator::valueAtPhase (float phase) const
{
    const float p = (float) resolution * std::clamp (std::isnan (phase) ? 0.0f : phase, 0.0f, 1.0f);
    const int i = std::min ((int) p, resolution);
    return table[(size_t) i + 1] + (table[(size_t) std::min (i + 2, resolution + 2)] - table[(size_t) i + 1]) * (p - (float) i);
}

void LineGenerator::render()
{
    ++renderCount;
    Point last = points[0], current = points[0];
    float power = 0.0f;
    int index = 0;
    for (int i = 0; i < resolution; ++i)
    {
        const float x = (float) i / (float) (resolution - 1);
        // Stays at 1 when both ends share an x, which selects the current point's height without a
        // division.
        float t = current.x > last.x ? (x - last.x) / (current.x - last.x) : 1.0f;
        t = curve (t, power);
        table[(size_t) i + 1] = 1.0f - (last.y + t * (current.y - last.y));
        // Runs after the sample is written, so t can pass 1 at a crossing and curve() clamps it. A
        // loop, not a single step, because several points may lie between two samples.
        while (x > current.x && index < numPoints)
        {
            power = powers[(size_t) index];
            ++index;
            last = current;
            current = points[(size_t) (index % numPoints)];
            if (index >= numPoints)
            {
                // Past the last point the target is the first point one period later, bent by the
                // last point's power. With points at 0 and 0.8, this closing segment runs from 0.8
                // to 1.
                current.x += 1.0f;
                break;
            }
        }
    }
    if (loop)
    {
        table[0] = table[(size_t) resolution];
        table[(size_t) resolution + 1] = table[1];
        table[(size_t) resolution + 2] = table[2];
    }
    else
    {
        table[0] = table[1];
        table[(size_t) resolution + 1] = table[(size_t) resolution + 2] = table[(size_t) resolution];
    }
    publish();
}

void LineGenerator::addPoint (int index, Point p)
{
    if (numPoints >= kMaxPoints || index < 0 || index > numPoints)
        return;
    // Shifts from the end downward so that no entry is overwritten before it has moved.
    for (int i = numPoints; i > index; --i)
    {
        points[(size_t) i] = points[(size_t) i - 1];
        powers[(size_t) i] = powers[(size_t) i - 1];
    }
    ++numPoints;
    points[(size_t) index] = p;
    powers[(size_t) index] = 0.0f;
    checkLineIsLinear();
}

// The index is the slot the new point takes, between index - 1 and the point now there. Its height
// comes from the bent segment: on the default line, index 1 adds (0.5, 0.5).
void LineGenerator::addMiddlePoint (int index)
{
    if (index < 1 || index >= numPoints)
        return;
    const float x = 0.5f * (points[(size_t) index - 1].x + points[(size_t) index].x);
    addPoint (index, { x, getValueBetweenPoints (x, index - 1, index) });
}

void LineGenerator::removePoint (int index)
{
    // Two points always remain, so a removal cannot leave the shape without a segment.
    if (numPoints <= 2 || index < 0 || index >= numPoints)
        return;
    --numPoints;
    for (int i = index; i < numPoints; ++i)
    {
        points[(size_t) i] = points[(size_t) i + 1];
        powers[(size_t) i] = powers[(size_t) i + 1];
    }
    checkLineIsLinear();
}

void LineGenerator::flipVertical()
{
    for (int i = 0; i < numPoints; ++i)
        points[(size_t) i].y = 1.0f - points[(size_t) i].y;
    render();
    checkLineIsLinear();
}

void LineGenerator::flipHorizontal()
{
    // Copies on the stack: an edit never takes from the heap.
    std::array<Point, kMaxPoints> oldPoints;
    std::array<float, kMaxPoints> oldPowers;
    std::copy (points.begin(), points.begin() + numPoints, oldPoints.begin());
    std::copy (powers.begin(), powers.begin() + numPoints, oldPowers.begin());
    for (int i = 0; i < numPoints; ++i)
    {
        // Reading backwards keeps x ascending after the mirroring, which the segment search and
        // render() rely on.
        const Point p = oldPoints[(size_t) (numPoints - 1 - i)];
        points[(size_t) i] = { 1.0f - p.x, p.y };
    }
    // Powers belong to segments, so they reverse among the segments and change sign, as a bend
    // seen from its other end is the opposite one. Segment powers 2 and 5 become -5 and -2.
    for (int i = 0; i < numPoints - 1; ++i)
        powers[(size_t) i] = -oldPowers[(size_t) (numPoints - 2 - i)];
    render();
    checkLineIsLinear();
}

void LineGenerator::checkLineIsLinear()
{
    // Exact comparison is intended to match just the shape initLinear() sets; the same line with
    // any bend, or falling the other way, does not count.
    linear = ! smooth && numPoints == 2 && powers[0] == 0.0f && points[0].x == 0.0f && points[0].y == 1.0f
             && points[1].x == 1.0f && points[1].y == 0.0f;
    // The engine reads the flag with the table: a flag settled after the
    // render (as a flip settles it) is handed over at once with that table.
    publish();
}

// Coordinates go into one flat list, x before y: the default line gives points 0, 1, 1, 0 and
// powers 0, 0. The loop flag and last file are not stored.
nlohmann::json LineGenerator::stateToJson() const
{
    nlohmann::json data;
    nlohmann::json pointList = nlohmann::json::array(), powerList = nlohmann::json::array();
    for (int i = 0; i < numPoints; ++i)
    {
        pointList.push_back ((double) points[(size_t) i].x);
        pointList.push_back ((double) points[(size_t) i].y);
        powerList.push_back ((double) powers[(size_t) i]);
    }
    data["points"] = pointList;
    data["powers"] = powerList;
    data["num_points"] = numPoints;
    data["name"] = name;
    data["smooth"] = smooth;
    return data;
}

bool LineGenerator::isValidJson (const nlohmann::json& data)
{
    // The contains tests must come first, since indexing a const JSON object with an absent key is
    // undefined.
    return data.is_object() && data.contains ("num_points") && data.contains ("points") && data.contains ("powers")
           && data["points"].is_array() && data["powers"].is_array();
}

bool LineGenerator::jsonToState (const nlohmann::json& data)
{
    if (! isValidJson (data) || ! data["num_points"].is_number())
        return false;
    const auto& pointList = data["points"];
    const auto& powerList = data["powers"];
    // A count written as a float is read as the whole number it holds.
    const double countValue = data["num_points"].get<double>();
    // Written as a negated <= so that NaN fails too, and done before the cast, which is undefined
    // for values beyond the integer's range.
    if (! (std::abs (countValue) <= (double) kMaxPoints + 1.0))
        return false;
    const int64_t count = (int64_t) countValue;
    // One point per stored power is read (at most the 100 the shape holds);
    // points in use beyond those keep what they were. Refused: a count past
    // 100 (it would read past the shape's points), none at all (every
    // reader of the shape takes its last point, which would lie before the
    // first), and a power without its two coordinates (the shape would load
    // half way). A single point is the closing segment alone.
    const int64_t stored = std::min ((int64_t) powerList.size(), (int64_t) kMaxPoints);
    if (count < 1 || count > kMaxPoints || (int64_t) pointList.size() < 2 * stored)
        return false;
    std::vector<Point> newPoints ((size_t) stored);
    std::vector<float> newPowers ((size_t) stored);
    for (int64_t i = 0; i < stored; ++i)
    {
        const auto& x = pointList[(size_t) (2 * i)];
        const auto& y = pointList[(size_t) (2 * i + 1)];
        const auto& p = powerList[(size_t) i];
        if (! x.is_number() || ! y.is_number() || ! p.is_number())
            return false;
        // Points and powers are kept as stored, also outside the unit square
        // and past the bends the editor drags; only values far beyond any
        // shape are refused (near the float range their differences
        // overflow and the table fills with NaN).
        const double xv = x.get<double>(), yv = y.get<double>(), pv = p.get<double>();
        constexpr double largest = 1.0e30;
        if (! (std::abs (xv) <= largest) || ! (std::abs (yv) <= largest) || ! (std::abs (pv) <= largest))
            return false;
        newPoints[(size_t) i] = { (float) xv, (float) yv };
        newPowers[(size_t) i] = (float) pv;
    }
    std::string newName;
    if (data.contains ("name"))
    {
        if (! data["name"].is_string())
            return false;
        newName = data["name"].get<std::string>();
    }
    bool newSmooth = false;
    if (data.contains ("smooth"))
    {
        if (! data["smooth"].is_boolean())
            return false;
        newSmooth = data["smooth"].get<bool>();
    }
    // Every check has passed by now; members change only from here, which is how a refused
    // document leaves the shape as it was.
    numPoints = (int) count;
    for (size_t i = 0; i < newPoints.size(); ++i)
    {
        points[i] = newPoints[i];
        powers[i] = newPowers[i];
    }
    name = newName;
    smooth = newSmooth;
    checkLineIsLinear();
    render();
    return true;
}
float LineGenerator::cubicValueAt (float x) const { return cubicValueIn (table.data(), resolution, x); }

// Reads four neighbours, b[i] to b[i + 3], with weights that sum to 1. With r = 2048 and x = 0.3,
// s is 614.4, i is 614 and t is 0.4.
float LineGenerator::cubicValueIn (const float* b, int r, float x) noexcept
{
    float s = x * (float) r;
    // NaN fails the comparison and so reads position 0.
    s = s >= 0.0f ? std::min (s, (float) r) : 0.0f;
    // Capped at r - 1 so that b[i + 3] is at most the last guard, b[r + 2]. At x = 1 this makes t
    // = 1, where all the weight falls on b[r + 1].
    const int i = std::min ((int) std::nearbyint (s), r - 1);
    const float t = s - (float) i, t2 = t * t, t3 = t2 * t;
    return b[i] * (t2 - 0.5f * t3 - 0.5f * t) + b[i + 1] * (1.5f * t3 - 2.5f * t2 + 1.0f)
         + b[i + 2] * (2.0f * t2 + 0.5f * t - 1.5f * t3) + b[i + 3] * (0.5f * t3 - 0.5f * t2);
}
} // namespace brvl_lumaro
