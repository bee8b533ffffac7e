#pragma once

// The granulator's grain generator seeded from outside, so that a render can
// be played again grain for grain.

#include <juce_core/juce_core.h>

namespace brimvale
{
class SynthModule;
}

namespace brimvale::physical
{
// Seeds the granulator's generator; false for a module of another type.
bool seedGranulator (SynthModule& module, juce::int64 seed) noexcept;
} // namespace brimvale::physical
