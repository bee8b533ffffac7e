#pragma once

// User preferences of every Lumaro instance in the process: one JSON
// document in memory, under one lock. Lumaro keeps no data folder here,
// so the folder queries answer with nothing.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <string>

namespace brvl_lumaro
{
struct LoadSave
{
    static nlohmann::json getConfigJson();
    static void setConfigJson (const nlohmann::json& data);
    // Read-modify-write of one key, under the store's lock.
    static void setConfigValue (const std::string& key, const nlohmann::json& value);

    static float getWindowSize();
    static bool getAnimateWidgets();
    static bool getHzFrequency();
    static std::string getAuthor();

    static juce::File getDataDirectory() { return {}; }
    static juce::File getDefaultSkin() { return {}; }
    static juce::Array<juce::File> findSkinFiles() { return {}; }

    // Dotted versions ("1.5.5"): -1, 0 or 1 as a is older, equal or newer.
    static int compareVersions (const juce::String& a, const juce::String& b);
};
} // namespace brvl_lumaro
