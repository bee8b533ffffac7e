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

// The firmware images and voice files the user chose for Opaltone on this
// computer, kept in the settings file (the newest 32). A path that a patch or
// a host's state names is read without asking only when it is one of these:
// a state made elsewhere names files on someone else's computer.
void rememberChosenFile (const juce::String& path);
bool wasChosenHere (const juce::String& path);
} // namespace brvl_opaltone
