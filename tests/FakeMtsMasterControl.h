#pragma once

#include <juce_core/juce_core.h>

namespace brimvale::test
{
// The stand-in tuning libraries are built beside the test binary; only their
// file names are compiled in, so the objects do not depend on the build folder.
inline juce::String fakeMasterPath()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile (BRIMVALE_FAKE_MTS_MASTER_NAME)
        .getFullPathName();
}
inline juce::String partialFakeMasterPath()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile (BRIMVALE_FAKE_MTS_PARTIAL_NAME)
        .getFullPathName();
}

// The fake master's control functions, reached through its own handle (the
// loader under test holds another one on the same library).
struct FakeMaster
{
    explicit FakeMaster (const juce::String& path)
    {
        library.open (path);
        reset = (void (*)()) library.getFunction ("FakeMts_Reset");
        setRunning = (void (*) (bool)) library.getFunction ("FakeMts_SetMasterRunning");
        setFrequency = (void (*) (int, double)) library.getFunction ("FakeMts_SetFrequency");
        setFiltered = (void (*) (int, bool)) library.getFunction ("FakeMts_SetFiltered");
        clientCount = (int (*)()) library.getFunction ("FakeMts_GetClientCount");
        lastFilterChannel = (int (*)()) library.getFunction ("FakeMts_GetLastFilterChannel");
        setScaleName = (void (*) (const char*, int)) library.getFunction ("FakeMts_SetScaleName");
        if (reset != nullptr)
            reset();
    }

    bool ready() const
    {
        return reset && setRunning && setFrequency && setFiltered && clientCount && lastFilterChannel && setScaleName;
    }

    juce::DynamicLibrary library;
    void (*reset)() = nullptr;
    void (*setRunning) (bool) = nullptr;
    void (*setFrequency) (int, double) = nullptr;
    void (*setFiltered) (int, bool) = nullptr;
    int (*clientCount)() = nullptr;
    int (*lastFilterChannel)() = nullptr;
    void (*setScaleName) (const char*, int) = nullptr;
};
} // namespace brimvale::test
