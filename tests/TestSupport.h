#pragma once

#include "engine/Platform.h"

#include <juce_events/juce_events.h>

namespace brimvale::test
{
// Points the application-data folder at a fresh temporary folder, so no test
// reads or writes the user's real settings.
inline juce::File useTemporarySettingsFolder()
{
    static juce::TemporaryFile folder ("brimvale-test-settings");
    folder.getFile().createDirectory();
    platform::setUserAppDataFolderOverride (folder.getFile());
    return folder.getFile();
}
} // namespace brimvale::test
