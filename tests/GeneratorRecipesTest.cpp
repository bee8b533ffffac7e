// The category rows and what they draw from: the engine list, the recipe
// registry and its building blocks, and the acid engine's pattern as heard.

#include "GeneratorTestSupport.h"
#include "SignalTestSupport.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "generators/PatchGenerators.h"
#include "generators/PatchSketch.h"
#include "generators/RecipeBlocks.h"
#include "generators/Recipes.h"
#include "generators/StockPresets.h"
#include "modules/osc/Acid303Module.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace brimvale;
using namespace brimvale::presets;
using brimvale::test::ofType;
using brimvale::test::patchText;

namespace
{
const EngineCategory* findCategory (const std::vector<EngineCategory>& list, const juce::String& name)
{
    for (auto& c : list)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool registered (const juce::String& type) { return findModuleType (getModuleRegistry(), type) != nullptr; }

juce::StringArray engineNames (const EngineCategory& category)
{
    juce::StringArray names;
    for (auto& e : category.engines)
        names.add (e.name);
    return names;
}

// The label an engine's build gives for the seed (empty for an empty build).
juce::String labelOf (const EngineCategory& category, const juce::String& engine, std::uint32_t seed)
{
    auto build = pickEngine (category, seed, engine);
    if (! build)
        return {};
    BrimvaleZuzaderAudioProcessor p;
    juce::String label;
    p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& q) { return label = build (q); });
    return label;
}

} // namespace

// One case per category row of the list, in its order (the list test pins its
// 14 rows), and seed, so that the runner spreads them.
class GeneratorRecipesRow : public ::testing::TestWithParam<std::tuple<int, std::uint32_t>>
{
};

namespace
{
std::string rowAndSeedName (const ::testing::TestParamInfo<std::tuple<int, std::uint32_t>>& info)
{
    return "row" + std::to_string (std::get<0> (info.param)) + "_seed" + std::to_string (std::get<1> (info.param));
}
} // namespace

