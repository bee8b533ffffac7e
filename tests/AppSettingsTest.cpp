/*
 * Runs the settings functions against a real file below the fixture's temporary folder. Values go
 * in and out through the brimvale functions, while the fixture's helpers put raw text into the
 * file or look at what was stored, so each side is checked without the other. The cases lead from
 * location and defaults through round trips to damaged files, whose text must outlive later reads
 * and writes, and end with overlapping writers. The folder override has to be in force whenever a
 * settings function is called.
 */
#include "SettingsFolderFixture.h"

#include <thread>

using brimvale::test::SettingsFolderFixture;

namespace
{
// TEST_F takes the suite name from the class, so this gives the shared fixture a name of its own
// here.
class AppSettings : public SettingsFolderFixture
{
};

// Directories match as well as files, and only the settings file's own folder is searched. Sorting
// makes the result independent of the order in which the file system lists its entries.
juce::StringArray unreadableCopies (const juce::File& settingsFile)
{
    juce::StringArray names;
    for (auto& f :
         settingsFile.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*.unreadable*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

TEST_F (AppSettings, FileLivesInTheAppDataFolderUnderItsOwnName)
{
    const auto file = settingsFile();
    EXPECT_EQ (file.getFileName(), "Brimvale Duzozud.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Brimvale Duzozud");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), temp.folder);

    // Name, suffix and folder decide where the file is looked for, and the format how it is read,
    // so a changed value would leave settings already stored unfound or unread.
    const auto o = brimvale::makeSettingsOptions();
    EXPECT_EQ (o.applicationName, "Brimvale Duzozud");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.folderName, "Brimvale Duzozud");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
}

// Without an override the file goes to the user's application-data folder:
// on Linux $XDG_CONFIG_HOME or ~/.config (JUCE's own choice there is the home
// folder itself), elsewhere JUCE's user application-data folder (the roaming
// one on Windows, ~/Library on macOS, where the options add "Application
// Support").
TEST_F (AppSettings, WithoutOverrideTheFolderIsTheUsersAppDataFolder)
{
    // The override is off for this one query and back before the checks, because a settings call
    // made without it would reach the real user's folder.
    brimvale::platform::clearUserAppDataFolderOverride();
    const auto folder = brimvale::platform::getUserAppDataFolder();
    brimvale::platform::setUserAppDataFolderOverride (temp.folder);

#if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // Neither an unset variable nor a relative path counts as absolute, so both lead to ~/.config.
    if (juce::File::isAbsolutePath (xdg))
        EXPECT_EQ (folder, juce::File (xdg));
    else
        EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config"));
#else
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
#endif
    // Keeps the comparison above from passing merely because both sides are the invalid File.
    EXPECT_NE (folder, juce::File());
}

TEST_F (AppSettings, FreshSystemGivesTheDefaults)
{
    // The two flags ask with opposite defaults, so a reader that returned a fixed value would fail
    // one of them.
    EXPECT_FALSE (brimvale::readSettingsBool ("mpe.enabled", false));
    EXPECT_TRUE (brimvale::readSettingsBool ("keys.pinch", true));
    EXPECT_EQ (brimvale::readSettingsDouble ("keys.zoom", 1.0), 1.0);
    EXPECT_FALSE (settingsFile().exists()); // reading creates nothing
}

TEST_F (AppSettings, ValuesRoundTripThroughTheFileAtOnce)
{
    brimvale::writeSettingsValue ("mpe.enabled", true);
    ASSERT_TRUE (settingsFile().existsAsFile()); // saved without waiting for the timer
    EXPECT_TRUE (brimvale::readSettingsBool ("mpe.enabled", false));

    brimvale::removeSettingsValue ("mpe.enabled");
    EXPECT_FALSE (storedValues().containsKey ("mpe.enabled"));
    EXPECT_FALSE (settingsFile().loadFileAsString().contains ("mpe.enabled"));

    brimvale::writeSettingsValue ("keys.pinch", "");
    EXPECT_FALSE (brimvale::readSettingsBool ("keys.pinch", true));
    brimvale::removeSettingsValue ("keys.pinch");
    EXPECT_TRUE (brimvale::readSettingsBool ("keys.pinch", true));

    brimvale::writeSettingsValue ("keys.zoom", 1.5);
    EXPECT_DOUBLE_EQ (brimvale::readSettingsDouble ("keys.zoom", 1.0), 1.5);

    // One object's later change is seen by the next object opened.
    auto longLived = brimvale::openSettings();
    brimvale::writeSettingsValue ("keys.zoom", 2.0);
    // longLived took its values when it was opened, at 1.5, and does not follow the file
    // afterwards. Code that needs the current value has to open the settings again, as the read
    // below does.
    EXPECT_DOUBLE_EQ (longLived->getDoubleValue ("keys.zoom", 1.0), 1.5);
    EXPECT_DOUBLE_EQ (brimvale::readSettingsDouble ("keys.zoom", 1.0), 2.0);
}

