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

    // Preset documents (synth/PresetUpgrade.cpp): the versions' major and
    // minor parts only; an older preset rewritten into the current layout
    // (raises the JSON layer's error on a document it cannot read); and
    // the in-place Base64 sample rewrites between 32-bit float and 16-bit PCM.
    static int compareMajorMinorVersions (const juce::String& a, const juce::String& b);
    static nlohmann::json updateFromOlderVersion (const nlohmann::json& state);
    static void convertFloatFieldToPcm (nlohmann::json& object, const std::string& key);
    static void convertPcmFieldToFloat (nlohmann::json& object, const std::string& key);
};
} // namespace brvl_lumaro
