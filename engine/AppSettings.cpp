#include "engine/AppSettings.h"
#include "engine/Platform.h"

namespace brimvale
{
juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Brimvale Duzozud";
    o.filenameSuffix = ".settings";
    o.folderName = "Brimvale Duzozud";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

juce::File getSettingsFile()
{
    const auto o = makeSettingsOptions();
    return platform::getUserAppDataFolder().getChildFile (o.folderName).getChildFile (o.applicationName + o.filenameSuffix);
}

namespace
{
// Keeps a copy of a settings file that cannot be read, so that the next write
// (which starts from the defaults) cannot destroy what the user had. Each
// distinct unreadable content is kept once. False when no copy could be made.
bool keepUnreadableCopy (const juce::File& file)
{
    constexpr int maxCopies = 8;
    for (int i = 1; i <= maxCopies; ++i)
    {
        const auto keep = file.getSiblingFile (file.getFileName() + ".unreadable"
                                               + (i > 1 ? "-" + juce::String (i) : juce::String()));
        if (! keep.exists())
            return file.copyFileTo (keep);
        if (keep.hasIdenticalContentTo (file))
            return true;
    }
    return false;
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto file = getSettingsFile();
    auto settings = std::make_unique<juce::PropertiesFile> (file, makeSettingsOptions());

    if (! settings->isValidFile() && file.getSize() > 0 && ! keepUnreadableCopy (file))
    {
        // Without a copy, preferences changed now stay in memory only.
        auto options = makeSettingsOptions();
        options.doNotSave = true;
        settings = std::make_unique<juce::PropertiesFile> (file, options);
    }
    return settings;
}

bool readSettingsBool (const juce::String& key, bool defaultValue)
{
    return openSettings()->getBoolValue (key, defaultValue);
}

double readSettingsDouble (const juce::String& key, double defaultValue)
{
    return openSettings()->getDoubleValue (key, defaultValue);
}

void writeSettingsValue (const juce::String& key, const juce::var& value)
{
    auto settings = openSettings();
    settings->setValue (key, value);
    settings->saveIfNeeded();
}

void removeSettingsValue (const juce::String& key)
{
    auto settings = openSettings();
    settings->removeValue (key);
    settings->saveIfNeeded();
}
} // namespace brimvale
