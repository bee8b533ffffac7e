#pragma once

// Fernhollow's 106 parameters: 30 per slot ("s" + slot + suffix), then the
// 16 scene parameters. Ids are stable strings; host order is creation order.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_fernhollow
{
extern const char* const fernhollowId;

constexpr int numSlots = 3;
constexpr int numSlotParameters = 30;
constexpr int numSceneParameters = 16;
constexpr int numParameters = numSlots * numSlotParameters + numSceneParameters;

namespace ids
{
extern const char* const temperature;
extern const char* const humidity;
extern const char* const timeOfDay;
extern const char* const niche;
extern const char* const weather;
extern const char* const habSize;
extern const char* const habDamping;
extern const char* const habMix;
extern const char* const midiMode;
extern const char* const midiAttack;
extern const char* const midiRelease;
extern const char* const midiVelocity;
extern const char* const midiRoot;
extern const char* const midiPitchAmount;
extern const char* const output;
extern const char* const width;
} // namespace ids

// "s" + slot + suffix, e.g. slotParamId (2, "_rate") is "s2_rate".
juce::String slotParamId (int slot, const char* suffix);
juce::String slotKnobId (int slot, int knob);

// The per-slot suffixes in creation order, the model knobs being "_k0".."_k7"
// between "_level" and "_rate".
const juce::StringArray& slotSuffixes();

juce::AudioProcessorValueTreeState::ParameterLayout createFernhollowParameterLayout();
} // namespace brvl_fernhollow
