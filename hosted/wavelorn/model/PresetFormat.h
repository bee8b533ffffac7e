#pragma once

// Wavelorn's preset file: one JSON object with "format" "WavelornPreset",
// "version", "name", the normalised value of every patch parameter, the note
// layers, the patch's own waves and its trim. This holds the text side; the
// processor adds the waves and the trim and writes the file.
//
// Threads: message thread (or the thread of an import).

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace brvl_wavelorn
{

// Past any preset the instrument writes (some 3 MB with its own waves and
// 128 note layers); a larger file is not read, and the user is told.
constexpr juce::int64 maxPresetFileBytes = 16 << 20;
constexpr int maxJsonDepth = 64;

// "<files> is (are) larger than 16 MB and was (were) not read as a Wavelorn
// preset (presets)", `count` the files `names` stands for.
juce::String presetFilesTooLargeText (const juce::String& names, int count);

// JUCE's parser recurses per nesting level: a text nested deeper than
// `maxJsonDepth` is refused before it is parsed.
bool parseJsonBounded (const juce::String& text, juce::var& result);

juce::String writePresetJson (juce::AudioProcessorValueTreeState& parameters, const juce::String& name,
                              const juce::var& noteLayers, const std::vector<float>* baseValues);

juce::String readPresetName (const juce::String& text, const juce::File& file);

// The host parameters the preset names, as host edits; false (nothing set)
// when the text is no Wavelorn preset with a "parameters" object. With
// `skipGlobals` (a preset for locked notes) the global rows stay as they are.
bool applyPresetJson (const juce::var& preset, juce::AudioProcessorValueTreeState& parameters, bool skipGlobals = false);
bool applyPresetJson (const juce::String& text, juce::AudioProcessorValueTreeState& parameters, bool skipGlobals = false);

bool isWavelornPreset (const juce::var& preset);

// Every LF not already after a CR becomes CR LF.
juce::String withCrLf (const juce::String& text);

} // namespace brvl_wavelorn
