/*
 * Builds three fixed sets of piecewise-linear curves, for LFO shapes, envelope loops and performer
 * steps, and reads values from them. The helpers in the unnamed namespace turn formulas into point
 * lists sorted by x over 0..1. Each set is a function-local static, built on the first call and
 * only read afterwards. The evaluators clamp the curve index and the position, then interpolate
 * between the two neighbouring points. A curve is chosen by its place in its list, so inserting or
 * reordering entries changes what an index selects. Jumps are mostly drawn as ramps 0.002 wide,
 * which keeps x strictly rising and the interpolation free of zero widths.
 */
#include "hosted/stormhold/engine/Curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace brvl_stormhold::stormhold
{
namespace
{
constexpr float pi = 3.14159265358979f;
using Points = std::vector<CurvePoint>;
using Shape = std::function<float (float)>;

// `count` points of f at evenly spaced x from 0 to 1.
Points sampled (int count, const Shape& f)
{
    Points p;
    for (int i = 0; i < count; ++i)
    {
        // A count of 1 would divide by zero, so it gives the single point x = 0. Otherwise the
        // last x is exactly 1.
        const float x = count > 1 ? (float) i / (float) (count - 1) : 0.0f;
        p.push_back ({ x, f (x) });
    }
    return p;
}

// `count` points: one curve per segment (widths summing to 1), each segment
// ending just before the next begins, then a last point at x = 1 giving
// `closing`. Each segment's curve runs over t = 0..1.
Points segmented (int count, const std::vector<float>& widths, const Shape& segment, float closing)
{
    Points p;
    const int inner = count - 1;
    const int segments = (int) widths.size();
    float start = 0.0f;
    for (int s = 0; s < segments; ++s)
    {
        // The points left over by the division go to the first segments, so the total stays
        // `count`: 15 points over 4 segments leave 14 inner ones, shared out as 4, 4, 3 and 3,
        // plus the closing point.
        const int m = inner / segments + (s < inner % segments ? 1 : 0);
        // Stopping 0.002 early leaves room for the jump to the next segment: with widths 0.5 and
        // 0.5 the segments cover 0..0.498 and 0.5..0.998.
        const float end = start + widths[(size_t) s] - 0.002f;
        for (int i = 0; i < m; ++i)
        {
            const float t = m > 1 ? (float) i / (float) (m - 1) : 0.0f;
            p.push_back ({ start + (end - start) * t, segment (t) });
        }
        start += widths[(size_t) s];
    }
    p.push_back ({ 1.0f, closing });
    return p;
}

// `count - 1` points of f over x = 0..0.998, then x = 1 back at f(0): the
// step curves of the performer return to where they began.
Points stepCurve (int count, const Shape& f, float closing)
{
    Points p;
    for (int i = 0; i < count - 1; ++i)
    {
        // Needs a count of at least 3, as count - 2 is the divisor. Dividing x by 0.998 again lets
        // f run over its full 0..1 before the jump back, so a rising curve still reaches its peak.
        // The return value is not computed from f: the caller passes `closing` and must make it
        // match f(0).
        const float x = 0.998f * (float) i / (float) (count - 2);
        p.push_back ({ x, f (x / 0.998f) });
    }
    p.push_back ({ 1.0f, closing });
    return p;
}

// Held values in -1..1 from a fixed generator: the "Random Steps" shapes.
Points randomSteps (int count, std::uint32_t seed)
{
    // Each call advances the local seed, with unsigned wrap-around, and maps its upper 24 bits to
    // -1..1. The same seed therefore gives the same steps on every run.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    // Each step takes two points, its start and its end. An even count holds the last step up to x
    // = 1; an odd count spends its extra point on a return to the first value, so 45 gives 22
    // steps and a closing point.
    const int steps = count / 2;
    const bool closes = count % 2 == 1;
    Points p;
    float first = 0.0f;
    for (int s = 0; s < steps; ++s)
    {
        // Rounds to eighths: 0.3 becomes 2.4, then 2, then 0.25.
        const float v = std::round (next() * 8.0f) / 8.0f;
        if (s == 0)
            first = v;
        const float x0 = (float) s / (float) steps;
        const bool last = s == steps - 1;
        const float x1 = last && ! closes ? 1.0f : (float) (s + 1) / (float) steps - 0.002f;
        p.push_back ({ x0, v });
        p.push_back ({ x1, v });
    }
    if (closes)
        p.push_back ({ 1.0f, first });
    return p;
}

// A falling shape from `top` to -1 with a slight ripple, closing at `top`;
// `lead` fixes its first points.
Points fall (int count, float top, float exponent, float ripple, Points lead)
{
    Points p = std::move (lead);
    if (p.empty())
        p.push_back ({ 0.0f, top });
    // The two points appended at the end and those already in the list are taken off, so the total
    // is `count`: 21 with a lead of 3 leaves 16 in the middle. A lead must hold fewer than count -
    // 1 points.
    const int middle = count - 2 - (int) p.size();
    const float from = p.back().x;
    const float fromY = p.back().y;
    for (int i = 1; i <= middle; ++i)
    {
        const float t = (float) i / (float) (middle + 1);
        // The power term falls from the last lead point to -1, and a larger exponent delays the
        // drop. The factor (1 - t) fades the ripple out so that it joins the fixed point at -1
        // smoothly; the clamp below catches ripple that would leave -1..1.
        const float y = fromY - (fromY + 1.0f) * std::pow (t, exponent) + ripple * std::sin (t * 9.0f * pi) * (1.0f - t);
        p.push_back ({ from + (0.998f - from) * t, std::clamp (y, -1.0f, 1.0f) });
    }
    p.push_back ({ 0.998f, -1.0f });
    p.push_back ({ 1.0f, top });
    return p;
}

// Scaled to run exactly from 1 at t = 0 to -1 at t = 1 for any usable k; k = 0 would divide zero
// by zero. expoRise does the same from 0 to 1.
float expoFall (float t, float k) { return -1.0f + 2.0f * (std::exp (-k * t) - std::exp (-k)) / (1.0f - std::exp (-k)); }
float expoRise (float x, float k) { return (1.0f - std::exp (-k * x)) / (1.0f - std::exp (-k)); }

// Rising zigzag of (count - 1) / 2 turns: 0, up, down, up .. 1.
Points zigzag (int count)
{
    Points p;
    const float a = 1.0f / (float) (count - 1);
    for (int i = 0; i < count; ++i)
    {
        const float base = (float) i / (float) (count - 1);
        // Odd points move up and even ones down by one spacing, while both ends stay put. With 6
        // points y runs 0, 0.4, 0.2, 0.8, 0.6, 1.
        const float offset = (i == 0 || i == count - 1) ? 0.0f : (i % 2 == 1 ? a : -a);
        p.push_back ({ base, base + offset });
    }
    return p;
}
} // namespace

// The first call allocates and fills the list. Entry n is reached as shape n + 4 in
// evaluateLfoShape, and the list must hold at least numLfoTableCurves entries, because the index
// is clamped to that constant and not to the list's size.
const std::vector<Curve>& lfoCurves()
{
    static const std::vector<Curve> curves = [] {
        std::vector<Curve> c;
        c.push_back ({ "Fall 1", fall (21, 0.956f, 1.2f, 0.03f, { { 0.0f, 0.956f }, { 0.094f, 0.986f }, { 0.125f, 0.883f } }) });
        c.push_back ({ "Fall 2", fall (21, 0.97f, 0.6f, 0.02f, {}) });
        c.push_back ({ "Fall 3", fall (25, 0.94f, 1.8f, 0.04f, {}) });
        c.push_back ({ "Fall 4", fall (22, 0.9f, 2.6f, 0.0f, {}) });
        c.push_back ({ "Fall 5", fall (38, 0.98f, 0.8f, 0.06f, {}) });
        c.push_back ({ "Random Steps 1", randomSteps (58, 11u) });
        c.push_back ({ "Random Steps 2", randomSteps (45, 23u) });
        c.push_back ({ "Random Steps 3", randomSteps (36, 37u) });
        c.push_back ({ "Random Steps 4", randomSteps (51, 41u) });
        const int bendingCounts[] = { 25, 30, 28, 41, 39, 39, 32, 35, 40 };
        for (int b = 0; b < 9; ++b)
        {
            // Sines whose phase is bent towards the start or the end of the cycle.
            const float bend = std::pow (2.0f, (float) (b - 4) * 0.35f);
            static const char* const names[] = { "Bending 1", "Bending 2", "Bending 3", "Bending 4", "Bending 5",
                                                  "Bending 6", "Bending 7", "Bending 8", "Bending 9" };
            // The power keeps 0 and 1 in place, so each cycle still starts and ends at about 0. b
            // = 4 gives exponent 1, a plain sine; b = 0 gives about 0.38 and passes half the cycle
            // by x = 0.16, b = 8 about 2.64 and only by x = 0.77.
            c.push_back ({ names[b], sampled (bendingCounts[b], [bend] (float x) {
                               return std::sin (2.0f * pi * std::pow (x, bend));
                           }) });
        }
        // Has no points, so evaluateTableCurve returns 0 for it. The entry still takes up index
        // 18, which keeps the numbers of the entries after it.
        c.push_back ({ "Noise 1", {} });
        c.push_back ({ "Expo Down X2", segmented (15, { 0.5f, 0.5f }, [] (float t) { return expoFall (t, 4.0f); }, 1.0f) });
        c.push_back ({ "Expo Down X4",
                       segmented (15, { 0.25f, 0.25f, 0.25f, 0.25f }, [] (float t) { return expoFall (t, 4.0f); }, 1.0f) });
        c.push_back ({ "Expo Shuffle",
                       segmented (21, { 2.0f / 3.0f, 1.0f / 3.0f }, [] (float t) { return expoFall (t, 3.0f); }, 1.0f) });
        c.push_back ({ "Triplet Ramps",
                       { { 0.0f, 0.988f }, { 0.33f, -1.0f }, { 0.332f, 0.996f }, { 0.664f, -1.0f }, { 0.666f, 0.992f },
                         { 0.996f, -1.0f }, { 1.0f, 0.988f } } });
        c.push_back ({ "Square uni", sampled (23, [] (float x) {
                           return 0.5f + 0.5f * std::tanh (12.0f * std::sin (2.0f * pi * x)) / std::tanh (12.0f);
                       }) });
        c.push_back ({ "Vibrato Wave 1", sampled (27, [] (float x) {
                           return (std::sin (2.0f * pi * x) + 0.15f * std::sin (6.0f * pi * x)) / 1.0f;
                       }) });
        c.push_back ({ "Vibrato Wave 2 dual", sampled (29, [] (float x) {
                           return 0.6f * std::sin (2.0f * pi * x) + 0.4f * std::sin (4.0f * pi * x);
                       }) });
        c.push_back ({ "100 %", { { 0.0f, 1.0f }, { 1.0f, 1.0f } } });
        c.push_back ({ "80-20 RMP uni",
                       { { 0.0f, 0.0f }, { 0.2f, 0.25f }, { 0.4f, 0.5f }, { 0.6f, 0.75f }, { 0.8f, 1.0f },
                         { 0.866f, 0.667f }, { 0.933f, 0.333f }, { 1.0f, 0.0f } } });
        c.push_back ({ "Sinus uni", sampled (15, [] (float x) { return 0.5f - 0.5f * std::cos (2.0f * pi * x); }) });
        c.push_back ({ "Triangle uni", { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } } });
        // r is a triangle 0, 1, 0; squaring it hollows the flanks towards a sharp peak. x = 0.25
        // gives r = 0.5 and a value of -0.5.
        c.push_back ({ "Chineese Roof", sampled (21, [] (float x) {
                           const float r = 1.0f - std::abs (2.0f * x - 1.0f);
                           return 2.0f * r * r - 1.0f;
                       }) });
        return c;
    }();
    return curves;
}

