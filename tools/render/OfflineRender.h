#pragma once

// The render command's side of the offline render: a patch file played from
// notes (a MIDI file or a built-in chord) for a fixed length into a WAV
// (24-bit) or FLAC file, through the same render job as the editor's. Call
// from the thread that owns the message manager; no display needed.

#include "render/RenderJob.h"

#include <functional>

namespace brimvale::render
{
// A chord held from the start for three quarters of `seconds`.
juce::MidiMessageSequence makeBuiltInChord (double seconds);

// Notes of every track of a Standard MIDI File, time stamps in seconds.
// Returns an error text, empty on success.
juce::String readMidiFile (const juce::File& file, juce::MidiMessageSequence& notes);

struct RenderRequest
{
    juce::File patch;    // empty: play the processor's patch as it is
    juce::File output;   // ".wav" or ".flac"
    juce::File midiFile; // empty: the patch's own note sources, else the built-in chord
    // 0: the MIDI file's length plus a tail, or 4 s for the chord. The
    // patch's own sources play once and then their tails, whatever it says.
    double seconds = 0.0;
    double sampleRate = 48000.0;
    bool strict = false; // any problem while loading the patch fails the render
};

struct RenderResult
{
    juce::String error; // empty on success
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    juce::StringArray loadReport; // what went wrong while loading, one sentence each
    juce::String notesPlayed;     // which notes were played, for the user
    // Background work the render gave up waiting for, one sentence each: the
    // file was rendered without it.
    juce::StringArray notReady;

    double timesRealTime() const { return wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0; }
};

// Called once the patch is loaded and the notes are chosen, before the render
// starts (or fails for a strict request).
using LoadedCallback = std::function<void (const RenderResult&)>;

// Checks a request without touching any file; returns an error text or empty.
juce::String checkRequest (const RenderRequest& request);

// Plays `notes` through `processor` (already prepared at `sampleRate`) for
// `numSamples` samples, handing each block to `sink`; the bench's plain
// block-processing loop. `progress` gets 0..1. Before the first block it
// waits for the patch's background work (waitUntilReadyForOfflineRender);
// returns what was still not ready when it gave up.
juce::StringArray playOffline (BrimvaleZuzaderAudioProcessor& processor, const juce::MidiMessageSequence& notes, double sampleRate,
                               juce::int64 numSamples, int blockSize,
                               const std::function<bool (const juce::AudioBuffer<float>&, int numSamples)>& sink,
                               const std::function<void (double)>& progress = {});

// Loads the patch and renders it through a render job, waiting for it here
// and passing its progress on. The job writes a temporary file beside the
// target that replaces it only when everything succeeded; on failure no
// output file is left behind and an existing target stays as it was.
RenderResult renderToFile (const RenderRequest& request, const std::function<void (double)>& progress = {},
                           const LoadedCallback& loaded = {});

// Renders a copy of an existing processor's current patch (its saved state);
// used by renderToFile and by tests that build the patch themselves. Without
// a MIDI file the patch's own note sources play (cabled Piano Rolls, song
// players); the built-in chord only when it has none.
RenderResult renderProcessorToFile (BrimvaleZuzaderAudioProcessor& processor, const RenderRequest& request,
                                    const std::function<void (double)>& progress = {},
                                    const LoadedCallback& loaded = {});
} // namespace brimvale::render
