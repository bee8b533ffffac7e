#pragma once

// Seed files of the targets whose first input byte picks what the rest is.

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
} // namespace brimvale::fuzz
