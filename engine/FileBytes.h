#pragma once

// The one routine that writes a whole file the user picked in a chooser.
//
// Threads: message thread (or a worker); it blocks on the file system.

#include <juce_core/juce_core.h>

// Writes `size` bytes of `data` to `target`. Returns an empty text on success,
// else a short lower-case reason ("no file was chosen", "there was nothing to
// write", "the file could not be written", "the file could not be opened for
// writing", "writing failed"). A local file is replaced whole, through a
// temporary file beside it, so a failure leaves the old file as it was.
juce::String writeFileBytes (const juce::URL& target, const void* data, size_t size);

// Whether `file` is a regular file (symbolic links followed): not a folder,
// named pipe, device or socket, any of which could block a read for ever or
// never end. Every read of a file named from outside asks this first.
bool isRegularFile (const juce::File& file);

// Reads the whole of a regular file of at most `maxBytes` bytes. Returns an
// empty text on success, else a short lower-case reason ("the file does not
// exist", "it is not a regular file", "the file is too large", "the file
// could not be read"). The file is opened without waiting, so a named pipe
// put in its place between the check and the read cannot block either.
juce::String readRegularFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes);

// InputStream::readIntoMemoryBlock (bytes, maxBytes), appending what it reads
// to the block and returning how much, but with a block that doubles as it
// fills: JUCE's grows by at most a megabyte at a time and copies what it
// holds at each step, which for a stream of a hundred megabytes is minutes.
size_t readStreamBytes (juce::InputStream& in, juce::MemoryBlock& bytes, size_t maxBytes);
