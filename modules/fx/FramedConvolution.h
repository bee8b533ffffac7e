#pragma once

// What the convolver and Tailwright share: a stereo convolution run on
// 64-sample blocks (the wet path plays the previous block, the dry path is
// held back as far), and the reading of sound files from outside.
//
// Threads: push and tryReset on the audio thread (they only try the lock);
// prepare and load elsewhere. The audio thread never waits.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace brimvale
{
class FramedConvolution
{
public:
    static constexpr int blockSize = 64;

    // headSize: the engine's uniform head; queue: where it builds new
    // engines (null: a queue of its own).
    FramedConvolution (int headSize, juce::dsp::ConvolutionMessageQueue* queue);

    void prepare (double sampleRate);
    void clearBlocks() noexcept;
    // Resets the engine when its lock is free (audio thread: never waits).
    void tryReset() noexcept;
    // Hands a prepared response to the engine, which swaps it in itself.
    void load (juce::AudioBuffer<float>&& response, double rate);
    // Takes in, at once and without the crossfade, every response handed
    // over so far: JUCE's loader builds it on a thread of its own and the
    // engine fades over to it at the first block after that, so an offline
    // render would start with the response at a moment that depends on the
    // machine's load. The render's own thread calls it before the first
    // block it keeps.
    void settle();

    // One stereo sample in; the sample of one block ago comes back as the dry
    // pair, the convolved one as the wet pair. At a block boundary the engine
    // runs when `convolve` is set and its lock is free; otherwise the wet block
    // is cleared (`convolve` false) or kept (lock busy).
    void push (float left, float right, bool convolve, float& dryLeft, float& dryRight, float& wetLeft,
               float& wetRight) noexcept;

private:
    juce::CriticalSection lock;
    std::unique_ptr<juce::dsp::Convolution> engine;
    float inBlock[2][blockSize] = {}, wetBlock[2][blockSize] = {}, dryBlock[2][blockSize] = {};
    int position = 0;
    double preparedRate = 0.0;
};

// Sound files from outside above this size are refused without being read.
// A rate that is not a positive number is no sound file's; one above what a
// 32-bit header field can state only a forged header gives.
constexpr juce::int64 maxSoundFileBytes = 419430400;
constexpr double maxSoundFileRate = 4294967295.0;

inline bool isPlausibleSoundFileRate (double rate) noexcept { return rate > 0.0 && rate <= maxSoundFileRate; }

// A sound file chosen on the message thread, by path or as bytes already in
// memory, and read on a worker thread. The size is checked at both ends: a
// file may grow between being chosen and being read.
class PendingSoundFile
{
public:
    // Message thread. True when queued; false with `error` set when refused,
    // with it empty when there is nothing to queue (no path, a folder, no bytes).
    bool queue (const juce::File& file, juce::String& error);
    bool queue (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name, juce::String& error);

    struct Taken
    {
        bool any = false;                         // something was queued
        std::shared_ptr<juce::MemoryBlock> data; // null when it could not be read
        juce::String name, error;
        bool noBytes = false; // the file was read but gave nothing (unreadable or empty)
    };

    // Worker thread: takes what is queued, reading a file that came by path.
    Taken take();

private:
    juce::CriticalSection lock;
    std::shared_ptr<juce::MemoryBlock> data;
    juce::File file;
    juce::String name;
};

// The frames the file in `data` holds: the reader's length, but for an
// uncompressed file no more than its sample data can hold (a recording cut
// short, whose header still claims what was planned, or a forged header).
juce::int64 framesHeld (const juce::AudioFormatReader& reader, const void* data, size_t size);
} // namespace brimvale