TEST_P (GeneratorRecipesRow, BuildsTheSameSoundingPatchForEachSeed)
{
    const auto [index, seed] = GetParam();
    const auto& categories = getCategoryEngines();
    ASSERT_LT ((size_t) index, categories.size());
    const auto& category = categories[(size_t) index];
    const auto* row = findGenerator ("gen." + category.name);
    ASSERT_NE (row, nullptr) << category.name;
    SCOPED_TRACE (category.name + " seed " + juce::String (seed));
    BrimvaleZuzaderAudioProcessor a, b;
    auto build = row->makeBuilder (seed);
    ASSERT_TRUE (build);
    EXPECT_EQ (a.buildGeneratedPatch (build), "Random " + category.name);
    b.buildGeneratedPatch (row->makeBuilder (seed));
    ASSERT_EQ (patchText (a), patchText (b));
    ASSERT_FALSE (ofType (a, "io.audioOut").empty());

    const auto out = brimvale::test::renderKey (a);
    float peak = 0.0f;
    for (float v : out)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = juce::jmax (peak, std::abs (v));
    }
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (brimvale::test::rmsOf (out, 0, out.size()), 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (GeneratorRecipes,
                          GeneratorRecipesRow,
                          ::testing::Combine (::testing::Range (0, 14),
                                              ::testing::Values (1u, 2u, 3u, 42u, 1000u, 0x12345678u, 0xdeadbeefu, 0xffffffffu)),
                          rowAndSeedName);

TEST (GeneratorRecipes, EngineListFollowsItsTableInNaturalOrder)
{
    const std::vector<std::pair<const char*, juce::StringArray>> table {
        { "303", { "Acid" } },
        { "Arp", { "Ambient", "Gullwind", "Psychill", "Quillon" } },
        { "Bass", { "Ambient", "DnB", "Dub Techno", "Gullwind", "Psychill", "Quillon" } },
        { "Bell", { "Ambient", "Atmospheric DnB", "DnB", "Gullwind", "Psychill", "Quillon", "Slow FM" } },
        { "Chord", { "Ambient", "Atmospheric DnB", "DnB", "Doreruriz", "Dub Techno", "Gullwind", "Presets", "Psychill" } },
        { "FX", { "Ambient", "DnB", "Dub Techno", "Presets", "Psychill" } },
        { "Growl", { "Random", "Spectral" } },
        { "Keys", { "Ambient", "Atmospheric DnB", "DnB", "Dub Techno", "Gullwind", "Quillon", "Slow FM" } },
        { "Kick", { "DnB", "Dub Techno", "Psychill" } },
        { "Lead", { "Ambient", "DnB", "Gullwind", "Psychill", "Quillon" } },
        { "Pad", { "Ambient", "Atmospheric DnB", "DnB", "Doreruriz", "Dub Techno", "Gullwind", "Psychill", "Quillon",
                   "Slow FM", "Spectra" } },
        { "Perc", { "Ambient", "DnB", "Dub Techno", "Psychill" } },
        { "Pluck", { "Ambient", "Doreruriz", "Dub Techno", "Gullwind", "Psychill", "Quillon" } },
        { "Synth", { "Ambient", "DnB", "Dub Techno", "Psychill" } },
    };
    const auto& list = getCategoryEngines();
    ASSERT_EQ (list.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (list[i].name, table[i].first);
        EXPECT_EQ (engineNames (list[i]).joinIntoString (", "), table[i].second.joinIntoString (", ")) << table[i].first;
    }
}

// The "Presets" engine loads the stock patch its salted draw names, and the
// category row labels the patch with its own name.
TEST (GeneratorRecipes, ThePresetsEngineLoadsAStockPatchUnderTheRowsLabel)
{
    for (const char* name : { "Chord", "FX" })
    {
        const auto* category = findCategory (getCategoryEngines(), name);
        ASSERT_NE (category, nullptr);
        const auto names = engineNames (*category);
        const int presets = names.indexOf ("Presets");
        ASSERT_GE (presets, 0) << name;

        std::uint32_t seed = 1;
        while (Dice (seed).nextInt (names.size()) != presets)
            ++seed;
        const auto derived = 3u - seed * 0x7A143589u;
        const int row = findStockPreset (name, Dice (derived ^ 0xc0ffee5u).nextInt (countStockPresets (name)));
        ASSERT_GE (row, 0);

        BrimvaleZuzaderAudioProcessor p;
        EXPECT_EQ (p.buildGeneratedPatch (makeCategoryBuilder (name) (seed)), "Random " + juce::String (name));
        BrimvaleZuzaderAudioProcessor stock;
        loadStockPreset (stock, row);
        EXPECT_EQ (p.modules.size(), stock.modules.size()) << name;
        for (size_t i = 0; i < p.modules.size() && i < stock.modules.size(); ++i)
            EXPECT_EQ (p.modules[i]->info->id, stock.modules[i]->info->id) << name;
    }
}

TEST (GeneratorRecipes, EnginesOfOneNameDrawBothSidesOverSeeds)
{
    const auto& list = getCategoryEngines();
    for (auto [category, recipeLabel] : { std::pair { "Arp", "Psy Acid Arp" }, { "Bass", "Psy Rolling Bass" },
                                          { "Lead", "Psy Squelch Lead" } })
    {
        const auto* c = findCategory (list, category);
        ASSERT_NE (c, nullptr);
        int recipe = 0, preset = 0;
        for (std::uint32_t seed = 1; seed <= 24; ++seed)
        {
            const auto label = labelOf (*c, "Psychill", seed);
            ASSERT_TRUE (label.isNotEmpty()) << category << " " << seed;
            (label == recipeLabel ? recipe : preset)++;
        }
        EXPECT_GT (recipe, 3) << category;
        EXPECT_GT (preset, 3) << category;
    }
}

TEST (GeneratorRecipes, AnEngineWithoutItsAnchorTypeIsLeftOut)
{
    const std::set<juce::String> missing { "plugin.quillon", "osc.acid303", "osc.chordwavetable" };
    const auto list = buildCategoryEngines ([&] (const juce::String& type) { return missing.count (type) == 0 && registered (type); });
    EXPECT_EQ (findCategory (list, "303"), nullptr);
    for (auto& category : list)
    {
        ASSERT_FALSE (category.engines.empty()) << category.name;
        const auto names = engineNames (category);
        EXPECT_FALSE (names.contains ("Quillon")) << category.name;
        EXPECT_FALSE (names.contains ("Doreruriz") || names.contains ("Spectral")) << category.name;
        // What is left still builds a patch for every seed.
        for (std::uint32_t seed : { 5u, 6u })
            EXPECT_TRUE (pickEngine (category, seed, {})) << category.name;
    }
    const auto* growl = findCategory (list, "Growl");
    ASSERT_NE (growl, nullptr);
    EXPECT_EQ (engineNames (*growl), juce::StringArray ("Random"));
}

TEST (GeneratorRecipes, RegistryRowsAndTheirLabels)
{
    const auto& registry = getRecipeRegistry();
    ASSERT_EQ (registry.size(), 26u);
    EXPECT_EQ (&registry, &getRecipeRegistry());
    juce::StringArray padEngines;
    for (auto& row : registry)
        if (row.category == "Pad")
            padEngines.add (row.engine);
    EXPECT_EQ (padEngines.joinIntoString (","), "Slow FM,Spectra,Gullwind,Quillon,Atmospheric DnB");

    // Each row names its sound, the hosted ones after the row's role.
    for (auto& row : registry)
    {
        if (! registered (row.anchorTypes[0]))
            continue;
        BrimvaleZuzaderAudioProcessor p;
        const auto label = row.build (p, 7);
        static const std::pair<const char*, const char*> prefixes[] = { { "Psychill", "Psy " }, { "Slow FM", "Slow FM " },
                                                                         { "Spectra", "Spectra Pad" }, { "Atmospheric DnB", "Atmospheric " },
                                                                         { "Quillon", "Quillon " }, { "Gullwind", "Gullwind " } };
        for (auto [engine, prefix] : prefixes)
            if (row.engine == engine)
                EXPECT_TRUE (label.startsWith (prefix)) << row.category << ": " << label;
        if (row.engine == "Quillon")
            EXPECT_EQ (label, "Quillon " + row.category);
        if (row.engine == "Gullwind")
            EXPECT_TRUE (label == "Gullwind " + row.category || label == "Gullwind Chord") << label;
        EXPECT_FALSE (ofType (p, "io.audioOut").empty()) << label;
    }

    // About one Spectra pad in five is the reference build.
    int reference = 0;
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
        reference += spectraAmountForSeed (seed) == 0.0f ? 1 : 0;
    EXPECT_GT (reference, 3);
    EXPECT_LT (reference, 20);
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
        if (spectraAmountForSeed (seed) == 0.0f)
        {
            BrimvaleZuzaderAudioProcessor p;
            EXPECT_EQ (buildSpectraPad (p, seed, 0.0f), "Spectra Pad (Reference)");
            break;
        }
}

// The Spectra row's choice comes from the seed alone, through a die of its
// own: the first draw of the die seeded with seed ^ 0x2e7a decides.
TEST (GeneratorRecipes, SpectraAmountIsTheFirstDrawOfItsOwnDie)
{
    int reference = 0;
    std::vector<std::uint32_t> seeds { 0x2e7au, 0xffffffffu, 0x80000000u };
    for (std::uint32_t s = 0; s < 200; ++s)
        seeds.push_back (s * 2654435761u);
    for (auto s : seeds)
    {
        const bool below = Dice (s ^ 0x2e7au).nextFloat() < 0.2f;
        reference += below ? 1 : 0;
        EXPECT_EQ (spectraAmountForSeed (s), below ? 0.0f : 1.0f) << s;
    }
    EXPECT_GT (reference, 0);
}

// The registry's 26 rows in their order, so that within a category its
// engines come in the registry's order ("Chord": Gullwind, then Atmospheric
// DnB; "Pluck": Gullwind, then Quillon); each canvas row builds the variant or
// role its row names, as its label tells.
TEST (GeneratorRecipes, RegistryHoldsItsRowsInOrderAndEachBuildsItsOwnVariant)
{
    struct Row
    {
        const char* engine;
        const char* category;
        juce::StringArray labels; // empty: a hosted row, its role checked above
    };
    const juce::StringArray spectraLabels { "Spectra Pad", "Spectra Pad (Reference)" };
    const std::vector<Row> table {
        { "Psychill", "Bass", { "Psy Rolling Bass" } },
        { "Psychill", "Lead", { "Psy Squelch Lead" } },
        { "Psychill", "Arp", { "Psy Acid Arp" } },
        { "Slow FM", "Pad", { "Slow FM Pad" } },
        { "Spectra", "Pad", spectraLabels },
        { "Slow FM", "Keys", { "Slow FM Keys" } },
        { "Slow FM", "Bell", { "Slow FM Bell" } },
        { "Gullwind", "Chord", {} },
        { "Gullwind", "Pad", {} },
        { "Gullwind", "Keys", {} },
        { "Gullwind", "Bell", {} },
        { "Gullwind", "Arp", {} },
        { "Gullwind", "Lead", {} },
        { "Gullwind", "Pluck", {} },
        { "Gullwind", "Bass", {} },
        { "Quillon", "Pad", {} },
        { "Quillon", "Bass", {} },
        { "Quillon", "Lead", {} },
        { "Quillon", "Pluck", {} },
        { "Quillon", "Keys", {} },
        { "Quillon", "Bell", {} },
        { "Quillon", "Arp", {} },
        { "Atmospheric DnB", "Pad", { "Atmospheric Pad" } },
        { "Atmospheric DnB", "Bell", { "Atmospheric Maj7 Bell", "Atmospheric 7th Bell" } },
        { "Atmospheric DnB", "Keys", { "Atmospheric Minor Keys", "Atmospheric E-Piano" } },
        { "Atmospheric DnB", "Chord", { "Atmospheric Minor Keys" } },
    };
    const auto& registry = getRecipeRegistry();
    ASSERT_EQ (registry.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE ("row " + std::to_string (i + 1));
        EXPECT_EQ (registry[i].engine, table[i].engine);
        EXPECT_EQ (registry[i].category, table[i].category);
        if (table[i].labels.isEmpty())
            continue;
        for (std::uint32_t seed : { 3u, 11u })
        {
            BrimvaleZuzaderAudioProcessor p;
            const auto label = registry[i].build (p, seed);
            EXPECT_TRUE (table[i].labels.contains (label)) << label;
        }
    }

    const auto enginesOf = [&registry] (const char* category) {
        juce::StringArray engines;
        for (auto& row : registry)
            if (row.category == category)
                engines.add (row.engine);
        return engines.joinIntoString (", ");
    };
    EXPECT_EQ (enginesOf ("Chord"), "Gullwind, Atmospheric DnB");
    EXPECT_EQ (enginesOf ("Pluck"), "Gullwind, Quillon");
    EXPECT_EQ (enginesOf ("Pad"), "Slow FM, Spectra, Gullwind, Quillon, Atmospheric DnB");
}

namespace
{
// Takes a module type out of reach for one test, as in a build without it:
// its entry stays where it is under an id no lookup asks for. Make it before
// any processor and let it go after them.
class HiddenModuleType
{
public:
    explicit HiddenModuleType (const juce::String& id) : typeId (id)
    {
        for (auto& entry : getModuleRegistry())
            if (entry.info.id == typeId)
            {
                hidden = &entry;
                entry.info.id = typeId + "~hidden";
                return;
            }
    }
    ~HiddenModuleType()
    {
        if (hidden != nullptr)
            hidden->info.id = typeId;
    }
    HiddenModuleType (const HiddenModuleType&) = delete;
    HiddenModuleType& operator= (const HiddenModuleType&) = delete;

private:
    juce::String typeId;
    ModuleTypeEntry* hidden = nullptr;
};

// The colour-bass patch's bands: the controls on top, the layers below them,
// the chain to their right in columns.
int dorerurizBand (const juce::String& type)
{
    if (type == "util.adsr" || type == "util.multilfo" || type == "util.keytrack")
        return 0;
    return type == "osc.chordwavetable" ? 1 : 2;
}

// A card's estimated height for the band layout ("" for a module that could
// not be added).
int dorerurizHeight (const juce::String& type)
{
    const std::pair<const char*, int> heights[] = {
        { "", 200 },
        { "osc.chordwavetable", 610 },
        { "util.multilfo", 390 },
        { "fx.threebandcomp", 310 },
        { "filter.combfilter", 250 },
        { "filter.formant", 250 },
        { "util.mixer", 240 },
        { "filter.brimfilter", 230 },
        { "fx.phaser", 220 },
        { "fx.waveshaper", 200 },
        { "util.polysum", 185 },
        { "fx.stereowidth", 185 },
    };
    for (auto [t, h] : heights)
        if (type == t)
            return h;
    return 170;
}

// Where the band layout puts each entry: band 0 in a row at y 40, band 1 in
// a row below the tallest of band 0 plus 90, band 2 in columns from 20 right
// of the layers, a new column where a card would pass the layers' height (at
// least 640). An entry without a module takes its step all the same.
std::vector<juce::Point<int>> bandLayout (const std::vector<std::pair<juce::String, int>>& entries)
{
    std::vector<juce::Point<int>> at (entries.size());
    int h0 = 0, h1 = 0, x0 = 40, x1 = 40;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second == 0)
        {
            at[i] = { x0, 40 };
            x0 += 290;
            h0 = juce::jmax (h0, dorerurizHeight (entries[i].first));
        }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second == 1)
        {
            at[i] = { x1, h0 + 90 };
            x1 += 290;
            h1 = juce::jmax (h1, dorerurizHeight (entries[i].first));
        }
    int x = x1 + 20, y = h0 + 90;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second == 2)
        {
            const int h = dorerurizHeight (entries[i].first);
            if (y > h0 + 90 && y + h > h0 + 90 + juce::jmax (h1, 640))
                x += 290, y = h0 + 90;
            at[i] = { x, y };
            y += h + 30;
        }
    return at;
}

