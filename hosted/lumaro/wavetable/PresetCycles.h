#pragma once

// The six cycles a wavetable of preset shapes is seeded with, built once.

#include "hosted/lumaro/wavetable/WavetableModel.h"

namespace brvl_lumaro
{
class PresetCycles
{
public:
    enum Shape
    {
        kCosine,
        kSaturatedCosine,
        kTriangle,
        kSquare,
        kQuarterPulse,
        kRamp,
        kNumShapes
    };

    // Shape numbers outside 0..5 give the cosine.
    static const WaveFrame& get (int shape);
};
} // namespace brvl_lumaro
