#pragma once

// The build functions of the genre engines: one preset of a genre (and of a
// role, where the genre has it) picked by the seed and built with small
// variations drawn from the same seed.
//
// Threads: message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <cstdint>

namespace brimvale::presets
{
struct GenrePresetGenerator
{
    GenrePresetGenerator (int genre, int seed, juce::String role);

    // Builds into the (cleared) patch; the preset's name, with " ~" when
    // varied, or "Init" when the genre has no preset.
    juce::String operator() (BrimvaleZuzaderAudioProcessor& processor) const;

    int genre;
    int seed;
    juce::String role;
};

// Builds one library preset with the variation seed (0: exactly as stored);
// "Init" and nothing built for an index outside the library.
juce::String buildLibraryPreset (BrimvaleZuzaderAudioProcessor& processor, int presetIndex, std::uint32_t variationSeed);
} // namespace brimvale::presets