// The first seed of `kind` whose patch passes `wanted`.
std::uint32_t firstDorerurizSeed (int kind, const std::function<bool (BrimvaleZuzaderAudioProcessor&)>& wanted)
{
    for (std::uint32_t seed = 1; seed < 60; ++seed)
    {
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        buildDorerurizPatch (p, seed, kind);
        if (wanted (p))
            return seed;
    }
    return 0;
}
} // namespace

// With two LFOs and an envelope above (the tallest 390) and three layers, the
// layers sit at y 480 and the chain starts at x 40 + 3 x 290 + 20 = 930.
TEST (GeneratorRecipes, DorerurizCardsLieInTheirBands)
{
    const auto threeLayersNoKeys = [] (BrimvaleZuzaderAudioProcessor& p) {
        return ofType (p, "osc.chordwavetable").size() == 3 && ofType (p, "util.keytrack").empty();
    };
    const auto seed = firstDorerurizSeed (0, threeLayersNoKeys);
    ASSERT_NE (seed, 0u);
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    buildDorerurizPatch (p, seed, 0);
    std::vector<std::pair<juce::String, int>> entries;
    for (auto& m : p.modules)
        entries.push_back ({ m->info->id, dorerurizBand (m->info->id) });
    const auto at = bandLayout (entries);
    int firstOfChain = -1;
    for (size_t i = 0; i < p.modules.size(); ++i)
    {
        EXPECT_EQ (juce::Point<int> (p.modules[i]->x, p.modules[i]->y), at[i]) << entries[i].first << " card " << i;
        if (entries[i].second == 1)
            EXPECT_EQ (p.modules[i]->y, 480) << "card " << i;
        if (entries[i].second == 2 && firstOfChain < 0)
            firstOfChain = (int) i;
    }
    ASSERT_GE (firstOfChain, 0);
    EXPECT_EQ (p.modules[(size_t) firstOfChain]->info->id, "util.mixer");
    EXPECT_EQ (juce::Point<int> (p.modules[(size_t) firstOfChain]->x, p.modules[(size_t) firstOfChain]->y),
               juce::Point<int> (930, 480));
}

