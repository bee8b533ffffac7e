#pragma once

// The constant curve tables of Stormhold's modulators: the 31 drawn LFO
// shapes (4..34), the 22 envelope loop curves and the 16 performer step
// curves. Built once on first use and read-only afterwards, so any thread may
// evaluate them (the audio thread does, without allocating).

#include <utility>
#include <vector>

namespace brvl_stormhold::stormhold
{
struct CurvePoint
{
    float x, y;
};

struct Curve
{
    const char* name;
    std::vector<CurvePoint> points; // x rising from 0 to 1
};

constexpr int numLfoShapes = 35;     // 0..3 computed, 4..34 the table (22 computed noise)
constexpr int numLfoTableCurves = 31;
constexpr int numLoopCurves = 22;
constexpr int numPerformerCurves = 16;
constexpr int noiseLfoShape = 22;

const std::vector<Curve>& lfoCurves();       // shapes 4..34, index shape - 4
const std::vector<Curve>& envelopeLoopCurves();
const std::vector<Curve>& performerCurves();

// The last point at or below p and the next, linearly; a zero-width segment
// gives the upper point. p is held to 0..1.
float evaluateTableCurve (const Curve& curve, float p) noexcept;

// The first point whose x is not below x ends the segment; curve number held
// to 0..21, x to 0..1.
float evaluateLoopCurve (int curve, float x) noexcept;

// A performer step curve (number held to 0..15) at the place f in its step.
float evaluatePerformerCurve (int curve, float f) noexcept;

// An LFO shape (0..34) at phase p (wrapped to 0..1); `seed` picks the values
// of the computed noise shape.
float evaluateLfoShape (int shape, double p, unsigned int seed) noexcept;
} // namespace brvl_stormhold::stormhold
