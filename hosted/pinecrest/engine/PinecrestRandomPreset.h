#pragma once

// Pinecrest in the random-preset registry: its kinds (the native sound
// types, three categories of the modelled engine, "Anything" and "Super
// Random") and both engines. A kind is made by the generator that has a
// recipe for it; when that is not the engine asked for, the result is
// carried over by the transfer and the serving engine is put back.
//
// Threads: message thread.

#include "hosting/RandomPresetRegistry.h"

namespace brvl_pinecrest
{
brimvale::plugins::randompreset::Lists randomPresetLists();
// The new patch name, "" (and nothing changed) for another processor.
juce::String rollRandomPreset (juce::AudioProcessor& processor, int kind, int genre, int engine, unsigned seed);
bool saveRandomPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out);
// The modelled-engine mode of the kinds after the sound types, -1 for none.
int originalModeForExtraKind (int d);
brimvale::plugins::randompreset::Generator randomPresetGenerator();
} // namespace brvl_pinecrest