// A module that cannot be added still takes its place: 290 across in the
// rows, 200 high in the bands' heights and in the chain's columns.
TEST (GeneratorRecipes, DorerurizCardsLeaveRoomForTheModulesThatCouldNotBeAdded)
{
    HiddenModuleType noLfos ("util.multilfo"), noCompressor ("fx.threebandcomp");
    // A pad with key tracking: the envelope, LFOs A and B (both missing) and
    // the key tracker above; the compressor missing between the delay (or
    // what comes before it) and the reverb or the limiter.
    const auto seed =
        firstDorerurizSeed (3, [] (BrimvaleZuzaderAudioProcessor& p) { return ! ofType (p, "util.keytrack").empty(); });
    ASSERT_NE (seed, 0u);
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    buildDorerurizPatch (p, seed, 3);
    ASSERT_TRUE (ofType (p, "util.multilfo").empty() && ofType (p, "fx.threebandcomp").empty());

    std::vector<std::pair<juce::String, int>> entries;
    std::vector<int> cardOf; // the patch module of each entry, -1 for a missing one
    for (size_t i = 0; i < p.modules.size(); ++i)
    {
        const auto& type = p.modules[i]->info->id;
        if (type == "fx.reverb" || (type == "fx.limiter" && ofType (p, "fx.reverb").empty()))
        {
            entries.push_back ({ "", 2 });
            cardOf.push_back (-1);
        }
        entries.push_back ({ type, dorerurizBand (type) });
        cardOf.push_back ((int) i);
        if (type == "util.adsr")
            for (int lfo = 0; lfo < 2; ++lfo)
            {
                entries.push_back ({ "", 0 });
                cardOf.push_back (-1);
            }
    }
    const auto at = bandLayout (entries);
    for (size_t e = 0; e < entries.size(); ++e)
        if (cardOf[e] >= 0)
        {
            const auto& m = *p.modules[(size_t) cardOf[e]];
            EXPECT_EQ (juce::Point<int> (m.x, m.y), at[e]) << entries[e].first;
        }
    // The key tracker after the two missing LFOs; the layers below a band 0
    // whose tallest entry is a missing one (200).
    EXPECT_EQ (juce::Point<int> (ofType (p, "util.keytrack").front()->x, ofType (p, "util.keytrack").front()->y),
               juce::Point<int> (40 + 3 * 290, 40));
    EXPECT_EQ (ofType (p, "osc.chordwavetable").front()->y, 290);
}

