#pragma once

// Reading a file Opaltone is pointed at (by the user, or by a stored path in
// a patch): only a plain file, its size known and within a cap before a byte
// is read, and never more than the cap even if the file grows meanwhile.
//
// Threads: message thread (it blocks on the file system).

#include <juce_core/juce_core.h>

namespace brvl_opaltone
{
enum class FileRead
{
    ok,
    notReadable, // missing, a folder, a pipe or device, or a failed read
    empty,
    tooLarge,
};

FileRead readOpaltoneFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out);
} // namespace brvl_opaltone
