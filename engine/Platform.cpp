/*
 * Answers where folders lie, what kind of file a path names and how a thread gives way, with the
 * platform chosen at compile time. The override folder is the one piece of shared state: the
 * setter writes it under overrideMutex, and getUserAppDataFolder() consults it before looking
 * anywhere else.
 */
#include "engine/Platform.h"

#include <mutex>
#include <thread>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif
#if JUCE_LINUX
 #include <cerrno>
 #include <sys/resource.h>
#endif

namespace brimvale::platform
{
namespace
{
std::mutex overrideMutex;
// Built on first use. It hands out a reference, so callers hold overrideMutex for as long as they
// touch it.
juce::File& overrideFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File getUserAppDataFolder()
{
    {
        std::lock_guard<std::mutex> lock (overrideMutex);
        // An empty File means that no override is set, which is how the clear function works.
        if (overrideFolder() != juce::File())
            return overrideFolder();
    }
   #if JUCE_LINUX || JUCE_BSD
    // JUCE's own choice on Linux is the home folder itself; settings belong in ~/.config.
    if (auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}); juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    // Also reached when XDG_CONFIG_HOME holds a relative path.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}

void setUserAppDataFolderOverride (const juce::File& folder)
{
    std::lock_guard<std::mutex> lock (overrideMutex);
    overrideFolder() = folder;
}

void clearUserAppDataFolderOverride() { setUserAppDataFolderOverride ({}); }

juce::File getCommonProgramFilesFolder()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files");
   #else
    return juce::File ("/usr/local/lib");
   #endif
}

juce::File getTempFolder() { return juce::File::getSpecialLocation (juce::File::tempDirectory); }

bool fileExists (const juce::File& file) { return file.exists(); }

bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info;
    // stat follows symbolic links, so a link to a plain file passes.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

void yieldThread() { std::this_thread::yield(); }

void lowerCurrentThreadPriority()
{
#if JUCE_LINUX
    // On Linux the nice value belongs to the calling thread alone.
    errno = 0;
    // -1 is a valid nice value, so only errno, cleared beforehand, tells a failure.
    const int now = getpriority (PRIO_PROCESS, 0);
    if (errno == 0 && now < 10)
        setpriority (PRIO_PROCESS, 0, 10);
#endif
}
} // namespace brimvale::platform
