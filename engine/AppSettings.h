#pragma once

// The one settings file shared by the standalone program and both plug-ins:
// "<app data>/Brimvale Duzozud/Brimvale Duzozud.settings". Nothing keeps it
// open: each use opens it, reads or changes a few keys and saves at once.
// Message thread (and the processor's constructor).

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace brimvale
{
juce::PropertiesFile::Options makeSettingsOptions();

// Where the file lives (follows the app-data override).
juce::File getSettingsFile();

// A fresh file object over the settings file. A file that cannot be parsed
// reads as empty (defaults); a copy of it is kept beside it as
// "<name>.unreadable" before any write can replace it.
// The standalone wrapper is handed one of these too (it then owns it), so its
// own keys live in the same file and folder rather than where JUCE would put
// a file built from the options alone (straight in the home folder on Linux).
std::unique_ptr<juce::PropertiesFile> openSettings();

bool readSettingsBool (const juce::String& key, bool defaultValue);
double readSettingsDouble (const juce::String& key, double defaultValue);

// Stores (or with an empty value stores empty) and saves at once.
void writeSettingsValue (const juce::String& key, const juce::var& value);
void removeSettingsValue (const juce::String& key);
} // namespace brimvale