// A stage that could not be added still becomes the chain's tail, so what
// follows it is no longer fed from the sound before it.
TEST (GeneratorRecipes, AFailedChainStageCutsTheChainThere)
{
    const auto fedFrom = [] (BrimvaleZuzaderAudioProcessor& p, int to) {
        std::vector<int> from;
        for (auto& c : p.cables)
            if (c.toModule == to && c.toSocket == "audioIn")
                from.push_back (c.fromModule);
        return from;
    };
    {
        BrimvaleZuzaderAudioProcessor p;
        PatchSketch s (p);
        const int source = s.add ("osc.warp", 1);
        RecipeChain chain { &s, source };
        const int missing = s.add ("no.such.effect", 2);
        appendToChain (chain, missing);
        EXPECT_EQ (chain.tail, missing);
        const int delay = s.add ("fx.delay", 2);
        appendToChain (chain, delay);
        EXPECT_EQ (chain.tail, delay);
        chain.output (3, 0.8f);
        EXPECT_TRUE (fedFrom (p, delay).empty()) << "the stage after the missing one has no input";
        const auto outs = ofType (p, "io.audioOut");
        ASSERT_EQ (outs.size(), 1u);
        EXPECT_EQ (fedFrom (p, outs[0]->id), std::vector<int> { delay });
    }

    // The colour-bass patch without its compressor: the mixer's chain ends at
    // the stage before it, the stages after it feed only one another.
    HiddenModuleType noCompressor ("fx.threebandcomp");
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE (kind);
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        buildDorerurizPatch (p, 7u, kind);
        ASSERT_TRUE (ofType (p, "fx.threebandcomp").empty());
        const auto limiters = ofType (p, "fx.limiter");
        ASSERT_EQ (limiters.size(), 1u);
        // Walk back from the limiter: the mixer is never reached.
        std::vector<int> path { limiters[0]->id };
        for (auto from = fedFrom (p, path.back()); ! from.empty(); from = fedFrom (p, path.back()))
            path.push_back (from[0]);
        auto* first = p.findModule (path.back());
        ASSERT_NE (first, nullptr);
        EXPECT_NE (first->info->id, "util.mixer");
        EXPECT_TRUE (first->info->id == "fx.reverb" || first->info->id == "fx.stereowidth"
                     || first->info->id == "fx.limiter")
            << first->info->id;
    }
}

