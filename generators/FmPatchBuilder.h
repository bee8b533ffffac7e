#pragma once

// One six-operator voice as a patch of generic operator cards: six DX
// Operators wired by the voice's algorithm and laid out as its chart, a DX
// Pitch EG and DX LFO feeding every operator, the mod wheel on the LFO, and a
// voice sum into the Audio Out.
//
// Threads: message thread only.

#include "engine/OpaltoneVoices.h"
#include "generators/PatchGenerators.h"

#include <array>

namespace brimvale::presets
{
struct OperatorLayout
{
    float x = 0.0f;
    int depth = 0;
};

std::array<OperatorLayout, 6> layoutFmAlgorithm (const std::array<juce::uint8, 10>& row);

// Adds the voice's patch to what is there; returns the label with " (alg N)".
juce::String buildFmPatchFromVoice (BrimvaleZuzaderAudioProcessor& processor, const VcedVoice& voice,
                                    const juce::String& label);

// A built-in voice of the category (-1: any) picked by the seed, as a build
// function labelled "FM <category> <number>"; empty when the category has none.
BuildFunction makeBuiltinFmPatchBuilder (std::uint32_t seed, int categoryIndex);
} // namespace brimvale::presets
