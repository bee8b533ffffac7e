#pragma once

// Any audio file as a user wavetable: mixed to mono, cut into frames of a
// requested, marked ("clm " chunk of a WAV file) or automatic size, at most
// 256 frames picked evenly, each resampled to 2048 samples.
//
// The file is someone else's: its channel count and length are bounded
// before anything is sized from them, and it is read in pieces.
//
// Threads: message thread (a long file blocks it for the read and the build).

#include "hosted/pinecrest/engine/PinecrestWavetable.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace brvl_pinecrest
{
constexpr int maxWavetableImportSamples = 2097152;
constexpr int maxWavetableImportChannels = 64;

// Null with `error` set on failure; frameSize 0 or less picks the size itself.
// `framesRead`, when given, receives the sample frames taken from the file:
// none for a file refused by its header, at most maxWavetableImportSamples.
Wavetable::Ptr loadWavetableFile (const juce::File& file, juce::String& error, int frameSize,
                                  juce::int64* framesRead = nullptr);
// The frame size a WAV file's "clm " chunk marks, else 0.
int readClmFrameSize (const juce::File& file);
// One cycle of `length` samples as 2048, wrapping at the end.
void resampleFrameTo2048 (const float* source, int length, float* destination);

class PinecrestAudioProcessor;
// Empty on success, else the error; a failed load changes nothing.
juce::String loadWavetableIntoSlot (PinecrestAudioProcessor& processor, int slot, const juce::File& file,
                                    int frameSize);
} // namespace brvl_pinecrest
