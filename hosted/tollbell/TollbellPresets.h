#pragma once

// Tollbell preset files: the whole parameter state as plain XML (root
// "PARAMETERS", one "PARAM" per parameter, the state tree's properties with
// "presetName" and "pluginVersion"), read through the same guard and
// migration as a saved state. What the editor's two preset buttons do with
// the file their dialog returns lives here, so the editor only shows the
// status text.
//
// Threads: message thread.

#include "hosted/tollbell/TollbellProcessor.h"
#include "hosting/PresetFileChoice.h"

namespace brvl_tollbell
{
// The Save dialog's file: ".xml" replaces or completes its extension (asking
// before replacing another file that the dialog never asked about), then the
// preset is written and `done` gets "Saved" or "Save failed". Nothing happens
// for no file or when the user declines. `processor` must outlive the
// question.
void completePresetSave (TollbellAudioProcessor& processor, const juce::File& chosen,
                         std::function<void (const juce::String& status)> done,
                         const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());

// The Load dialog's file: "Loaded" or "Load failed", empty for no file.
juce::String completePresetLoad (TollbellAudioProcessor& processor, const juce::File& chosen);
} // namespace brvl_tollbell
