#pragma once

// Which patch parameters have no effect in the current patch, and why; and
// Mutate, which nudges the sound-shaping parameters by random amounts along
// six shared directions (bright, snappy, moving, wide, gritty, spacious),
// leaving alone what has no effect or sits switched off, with guards that
// keep the patch playable.
//
// Threads: message thread (pure functions over a private value vector).

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace brvl_wavelorn::wavelorn
{

using ParameterValueFunction = std::function<int (const juce::String&)>;

// Empty when the parameter has an effect, else a one-line explanation.
juce::String getInactiveReason (const juce::String& id, const ParameterValueFunction& value);
// Why a parameter of a switched-off effect, the noise or an unused matrix slot does nothing.
juce::String getEffectSectionOffReason (const juce::String& id, const ParameterValueFunction& value);

// A fixed generator: every manager starts from the same seed, so the
// mutations of a fresh instance always follow the same sequence.
class Mutator
{
public:
    enum Strength
    {
        gentle = 0,
        medium = 1,
        wild = 2
    };

    float nextGaussian() noexcept;
    std::uint64_t state = 108517;
};

// Changes `values` (one plain value per patch parameter row) in place and
// returns how many changed; a shorter vector is left as it is.
int mutatePatch (std::vector<float>& values, int strength, Mutator& mutator);

} // namespace brvl_wavelorn::wavelorn
