#pragma once

// How a file becomes the embedded sample of the sample players of this
// family: the one chooser and reader of the catalogue, behind two calls, so
// the players do not depend on where that loader lives.
//
// Message thread only.

#include "modules/osc/SampleFileLoading.h"

namespace brimvale::physical
{
inline void openSampleChooser (SynthModule& module) { chooseSampleFile (module); }
inline bool loadSampleInto (SynthModule& module, const juce::File& file) { return loadSampleFile (module, file); }
} // namespace brimvale::physical
