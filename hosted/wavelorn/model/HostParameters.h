#pragma once

// The processor's host parameters for the patch parameter table, one per row
// in table order, holding exactly the integer the patch format uses, and the
// patch generators' access to them by id.
//
// Threads: addPatchParameters while a processor is constructed; the setters
// on the message thread (they notify the host).

#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace brvl_wavelorn
{

// Appends one host parameter per table row. The value texts follow
// `originalEngine` (the processor's own engine flag), or the process-wide
// flag when it is null.
void addPatchParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const std::atomic<bool>* originalEngine = nullptr);

// The row of an id, or null.
const PatchParameterDef* findPatchParameterRow (const char* id);

// Sets one host parameter from a table value (clamped to the row's range;
// choice rows count from 0) and tells the host; an unknown id does nothing.
void setPatchParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, int value);
void resetPatchParameters (juce::AudioProcessorValueTreeState& parameters);

// A host parameter set from a normalised value inside one change gesture,
// as an edit the host records.
void setAsHostEdit (juce::RangedAudioParameter& parameter, float normalised);

} // namespace brvl_wavelorn
