#pragma once

// Harmonara's sound builder: a category, a variant and a seeded generator
// make a whole sound by a fixed recipe, the draws in a fixed order. The
// twenty factory sounds are such recipes with a fixed seed; "New Sound"
// rolls a fresh seed. Every built sound is then balanced in loudness.
//
// Threads: message thread (the normaliser renders a private processor).

#include "engine/Lcg48.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace brvl_harmonara
{
class HarmonaraProcessor;

constexpr int numCategories = 12;

struct FactorySound
{
    const char* name;
    int category;
    int variant;
    int seed;
};

juce::StringArray getSoundCategories();
const std::vector<FactorySound>& getFactorySounds();
juce::StringArray getFactorySoundNames();

// The first-formant to third-formant frequencies of "A", "E", "I", "O", "U".
constexpr float vowelFormants[5][3] = {
    { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 }, { 570, 840, 2410 }, { 300, 870, 2240 }
};

// Resets the processor to "Init" and writes the recipe of `category`
// (0..10; anything else builds Sweep) into it. The generator advances by the
// draws made.
void buildSound (HarmonaraProcessor& processor, brimvale::Lcg48& random, int category, int variant);

// Factory sound `index` (0..19) as the current sound; other indices do nothing.
void applyFactorySound (HarmonaraProcessor& processor, int index);
// A new sound of `category` (clamped to 0..11) from `seed`, named after the
// category and the seed's last three digits ("Pad 007").
void makeNewSound (HarmonaraProcessor& processor, int category, juce::uint32 seed);
juce::String newSoundName (int category, juce::uint32 seed);
} // namespace brvl_harmonara
