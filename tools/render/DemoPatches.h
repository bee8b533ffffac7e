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

// The modules of that patch, by id (filterEnv -1 when left out).
struct SubtractiveChain
{
    int osc = -1, ampEnv = -1, filterEnv = -1, filter = -1, sum = -1, out = -1;
};

// Clears the patch and lays out the subtractive chain with every knob at its
// default: an oscillator into a low-pass into the voice sum and the output, an
// ADSR on the oscillator's Env In and, with `filterEnvelope`, one on the
// cutoff. The caller holds the edit batch.
SubtractiveChain addSubtractiveChain (BrimvaleZuzaderAudioProcessor& processor, bool filterEnvelope);

// The loop of the Choplet example: eight clicks, 24000 frames apart from
// frame 12000, four seconds at 48 kHz.
std::shared_ptr<juce::AudioBuffer<float>> makeExampleClickLoop();

const std::vector<DemoPatch>& getDemoPatches();

// Writes every demo patch into `folder`; returns an error text or empty.
juce::String writeDemoPatches (const juce::File& folder);
} // namespace brimvale::render
