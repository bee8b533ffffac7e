#pragma once

// Where Quillon's wave slots get their tables from other than a file: the
// seeded transwave generator (shared with osc.transwave) and Transwavify,
// which turns any sound into a table by its harmonics or by slices.
//
// Pure functions over local memory; the processor installs what they return.
// Message thread (they allocate and may take a second for a long sound).

#include "hosted/quillon/QuillonCommon.h"

#include <cstdint>

namespace brvl_quillon
{
// "Resonant Sweep" .. "Vocal Morph" for 0..11, "Auto" for any other index.
juce::String archetypeName (int index);

void renderCycle (const std::vector<float>& amplitudes, const std::vector<float>& phases, std::vector<float>& out,
                  int cycleSize);
void normaliseCycle (std::vector<float>& frame);

struct GeneratedWave
{
    WaveFrames frames;
    int cycle = 0, archetype = 0, numFrames = 0, keyframes = 0;
    bool archetypeDrawn = false, framesDrawn = false;
    std::uint64_t seed = 0;
    juce::String name, status;
};

// One table from a seed (used as given, 0 included), an archetype (0..11;
// any other value draws one from the seed), a frame count (below 1 draws one;
// held to 4..256) and a cycle size (held to 16..4096).
GeneratedWave generateWave (std::uint64_t seed, int archetype, int frames, int cycleSize);

//==============================================================================
struct PitchEstimate
{
    double frequency = 0.0, clarity = 0.0;
    int lagMin = 0, lagMax = 0;
    bool pitched = false;
};

// The pitch of `count` samples by the normalised square-difference function
// (lags of 1600 Hz down to 25 Hz, a window of at most 8192 samples).
PitchEstimate detectPitch (const float* x, int count, double sampleRate);

struct TranswavifyResult
{
    bool ok = false;
    bool sliced = false;
    WaveFrames frames;
    int cycle = 0, numFrames = 0;
    PitchEstimate pitch;
    juce::String status;
};

// A table from decoded audio (the first two channels are mixed to mono; at
// most 30 seconds are read). A pitched sound is resynthesised from the
// harmonics of one six-period stretch per frame, anything else is cut into
// equal slices; forceSlice always slices.
TranswavifyResult transwavifyAudio (const juce::AudioBuffer<float>& audio, double sampleRate, int frames,
                                    int cycleSize, bool forceSlice);

// What the slot operations of both transwave synthesizers share.
// A seed for a table nobody asked a seed of (never 0).
std::uint64_t freshWaveSeed();

// The name a path shows: after its last separator, without its extension.
juce::String waveBaseName (const juce::String& path);

// Transwavify of a sound file's bytes, or of a regular file: whatever a
// reader of the basic formats opens gives its first 30 s at its own rate; no
// reader (or more than 64 channels) gives "Could not read " + the path's file
// name, fewer than 512 frames "Sample too short to analyse".
TranswavifyResult transwavifyFileBytes (const juce::MemoryBlock& bytes, const juce::String& path, int frames,
                                        int cycleSize, bool forceSlice);
TranswavifyResult transwavifyFile (const juce::File& file, int frames, int cycleSize, bool forceSlice);

// A slot's exported bytes written to the file the user chose, with the
// status the slot menu shows ("Nothing to export for <name>" for no bytes).
bool writeSlotExport (const juce::MemoryBlock& bytes, const juce::String& name, const juce::File& file,
                      juce::String& status);

// The ".wav" files a slot menu lists from a folder: every one, in the order
// the folder lists them.
juce::Array<juce::File> listedWaveFiles (const juce::File& folder);

// The slot menu's item for listed wave `index` (from 0) is index + 1 while
// that stays below the menu's own commands (9000 on); a folder of more waves
// numbers the rest past every command, so no wave takes a command's number.
constexpr int firstSlotMenuCommand = 9000;
constexpr int slotMenuWavesPastTheCommands = 100000;
int slotMenuWaveItem (int index);
// The listed wave (from 0) an item of the menu names, or -1 for any other.
int slotMenuWaveIndex (int item, int count);

// "A2" for 57, "C3" for 60; empty outside 0..127.
juce::String quillonNoteName (int note);
} // namespace brvl_quillon
