#pragma once

// The saved state of a sub-instrument whose whole state is its
// juce::AudioProcessorValueTreeState: the tree's XML in JUCE's binary
// wrapper. Restoring reads the bytes with a bounded parser, takes the tree
// only when its root tag is the state's type exactly and then as the
// value-tree state's replaceState takes it (other children and attributes
// stay; of two children naming one parameter the last sets it), keeps the
// held value for a value that does not read as a finite number, and gives
// every parameter the state leaves out its current value (as the value-tree
// state's own restore does) or its default, as the caller asks; a damaged
// state changes nothing it cannot read.
//
// Threads: message thread (the value-tree state's own locking applies).

#include "hosting/ParameterTreeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::plugins
{
// Larger states are refused before they are parsed.
constexpr size_t maxParameterStateBytes = 4u << 20;

void saveParameterState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// How the root tag of a restored state must match the state's type: exactly,
// or in any letter case (the tree then keeps the tag as the state gave it,
// as replaceState keeps a tree's type).
enum class RootTagMatch
{
    exact,
    anyCase
};

// False, with the parameters untouched, for bytes that do not decode, a root
// of another tag, or an oversized block.
bool restoreParameterState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                            LeftOutParameters leftOut = LeftOutParameters::keepValue,
                            RootTagMatch rootMatch = RootTagMatch::exact);
} // namespace brimvale::plugins
