#pragma once

// Starwell's sound is 346 integer parameters addressed by number (1..348,
// without 318 and 343), plus the two settings of the output stage. The table
// is the order of the layout, of saved states and of every loop over all
// parameters; the engine reads the live raw values by number.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace brvl_starwell::starwell
{
struct StarwellParamDef
{
    std::int32_t number;
    const char* id;
    const char* name;
    std::int32_t min, max, defaultValue;
    bool bipolar; // a signed depth: 64 is the centre
    bool choice;
    const char* kind; // the key of its value texts
};

constexpr int starwellParamCount = 346;
constexpr int starwellMaxParamNumber = 400; // size of the engine's table by number

extern const StarwellParamDef starwellParamTable[starwellParamCount];

extern const juce::String starwellPluginId;

// The value texts of a kind; empty for a kind without texts.
const juce::StringArray& starwellChoiceTexts (const juce::String& kind);

// Row index of a parameter number, or -1.
int starwellParamIndex (int number) noexcept;

juce::AudioProcessorValueTreeState::ParameterLayout createStarwellParameterLayout();

// Numeric conventions of every reader: v / 127, and the signed depth that maps
// 0, 64 and 127 to -1, 0 and +1.
inline float starwellUnsigned (int v) noexcept { return (float) v / 127.0f; }
inline float starwellSigned (int v) noexcept { return v < 64 ? (float) (v - 64) / 64.0f : (float) (v - 64) / 63.0f; }
} // namespace brvl_starwell::starwell