TEST (GeneratorRecipes, BlocksMakeTheirStatedDrawsAndSettings)
{
    BrimvaleZuzaderAudioProcessor p;
    PatchSketch s (p);
    const auto drawsOf = [] (std::uint64_t state, std::uint32_t seed) {
        Dice fresh (seed);
        int n = 0;
        while (fresh.getState() != state && n < 100)
            fresh.next32(), ++n;
        return n;
    };
    struct Case
    {
        const char* name;
        std::function<void (Dice&)> block;
        int draws;
    };
    const std::vector<Case> cases {
        { "wah auto", [&] (Dice& d) { addWahBlock (s, 0, d, false); }, 7 },
        { "wah lfo", [&] (Dice& d) { addWahBlock (s, 0, d, true); }, 6 },
        { "delay", [&] (Dice& d) { addDelayBlock (s, 0, d, "1/4", "1/8", 10, 20); }, 3 },
        { "chorus", [&] (Dice& d) { addChorusBlock (s, 0, d, 30); }, 3 },
        { "hall", [&] (Dice& d) { addHallBlock (s, 0, d, 2, 4, 10, 20); }, 4 },
        { "warp voice", [&] (Dice&) { addRandomAmpWarpVoice (s, 40, 12, 5, 0.6f); }, 0 },
    };
    for (auto& c : cases)
    {
        Dice d (99);
        c.block (d);
        EXPECT_EQ (drawsOf (d.getState(), 99), c.draws) << c.name;
    }

    const int chord = addChordNotes (s, chords::minor7);
    auto* chordModule = p.findModule (chord);
    ASSERT_NE (chordModule, nullptr);
    const float expectedNotes[] = { 3, 7, 10, 0, 0, 0, 0 };
    for (int slot = 1; slot <= 7; ++slot)
        EXPECT_EQ (chordModule->module->getKnobValue ("note" + juce::String (slot)), expectedNotes[slot - 1]) << slot;

    for (auto [detune, text] : { std::pair { 0, "0" }, { -1, "-1" }, { 2, "+2" } })
    {
        const int op = addDxOperator (s, 0, 1, 0, 99, {}, detune, 0, 0);
        auto* m = p.findModule (op);
        ASSERT_NE (m, nullptr);
        EXPECT_EQ (m->info->findParam ("detune")->options[(int) m->module->getKnobValue ("detune")], text);
    }

    // The chord reaches every FM operator and warp oscillator of the patch.
    connectChordToVoices (s, chord);
    int fed = 0;
    for (auto& c : p.cables)
        fed += c.fromModule == chord && c.toSocket == "addMidiIn" ? 1 : 0;
    EXPECT_EQ (fed, (int) (ofType (p, "osc.dxop").size() + ofType (p, "osc.warp").size()));
}

