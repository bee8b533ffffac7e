#pragma once

// Seed files of the targets whose first input byte picks what the rest is.

#include "engine/Platform.h"

#include <juce_core/juce_core.h>

namespace brimvale::fuzz
{
// Writes `kind` followed by `size` bytes to the file `name` in `folder`.
inline void writeKindSeed (const juce::File& folder, const char* name, char kind, const void* bytes, size_t size)
{
    juce::MemoryBlock b (&kind, 1);
    b.append (bytes, size);
    folder.getChildFile (name).replaceWithData (b.getData(), b.getSize());
}

// Points the user's settings folder at a new temporary folder, so a target's
// defaults (a wavetable folder and its like) stay out of the user's own.
inline void useTemporaryUserFolder (const char* prefix)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (prefix + juce::String (juce::Time::getCurrentTime().toMilliseconds()));
    home.createDirectory();
    brimvale::platform::setUserAppDataFolderOverride (home);
}
} // namespace brimvale::fuzz
