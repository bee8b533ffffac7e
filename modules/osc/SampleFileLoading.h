#pragma once

// The "Load Sample" chooser of the oscillators that play a loaded file.
// Message thread only.

#include "engine/SynthModule.h"

namespace brimvale
{
// Opens the chooser asynchronously; a chosen file becomes the module's
// embedded sample if the module still exists by then.
void chooseSampleFile (SynthModule& module);

// Reads up to the module's getMaxLoadSeconds of the file (one channel for a
// mono file, two otherwise). An unreadable file changes nothing.
bool loadSampleFile (SynthModule& module, const juce::File& file);
} // namespace brimvale
