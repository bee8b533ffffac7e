#pragma once

// Gullwind's 208 host parameters, in the order the host sees them: 17 global,
// 68 per layer (52 plus two LFOs of 8), 9 arpeggiator, 3 insert slots of 8,
// 2 send slots of 9 and 4 master EQ. All are whole numbers in panel units,
// switches or choices; the engine converts units itself.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace brvl_gullwind::gwnd
{
constexpr int numParameters = 208;
constexpr int numInsertSlots = 3, numSendSlots = 2, numEffectSlots = 5;

// The ids of the five effect slots' prefixes, in slot order.
const juce::StringArray& getEffectSlotPrefixes(); // "ifx1" .. "ifx3", "mfx1", "mfx2"

// `waveName` names a wave index for the texts of the four wave parameters;
// it must stay callable as long as the parameters live.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (std::function<juce::String (int)> waveName);

// "+1.0" for 10, "-0.5" for -5.
juce::String pitchSlopeText (int value);
} // namespace brvl_gullwind::gwnd
