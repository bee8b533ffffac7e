#pragma once

// Procedural wavetable frames: the built-in substitute of every bank slot and
// the twelve synthesis kinds of a recipe. Deterministic (every random choice
// comes from a seeded generator), double precision inside, float frames of
// 2048 samples out. Runs on the build thread or the message thread, never on
// the audio thread.

#include "hosted/stormhold/engine/Wavetable.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace brvl_stormhold::stormhold
{
// The frames of a slot's built-in table (at least two). An index outside
// 0..86 gets the fallback recipe of the first group.
std::vector<float> generateWavetable (int index);

// `frames` clamped to 2..64 frames, normalised. A recipe from a stored preset
// may hold anything: non-finite parameters count as 0 and all three are held
// to 0..1 (see `sanitisedRecipe`), so no recipe can make the generator loop
// or allocate without bound.
std::vector<float> generateRecipeWavetable (const WavetableRecipe& recipe);
std::vector<float> generateRecipeWavetable (int kind, float a, float b, float c, int seed, int frames);

// The recipe the generator actually runs.
WavetableRecipe sanitisedRecipe (WavetableRecipe recipe) noexcept;

// Sample j = sum over k = 1..1023 of amplitude(k) sin(2 pi k j / 2048 + phase(k));
// an empty phase function means phase 0.
std::vector<float> harmonicSumFrame (const std::function<double (int)>& amplitude,
                                     const std::function<double (int)>& phase = {});

std::vector<float> makeSawWave();
std::vector<float> makeSquareWave();
std::vector<float> makeTriangleWave();
std::vector<float> makeSineWave();

// Appends n >= 2 frames morphing from `from` to `to`.
void appendMorphFrames (std::vector<float>& out, const std::vector<float>& from, const std::vector<float>& to, int n);

// Each frame aims at an RMS of 0.4 with its peak between 1.0 and 1.9.
void normaliseFrames (std::vector<float>& frames);

// Amplitude of harmonic k of shape 0 sine, 1 triangle, 2 saw, 3+ square.
double shapeHarmonic (int shape, int k, double exponent);

// The xorshift source of the recipes: (x & 0xFFFFFF) / 2^24 after each step.
struct RecipeRandom
{
    explicit RecipeRandom (std::uint32_t seed) noexcept : state (seed != 0 ? seed : 1u) {}
    double next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) (state & 0xFFFFFFu) / 16777216.0;
    }
    std::uint32_t state;
};
} // namespace brvl_stormhold::stormhold
