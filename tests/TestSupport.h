#pragma once

#include "engine/Platform.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <sys/resource.h>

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

// While it lives, no file this process writes may grow past `bytes`: a write
// beyond stops part-way, as on a full disk (the signal such a write raises
// is ignored meanwhile). Tests run one to a process, so nothing else meets it.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        active = getrlimit (RLIMIT_FSIZE, &previous) == 0;
        rlimit small = previous;
        small.rlim_cur = bytes;
        active = active && setrlimit (RLIMIT_FSIZE, &small) == 0;
    }

    ~FileSizeLimit()
    {
        if (active)
            setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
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
