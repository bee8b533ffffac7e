#pragma once

#include <juce_core/juce_core.h>

namespace brimvale::test
{
// The fake master's control functions, reached through its own handle (the
// loader under test holds another one on the same library).
struct FakeMaster
{
    explicit FakeMaster (const char* path)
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
