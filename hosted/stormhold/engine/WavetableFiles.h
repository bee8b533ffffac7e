#pragma once

// Audio files to wavetable frames and back: Stormhold's own WAV walker (which
// honours the frame-length chunk "clm "), the general decoder for the other
// formats, resampling to 2048-sample frames, the two WAV images Stormhold
// writes, the matching of file names to the 87 known tables and the folders
// Stormhold looks in.
//
// Every reader here takes bytes from outside: offsets are 64-bit and checked
// against the bytes given, a header's channel count or length never sizes an
// allocation by itself, and non-finite samples become 0.
//
// Threads: any thread but the audio thread; nothing here keeps state except
// the process-wide decode cache of `decodeFolderFile`, which is locked.

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace brvl_stormhold::stormhold
{
// The most samples a table file is read for: 8192 frames of 2048, 64 MiB of
// samples (256 frames of the longest "clm " length, all a dropped file can
// use). The general decoder refuses a longer file; Stormhold's own WAV walker
// reads this many and says it left the rest out.
constexpr int maxDecodedSamples = 16777216;
constexpr int maxTableFrames = 256;
constexpr juce::int64 maxTableFileBytes = (juce::int64) 1 << 30; // hostile sizes only

// True when at least one sample came out; `frameLength` becomes the "clm "
// length when the file gives one in 64..65536. `chunksVisited`, when given,
// counts the chunk headers the walk read (each moves it at least 8 bytes on);
// `samplesLeftOut` is set when the data held more than `maxDecodedSamples`.
bool parseWavetableWav (const void* data, size_t size, std::vector<float>& samples, int& frameLength,
                        size_t* chunksVisited = nullptr, bool* samplesLeftOut = nullptr);

// The own walker first, then the general formats (channel 0 only).
bool decodeWavetableAudio (const void* data, size_t size, std::vector<float>& samples, int& frameLength,
                           bool* samplesLeftOut = nullptr);

// Whole frames of 2048 samples; other frame lengths are resampled linearly,
// wrapping inside each source frame.
std::vector<float> resampleFramesTo2048 (const std::vector<float>& samples, int frameLength);

// Empty when the bytes do not decode or hold fewer than 16 samples per frame;
// at most 256 frames. A single short cycle becomes one frame.
std::vector<float> decodeWavetableFrames (const void* data, size_t size);

juce::String normaliseWavetableName (const juce::String& text);
// 0..86, or -1.
int findWavetableIndex (const juce::String& text);
bool hasWavetableAudioExtension (const juce::String& name);

// A mono 16-bit WAV with the wavetable marker; samples are divided by
// `peak` = max(largest magnitude, 1), which the caller stores to undo it.
juce::MemoryBlock encodeFramesAsWav16 (const std::vector<float>& frames, float& peak);
// A mono 32-bit float WAV with the wavetable marker (the slot export).
juce::MemoryBlock encodeFramesAsWav32 (const std::vector<float>& samples);

juce::File getDefaultWavetableFolder();
juce::File getExportTemplateFile();
// The folders start-up tries, in order, under a documents folder.
juce::Array<juce::File> getStartupWavetableFolders (const juce::File& documents);

// The frames a folder file holds (all its whole frames, a file shorter than
// one frame gives none), decoded once per process for each file path, size
// and modification time. `samplesLeftOut` tells a file cut at
// `maxDecodedSamples`.
std::shared_ptr<const std::vector<float>> decodeFolderFile (const juce::File& file, bool* samplesLeftOut = nullptr);

// The WAV and FLAC files below `folder` at any depth, in listing order (a
// folder's own entries follow it). A linked folder is walked where it leads,
// each folder only once, so a link back up the tree ends nothing and repeats
// nothing; a linked file counts like any other. The walk ends after
// `maxEntries` entries of any kind, and then says so.
constexpr int maxFolderEntries = 1000000;
struct WavetableFolderListing
{
    juce::Array<juce::File> files;
    bool stoppedEarly = false;
};
WavetableFolderListing listWavetableFolderFiles (const juce::File& folder, int maxEntries = maxFolderEntries);

// An existing folder.
bool isScannableWavetableFolder (const juce::File& folder);

// Folders the user chose for Stormhold on this computer: wavetable folders,
// and the folders of the sound and preset files opened or saved. A folder or
// file that a state names is read only inside one of these, or inside the
// folders Stormhold itself looks in (the default folder and the start-up
// candidates under `documents`).
void rememberChosenFolder (const juce::File& folder);
bool mayReadStoredPath (const juce::File& path, const juce::File& documents);
} // namespace brvl_stormhold::stormhold