namespace
{
// A seed whose acid engine builds the pattern variant with a first bar that
// holds an accent, a slide into a note and a note after a rest.
std::uint32_t seedOfAPatternWithAccentsAndSlides()
{
    for (std::uint32_t seed = 1; seed < 2000; ++seed)
    {
        if (Dice (seed ^ 0x3c3c3cu).nextInt (3) != 2)
            continue;
        BrimvaleZuzaderAudioProcessor p;
        buildAcid303 (p, seed);
        auto acids = ofType (p, "osc.acid303");
        auto* acid = acids.empty() ? nullptr : dynamic_cast<Acid303Module*> (acids[0]->module.get());
        if (acid == nullptr)
            continue;
        const auto& steps = acid->getEditPattern().steps;
        bool accent = false, unaccented = false, slide = false, afterRest = false;
        for (int k = 0; k < 16; ++k)
        {
            const auto& s = steps[(size_t) k];
            if (s.kind != Acid303Step::noteStep)
                continue;
            (s.accent ? accent : unaccented) = true;
            slide |= s.slide && k < 15 && steps[(size_t) k + 1].kind == Acid303Step::noteStep;
            afterRest |= k > 0 && steps[(size_t) k - 1].kind == Acid303Step::restStep;
        }
        if (accent && unaccented && slide && afterRest)
            return seed;
    }
    return 0;
}
} // namespace

