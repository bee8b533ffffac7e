#pragma once

// The seeded recipes behind the category engines. Each adds to the patch it
// finds (the caller clears it), builds through one PatchSketch and returns the
// patch's label; one seed always rebuilds the same patch.
//
// Threads: message thread only.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace brimvale::presets
{
// Acid: the warp voice into a resonant ladder ("303 Acid Bass" / "303 Acid Line"),
// and the engine that picks it, the 303 played from the keys, or the 303 on its grid.
juce::String buildWarpAcid (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed);
juce::String buildAcid303 (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed);

// Variant 0 bass, 1 lead, other arp.
juce::String buildPsyPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int variant);
// Variant 0 pad, 1 keys, other bell.
juce::String buildSlowFmPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int variant);
// "Pad", "Bell", "Keys" or "Chord".
juce::String buildAtmosphericPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, const juce::String& role);
// amount 0 builds every varied value at its centre and the first voicing.
juce::String buildSpectraPad (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, float amount);
// One hosted card with a program rolled for the role; empty label when the card cannot be added.
juce::String buildQuillonRecipe (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, const juce::String& role);
juce::String buildGullwindRecipe (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, const juce::String& role);

juce::String buildRandomAmpGrowl (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed);
// kind 0..3 ("Chord", "Growl", "Pluck", "Pad"); any other value lets the seed choose.
juce::String buildDorerurizPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int kind);

//==============================================================================
struct RecipeEntry
{
    juce::String engine, category;
    std::function<juce::String (BrimvaleZuzaderAudioProcessor&, std::uint32_t)> build;
    // Module types without which the recipe would build an empty patch.
    juce::StringArray anchorTypes;
};

// The 26 rows, in their fixed order; built on first use, read-only afterwards.
const std::vector<RecipeEntry>& getRecipeRegistry();
// 0 for about one seed in five, else 1.
float spectraAmountForSeed (std::uint32_t seed);
} // namespace brimvale::presets
