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

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto file = getSettingsFile();
    auto settings = std::make_unique<juce::PropertiesFile> (file, makeSettingsOptions());

    // An unreadable file gives the defaults; keep a copy of it so the next
    // write cannot destroy what the user had.
    if (file.existsAsFile() && file.getSize() > 0 && settings->getAllProperties().size() == 0
        && juce::parseXML (file) == nullptr)
    {
        const auto keep = file.getSiblingFile (file.getFileName() + ".unreadable");
        if (! keep.existsAsFile())
            file.copyFileTo (keep);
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
