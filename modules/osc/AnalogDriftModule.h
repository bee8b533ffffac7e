#pragma once

// The drifting oscillator's random walks seeded from outside, so that a
// render can be played again wander for wander.

#include <juce_core/juce_core.h>

namespace brimvale
{
class SynthModule;

// Seeds the drifting oscillator's generator; false for a module of another
// type.
bool seedDriftingOscillator (SynthModule& module, juce::int64 seed) noexcept;
} // namespace brimvale
