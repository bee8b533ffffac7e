/*
 * Holds the two menus of the patch generator, one of generators and one of tools, and turns an
 * engine category into a generator entry. Each table is built once, on first use, and takes in any
 * rows tests queued before that; later test rows go straight into the finished table. A generator
 * entry works in two stages: its builder takes a seed and picks an engine, and the function it
 * returns then builds the patch on a processor. That function is empty when no engine can be made,
 * so callers must test it before calling.
 */
#include "generators/PatchGenerators.h"

#include "generators/EffectChains.h"
#include "generators/MidiTools.h"
#include "generators/PatchSketch.h"

#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <atomic>

namespace brimvale::presets
{
// Natural order ignores case and reads digits as numbers, so "Bass 2" sorts before "Bass 10".
bool naturalLess (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false) < 0; }

namespace
{
// Rows tests add before the table is first used (during static
// initialisation, when the module registry may not be complete yet).
std::vector<PatchGenerator>& pendingTestGenerators()
{
    // A local static is created on first call, so a test file's static initialiser can add rows
    // whatever order the files are initialised in.
    static std::vector<PatchGenerator> rows;
    return rows;
}

std::vector<PatchTool>& pendingTestTools()
{
    static std::vector<PatchTool> tools;
    return tools;
}

// These choose between the queue and the table in the test functions. They are set to false before
// any dynamic initialisation runs, so an early caller reads a proper value. Asking the table
// itself would build it too soon.
std::atomic<bool> generatorTableBuilt { false }, toolTableBuilt { false };

std::vector<PatchGenerator>& generatorTable()
{
    static std::vector<PatchGenerator> table = [] {
        std::vector<PatchGenerator> rows;
        for (auto& category : getCategoryEngines())
            rows.push_back (makeGeneratorEntry (category));
        // A row whose anchor module type is not in this build would build an
        // empty patch: it stays out of the table.
        const auto available = [] (std::initializer_list<const char*> types, const char* row) {
            for (auto* type : types)
                if (findModuleType (getModuleRegistry(), type) == nullptr)
                {
                    // Only the first missing type is logged, since the check stops there.
                    juce::Logger::writeToLog (juce::String ("Generator \"") + row + "\" left out: no module type " + type);
                    return false;
                }
            return true;
        };
        if (available ({ "osc.dxop", "io.audioOut" }, "FM"))
            rows.push_back (makeFmGeneratorEntry());
        if (available ({ "util.pianoroll", "osc.basic", "io.audioOut" }, "DAW"))
            rows.push_back (makeDawGeneratorEntry());
        std::stable_sort (rows.begin(), rows.end(),
                          [] (const PatchGenerator& a, const PatchGenerator& b) { return naturalLess (a.name, b.name); });
        // Added after the sort, so the random entry stays below the named generators. Test rows
        // follow it and are not sorted either.
        rows.push_back (makeRandomGeneratorEntry());
        for (auto& extra : pendingTestGenerators())
            rows.push_back (std::move (extra));
        pendingTestGenerators().clear();
        // Set once the queue has been emptied, so a later test row goes to the table and not into
        // a queue that is no longer read.
        generatorTableBuilt = true;
        return rows;
    }();
    return table;
}

std::vector<PatchTool>& toolTable()
{
    // Menu order, as the tools are listed to the user.
    static std::vector<PatchTool> table = [] {
        std::vector<PatchTool> tools {
            { "add.MidiAdd", "Midi Add",
              "Adds a Midi Add at the start of the patch and patches its Midi Out into the Add Midi In of every "
              "generator, so each played key becomes a chord (a different voicing with every tap).",
              applyMidiAddTool },
            { "add.Chord", "Chord",
              "Adds a Graphic Midi Add in front of every synth in the patch, so each note becomes a chord - the DnB "
              "Chord it starts with; its Chord menu has Minor 7th, Minor 9th, 6/9 and Major 7th. Synths played by the "
              "same notes share one; nothing is added when the patch has no synth.",
              applyChordTool },
        };
        for (auto& tool : makeEffectTools())
            tools.push_back (std::move (tool));
        for (auto& extra : pendingTestTools())
            tools.push_back (std::move (extra));
        pendingTestTools().clear();
        toolTableBuilt = true;
        return tools;
    }();
    return table;
}
} // namespace

