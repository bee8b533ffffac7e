#pragma once

// Random patches for the modelled engine, recombined from fragments of
// hand-shaped patches rather than drawn from ranges: a category patch (one
// fragment row per parameter group, slightly jittered), a variation of the
// current patch, or a blend of two factory programs of one category. Also the
// crossover of two whole patches group by group, which the blend of two
// preset files uses with its own coin.
//
// Threads: the caller's (the message thread). Draws come from the caller's
// random word (GeneratorRandom).

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace brvl_pinecrest
{
struct OriginalParamGroup
{
    std::vector<juce::String> ids;
    std::vector<bool> jitter;
};

// The eight groups: oscillators, filter, amplifier envelope, filter
// envelope, chorus, voicing, LFO, volume and matrix.
const std::vector<OriginalParamGroup>& getOriginalParamGroups();

extern const int originalFragmentStrides[8];
extern const int originalFragmentCounts[8][6];
extern const float* const originalFragmentRows[8]; // every category's block in turn
// The first row of group g for category c.
const float* originalFragmentBlock (int group, int category);

// Mode 0 any category, 1..6 "Bass", "Keys", "Lead", "Pad", "FX", "Drum",
// 7 a variation of the current patch, 8 a blend of two factory programs;
// any other mode is 0. Writes the "a3_" parameters; the name.
juce::String generateOriginalPatch (juce::AudioProcessorValueTreeState& state, std::uint64_t& random,
                                    unsigned mode);

// `a` with each of the eight blocks taken from `b` where the coin says so,
// the coin asked once per block in order.
OriginalPatch crossOriginalPatches (const OriginalPatch& a, const OriginalPatch& b,
                                    const std::function<bool()>& coin);
OriginalPatch crossOriginalPatches (const OriginalPatch& a, const OriginalPatch& b, std::uint64_t& random);
} // namespace brvl_pinecrest
