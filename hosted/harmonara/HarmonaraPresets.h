#pragma once

// ".hmpreset" files: a sound's name, the plain value of every parameter and
// both harmonic sets, as XML. Files come from other people: they are read
// within a size cap, with bounded nesting, and values that are not finite
// numbers never reach a parameter.
//
// Threads: message thread.

#include "hosting/PresetFileChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_harmonara
{
class HarmonaraProcessor;

constexpr const char* presetRootTag = "HarmonaraPreset";
constexpr const char* presetExtension = "hmpreset";

class PresetStore
{
public:
    explicit PresetStore (HarmonaraProcessor& owner) : processor (owner) {}

    // The "Init" sound: every parameter at its default, both harmonic sets at
    // level 1/n on bus (n - 1) mod 4.
    void initialise();
    std::unique_ptr<juce::XmlElement> createXml (const juce::String& name) const;
    // False, and nothing changes, unless the root is a preset's.
    bool loadFromXml (const juce::XmlElement& element);
    bool loadFromFile (const juce::File& file);
    // Empty on success, else a short lower-case reason.
    juce::String saveToFile (const juce::File& file, const juce::String& name) const;

private:
    HarmonaraProcessor& processor;
};

// The Save dialog's last step: the extension becomes ".hmpreset" (asking
// again when that names another existing file), the file is written, and
// only a written file renames the sound. `done` receives an empty text on
// success, else "The preset could not be saved to <file>.".
void completePresetSave (HarmonaraProcessor& processor, const juce::File& chosen,
                         std::function<void (const juce::String&)> done,
                         const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());
// The Load dialog's last step; false when nothing was applied.
bool completePresetLoad (HarmonaraProcessor& processor, const juce::File& chosen);
} // namespace brvl_harmonara