BuildFunction pickEngine (const EngineCategory& category, std::uint32_t seed, const juce::String& engineName)
{
    if (category.engines.empty())
        return {};
    // A matching name takes the first engine that has it and passes the seed on unchanged. A name
    // that matches nothing falls through to the random pick.
    for (auto& e : category.engines)
        if (e.name == engineName)
            return e.factory ? e.factory (seed) : BuildFunction();
    const int count = (int) category.engines.size();
    const int index = count >= 1 ? Dice (seed).nextInt (count) : 0;
    const auto& chosen = category.engines[(size_t) index];
    // The factory gets a seed scrambled in wrapping 32-bit arithmetic, so its rolls do not repeat
    // the draw that chose the engine. Seed 0 becomes 3, and seed 1 becomes 0x85EBCA7A.
    return chosen.factory ? chosen.factory (3u - seed * 0x7A143589u) : BuildFunction();
}

EngineFactory makeCategoryBuilder (const juce::String& categoryName)
{
    // The name is captured by value and looked up on each call, so the builder holds no reference
    // to the category it was made from.
    return [categoryName] (std::uint32_t seed) -> BuildFunction {
        for (auto& category : getCategoryEngines())
            if (category.name == categoryName)
            {
                auto build = pickEngine (category, seed, {});
                if (! build)
                    return {};
                return [build, categoryName, seed] (BrimvaleZuzaderAudioProcessor& p) {
                    build (p);
                    // One growl in four is retuned to a scale in front of its output.
                    if (categoryName == "Growl")
                        if (Dice dice (seed ^ 0x5bd1e995u); dice.chance (0.25f))
                        {
                            const int row = dice.nextFloat() < 0.5f ? 8 : 9;
                            addScaleLockedSpectralLock (p, seed ^ 0x27d4eb2fu, row);
                        }
                    // The label names the category; whatever the engine's build function returns
                    // is not used.
                    return "Random " + categoryName;
                };
            }
        return {};
    };
}

PatchGenerator makeGeneratorEntry (const EngineCategory& category)
{
    PatchGenerator g;
    // The id is made from the category name, so renaming a category also changes the id
    // findGenerator looks for: "FX" is found as "gen.FX".
    g.id = "gen." + category.name;
    g.name = g.title = category.name;
    const auto word = category.name == "FX" ? juce::String ("effect") : category.name.toLowerCase();
    if (category.name == "303")
        g.description = "Clears the patch and builds a new acid patch with every tap, a third of the time each: the "
                        "Warp voice into a resonant Ladder Filter, the 303 module played from the keys, or the 303 "
                        "playing a hook of its own on its grid (a pentatonic arp, octave steps or an acid line). Then "
                        "drive and delay; some come with an Arp in front.";
    else if (category.name == "Growl")
        g.description = "Clears the patch and builds a new growl with every tap, of either kind: Spectral (Doreruriz "
                        "chord wavetables with their spectral morph, formant and comb) or Random (Warp layers whose "
                        "Random Amp morph is swept through every note).";
    else if (category.engines.size() < 2)
    {
        // With a single engine the text names it; from two engines on it only says that several
        // exist.
        juce::StringArray names;
        for (auto& e : category.engines)
            names.add (e.name);
        g.description = "Clears the patch and builds a new " + word + " sound with every tap (" + names.joinIntoString (", ") + ").";
    }
    else
        g.description = "Clears the patch and builds a new " + word + " sound with every tap, from one of the engines "
                        "that make " + word + " sounds.";
    g.makeBuilder = makeCategoryBuilder (category.name);
    return g;
}

const std::vector<PatchGenerator>& getGenerators() { return generatorTable(); }

const PatchGenerator* findGenerator (const juce::String& id)
{
    for (auto& g : generatorTable())
        if (g.id == id)
            return &g;
    return nullptr;
}

const std::vector<PatchTool>& getPatchTools() { return toolTable(); }

const PatchTool* findPatchTool (const juce::String& id)
{
    for (auto& t : toolTable())
        if (t.id == id)
            return &t;
    return nullptr;
}

void addGeneratorForTests (PatchGenerator generator)
{
    if (generator.id.isEmpty())
        return;
    if (! generatorTableBuilt)
        pendingTestGenerators().push_back (std::move (generator));
    else if (findGenerator (generator.id) == nullptr)
        generatorTable().push_back (std::move (generator));
}

void addPatchToolForTests (PatchTool tool)
{
    if (tool.id.isEmpty())
        return;
    if (! toolTableBuilt)
        pendingTestTools().push_back (std::move (tool));
    else if (findPatchTool (tool.id) == nullptr)
        toolTable().push_back (std::move (tool));
}
} // namespace brimvale::presets
