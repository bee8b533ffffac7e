#pragma once

// The tables of patch generators and patch tools that the module browser lists
// and the editor runs. Each table is built on first use (thread-safe static)
// and read-only afterwards; the generators themselves fill it.
//
// Threads: message thread; a generator's build function runs where the editor
// calls it (message thread) on the processor it is given.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brimvale::presets
{
// What a generator's options menu works with.
struct MenuContext
{
    // Builds a generated patch with the given build function.
    std::function<void (std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>)> apply;
    // Lets the user choose a file and hands its bytes and its name on.
    std::function<void (const juce::String& title, const juce::String& patterns,
                        std::function<void (juce::MemoryBlock, juce::String)>)>
        chooseFile;
    // Something shown in the browser changed.
    std::function<void()> changed;
    juce::Component* parent = nullptr;
};

struct PatchGenerator
{
    juce::String id; // begins "gen."
    juce::String name;
    juce::String menuName;
    juce::String description;
    // Fills the processor's patch; returns the patch name.
    std::function<juce::String (BrimvaleZuzaderAudioProcessor&)> build;
    std::function<void (juce::PopupMenu&, const MenuContext&)> menu;
    // A short text shown after the name; may be empty.
    std::function<juce::String()> status;
};

struct PatchTool
{
    juce::String id; // "add." + the tool's name part
    juce::String name;
    juce::String description;
    std::function<void (BrimvaleZuzaderAudioProcessor&)> run;
};

// In table order; "gen.random", when present, is the last entry.
const std::vector<PatchGenerator>& getGenerators();
const PatchGenerator* findGenerator (const juce::String& id);

const std::vector<PatchTool>& getPatchTools();
const PatchTool* findPatchTool (const juce::String& id);
} // namespace brimvale::presets
