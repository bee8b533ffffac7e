/*
 * Feeds a JUCE convolution engine in fixed blocks while the caller works sample by sample, and
 * holds sound files waiting to be loaded. push fills a block and returns the previous one, while
 * load and prepare change the engine under a lock that push only tries. PendingSoundFile keeps the
 * latest request until take fetches its bytes, and framesHeld checks how many frames those bytes
 * really contain.
 */
#include "modules/fx/FramedConvolution.h"

#include "engine/FileBytes.h"

#include <cmath>
#include <cstring>

namespace brimvale
{
// With a queue the engine shares its loader with others; with nullptr it makes its own.
FramedConvolution::FramedConvolution (int headSize, juce::dsp::ConvolutionMessageQueue* queue)
    : engine (queue != nullptr ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }, *queue)
                               : std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }))
{
}

void FramedConvolution::prepare (double sampleRate)
{
    const juce::ScopedLock sl (lock);
    preparedRate = sampleRate;
    engine->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    engine->reset();
}

void FramedConvolution::settle()
{
    // Preparing the engine runs what its loader still holds (waiting for the
    // one it is building) and takes the newest response in as it is.
    const juce::ScopedLock sl (lock);
    // The rate is still unset before the first prepare, and then there is nothing to settle.
    if (preparedRate > 0.0)
        engine->prepare ({ preparedRate, (juce::uint32) blockSize, 2 });
}

// Empties the frames that push works on without taking the lock, so it belongs on the thread that
// calls push. The engine's own tail is left to tryReset.
void FramedConvolution::clearBlocks() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (std::begin (inBlock[c]), std::end (inBlock[c]), 0.0f);
        std::fill (std::begin (wetBlock[c]), std::end (wetBlock[c]), 0.0f);
        std::fill (std::begin (dryBlock[c]), std::end (dryBlock[c]), 0.0f);
    }
    position = 0;
}

// Never waits: if load, prepare or settle holds the lock, the reset is skipped and not made up
// later.
void FramedConvolution::tryReset() noexcept
{
    const juce::ScopedTryLock sl (lock);
    if (sl.isLocked())
        engine->reset();
}

