/*
 * Builds one table of seeded patch recipes, each row joining an engine and a category name to a
 * callable and the module types it depends on. Recipes that also take a role or a variant are
 * wrapped, so that a row can be run with just a processor and a seed. The table is filled on the
 * first call of the accessor and handed out by const reference from then on. Row order is the
 * order of the calls in the builder, so moving a call moves its row.
 */
#include "generators/Recipes.h"

#include "generators/PatchSketch.h"

namespace brimvale::presets
{
namespace
{
using Build = std::function<juce::String (BrimvaleZuzaderAudioProcessor&, std::uint32_t)>;

void addRecipe (std::vector<RecipeEntry>& registry, const char* engine, const char* category, Build build,
                juce::StringArray anchors)
{
    registry.push_back ({ engine, category, std::move (build), std::move (anchors) });
}

using RoleRecipe = juce::String (*) (BrimvaleZuzaderAudioProcessor&, std::uint32_t, const juce::String&);
using VariantRecipe = juce::String (*) (BrimvaleZuzaderAudioProcessor&, std::uint32_t, int);

// The role is held as a juce::String inside the closure, so the stored row does not depend on the
// loop variable it was made from.
Build withRole (RoleRecipe recipe, juce::String role)
{
    return [recipe, role] (BrimvaleZuzaderAudioProcessor& p, std::uint32_t seed) { return recipe (p, seed, role); };
}

Build withVariant (VariantRecipe recipe, int variant)
{
    return [recipe, variant] (BrimvaleZuzaderAudioProcessor& p, std::uint32_t seed) { return recipe (p, seed, variant); };
}

void buildRecipeRegistry (std::vector<RecipeEntry>& registry)
{
    const juce::StringArray warp { "osc.warp", "io.audioOut" }, fm { "osc.dxop", "io.audioOut" };
    addRecipe (registry, "Psychill", "Bass", withVariant (buildPsyPatch, 0), warp);
    addRecipe (registry, "Psychill", "Lead", withVariant (buildPsyPatch, 1), warp);
    addRecipe (registry, "Psychill", "Arp", withVariant (buildPsyPatch, 2), warp);
    addRecipe (registry, "Slow FM", "Pad", withVariant (buildSlowFmPatch, 0), fm);
    // The amount comes from the same seed as the pad, so the row keeps the common signature and a
    // repeated seed repeats the amount.
    addRecipe (registry, "Spectra", "Pad",
               [] (BrimvaleZuzaderAudioProcessor& p, std::uint32_t seed) { return buildSpectraPad (p, seed, spectraAmountForSeed (seed)); },
               warp);
    addRecipe (registry, "Slow FM", "Keys", withVariant (buildSlowFmPatch, 1), fm);
    addRecipe (registry, "Slow FM", "Bell", withVariant (buildSlowFmPatch, 2), fm);
    for (auto* role : { "Chord", "Pad", "Keys", "Bell", "Arp", "Lead", "Pluck", "Bass" })
        addRecipe (registry, "Gullwind", role, withRole (buildGullwindRecipe, role), { "plugin.gullwind", "io.audioOut" });
    for (auto* role : { "Pad", "Bass", "Lead", "Pluck", "Keys", "Bell", "Arp" })
        addRecipe (registry, "Quillon", role, withRole (buildQuillonRecipe, role), { "plugin.quillon", "io.audioOut" });
    // Pad stays outside the loop because its anchor is the warp oscillator, while the other three
    // roles are anchored on osc.dxop.
    addRecipe (registry, "Atmospheric DnB", "Pad", withRole (buildAtmosphericPatch, "Pad"), warp);
    for (auto* role : { "Bell", "Keys", "Chord" })
        addRecipe (registry, "Atmospheric DnB", role, withRole (buildAtmosphericPatch, role), fm);
}
} // namespace

// The XOR gives this draw a different starting seed from a Dice made with the plain seed. A draw
// of 0.15 returns 0, a draw of 0.2 returns 1.
float spectraAmountForSeed (std::uint32_t seed) { return Dice (seed ^ 0x2e7au).nextFloat() < 0.2f ? 0.0f : 1.0f; }

const std::vector<RecipeEntry>& getRecipeRegistry()
{
    static const std::vector<RecipeEntry> registry = [] {
        std::vector<RecipeEntry> rows;
        buildRecipeRegistry (rows);
        return rows;
    }();
    return registry;
}
} // namespace brimvale::presets
