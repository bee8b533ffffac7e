#pragma once

// Offline rendering of a patch: the real processor plays a patch from notes
// (a MIDI file or a built-in chord) faster than real time into a WAV (24-bit)
// or FLAC file. Runs on the thread that owns the processor; no display needed.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <functional>

namespace brimvale::render
{
// The rates a render may be written at.
bool isSupportedRenderRate (double sampleRate);

// A chord held from the start for three quarters of `seconds`.
juce::MidiMessageSequence makeBuiltInChord (double seconds);

// Notes of every track of a Standard MIDI File, time stamps in seconds.
// Returns an error text, empty on success.
juce::String readMidiFile (const juce::File& file, juce::MidiMessageSequence& notes);

struct RenderRequest
{
    juce::File patch;     // empty: play the processor's patch as it is
    juce::File output;    // ".wav" or ".flac"
    juce::File midiFile;  // empty: the built-in chord
    double seconds = 0.0; // 0: the MIDI file's length plus a tail, or 4 s for the chord
    double sampleRate = 48000.0;
    int blockSize = 512;
};

struct RenderResult
{
    juce::String error; // empty on success
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;

    double timesRealTime() const { return wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0; }
};

// Checks a request without touching any file; returns an error text or empty.
juce::String checkRequest (const RenderRequest& request);

// Plays `notes` through `processor` (already prepared at `sampleRate`) for
// `numSamples` samples, handing each block to `sink`. `progress` gets 0..1.
void playOffline (BrimvaleZuzaderAudioProcessor& processor, const juce::MidiMessageSequence& notes, double sampleRate,
                  juce::int64 numSamples, int blockSize,
                  const std::function<bool (const juce::AudioBuffer<float>&, int numSamples)>& sink,
                  const std::function<void (double)>& progress = {});

// Loads the patch, renders and writes the file through a temporary file beside
// it that replaces the target only when everything succeeded; on failure no
// output file is left behind.
RenderResult renderToFile (const RenderRequest& request, const std::function<void (double)>& progress = {});

// Renders into an existing processor's current patch; used by renderToFile and
// by tests that build the patch themselves.
RenderResult renderProcessorToFile (BrimvaleZuzaderAudioProcessor& processor, const RenderRequest& request,
                                    const std::function<void (double)>& progress = {});
} // namespace brimvale::render
