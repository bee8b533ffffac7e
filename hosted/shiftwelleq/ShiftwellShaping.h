#pragma once

// The one law of a ShiftwellEQ band, shared by the processor, the band stage
// module and the editor's response curve: the phase clock, the seven shapes
// that turn a phase into a morph position between the start (0) and end (1)
// settings, and the bell that position gives.
//
// Threads: pure functions on the caller's thread. Only the audio side passes
// a generator to shapePosition: the display reads the random spots and never
// draws new ones.

#include "engine/Lcg48.h"
#include "modules/filter/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace brvl_shiftwelleq
{
constexpr int numBands = 7;
enum Shape
{
    sine = 0,
    triangle,
    rampUp,
    rampDown,
    square,
    tanhShape,
    randomShape,
    numShapes
};

// A Speed of one millisecond or less holds the band at its Position.
constexpr float manualSpeedLimit = 0.001f;
inline bool isManualSpeed (float speed) noexcept { return ! (speed > manualSpeedLimit); }

// The values of one band, as the parameters give them.
struct BandValues
{
    float startFreq = 1000.0f, endFreq = 2000.0f, startVol = 1.0f, endVol = 1.0f, q = 1.0f;
    float speed = 0.00001f, pos = 0.0f;
    int shape = sine;
};

// The Random shape's spots: each cycle glides from `from` to `to`.
struct RandomSpots
{
    float from = 0.0f, to = 0.5f;
    double lastPhase = 0.0;
};

// One step of the clock. The phase stays in [0, 1) whatever the step: a step
// of a cycle or more (a short Speed at a low rate) would otherwise leave it
// growing for good, with the ramps pinned at an end.
inline void advancePhase (double& phase, double step) noexcept
{
    phase += step;
    phase -= std::floor (phase);
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
}

// The morph position of `phase` in `shape`. With a generator the Random
// shape moves on to a new spot when the phase has wrapped; without one it
// reads its spots as they are.
inline float shapePosition (double phase, int shape, RandomSpots& spots, brimvale::Lcg48* draws) noexcept
{
    const float m = (float) phase;
    switch (shape)
    {
        case triangle: return m < 0.5f ? 2.0f * m : 2.0f - 2.0f * m;
        case rampUp: return m;
        case rampDown: return 1.0f - m;
        case square: return m < 0.5f ? 0.0f : 1.0f;
        case tanhShape:
            return (std::tanh (1.5f * std::sin (2.0f * (float) brimvale::filtermath::pi * m)) + 1.0f) * 0.5f;
        case randomShape:
            if (draws != nullptr)
            {
                if (spots.lastPhase > m)
                {
                    spots.from = spots.to;
                    spots.to = draws->nextFloat();
                }
                spots.lastPhase = m;
            }
            if (m < 0.05f)
                return spots.from
                       + (spots.to - spots.from) * (1.0f - std::cos ((float) brimvale::filtermath::pi * m / 0.05f)) * 0.5f;
            return spots.to;
        default: return (float) ((1.0 - std::cos (2.0 * brimvale::filtermath::pi * (double) m)) * 0.5);
    }
}

inline float limitPosition (float m) noexcept
{
    if (! std::isfinite (m) || m < 0.0f)
        return 0.0f;
    return std::min (m, 1.0f);
}

// Where the band sits: Position in manual mode, else its phase shaped.
inline float morphPosition (const BandValues& v, double phase, RandomSpots& spots, brimvale::Lcg48* draws) noexcept
{
    const float m = isManualSpeed (v.speed) ? v.pos / 100.0f : shapePosition (phase, v.shape, spots, draws);
    return limitPosition (m);
}

struct BellSetting
{
    float frequency = 1000.0f, gain = 1.0f, q = 1.0f;
};

// The bell at morph position m, its frequency at most `highestFrequency`
// (0.49 of the rate, at most 20 kHz). A value that is not a number or not
// above 0 falls back to 1000 Hz, level 1 or Q 1.
inline BellSetting bellAt (const BandValues& v, float m, float highestFrequency) noexcept
{
    BellSetting b;
    float f = v.startFreq + (v.endFreq - v.startFreq) * m;
    if (! std::isfinite (f) || f <= 0.0f)
        f = 1000.0f;
    b.frequency = f < 20.0f ? 20.0f : std::min (f, highestFrequency);
    const float g = v.startVol + (v.endVol - v.startVol) * m;
    b.gain = ! std::isfinite (g) || g <= 0.0f ? 1.0f : std::clamp (g, 0.0001f, 10.0f);
    b.q = ! std::isfinite (v.q) || v.q <= 0.0f ? 1.0f : std::clamp (v.q, 0.1f, 100.0f);
    return b;
}

inline float highestBellFrequency (double sampleRate) noexcept
{
    return std::min ((float) (0.49 * sampleRate), 20000.0f);
}

// A level within a millionth of 1 is no bell at all (the parameters hold
// their default of 1 as a hair above it): the band passes its input as it
// is, so the defaults are transparent to the bit.
inline bool isFlatLevel (float gain) noexcept { return std::abs (gain - 1.0f) <= 1.0e-6f; }

inline brimvale::filtermath::BiquadCoefficients<float> designBell (double sampleRate, const BellSetting& b) noexcept
{
    if (isFlatLevel (b.gain))
        return {};
    return brimvale::filtermath::peakCoefficients (sampleRate, b.frequency, b.q, b.gain);
}
} // namespace brvl_shiftwelleq