// These curves lead from 0 to 1 or very nearly so, but some leave that range on the way. None may
// be empty, since evaluateLoopCurve reads the points without checking.
const std::vector<Curve>& envelopeLoopCurves()
{
    static const std::vector<Curve> curves = [] {
        std::vector<Curve> c;
        // The inner lambda copies p, because it outlives this call.
        auto power = [] (float p) { return [p] (float x) { return std::pow (x, p); }; };
        c.push_back ({ "Linear", { { 0.0f, 0.0f }, { 1.0f, 1.0f } } });
        c.push_back ({ "Sinoid",
                       { { 0.0f, 0.0f }, { 0.108f, 0.028f }, { 0.219f, 0.114f }, { 0.348f, 0.27f }, { 0.624f, 0.689f },
                         { 0.744f, 0.845f }, { 0.877f, 0.962f }, { 1.0f, 1.0f } } });
        c.push_back ({ "Extreme 1", sampled (52, power (6.0f)) });
        c.push_back ({ "Extreme 2", sampled (22, [] (float x) { return 1.0f - std::pow (1.0f - x, 6.0f); }) });
        const int curveCounts[] = { 35, 35, 25, 27, 32, 27 };
        const float curvePowers[] = { 0.3f, 0.5f, 0.7f, 1.5f, 2.0f, 3.0f };
        static const char* const curveNames[] = { "Curve 1", "Curve 2", "Curve 3", "Curve 4", "Curve 5", "Curve 6" };
        for (int i = 0; i < 6; ++i)
            c.push_back ({ curveNames[i], sampled (curveCounts[i], power (curvePowers[i])) });
        {
            Points steps;
            // Sixteen held levels s / 15, so the first is 0 and the last is already 1.
            for (int s = 0; s < 16; ++s)
            {
                steps.push_back ({ (float) s / 16.0f, (float) s / 15.0f });
                steps.push_back ({ (float) (s + 1) / 16.0f - 0.002f, (float) s / 15.0f });
            }
            steps.push_back ({ 1.0f, 1.0f });
            c.push_back ({ "Steps", steps });
        }
        c.push_back ({ "Triangle 1.5", { { 0.0f, 0.0f }, { 0.335f, 0.666f }, { 0.667f, 0.335f }, { 1.0f, 0.997f } } });
        c.push_back ({ "Triangle 2.5", zigzag (6) });
        c.push_back ({ "Triangle 3.5", zigzag (8) });
        const int sineCounts[] = { 20, 29, 39 };
        const float sineTurns[] = { 1.5f, 2.5f, 3.5f };
        static const char* const sineNames[] = { "Sine 1.5", "Sine 2.5", "Sine 3.5" };
        for (int i = 0; i < 3; ++i)
        {
            const float turns = sineTurns[i];
            // Starts by dipping slightly below 0: with 3.5 turns, x = 0.05 gives about -0.08.
            c.push_back ({ sineNames[i], sampled (sineCounts[i], [turns] (float x) {
                               return x - 0.15f * std::sin (2.0f * pi * turns * x);
                           }) });
        }
        c.push_back ({ "Expo x2",
                       { { 0.0f, 0.0f }, { 0.092f, 0.212f }, { 0.188f, 0.39f }, { 0.292f, 0.543f }, { 0.403f, 0.672f },
                         { 0.528f, 0.782f }, { 0.669f, 0.873f }, { 0.824f, 0.944f }, { 1.0f, 1.0f } } });
        c.push_back ({ "Expo x4", sampled (10, [] (float x) { return expoRise (x, 4.0f); }) });
        // The sine factor lifts the middle, so both peak curves overshoot 1 before settling there;
        // the x4 one reaches about 1.2.
        c.push_back ({ "Peak Expo x2", sampled (15, [] (float x) {
                           return expoRise (x, 2.5f) * (1.0f + 0.3f * std::sin (pi * x));
                       }) });
        c.push_back ({ "Peak Expo x4", sampled (14, [] (float x) {
                           return expoRise (x, 5.0f) * (1.0f + 0.3f * std::sin (pi * x));
                       }) });
        {
            Points sw;
            for (int i = 0; i < 8; ++i)
                sw.push_back ({ 0.49f * (float) i / 7.0f, 0.0f });
            for (int i = 0; i < 9; ++i)
                sw.push_back ({ 0.51f + 0.49f * (float) i / 8.0f, 1.0f });
            c.push_back ({ "Switch", sw });
        }
        return c;
    }();
    return curves;
}

