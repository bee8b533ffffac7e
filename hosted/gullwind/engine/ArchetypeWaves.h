#pragma once

// Generated user waves: an archetype (0..13) and a 32-bit seed turn into a
// WaveSpec, starting from one or two catalogue recipes and varying chosen
// fields with a private xorshift source. All field arithmetic is single
// precision and every draw is its own statement, so a stored (archetype,
// seed) pair rebuilds the same wave on every run.
//
// Threads: any; a pure function.

#include "hosted/gullwind/engine/WaveSpec.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace brvl_gullwind::gwnd
{
constexpr int numArchetypes = 14;

// Archetypes 0..12 have their own procedure; any other value is "Whale".
WaveSpec makeArchetypeWave (int archetype, std::uint32_t seed);
// Below 0 "Air Pad", above 13 "Whale".
juce::String getArchetypeName (int index);

// The draws of the generator, open to the tests.
struct ArchetypeRandom
{
    std::uint64_t state = 0;

    ArchetypeRandom (int archetype, std::uint32_t seed) noexcept;
    void step() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
    }
    float draw() noexcept
    {
        step();
        return (float) (state >> 40) / 16777216.0f;
    }
    float uniform (float lo, float hi) noexcept;
    float logUniform (float lo, float hi) noexcept;
    int randInt (int lo, int hi) noexcept;
    bool chance (float p) noexcept { return draw() < p; }

    // The same forms on a value drawn earlier.
    static float uniformOf (float u, float lo, float hi) noexcept;
    static float logUniformOf (float u, float lo, float hi) noexcept;
    static int randIntOf (float u, int lo, int hi) noexcept;
};

void jitterPartials (WaveSpec& spec, ArchetypeRandom& random, float amount);
} // namespace brvl_gullwind::gwnd
