#pragma once

// Stormhold's 186 host parameters: "k0".."k136" for the knobs, then the 49
// named switches, selectors and counts, with the choice lists the interface
// shows. The lists are built once and shared by every processor.
//
// Threads: the layout is made on the message thread; the lookups are pure.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace brvl_stormhold
{
constexpr int numNamedParameters = 49;

// The named parameters in the order the processor binds them.
const std::array<const char*, numNamedParameters>& namedParameterIds();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, bool defaultValue);
void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, const juce::StringArray& choices, int defaultIndex);

// "k" + index; the knobs' display names are stormhold::knobName.
juce::String knobParameterId (int index);

const juce::StringArray& wavetableChoiceNames();
// The choices of a named parameter (empty for switches, counts and unknown ids).
const juce::StringArray& choicesForParameter (const juce::String& id);
int defaultChoiceIndex (const juce::String& id);
} // namespace brvl_stormhold
