#pragma once

// The external VST3 plug-ins the user has chosen on this computer, kept in the
// settings file. A patch names a plug-in by its description and path; opening
// the patch loads it from that path without asking only when the path is the
// file the user chose here for a plug-in of the same id, name and maker.
// Plug-ins installed in the standard VST3 folders load as themselves.
//
// Message thread (reads and writes the settings file).

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::plugins
{
// Same plug-in class: unique id, deprecated id, name and maker all agree.
bool isSamePlugin (const juce::PluginDescription& a, const juce::PluginDescription& b);

juce::Array<juce::PluginDescription> getTrustedPlugins();

// The chosen entry for `wanted`; false when the user never chose it here.
bool findTrustedPlugin (const juce::PluginDescription& wanted, juce::PluginDescription& found);

// Records (or moves to its new file) a plug-in the user chose.
void trustPlugin (const juce::PluginDescription& description);

// The standard VST3 folders of this system (JUCE's default locations).
juce::Array<juce::File> getVst3SearchFolders();

// Tests point the standard folders elsewhere; an empty list restores them.
void setVst3SearchFolderOverride (const juce::Array<juce::File>& folders);

// The direct children of the standard folders that carry the file name of
// `recordedPath` (written on any system: '/' and '\' both separate). Names
// that are empty, "." or "..", or lack the ".vst3" extension give nothing.
juce::Array<juce::File> findInSearchFolders (const juce::String& recordedPath);
} // namespace brimvale::plugins
