#pragma once

// The preset store: the built-in scenes followed by the user's ".xml" files,
// loading, saving and the day/night morph. Message thread only; the audio
// thread only learns whether a morph exists (an atomic the store publishes).

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace brvl_fernhollow
{
class FernhollowAudioProcessor;

class PresetStore
{
public:
    // The scan passes at most this many files and folders, far more than
    // any preset folder holds: a huge tree must not hold up every new
    // instance. Past it the list is cut and says so (userListCut).
    static constexpr int maxScanEntries = 1000000;

    explicit PresetStore (FernhollowAudioProcessor& owner);

    juce::StringArray presetNames() const;
    int factoryPresetCount() const;
    int getCurrentIndex() const noexcept { return currentIndex; }
    juce::String currentPresetName() const;

    void loadPreset (int index);
    void stepPreset (int delta);
    // False, and nothing changed, for a file that is not a readable state.
    bool loadPresetFile (const juce::File& file);
    void savePreset (const juce::String& name, const juce::File& file = {});
    void rescanUserPresets();
    void applyMorph (float timeOfDay);

    // The documents folder's "FernhollowVST", whether it exists yet or not;
    // none when the documents folder cannot be obtained (then there are no
    // user presets).
    juce::File userPresetFolder() const;
    void setUserPresetFolder (const juce::File& folder);

    const juce::StringArray& getMorphIds() const noexcept { return morphIds; }
    const juce::StringArray& getUserNames() const noexcept { return userNames; }
    // True when the last scan stopped at maxScanEntries.
    bool userListCut() const noexcept { return userListWasCut; }

private:
    using ValueMap = std::vector<std::pair<juce::String, float>>;
    void resetToDefaults();
    void applyValues (const std::vector<std::pair<juce::String, float>>& values);
    ValueMap captureValues() const;
    void rebuildMorphIds();
    bool loadStateFile (const juce::File& file, bool updateIndexFromName);
    void finishLoad();

    FernhollowAudioProcessor& processor;
    int currentIndex = 0;
    juce::StringArray userNames;
    bool userListWasCut = false;
    ValueMap dayValues, nightValues;
    juce::StringArray morphIds;
    float lastMorph = -1.0f;
    juce::File folder;
    bool folderOverridden = false;
};

// The preset-file loader the card registers: false for a file that is not one.
bool loadFernhollowPresetFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace brvl_fernhollow
