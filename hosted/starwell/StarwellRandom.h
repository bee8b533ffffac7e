#pragma once

// Starwell's random sounds: 31 recipes ("Bass", "Pad", "Bell" ...) that set
// every parameter from ranges, flags and rules, "Anything" (a recipe picked
// at random) and "Super Random" (any value, with guards that keep the sound
// audible and playable). Message thread; every value is drawn from the
// caller's generator in a fixed order, so a seed and a kind repeat exactly.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_starwell::starwell
{
constexpr int starwellRecipeCount = 31;
constexpr int starwellAnythingKind = 31;
constexpr int starwellSuperRandomKind = 32;

// The 31 recipe names, "Anything" and "Super Random".
juce::StringArray starwellRandomKinds();

void randomiseStarwellByKind (juce::AudioProcessorValueTreeState& apvts, int kind, juce::Random& rng);
void randomiseStarwellEverything (juce::AudioProcessorValueTreeState& apvts, juce::Random& rng);
juce::String makeStarwellKindName (int kind, juce::Random& rng);
juce::String makeStarwellSuperRandomName (juce::Random& rng);

// Sets parameter `number` to `value` limited to its range; nothing for a
// number without a row.
void setStarwellParamByNumber (juce::AudioProcessorValueTreeState& apvts, int number, int value);
void resetStarwellParameters (juce::AudioProcessorValueTreeState& apvts);
} // namespace brvl_starwell::starwell
