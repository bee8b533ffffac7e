#pragma once

// The example patches, built through the processor's own edit operations so
// that the saved files are exactly what the system writes.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

namespace brimvale::render
{
struct DemoPatch
{
    const char* name; // the file is name + ".brim"; a loaded patch is named after its file
    void (*build) (BrimvaleZuzaderAudioProcessor&);
};

// Saw through a 24 dB low-pass with its own envelope, an ADSR on the amp,
// summed by the level law into the output.
void buildSubtractivePoly (BrimvaleZuzaderAudioProcessor& processor);

const std::vector<DemoPatch>& getDemoPatches();

// Writes every demo patch into `folder`; returns an error text or empty.
juce::String writeDemoPatches (const juce::File& folder);
} // namespace brimvale::render