TEST (GeneratorRecipes, AcidPatternPlaysSixteenthStepsWithItsAccentsAndSlides)
{
    const auto seed = seedOfAPatternWithAccentsAndSlides();
    ASSERT_NE (seed, 0u);
    BrimvaleZuzaderAudioProcessor p;
    EXPECT_EQ (buildAcid303 (p, seed), "303 Acid Pattern");
    auto* instance = ofType (p, "osc.acid303")[0];
    auto& acid = *dynamic_cast<Acid303Module*> (instance->module.get());
    const float tempo = acid.getKnobValue ("tempo");
    EXPECT_GE (tempo, 118.0f);
    EXPECT_LE (tempo, 140.0f);
    EXPECT_EQ (tempo, std::round (tempo));

    // The voice alone, straight into the output, one bar at 120 BPM.
    acid.setParameter ("tempo", 120.0f);
    acid.setParameter ("swing", 0.0f);
    acid.setParameter ("bars", 1.0f);
    const int out = ofType (p, "io.audioOut")[0]->id;
    for (int i = (int) p.cables.size() - 1; i >= 0; --i)
        if (p.cables[(size_t) i].toModule == out)
            p.removeCable (i);
    ASSERT_TRUE (p.addCable (instance->id, "audioOut", out, "audioIn"));

    constexpr int step = 6000; // a sixteenth at 120 BPM and 48 kHz
    const auto rendered = brimvale::test::renderKey (p, -1, 16 * step / 512 + 1);
    std::vector<float> left;
    for (size_t b = 0; b + 512 <= rendered.size(); b += 1024)
        left.insert (left.end(), rendered.begin() + (long) b, rendered.begin() + (long) b + 512);
    ASSERT_GE (left.size(), (size_t) 16 * step);

    const auto& steps = acid.getEditPattern().steps;
    double accentPeak = 0, plainPeak = 0;
    int accents = 0, plains = 0;
    for (int k = 0; k < 16; ++k)
    {
        const auto& s = steps[(size_t) k];
        const size_t start = (size_t) k * step;
        if (s.kind == Acid303Step::noteStep && k > 0 && steps[(size_t) k - 1].kind == Acid303Step::restStep)
        {
            // Silence before, sound from the step's first samples on.
            EXPECT_LT (brimvale::test::peakOf (left, start - 1500, start), 0.02f) << k;
            EXPECT_GT (brimvale::test::peakOf (left, start, start + 400), 0.05f) << k;
        }
        if (s.kind == Acid303Step::noteStep)
        {
            const double peak = brimvale::test::peakOf (left, start, start + step / 2);
            (s.accent ? accentPeak : plainPeak) += peak;
            (s.accent ? accents : plains)++;
        }
        const bool nextIsNote = k < 15 && steps[(size_t) k + 1].kind == Acid303Step::noteStep;
        if (s.kind == Acid303Step::noteStep && nextIsNote)
        {
            // A slide holds the gate to the next note; a plain note lets go halfway.
            const double late = brimvale::test::rmsOf (left, start + step - 800, start + step);
            const double early = brimvale::test::rmsOf (left, start + 500, start + 2500);
            if (s.slide)
                EXPECT_GT (late, 0.3 * early) << "slide at " << k;
            else
                EXPECT_LT (late, 0.3 * early) << "plain at " << k;
        }
    }
    ASSERT_GT (accents, 0);
    ASSERT_GT (plains, 0);
    EXPECT_GT (accentPeak / accents, 1.15 * plainPeak / plains);
}

TEST (GeneratorRecipes, AboutOneGrowlInFourIsScaleLockedInFrontOfItsOutput)
{
    const auto* growl = findGenerator ("gen.Growl");
    ASSERT_NE (growl, nullptr);
    int locked = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
    {
        const bool expected = Dice (seed ^ 0x5bd1e995u).chance (0.25f);
        BrimvaleZuzaderAudioProcessor p;
        p.buildGeneratedPatch (growl->makeBuilder (seed));
        const auto locks = ofType (p, "fx.spectrallock");
        EXPECT_EQ (locks.size(), expected ? 1u : 0u) << seed;
        if (locks.empty())
            continue;
        ++locked;
        // The lock feeds the output.
        const int out = ofType (p, "io.audioOut")[0]->id;
        bool feeds = false;
        for (auto& c : p.cables)
            feeds |= c.fromModule == locks[0]->id && c.toModule == out;
        EXPECT_TRUE (feeds) << seed;
    }
    EXPECT_GT (locked, 0);
}
