#pragma once

// The random patch generator: a patch of one of 32 sound characters (bass,
// lead, pad, ...), or a "Super Random" patch of everything, written into the
// host parameters, and the names that go with them. Every draw comes from
// the caller's generator in a fixed order, so a seed always gives the same
// patch and name.
//
// Threads: message thread (each write notifies the host).

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_wavelorn::wavelorn
{

constexpr int numPatchKinds = 32, anythingKind = 32, superRandomKind = 33;

// The 32 kind names, then "Anything" and "Super Random".
juce::StringArray getPatchKindNames();

// With `skipGlobals` (a patch for locked notes) the global rows are drawn
// as usual but not written, so the base patch's keep playing.
void generatePatchOfKind (juce::AudioProcessorValueTreeState& parameters, int kind, juce::Random& random,
                          bool skipGlobals = false);
void randomizeAllParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                             bool skipGlobals = false);
juce::String makeKindPatchName (int kind, juce::Random& random);
juce::String makeRandomPatchName (juce::Random& random);

} // namespace brvl_wavelorn::wavelorn
