#pragma once

// The one home of everything the system asks of the operating system by name:
// user folders, the temporary folder, file attributes and short waits.

#include <juce_core/juce_core.h>

namespace brimvale::platform
{
// The user's application-data folder (~/.config on Linux, roaming AppData on
// Windows), or the override when one is set.
juce::File getUserAppDataFolder();

// Tests (and portable installs) point every settings read and write elsewhere.
void setUserAppDataFolderOverride (const juce::File& folder);
void clearUserAppDataFolderOverride();

// The folder shared programs install into (where the microtuning library lives
// on Windows).
juce::File getCommonProgramFilesFolder();

juce::File getTempFolder();
bool fileExists (const juce::File& file);
// True only for a plain file (not a folder, a pipe, a socket or a device), so
// a path from a patch never makes a reader wait on something that has no end.
bool isRegularFile (const juce::File& file);
void yieldThread();
// The calling thread gives way to every thread of normal priority (display
// workers and the like); nothing happens where that is not allowed.
void lowerCurrentThreadPriority();
} // namespace brimvale::platform
