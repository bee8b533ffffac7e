#pragma once

// The one way an audio file becomes a module's embedded sample: the "Load
// Sample" chooser and the loader behind it. The file's own rate is kept (no
// resampling); players scale their read speed by it.
//
// The reader is chosen by content, whatever the file's extension. What a
// header claims is never trusted for a size: the decoded length is bounded by
// the module's limit, and an uncompressed file by what its bytes can hold.
//
// Threads: message thread (the chooser's callback and whoever loads a file).

#include "engine/SynthModule.h"

#include <functional>
#include <limits>

namespace juce
{
class AudioFormatManager;
}

namespace brimvale
{
// A bound on a file's channels that some readers of the program keep.
constexpr int kMaxSoundFileChannels = 64;

// The memory this computer has, in bytes: the one bound of a sound or a
// render that has no length limit of its own (defined with the patch files).
juce::int64 machineMemoryBytes();

struct SampleDecodeLimits
{
    double maxSeconds = 240.0; // infinite: no bound in seconds, whatever the rate
    // Rates outside these read as a damaged header, as does a rate that is
    // not a positive finite number. By default any rate a 32-bit header can
    // state is read.
    double minRate = 0.0, maxRate = 4294967295.0;
    // The reader streams the file, so its size alone bounds nothing.
    juce::int64 maxFileBytes = std::numeric_limits<juce::int64>::max();
    // Decoded float data, all channels: only what the computer cannot hold.
    juce::int64 maxBufferBytes = machineMemoryBytes();
    int maxChannels = 2; // a file of more channels gives its first ones (64 at most; a cut by those is told)
    // Frames decoded at most, whatever the rate; a longer file gives its start.
    // (An uncompressed file whose header claims more frames than its bytes
    // hold, a recording cut short, gives the frames it holds.)
    juce::int64 maxFrames = std::numeric_limits<int>::max();
};

// Limits of a sound with no length limit of its own: any file whose decoded
// samples (of up to `channels` channels) fit the computer's memory.
SampleDecodeLimits machineBoundSampleLimits (int channels = 2);

struct DecodedSample
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer; // null on failure
    double sampleRate = 0.0;
    bool truncated = false; // the file held more than maxSeconds or maxFrames
    juce::int64 framesInFile = 0; // the frames the file holds (an uncompressed file: what its bytes hold)
    bool heldNoSamples = false; // the file opened but holds no samples (buffer: one silent frame)
    bool beyondMemory = false; // refused: its samples would not fit the computer's memory
    int bitsPerSample = 0; // as the file's reader reports it
    juce::String error; // a plain sentence when buffer is null
    // Sentences for the user on what a read sound left out: a WAV file cut
    // short read up to its cut, channels past the bound.
    juce::StringArray notes;
};

// Decodes a whole sound from a stream (taken over). As many channels as the
// file holds, up to maxChannels and kMaxSoundFileChannels (channels that
// bound leaves out are told in notes); at least one sample (a file that holds none
// gives one silent frame and says so in heldNoSamples); NaN and infinite
// samples become 0.
DecodedSample decodeSample (std::unique_ptr<juce::InputStream> stream, const SampleDecodeLimits& limits);
// The same through a loader's own set of formats: a file none of them reads
// gives no sound.
DecodedSample decodeSample (std::unique_ptr<juce::InputStream> stream, const SampleDecodeLimits& limits,
                            juce::AudioFormatManager& formats);

// Decodes a whole file, only when it is a regular file (never a pipe or a
// device, which could block the reader for good); `error` says why not.
DecodedSample decodeSampleFile (const juce::File& file, const SampleDecodeLimits& limits);

// The limits a module asks for (its getMaxLoadSeconds; an infinite one bounds
// nothing in seconds).
SampleDecodeLimits sampleLimitsFor (const SynthModule& module);

// What a load into a module's embedded sample gave.
struct SampleFileLoad
{
    juce::String error; // a plain sentence when nothing was loaded; empty on success
    bool truncated = false; // the limits let in only the start of the file
    juce::int64 framesKept = 0, framesInFile = 0;
    juce::StringArray notes; // what the sound loaded left out (DecodedSample::notes)
};

// Reads `file` within `limits` into the module's embedded sample. On failure
// the module keeps the sample it had. A recording cut short (its header still
// claims the whole) gives the sound it holds.
SampleFileLoad loadSampleFileWithin (SynthModule& module, const juce::File& file, SampleDecodeLimits limits);

// The same within the module's own limits; the returned text says why a file
// was not loaded (for callers and tests; the chooser shows nothing), empty on
// success.
juce::String loadSampleFile (SynthModule& module, const juce::File& file);

// Opens the module's "Load Sample" chooser (replacing any open one). The
// chosen file is loaded if the module still exists; a file that cannot be
// read changes nothing, without a message.
void openSampleFileChooser (SynthModule& module);
// The same chooser under another title and file patterns.
void openSampleFileChooser (SynthModule& module, const juce::String& title, const juce::String& patterns);
// The same chooser, handing the chosen file to `load` (while the module
// still exists) in place of loadSampleFile.
void openSampleFileChooser (SynthModule& module, const juce::String& title, const juce::String& patterns,
                            std::function<void (SynthModule&, const juce::File&)> load);
} // namespace brimvale
