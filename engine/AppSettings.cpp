#include "engine/AppSettings.h"
#include "engine/Platform.h"

#include <mutex>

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
    return platform::getUserAppDataFolder()
        .getChildFile (o.folderName)
        .getChildFile (o.applicationName + o.filenameSuffix);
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

void updateSettings (const std::function<void (juce::PropertySet&)>& change)
{
    // Threads of this process first (the file lock below is per process), then
    // the other processes.
    static std::recursive_mutex threads;
    const std::lock_guard<std::recursive_mutex> threadLock (threads);
    juce::InterProcessLock processes ("Brimvale Duzozud settings");
    const juce::InterProcessLock::ScopedLockType processLock (processes);

    juce::PropertySet own;
    own.addAllPropertiesFrom (*openSettings());
    const auto before = own.getAllProperties();
    if (change)
        change (own);
    const auto after = own.getAllProperties();

    // What the file holds now, with this change's own keys merged in.
    auto settings = openSettings();
    for (auto& key : before.getAllKeys())
        if (! after.containsKey (key))
            settings->removeValue (key);
    for (auto& key : after.getAllKeys())
        if (! before.containsKey (key) || before[key] != after[key])
            settings->setValue (key, after[key]);
    settings->saveIfNeeded();
}

void writeSettingsValue (const juce::String& key, const juce::var& value)
{
    updateSettings ([&] (juce::PropertySet& settings) { settings.setValue (key, value); });
}

void removeSettingsValue (const juce::String& key)
{
    updateSettings ([&] (juce::PropertySet& settings) { settings.removeValue (key); });
}
} // namespace brimvale
