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