// Values stay within 0..1. Many entries jump back to their starting value over the last 0.002, so
// reading "UP lin" at exactly 1 gives 0, not its peak.
const std::vector<Curve>& performerCurves()
{
    static const std::vector<Curve> curves = [] {
        std::vector<Curve> c;
        c.push_back ({ "UP lin", { { 0.0f, 0.0f }, { 0.998f, 1.0f }, { 1.0f, 0.0f } } });
        c.push_back ({ "DWN lin", { { 0.0f, 1.0f }, { 0.998f, 0.0f }, { 1.0f, 1.0f } } });
        c.push_back ({ "UP x4", stepCurve (10, [] (float x) { return std::pow (x, 4.0f); }, 0.0f) });
        c.push_back ({ "DWN x4", stepCurve (11, [] (float x) { return std::pow (1.0f - x, 4.0f); }, 1.0f) });
        const Points arcDown { { 0.0f, 1.0f },    { 0.228f, 0.967f }, { 0.402f, 0.921f }, { 0.543f, 0.855f },
                               { 0.654f, 0.767f }, { 0.744f, 0.654f }, { 0.826f, 0.501f }, { 0.904f, 0.3f },
                               { 0.998f, 0.0f },  { 1.0f, 1.0f } };
        Points arcUp;
        for (const auto& point : arcDown)
            arcUp.push_back ({ point.x, 1.0f - point.y });
        c.push_back ({ "UP arc Tan", arcUp });
        c.push_back ({ "DWN arc Tan", arcDown });
        c.push_back ({ "UP SIN HLF", stepCurve (9, [] (float x) { return std::sin (0.5f * pi * x); }, 0.0f) });
        c.push_back ({ "DWN SIN HLF", stepCurve (9, [] (float x) { return std::cos (0.5f * pi * x); }, 1.0f) });
        c.push_back ({ "BAR", { { 0.0f, 1.0f }, { 1.0f, 1.0f } } });
        // The float pi lies slightly above the true value, so the sine at x = 1 comes out just
        // below 0. Without the max, the fractional power of that negative number would be NaN.
        c.push_back ({ "rounded Block", sampled (11, [] (float x) { return std::pow (std::max (std::sin (pi * x), 0.0f), 0.25f); }) });
        c.push_back ({ "triangle 010", { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } } });
        c.push_back ({ "SINUS 010", sampled (15, [] (float x) { return std::max (std::sin (pi * x), 0.0f); }) });
        const int doubleCounts[] = { 11, 19, 26, 37 };
        static const char* const doubleNames[] = { "DWN1_x2", "DWN2_x2", "DWN3_x2", "DWN4_x2" };
        for (int i = 0; i < 4; ++i)
        {
            const float p = (float) (i + 1);
            c.push_back ({ doubleNames[i],
                           segmented (doubleCounts[i], { 0.5f, 0.5f }, [p] (float t) { return std::pow (1.0f - t, p); }, 1.0f) });
        }
        return c;
    }();
    return curves;
}