void FramedConvolution::load (juce::AudioBuffer<float>&& response, double rate)
{
    const juce::ScopedLock sl (lock);
    // Trimming and normalising are off, so the response keeps the timing and level it was given.
    engine->loadImpulseResponse (std::move (response), rate, juce::dsp::Convolution::Stereo::yes,
                                 juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
}

void FramedConvolution::push (float left, float right, bool convolve, float& dryLeft, float& dryRight, float& wetLeft,
                              float& wetRight) noexcept
{
    // Dry and wet are read from the slot before the new input replaces it, so both come out
    // exactly blockSize samples late and stay aligned with each other.
    const int p = position;
    dryLeft = dryBlock[0][p];
    dryRight = dryBlock[1][p];
    wetLeft = wetBlock[0][p];
    wetRight = wetBlock[1][p];
    inBlock[0][p] = dryBlock[0][p] = left;
    inBlock[1][p] = dryBlock[1][p] = right;
    if (++position < blockSize)
        return;
    position = 0;
    // The engine is not run, so its tail stays as it was; the dry path goes on with the same
    // delay.
    if (! convolve)
    {
        for (auto& channel : wetBlock)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        return;
    }
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;
    const float* inputs[2] = { inBlock[0], inBlock[1] };
    float* outputs[2] = { wetBlock[0], wetBlock[1] };
    juce::dsp::AudioBlock<const float> input (inputs, 2, (size_t) blockSize);
    juce::dsp::AudioBlock<float> output (outputs, 2, (size_t) blockSize);
    engine->process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
    // A response gone bad must not lodge in the wet block.
    for (auto& channel : wetBlock)
        for (auto& v : channel)
            if (! std::isfinite (v))
                v = 0.0f;
}

bool PendingSoundFile::queue (const juce::File& newFile, juce::String& error)
{
    error.clear();
    // False with an empty error means there was nothing to queue; false with a message means the
    // file was refused. A missing file passes here and fails in take.
    if (newFile.getFullPathName().isEmpty() || newFile.isDirectory())
        return false;
    if (newFile.getSize() > maxSoundFileBytes)
    {
        error = "That file is too large";
        return false;
    }
    const juce::ScopedLock sl (lock);
    // Data and file are never both set: each queue overload clears the other kind, so the latest
    // request wins.
    data.reset();
    file = newFile;
    name = newFile.getFileNameWithoutExtension();
    return true;
}

bool PendingSoundFile::queue (std::shared_ptr<juce::MemoryBlock> newData, const juce::String& newName,
                              juce::String& error)
{
    error.clear();
    if (newData == nullptr || newData->getSize() == 0)
        return false;
    if ((juce::int64) newData->getSize() > maxSoundFileBytes)
    {
        error = "That file is too large";
        return false;
    }
    const juce::ScopedLock sl (lock);
    data = std::move (newData);
    file = juce::File();
    name = newName;
    return true;
}

PendingSoundFile::Taken PendingSoundFile::take()
{
    Taken t;
    juce::File takenFile;
    {
        // Swapping empties the request, so it is handed out once. The lock is released before the
        // disk is read, and a file queued meanwhile waits for the next take. The name is copied
        // and stays behind.
        const juce::ScopedLock sl (lock);
        std::swap (t.data, data);
        std::swap (takenFile, file);
        t.name = name;
    }
    t.any = t.data != nullptr || takenFile != juce::File();
    if (t.data != nullptr || ! t.any)
        return t;

    // Checked again, since the file may have grown after it was queued.
    if (takenFile.getSize() > maxSoundFileBytes)
    {
        t.error = "That file is too large";
        return t;
    }
    auto bytes = std::make_shared<juce::MemoryBlock>();
    if (! isRegularFile (takenFile) || ! takenFile.loadFileAsData (*bytes) || bytes->getSize() == 0)
    {
        t.error = "Can't read that file";
        t.noBytes = true;
    }
    else
        t.data = std::move (bytes);
    return t;
}

namespace
{
// Where the sample data of a WAV ("data") or AIFF ("SSND") file starts, by
// walking its chunks; the file's size when no such chunk is found.
juce::int64 sampleDataStart (const juce::uint8* bytes, juce::int64 size, bool aiff)
{
    // AIFF stores its numbers high byte first, WAV low byte first. The 64-bit result keeps lengths
    // of 2^31 and more positive, so the walk below always moves forward.
    const auto read32 = [&] (juce::int64 at) -> juce::int64 {
        const auto* b = bytes + at;
        return aiff ? ((juce::int64) b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                    : ((juce::int64) b[3] << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
    };
    // Skips the file header: a four-byte tag, the size and a four-byte form type.
    juce::int64 at = 12;
    while (at + 8 <= size)
    {
        const juce::int64 length = read32 (at + 4);
        if (! aiff && std::memcmp (bytes + at, "data", 4) == 0)
            return at + 8;
        // SSND has an offset and a block size, four bytes each, before its samples: 8 + 8 = 16
        // bytes plus the offset. The result is held to the file's size.
        if (aiff && std::memcmp (bytes + at, "SSND", 4) == 0)
            return at + 12 <= size ? std::min (size, at + 16 + read32 (at + 8)) : size;
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return size;
}
} // namespace

// A cut-off file can announce more frames than it holds, so the smaller count wins. A 16-bit
// stereo WAV of 4044 bytes with samples from byte 44 holds 4000 / 4 = 1000 frames. Without a
// sample chunk the result is 0; for other formats the reader's length is taken as it is.
juce::int64 framesHeld (const juce::AudioFormatReader& reader, const void* data, size_t size)
{
    const auto name = reader.getFormatName();
    const bool aiff = name.containsIgnoreCase ("aiff");
    if (! aiff && ! name.containsIgnoreCase ("wav"))
        return reader.lengthInSamples;
    const juce::int64 frameBytes = (juce::int64) std::max (1u, reader.numChannels) * std::max (1u, reader.bitsPerSample / 8);
    const auto bytes = (juce::int64) size;
    const auto start = sampleDataStart (static_cast<const juce::uint8*> (data), bytes, aiff);
    return std::min (reader.lengthInSamples, (bytes - start) / frameBytes);
}
} // namespace brimvale
