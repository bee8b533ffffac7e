#pragma once

// The lists of patch generators (each builds a whole patch from a seed, and
// may offer a menu of options) and of patch tools (each adds to the current
// patch). Generators and tools append themselves during static
// initialisation; the lists are read on the message thread afterwards.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace brimvale::presets
{
// Builds a patch into the processor and returns a name for it.
using BuildFunction = std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>;

// What a generator's menu builder may ask of the editor.
struct MenuContext
{
    std::function<void (BuildFunction)> apply;
    std::function<void (const juce::String& title, const juce::String& patterns,
                        std::function<void (juce::MemoryBlock, juce::String)>)>
        chooseFile;
    std::function<void()> changed;
    juce::Component* parent = nullptr;
};

struct Generator
{
    juce::String id, name, description;
    std::function<BuildFunction (unsigned int seed)> seedFactory;
    // May be empty.
    std::function<void (juce::PopupMenu&, const MenuContext&)> menuBuilder;

    // What the module browser shows besides the name: the tooltip's title
    // (the name when empty) and a short text after the name (may be empty).
    juce::String menuName;
    std::function<juce::String()> status;
};

struct PatchTool
{
    juce::String id, name, description;
    // Adds to the current patch with the seed; returns a label (may be empty).
    std::function<juce::String (BrimvaleZuzaderAudioProcessor&, unsigned int seed)> run;
};

std::vector<Generator>& getGenerators();
std::vector<PatchTool>& getPatchTools();
bool registerGenerator (Generator generator);
bool registerPatchTool (PatchTool tool);

// Null when there is none with that id.
const Generator* findGenerator (const juce::String& id);
const PatchTool* findPatchTool (const juce::String& id);
} // namespace brimvale::presets
