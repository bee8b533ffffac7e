#pragma once

// Reading a file Opaltone is pointed at (by the user, or by a stored path in
// a patch): only a plain file (never a pipe or a device), either whole within
// a cap known before a byte is read, or its first bytes only.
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

// The first `prefixBytes` bytes of a plain file of any size (all of a shorter
// one): for readers that look no further than that into the file. The file's
// whole length goes to `wholeLength` when it is given.
FileRead readOpaltoneFilePrefix (const juce::File& file, size_t prefixBytes, juce::MemoryBlock& out,
                                 juce::int64* wholeLength = nullptr);

// The firmware images and voice files the user chose for Opaltone on this
// computer, kept in the settings file (the newest 32). A path that a patch or
// a host's state names is read without asking only when it is one of these:
// a state made elsewhere names files on someone else's computer.
void rememberChosenFile (const juce::String& path);
bool wasChosenHere (const juce::String& path);
} // namespace brvl_opaltone
