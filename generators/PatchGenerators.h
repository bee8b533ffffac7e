#pragma once

// The generator table (the module browser's "Random Preset" rows: each clears
// the patch and builds a new one from a seed, and may offer a menu) and the
// patch tools (each extends the open patch). Both tables are built on first
// use and read-only afterwards; generators are sorted by name, tools keep
// their menu order.
//
// Threads: message thread only (the one-time construction is thread-safe).

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/OpaltoneVoices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace brimvale::presets
{
// Adds to the patch (never clears it) and returns the patch's new name.
using BuildFunction = std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>;
// A seed in, a build function out (possibly empty).
using EngineFactory = std::function<BuildFunction (std::uint32_t seed)>;

// What a generator's menu may ask of the editor. Every member does nothing
// once the editor is gone.
struct MenuContext
{
    std::function<void (BuildFunction)> applyBuild;
    std::function<void (const juce::String& title, const juce::String& patterns,
                        std::function<void (juce::MemoryBlock, juce::String)>)>
        chooseFile;
    std::function<void()> refresh;
    juce::Component* target = nullptr;
};

struct PatchGenerator
{
    juce::String id, name, title, description;
    EngineFactory makeBuilder;
    // Empty except where a row has a menu and a status text.
    std::function<void (juce::PopupMenu&, const MenuContext&)> buildMenu;
    std::function<juce::String()> statusText;
};

struct PatchTool
{
    juce::String id, name, description;
    // Extends the open patch with the seed; returns a label (empty: nothing added).
    std::function<juce::String (BrimvaleZuzaderAudioProcessor&, std::uint32_t seed)> apply;
};

//==============================================================================
// Categories and their engines, the sources the category rows draw from.
struct EngineEntry
{
    juce::String name;
    EngineFactory factory;
};

struct EngineCategory
{
    juce::String name;
    std::vector<EngineEntry> engines;
};

// Sorted by name, each category's engines too; built on first use.
const std::vector<EngineCategory>& getCategoryEngines();
// The list as built for a catalogue holding the types `typeAvailable` accepts:
// an engine whose anchor type is missing is left out (and logged), so no row
// builds an empty patch under its category's label.
std::vector<EngineCategory> buildCategoryEngines (const std::function<bool (const juce::String& typeId)>& typeAvailable);
// The engine named engineName, or one chosen by the seed (with a derived seed).
BuildFunction pickEngine (const EngineCategory& category, std::uint32_t seed, const juce::String& engineName);
EngineFactory makeCategoryBuilder (const juce::String& categoryName);

//==============================================================================
const std::vector<PatchGenerator>& getGenerators();
const PatchGenerator* findGenerator (const juce::String& id);
PatchGenerator makeGeneratorEntry (const EngineCategory& category);
PatchGenerator makeRandomGeneratorEntry();
PatchGenerator makeDawGeneratorEntry();
PatchGenerator makeFmGeneratorEntry();
BuildFunction makeFmGenerator (std::uint32_t seed, const juce::String& categoryName);

const std::vector<PatchTool>& getPatchTools();
const PatchTool* findPatchTool (const juce::String& id);

// Natural order ignoring case (runs of digits compare by value).
bool naturalLess (const juce::String& a, const juce::String& b);

// Tests only: rows added after the tables are built.
void addGeneratorForTests (PatchGenerator generator);
void addPatchToolForTests (PatchTool tool);
} // namespace brimvale::presets

namespace brimvale::presets
{
// The FM row's remembered sub-category and loaded SysEx banks (process-wide,
// never saved).
juce::String getSubCategory (const juce::String& generatorName);
void toggleSubCategory (const juce::String& generatorName, const juce::String& subCategory);
const std::vector<OpaltoneVoiceBank>& getLoadedSysExBanks();
// Puts a bank with voices first (replacing one of the same name, at most 8
// kept); false for a bank without voices.
bool rememberSysExBank (OpaltoneVoiceBank bank);
// What a chosen SysEx file's reading tells the user: empty when it gave voices.
juce::String sysExLoadMessage (size_t fileSize, const OpaltoneVoiceBank& bank);
juce::PopupMenu makeSysExBankMenu (const OpaltoneVoiceBank& bank, std::function<void (BuildFunction)> applyBuild);
void onSysExFileLoaded (std::function<void (BuildFunction)> applyBuild, juce::Component::SafePointer<juce::Component> target,
                        const juce::MemoryBlock& bytes, const juce::String& fileName);
} // namespace brimvale::presets
