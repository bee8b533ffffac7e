// The engine list behind the category rows: the program's own builders, the
// recipe registry and the genre library, merged by name, with the fixed odds
// of the special pad and the Pol Sweep patch mixed in.

#include "generators/EffectChains.h"
#include "generators/GeneratorSupport.h"
#include "generators/GenrePresetGenerator.h"
#include "generators/GenrePresetLibrary.h"
#include "generators/PatchGenerators.h"
#include "generators/PolSweepPatch.h"
#include "generators/Recipes.h"
#include "generators/StockPresets.h"
#include "generators/VaporizationPadPatch.h"

#include "engine/ModuleRegistry.h"

#include <map>

namespace brimvale::presets
{
namespace
{
using Build = std::function<juce::String (BrimvaleZuzaderAudioProcessor&, std::uint32_t)>;

// Turns a builder that takes processor and seed into a factory. Calling the factory only stores
// the seed; the patch is touched when the function it returns is run.
EngineFactory seeded (Build build)
{
    return [build] (std::uint32_t seed) -> BuildFunction {
        return [build, seed] (BrimvaleZuzaderAudioProcessor& p) { return build (p, seed); };
    };
}

EngineFactory stockPresetFactory (const juce::String& category)
{
    return [category] (std::uint32_t seed) -> BuildFunction {
        // The presets are counted on every call. The lower limit of 1 keeps the range of the draw
        // valid for a category without presets, and a negative index then ends in an empty label
        // and leaves the patch alone.
        const int count = countStockPresets (category);
        const int index = findStockPreset (category, Dice (seed ^ 0xc0ffee5u).nextInt (juce::jmax (count, 1)));
        return [index] (BrimvaleZuzaderAudioProcessor& p) {
            return index >= 0 ? loadStockPreset (p, index) : juce::String();
        };
    };
}

BuildFunction polSweepBuild()
{
    return [] (BrimvaleZuzaderAudioProcessor& p) {
        juce::String label;
        return buildPolSweepPatch (label, p, makePolSweepLaneTexts());
    };
}

// A and B of one name: a salted coin picks which builds.
EngineFactory pairOf (EngineFactory a, EngineFactory b)
{
    // The coin has its own salt, and both sides receive the plain seed, so whichever is chosen
    // builds the same patch it would build alone.
    return [a, b] (std::uint32_t seed) { return Dice (seed ^ 0x6e3a91u).nextFloat() < 0.5f ? a (seed) : b (seed); };
}
} // namespace

std::vector<EngineCategory> buildCategoryEngines (const std::function<bool (const juce::String& typeId)>& typeAvailable)
{
    std::map<juce::String, std::vector<EngineEntry>> byCategory;
    const auto add = [&] (const juce::String& category, const juce::String& engine, const juce::StringArray& anchors,
                          EngineFactory factory) {
        // The anchors are the module types an engine cannot do without. The first one missing
        // drops the engine and leaves a line in the log; an empty anchor list lets it through.
        for (auto& type : anchors)
            if (! typeAvailable (type))
            {
                juce::Logger::writeToLog ("Engine \"" + engine + "\" of \"" + category + "\" left out: no module type " + type);
                return;
            }
        byCategory[category].push_back ({ engine, std::move (factory) });
    };

    const auto kinds = getDorerurizKinds();
    // The position in the kinds list is also the number the builder expects, so i is captured and
    // must match kinds[i]. The Growl kind is called "Spectral" to stand beside the "Random" growl
    // added below.
    for (int i = 0; i < kinds.size(); ++i)
        add (kinds[i], kinds[i] == "Growl" ? "Spectral" : "Doreruriz", { "osc.chordwavetable", "io.audioOut" },
             seeded ([i] (BrimvaleZuzaderAudioProcessor& p, std::uint32_t s) { return buildDorerurizPatch (p, s, i); }));
    add ("Growl", "Random", { "osc.warp", "io.audioOut" }, seeded (buildRandomAmpGrowl));
    for (auto* category : { "Chord", "FX" })
        if (countStockPresets (category) > 0)
            add (category, "Presets", {}, stockPresetFactory (category));
    add ("303", "Acid", { "osc.acid303", "osc.warp", "io.audioOut" }, seeded (buildAcid303));
    for (auto& row : getRecipeRegistry())
        add (row.category, row.engine, row.anchorTypes, seeded (row.build));

    const auto& genres = getGenreNames();
    for (int g = 0; g < genres.size(); ++g)
    {
        juce::StringArray roles;
        // A genre gets one engine for each role found among its presets, however many presets
        // share that role. Roles it has no preset for get no engine.
        for (auto& entry : listGenrePresets (g))
            roles.addIfNotAlreadyThere (entry.cat);
        for (auto& role : roles)
            add (role, genres[g], {}, [g, role] (std::uint32_t s) -> BuildFunction { return GenrePresetGenerator (g, (int) s, role); });
    }

    // One seed in n + 1 of the Ambient pads builds the special pad.
    if (auto it = byCategory.find ("Pad"); it != byCategory.end() && typeAvailable ("io.audioOut"))
    {
        // The special pad counts as one more preset beside the real ones. With 4 Ambient pads the
        // draw is 0 to 4 and 0 picks it, one seed in five; with none it is picked for every seed.
        int ambientPads = 0;
        for (auto& entry : listGenrePresets (getGenreNames().indexOf ("Ambient")))
            ambientPads += entry.cat == "Pad" ? 1 : 0;
        for (auto& engine : it->second)
            if (engine.name == "Ambient")
                engine.factory = [f = engine.factory, n = ambientPads] (std::uint32_t s) -> BuildFunction {
                    if (n + 1 >= 1 && Dice (s ^ 0x7a9e5u).nextInt (n + 1) != 0)
                        return f (s);
                    return [] (BrimvaleZuzaderAudioProcessor& p) { return buildVaporizationPad (p); };
                };
    }

    const bool polSweepAvailable = typeAvailable ("util.pianoroll") && typeAvailable ("osc.warp") && typeAvailable ("io.audioOut");
    std::vector<EngineCategory> list;
    for (auto& [name, engines] : byCategory)
    {
        std::vector<EngineEntry> merged;
        for (auto& engine : engines)
        {
            // Entries that share a name, such as a recipe and a genre, become one engine at the
            // place of the first, so a name appears once per category.
            auto same = std::find_if (merged.begin(), merged.end(), [&] (const EngineEntry& e) { return e.name == engine.name; });
            if (same == merged.end())
                merged.push_back (engine);
            else
                same->factory = pairOf (same->factory, engine.factory);
        }
        // Wrapped after the merge, so the one in ten chance counts once for each visible engine
        // and not again for each half of a pair. The separate salt keeps this coin apart from the
        // engine's own draws, which still get the plain seed.
        if (name == "Synth" && polSweepAvailable)
            for (auto& engine : merged)
                engine.factory = [f = engine.factory] (std::uint32_t s) {
                    return Dice (s ^ 0x9015eedu).nextFloat() < 0.1f ? polSweepBuild() : f (s);
                };
        std::stable_sort (merged.begin(), merged.end(),
                          [] (const EngineEntry& a, const EngineEntry& b) { return naturalLess (a.name, b.name); });
        list.push_back ({ name, std::move (merged) });
    }
    // The map hands the categories over in plain string order, so they are sorted again with the
    // comparison used for the engine names.
    std::stable_sort (list.begin(), list.end(),
                      [] (const EngineCategory& a, const EngineCategory& b) { return naturalLess (a.name, b.name); });
    return list;
}

const std::vector<EngineCategory>& getCategoryEngines()
{
    // Built once, on the first call, and then kept. The module registry has to be filled by then:
    // a type registered later does not bring back an engine that was left out.
    static const std::vector<EngineCategory> categories = buildCategoryEngines (
        [] (const juce::String& type) { return findModuleType (getModuleRegistry(), type) != nullptr; });
    return categories;
}
} // namespace brimvale::presets
