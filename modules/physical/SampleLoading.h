#pragma once

// How a file becomes the embedded sample of the sample players of this
// family, behind two calls so the players do not depend on which reader
// does the decoding.
//
// Message thread only.

#include "engine/SynthModule.h"

namespace brimvale::physical
{
struct DecodedSample
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer; // one or two channels
    double rate = 0.0;
    juce::String error; // a plain sentence when there is no buffer
};

// Decodes at most `maxSeconds` of an audio stream of `totalBytes` bytes. A
// header that claims more frames than the bytes can hold gets only what they
// can; an allocation that fails is an error, not a crash.
DecodedSample decodeSampleStream (std::unique_ptr<juce::InputStream> stream, juce::int64 totalBytes, double maxSeconds);

// Loads a file into the module's embedded sample (up to its getMaxLoadSeconds).
// On failure the module keeps what it had and `error` says why.
bool loadSampleInto (SynthModule& module, const juce::File& file, juce::String* error = nullptr);

// The "Load Sample" chooser; a file that cannot be read is reported in a
// message box.
void openSampleChooser (SynthModule& module);
} // namespace brimvale::physical
