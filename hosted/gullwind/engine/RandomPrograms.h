#pragma once

// Random programs: a category program rolled from a 32-bit seed (each
// category with its palette of waves and archetypes, its odds and ranges) and
// the Super Random program of no category. Both are deterministic: the same
// category and seed give the same writes, user waves and name.
//
// Threads: the thread that asks for the program.

#include "hosted/gullwind/engine/ProgramWriters.h"

namespace brvl_gullwind::gwnd
{
constexpr std::uint32_t superRandomCategory = 1000;

struct ProgramPalette
{
    juce::StringArray baseWaves, accentWaves;
    std::vector<int> baseArchetypes, accentArchetypes;
};

// Categories outside 0..12 get the palette of category 11.
ProgramPalette getProgramPalette (int category);

// Sets both zones of the layer: a generated user wave of one of the list's
// archetypes (when the list has some and the chance wins) or a named wave.
void chooseLayerWave (const LayerWriter& writer, ProgramRandom& random, const ProgramPalette& palette, bool accent,
                      float userWaveChance);

// The program's name. Category 1000 builds the Super Random program; other
// categories above 12 are drawn from the seed.
juce::String buildRandomProgram (ProgramTarget& target, std::uint32_t category, std::uint32_t seed);
juce::String buildSuperRandomProgram (ProgramTarget& target, std::uint32_t seed);

// A generated user wave (45 %) or any catalogue wave.
int pickRandomWave (ProgramRandom& random, ProgramTarget& target);
} // namespace brvl_gullwind::gwnd
