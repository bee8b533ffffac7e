#pragma once

#include "engine/Platform.h"

#include <juce_events/juce_events.h>

namespace brimvale::test
{
// A fresh folder under the temporary folder, removed with everything in it.
// The name is random: test processes run in parallel and must never share one.
struct TemporaryFolder
{
    TemporaryFolder()
    {
        auto& random = juce::Random::getSystemRandom();
        do
            folder = platform::getTempFolder().getChildFile ("brimvale-test-"
                                                             + juce::String::toHexString (random.nextInt64()));
        while (folder.exists());
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    juce::File folder;
};

// Points the application-data folder at a fresh temporary folder, so no test
// reads or writes the user's real settings. Called once by the test runner.
inline juce::File useTemporarySettingsFolder()
{
    static TemporaryFolder settingsFolder;
    platform::setUserAppDataFolderOverride (settingsFolder.folder);
    return settingsFolder.folder;
}

// Module types that only the test binaries register carry ids with this prefix
// ("util.test.params", "util.testosc"); catalogue comparisons leave them out.
constexpr const char* testTypePrefix = "util.test";

inline bool isTestOnlyType (const juce::String& typeId) { return typeId.startsWith (testTypePrefix); }
} // namespace brimvale::test
