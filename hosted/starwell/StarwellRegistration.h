#pragma once

// Starwell's record and its random-preset functions, for the card, the
// random-preset module and tests.

#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"

namespace brvl_starwell::starwell
{
const brimvale::plugins::HostedPluginInfo& starwellPluginInfo();
bool loadStarwellPatchFile (juce::AudioProcessor& processor, const juce::File& file);
// A new sound of `kind` (negative counts as 0, 31 "Anything", 32 and above
// "Super Random") from `seed`; its name, or "" for another processor.
juce::String rollStarwellPreset (juce::AudioProcessor& processor, int kind, int engine, int genre, unsigned int seed);
bool saveStarwellPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out);
brimvale::plugins::randompreset::Generator makeStarwellGenerator();
} // namespace brvl_starwell::starwell
