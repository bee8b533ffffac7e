#pragma once

#include "TestSupport.h"
#include "engine/AppSettings.h"

#include <gtest/gtest.h>

namespace brimvale::test
{
// Each test gets an application-data folder of its own; the runner's one is put
// back afterwards.
class SettingsFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::getUserAppDataFolder();
        platform::setUserAppDataFolderOverride (temp.folder);
    }

    void TearDown() override { platform::setUserAppDataFolderOverride (previous); }

    juce::File settingsFile() const { return getSettingsFile(); }

    void writeRawSettings (const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (text, false, false, nullptr);
    }

    // The file as a fresh reader sees it.
    juce::StringPairArray storedValues() const
    {
        auto settings = openSettings();
        return settings->getAllProperties();
    }

    TemporaryFolder temp;
    juce::File previous;
};
} // namespace brimvale::test
