#pragma once

// Gullwind's entry points for the hosting layer: the processor factory, the
// instrument's information, the card, and the random-preset generator (its
// lists, the roll and the save).

#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"

namespace brvl_gullwind
{
juce::AudioProcessor* createGullwindProcessor();
const brimvale::plugins::HostedPluginInfo& getGullwindPluginInfo();
std::unique_ptr<brimvale::plugins::HostedPluginModule> createGullwindCard();

// The program category a random-preset kind rolls: 0..12 through the
// kinds' own order, -1 for "Surprise Me (any category)", 1000 for Super Random.
int gullwindKindCategory (int kind) noexcept;

brimvale::plugins::randompreset::Lists makeGullwindPresetLists();
juce::String rollGullwindPreset (juce::AudioProcessor& processor, int kind, int genre, int engine, unsigned int seed);
bool saveGullwindPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& data);
brimvale::plugins::randompreset::Generator makeGullwindGenerator();
} // namespace brvl_gullwind