// Expects points sorted by x and starting at 0. At p = 1 it returns the last point's value, the
// closing one.
float evaluateTableCurve (const Curve& curve, float p) noexcept
{
    const auto& pts = curve.points;
    if (pts.empty())
        return 0.0f;
    // Written as a negation so that NaN also becomes 0.
    if (! (p >= 0.0f))
        p = 0.0f;
    p = std::min (p, 1.0f);
    // The last point whose x is at or below p.
    size_t lo = 0, hi = pts.size();
    // Keeps pts[lo].x at or below p, and pts[hi].x above p or hi at the list's end. Of points
    // sharing an x, the last one is found.
    while (hi - lo > 1)
    {
        const size_t mid = (lo + hi) / 2;
        if (pts[mid].x <= p)
            lo = mid;
        else
            hi = mid;
    }
    if (lo + 1 >= pts.size())
        return pts[lo].y;
    const auto& a = pts[lo];
    const auto& b = pts[lo + 1];
    const float width = b.x - a.x;
    if (width <= 0.0f)
        return b.y;
    return a.y + (b.y - a.y) * (p - a.x) / width;
}

// Unlike evaluateTableCurve, scans forward for the first point at or beyond x, then interpolates
// from the one before it.
float evaluateLoopCurve (int curve, float x) noexcept
{
    const auto& pts = envelopeLoopCurves()[(size_t) std::clamp (curve, 0, numLoopCurves - 1)].points;
    if (! (x >= 0.0f))
        x = 0.0f;
    x = std::min (x, 1.0f);
    for (size_t i = 0; i < pts.size(); ++i)
    {
        if (pts[i].x < x)
            continue;
        if (i == 0)
            return pts[0].y;
        const float width = pts[i].x - pts[i - 1].x;
        if (width <= 0.0f)
            return pts[i].y;
        return pts[i - 1].y + (pts[i].y - pts[i - 1].y) * (x - pts[i - 1].x) / width;
    }
    // Reached when the last point's x falls short of x, for instance through rounding.
    return pts.back().y;
}

