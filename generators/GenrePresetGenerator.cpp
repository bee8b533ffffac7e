/*
 * Picks a library preset by genre, role and seed, then builds it with a variation seed derived
 * from the same number, so equal inputs repeat the same choice and variation.
 */
#include "generators/GenrePresetGenerator.h"

#include "generators/GenrePresetLibrary.h"
#include "generators/PresetPatchBuilder.h"

namespace brimvale::presets
{
GenrePresetGenerator::GenrePresetGenerator (int g, int s, juce::String r) : genre (g), seed (s), role (std::move (r)) {}

juce::String GenrePresetGenerator::operator() (BrimvaleZuzaderAudioProcessor& processor) const
{
    auto list = listGenrePresets (genre);
    if (role.isNotEmpty())
    {
        std::vector<GenrePresetEntry> ofRole;
        for (auto& e : list)
            if (e.cat == role)
                ofRole.push_back (e);
        // A role that matches nothing leaves the whole genre list in play.
        if (! ofRole.empty())
            list = std::move (ofRole);
    }
    if (list.empty())
        return "Init";

    const auto s = (std::uint32_t) seed;
    const auto& entry = list[(size_t) Dice (s).nextInt ((int) list.size())];
    // Unsigned arithmetic wraps, and the odd multiplier keeps different seeds distinct; seed 0
    // gives variation seed 1. The entry carries its library index because its position in the
    // filtered list differs.
    return buildLibraryPreset (processor, entry.index, s * 0x9e3779b1u + 1u);
}

juce::String buildLibraryPreset (BrimvaleZuzaderAudioProcessor& processor, int presetIndex, std::uint32_t variationSeed)
{
    const auto& library = getGenrePresetLibrary();
    if (presetIndex < 0 || presetIndex >= library.size())
        return "Init";
    PresetPatchContext context (processor, library.getReference (presetIndex), variationSeed);
    juce::String label;
    return buildPresetPatch (context, label);
}
} // namespace brimvale::presets