TEST_F (AppSettings, CorruptFileReadsAsDefaultsAndIsKept)
{
    // The text breaks off inside a tag that already names mpe.enabled with the value 1, so the
    // false read below shows that nothing is salvaged from a half-parsed file.
    const juce::String garbage = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"mpe.enabled\" val=\"1\"";
    writeRawSettings (garbage);

    EXPECT_FALSE (brimvale::readSettingsBool ("mpe.enabled", false));
    // The read alone has made this copy; it does not wait for a write to endanger the text.
    EXPECT_EQ (unreadableCopies (settingsFile()), juce::StringArray ("Brimvale Duzozud.settings.unreadable"));
    const auto copy = settingsFile().getSiblingFile ("Brimvale Duzozud.settings.unreadable");
    EXPECT_EQ (copy.loadFileAsString(), garbage);

    // Reading again keeps one copy; a write then starts a sound file.
    EXPECT_TRUE (brimvale::readSettingsBool ("keys.pinch", true));
    EXPECT_EQ (unreadableCopies (settingsFile()).size(), 1);
    brimvale::writeSettingsValue ("keys.zoom", 1.25);
    EXPECT_DOUBLE_EQ (brimvale::readSettingsDouble ("keys.zoom", 1.0), 1.25);
    EXPECT_EQ (copy.loadFileAsString(), garbage);

    // A later, different corruption is kept beside the first.
    writeRawSettings ("\x01\x02 not settings at all");
    // This text differs from the copy already kept, so it needs a second name; reusing the first
    // would destroy the earlier garbage.
    EXPECT_EQ (brimvale::readSettingsDouble ("keys.zoom", 1.0), 1.0);
    EXPECT_EQ (unreadableCopies (settingsFile()).size(), 2);
    EXPECT_EQ (copy.loadFileAsString(), garbage);
}

TEST_F (AppSettings, WellFormedXmlOfAnotherKindIsKeptToo)
{
    const juce::String other = "<?xml version=\"1.0\"?>\n<SOMETHING_ELSE keep=\"me\"/>\n";
    writeRawSettings (other);
    // No read comes first here, so the write itself has to set the foreign file aside before
    // replacing it.
    brimvale::writeSettingsValue ("mpe.enabled", true);
    EXPECT_TRUE (brimvale::readSettingsBool ("mpe.enabled", false));
    EXPECT_EQ (settingsFile().getSiblingFile ("Brimvale Duzozud.settings.unreadable").loadFileAsString(), other);
}

TEST_F (AppSettings, UnreadableFileIsNotOverwrittenWhenNoCopyCanBeKept)
{
    const juce::String garbage = "garbage that must survive";
    writeRawSettings (garbage);
    // Every name a copy could take is occupied by something else.
    settingsFile().getSiblingFile ("Brimvale Duzozud.settings.unreadable").createDirectory();
    // With the plain name above, eight names are taken, the last ending in -8. If the settings
    // code tried a ninth, the copy would succeed, the write would go ahead and the checks below
    // would fail.
    for (int i = 2; i <= 8; ++i)
        settingsFile().getSiblingFile ("Brimvale Duzozud.settings.unreadable-" + juce::String (i)).createDirectory();

    brimvale::writeSettingsValue ("mpe.enabled", true);
    // With no copy possible, the new value is given up and the old text stays.
    EXPECT_EQ (settingsFile().loadFileAsString(), garbage);
    EXPECT_FALSE (brimvale::readSettingsBool ("mpe.enabled", false));
}

TEST_F (AppSettings, EmptyAndDirectoryFilesGiveDefaultsWithoutFailing)
{
    writeRawSettings ("");
    EXPECT_TRUE (brimvale::readSettingsBool ("keys.pinch", true));
    EXPECT_TRUE (unreadableCopies (settingsFile()).isEmpty()); // nothing there to lose
    settingsFile().deleteFile();
    settingsFile().createDirectory();
    EXPECT_TRUE (brimvale::readSettingsBool ("keys.pinch", true));
    // A directory now holds the file's name, so the value cannot be stored; the write must return
    // normally and leave the directory in place.
    brimvale::writeSettingsValue ("mpe.enabled", true);
    EXPECT_TRUE (settingsFile().isDirectory());
}

TEST_F (AppSettings, WritersWithTheirOwnKeysNeverLoseEachOthers)
{
    // Two writers at once, each with its own keys: every key of both survives.
    auto writer = [] (const char* prefix) {
        // Each call has to read, change and save the file as one unit. If two calls overlapped,
        // the later save would put back contents read earlier and drop the other writer's key.
        for (int i = 0; i < 25; ++i)
            brimvale::writeSettingsValue (juce::String (prefix) + juce::String (i), i);
    };
    std::thread a (writer, "a."), b (writer, "b.");
    a.join();
    b.join();
    const auto stored = storedValues();
    for (int i = 0; i < 25; ++i)
    {
        EXPECT_EQ (stored["a." + juce::String (i)], juce::String (i));
        EXPECT_EQ (stored["b." + juce::String (i)], juce::String (i));
    }

    // A change made while a change is under way re-reads the file too.
    brimvale::updateSettings ([] (juce::PropertySet& outer) {
        // This runs on the same thread inside the outer change, so it must neither wait for that
        // change to finish nor have its key erased when the outer values are saved.
        brimvale::writeSettingsValue ("inner", "kept");
        outer.setValue ("outer", "kept");
    });
    EXPECT_EQ (storedValues()["outer"], "kept");
    EXPECT_EQ (storedValues()["inner"], "kept") << "not saved over by the outer change";
    EXPECT_EQ (storedValues()["a.3"], "3");
}

} // namespace
