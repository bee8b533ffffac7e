#pragma once

// The one settings file shared by the standalone program and both plug-ins:
// "<app data>/Brimvale Duzozud/Brimvale Duzozud.settings". Nothing keeps it
// open: each use opens it, reads or changes a few keys and saves at once.
// Message thread (and the processor's constructor).

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace brimvale
{
juce::PropertiesFile::Options makeSettingsOptions();

// Where the file lives (follows the app-data override).
juce::File getSettingsFile();

// A fresh file object over the settings file. A file that cannot be parsed
// reads as empty (defaults); a copy of it is kept beside it as
// "<name>.unreadable" before any write can replace it.
std::unique_ptr<juce::PropertiesFile> openSettings();

bool readSettingsBool (const juce::String& key, bool defaultValue);
double readSettingsDouble (const juce::String& key, double defaultValue);

// Stores (or with an empty value stores empty) and saves at once.
void writeSettingsValue (const juce::String& key, const juce::var& value);
void removeSettingsValue (const juce::String& key);

//------------------------------------------------------------------------------
// Every write goes through here. Several short-lived copies of the file (in
// this process and in the other deliverables) each change their own keys:
// `change` works on a copy of the values, and just before saving the file is
// read again and only the keys `change` set or removed are applied to what it
// holds then, all under a lock that the other writers honour. No writer can
// save over a key another wrote after it read the file.
void updateSettings (const std::function<void (juce::PropertySet&)>& change);
} // namespace brimvale
