#pragma once

// What the two grain engines share: a grain's stereo placement and pitch
// spread from one random draw each, and its idle values.

#include <juce_core/juce_core.h>

#include <cmath>

namespace brimvale::physical
{

struct Grain
{
    bool active = false;
    double position = 0.0, step = 1.0;
    int age = 0, length = 1, attack = 1, release = 1;
    float left = 1.0f, right = 1.0f;

    void idle() noexcept { *this = Grain(); }

    // Stereo s in -1..1 of the draw: one side is turned down, never up.
    void place (float stereoPercent, float draw) noexcept
    {
        const float s = stereoPercent * (2.0f * draw - 1.0f) * 0.01f;
        left = s > 0.0f ? 1.0f - s : 1.0f;
        right = s < 0.0f ? 1.0f + s : 1.0f;
    }
};

// Where in 0..1 a grain starts: Position scattered by up to half of Spray.
inline double grainCentre (float positionPercent, float sprayPercent, float draw) noexcept
{
    return juce::jlimit (0.0, 1.0, positionPercent * 0.01 + (2.0 * draw - 1.0) * sprayPercent * 0.01 * 0.5);
}

// Pitch Disp 100 % spreads grains by up to an octave either way.
inline double dispersedStep (float semitonesBase, float dispPercent, float draw) noexcept
{
    return std::pow (2.0, (semitonesBase + dispPercent * (2.0f * draw - 1.0f) * 0.01f * 12.0f) / 12.0);
}

} // namespace brimvale::physical