float evaluatePerformerCurve (int curve, float f) noexcept
{
    return evaluateTableCurve (performerCurves()[(size_t) std::clamp (curve, 0, numPerformerCurves - 1)], f);
}

// Shapes 0 to 3 are computed directly, noise is hashed from the seed, and the rest come from
// lfoCurves. Any phase is accepted: -0.25 reads as 0.75.
float evaluateLfoShape (int shape, double phase, unsigned int seed) noexcept
{
    double wrapped = phase - std::floor (phase);
    // Catches NaN and infinite phases, and a tiny negative phase whose difference rounds up to
    // exactly 1.
    if (! (wrapped >= 0.0 && wrapped < 1.0))
        wrapped = 0.0;
    const float p = (float) wrapped;
    switch (std::clamp (shape, 0, numLfoShapes - 1))
    {
        case 0: return (float) std::sin (2.0 * 3.14159265358979323846 * wrapped);
        case 1: return 1.0f - 2.0f * p;
        case 2: return p < 0.5f ? 1.0f : -1.0f;
        case 3: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case noiseLfoShape:
        {
            // Noise is a line drawn through 256 hashed values per cycle. It depends only on seed
            // and phase, so the same seed repeats the same pattern each cycle.
            const double d = wrapped * 256.0;
            const int k = (int) d;
            const std::uint32_t x0 = (std::uint32_t) seed * 40503u;
            auto r = [x0] (int i) {
                std::uint32_t h = x0 ^ ((std::uint32_t) (i & 255) * 0x9E3779B1u);
                h ^= h >> 13;
                h *= 0x5BD1E995u;
                return (float) ((h ^ (h >> 15)) & 0xFFFFu) / 32767.5f - 1.0f;
            };
            // For k = 255 the mask in r turns index 256 into 0, so the cycle ends where it began,
            // without a jump.
            return r (k) + (r (k + 1) - r (k)) * (float) (d - k);
        }
        default: return evaluateTableCurve (lfoCurves()[(size_t) std::clamp (shape - 4, 0, numLfoTableCurves - 1)], p);
    }
}
} // namespace brvl_stormhold::stormhold
