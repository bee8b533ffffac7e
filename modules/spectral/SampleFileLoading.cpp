/*
 * Turns a sound file into a module's embedded sample. The choosers and loadSampleFile lead to
 * loadSampleFileWithin, then to decodeSampleFile, which vets the path and opens a stream, and on
 * to decodeSample, which turns the stream into a float buffer. Header checks and length bounds
 * come before the allocation there, so a false header is caught while it is still only numbers. A
 * failure travels back as an error text beside a null buffer, and the module's sample is replaced
 * only once a buffer exists.
 */
#include "modules/spectral/SampleFileLoading.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <new>

namespace brimvale
{
// maxFrames keeps its default, so length still ends at the int range: 1e9 seconds at 44100 Hz is
// far past 2147483647 frames, and decodeSample then takes the latter.
SampleDecodeLimits machineBoundSampleLimits (int channels)
{
    SampleDecodeLimits limits;
    limits.maxSeconds = 1.0e9; // no limit: the memory is reached first
    limits.maxFileBytes = std::numeric_limits<juce::int64>::max();
    limits.maxBufferBytes = machineMemoryBytes();
    limits.maxChannels = juce::jmax (1, channels);
    return limits;
}

// The comparison also turns a NaN or negative answer into 0 seconds, which lets no frames in; an
// infinite answer passes through and leaves maxFrames as the bound.
SampleDecodeLimits sampleLimitsFor (const SynthModule& module)
{
    SampleDecodeLimits limits;
    const double seconds = module.getMaxLoadSeconds();
    limits.maxSeconds = seconds > 0.0 ? seconds : 0.0;
    return limits;
}

DecodedSample decodeSample (std::unique_ptr<juce::InputStream> stream, const SampleDecodeLimits& limits)
{
    return decodeSample (std::move (stream), limits, soundFileFormats());
}

// The checks run in a fixed order: size of the source, header fields, frame width, length, then
// memory. Each later step divides by, multiplies or allocates from values that the earlier ones
// have bounded.
DecodedSample decodeSample (std::unique_ptr<juce::InputStream> stream, const SampleDecodeLimits& limits,
                            juce::AudioFormatManager& formats)
{
    DecodedSample result;
    if (stream == nullptr)
    {
        result.error = "The file could not be opened.";
        return result;
    }
    // Read before the stream is moved into the reader. JUCE gives a negative length when a stream
    // cannot tell its size; that passes this test and also skips the bound by held bytes further
    // down.
    const juce::int64 sourceBytes = stream->getTotalLength();
    if (sourceBytes > limits.maxFileBytes)
    {
        result.error = "The file is too large.";
        return result;
    }

    bool cutShort = false;
    auto reader = createSoundFileReader (std::move (stream), cutShort, formats);
    if (reader == nullptr)
    {
        result.error = cutShort ? "The file is damaged: a part of it claims more bytes than the file holds."
                                : "The file is not a sound file this program can read.";
        return result;
    }
    if (cutShort)
        result.notes.add (waveCutShortMessage);
    const double rate = reader->sampleRate;
    // The finite test comes first because NaN and infinity would otherwise reach the
    // seconds-to-frames product. Zero frames is accepted here and later becomes one silent frame.
    if (! (std::isfinite (rate) && rate > 0.0 && rate >= limits.minRate && rate <= limits.maxRate)
        || reader->numChannels < 1 || reader->lengthInSamples < 0)
    {
        result.error = "The file's header is damaged.";
        return result;
    }
    // JUCE's WAV and AIFF readers move through a file 5760 bytes at a time
    // and never get past a frame wider than that: thousands of channels would
    // hang the read.
    constexpr juce::int64 readerBlockBytes = 480 * 3 * 4;
    // At 16 bits, 2880 channels make exactly 5760 bytes and pass, while 2881 are refused. The
    // product is taken in 64 bits so that a huge channel count cannot wrap.
    if ((juce::int64) reader->numChannels * juce::jmax (1u, reader->bitsPerSample / 8) > readerBlockBytes)
    {
        result.error = "The file has more channels than this program reads.";
        return result;
    }
    // A WAV or AIFF header whose frame comes to less than a byte (fewer
    // than 8 bits per sample over its channels) makes JUCE's readers divide
    // by a frame size of zero.
    const auto format = reader->getFormatName();
    // One channel of 4 bits gives 4 and is refused; two such channels give 8, one whole byte, and
    // pass.
    if ((format.containsIgnoreCase ("wav") || format.containsIgnoreCase ("aiff"))
        && (juce::int64) reader->numChannels * reader->bitsPerSample < 8)
    {
        result.error = "The file's header is damaged.";
        return result;
    }

    // An uncompressed file cannot hold more frames than its bytes allow, so a
    // header that claims gigabytes never gets a buffer of that size.
    juce::int64 length = reader->lengthInSamples;
    const auto formatName = reader->getFormatName();
    if (sourceBytes >= 0 && (formatName.containsIgnoreCase ("wav") || formatName.containsIgnoreCase ("aiff")))
    {
        // Both floors of 1 keep the division below from meeting zero. For example, 1000 source
        // bytes of 16-bit stereo hold at most 250 frames; the header bytes are counted too, so
        // this is an upper bound and not an exact count.
        const juce::int64 frameBytes = (juce::int64) reader->numChannels * juce::jmax (1u, reader->bitsPerSample / 8);
        const juce::int64 held = sourceBytes / juce::jmax<juce::int64> (1, frameBytes);
        length = juce::jmin (length, held);
    }

    const juce::int64 framesAllowed = juce::jmax<juce::int64> (0, limits.maxFrames);
    // Seconds times any rate a header states stay within a double; a bound
    // past the frames allowed (or infinite) gives those frames.
    const double framesBySeconds = limits.maxSeconds * rate;
    // The comparison is made in double before the cast, since casting an infinite or oversized
    // double to an integer is undefined. With 240 seconds at 48000 Hz the result is 11520000
    // frames; a NaN product falls through to 0.
    const juce::int64 limitSamples = framesBySeconds >= (double) framesAllowed ? framesAllowed
                                     : framesBySeconds > 0.0                  ? (juce::int64) framesBySeconds
                                                                              : 0;
    // Taken before the length is cut to the limits, so callers can compare what the file holds
    // with what was kept.
    result.framesInFile = juce::jmax<juce::int64> (length, 0);
    result.truncated = length > limitSamples;
    length = juce::jmin (length, limitSamples, (juce::int64) std::numeric_limits<int>::max());
    length = juce::jmax<juce::int64> (length, 0);
    // The unsigned minimum is taken before the cast to int, so a very large channel count cannot
    // turn negative. A six-channel file under the default limit of 2 gives two channels, without a
    // note.
    const int channels = juce::jlimit (1, juce::jmax (1, limits.maxChannels),
                                       (int) juce::jmin ((unsigned int) kMaxSoundFileChannels, reader->numChannels));
    if (channels == kMaxSoundFileChannels && (int) reader->numChannels > channels)
    {
        // The loader asked for every channel, and this bound keeps fewer.
        const auto left = juce::String ((int) reader->numChannels - channels);
        result.notes.add ("The file has " + juce::String (reader->numChannels) + " channels; its first "
                          + juce::String (channels) + " were read and the other " + left + " left out.");
        StateNoteScope::note ("holds a sound file of " + juce::String (reader->numChannels) + " channels; its first "
                              + juce::String (channels) + " were read and the other " + left + " left out.");
    }
    // Computed in 64 bits: 11520000 stereo frames come to 92160000 bytes. The minimum of one frame
    // matches the allocation below.
    const juce::int64 bufferBytes = juce::jmax<juce::int64> (length, 1) * channels * (juce::int64) sizeof (float);
    if (bufferBytes > limits.maxBufferBytes)
    {
        // Tells a bound set by the computer from a tighter one set by the caller, so the message
        // blames the memory only when that was the limit.
        result.beyondMemory = limits.maxBufferBytes >= machineMemoryBytes();
        result.error = result.beyondMemory ? "The sound is too long to load: its samples would take more memory "
                                             "than this computer has."
                                           : "The sound is too long to load.";
        return result;
    }

    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    // Fitting the machine's total memory does not mean that much is free now, so the allocation
    // can still fail and is reported like other errors.
    try
    {
        buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int) juce::jmax<juce::int64> (length, 1));
    }
    catch (const std::bad_alloc&)
    {
        result.error = "There is not enough memory to load the sound.";
        return result;
    }
    // A file without samples skips the read, and its single frame must be silent rather than
    // uninitialised.
    buffer->clear();
    if (length > 0)
        reader->read (buffer.get(), 0, (int) length, 0, true, channels > 1);
    // A float file can carry NaN or infinity as sample values; one of them would spread through
    // any filter or feedback path that plays the sound.
    for (int c = 0; c < channels; ++c)
        for (auto *x = buffer->getWritePointer (c), *end = x + buffer->getNumSamples(); x != end; ++x)
            if (! std::isfinite (*x))
                *x = 0.0f;

    result.buffer = std::move (buffer);
    result.heldNoSamples = reader->lengthInSamples == 0;
    result.sampleRate = rate;
    result.bitsPerSample = (int) reader->bitsPerSample;
    return result;
}

// The file kind is tested before the stream is opened, because opening a pipe can itself block.
DecodedSample decodeSampleFile (const juce::File& file, const SampleDecodeLimits& limits)
{
    DecodedSample failed;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        failed.error = "The file does not exist.";
    else if (! isRegularFile (file))
        failed.error = "The file is not a regular file (a pipe or device), so it was not read.";
    if (failed.error.isNotEmpty())
        return failed;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        failed.error = "The file could not be opened.";
        return failed;
    }
    return decodeSample (std::move (stream), limits);
}

SampleFileLoad loadSampleFileWithin (SynthModule& module, const juce::File& file, SampleDecodeLimits limits)
{
    auto decoded = decodeSampleFile (file, limits);
    SampleFileLoad result;
    result.error = decoded.error;
    // Returning here leaves the module untouched, so its earlier sample survives a failed load.
    if (decoded.buffer == nullptr)
        return result;
    result.truncated = decoded.truncated;
    result.notes = decoded.notes;
    result.framesInFile = decoded.framesInFile;
    // Must be read before the buffer is moved away below. A file without samples reports one frame
    // kept and none in the file.
    result.framesKept = decoded.buffer->getNumSamples();
    module.setEmbeddedSample (std::move (decoded.buffer), decoded.sampleRate);
    return result;
}

juce::String loadSampleFile (SynthModule& module, const juce::File& file)
{
    return loadSampleFileWithin (module, file, sampleLimitsFor (module)).error;
}

void openSampleFileChooser (SynthModule& module)
{
    openSampleFileChooser (module, "Load Sample", "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
}

void openSampleFileChooser (SynthModule& module, const juce::String& title, const juce::String& patterns)
{
    openSampleFileChooser (module, title, patterns,
                           [] (SynthModule& m, const juce::File& file) { loadSampleFile (m, file); });
}

void openSampleFileChooser (SynthModule& module, const juce::String& title, const juce::String& patterns,
                            std::function<void (SynthModule&, const juce::File&)> load)
{
    // The module owns the chooser, which has to outlive this call because launchAsync returns at
    // once.
    module.fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true);
    // The callback may run after the module is gone; the weak reference then yields null, where a
    // captured plain reference would dangle.
    juce::WeakReference<SynthModule> self (&module);
    module.fileChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [self, load = std::move (load)] (const juce::FileChooser& chooser) {
            auto* m = self.get();
            const auto file = chooser.getResult();
            // Cancelling gives an empty result. An empty `load` is tested as well, since calling
            // an empty std::function throws.
            if (m == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile() || ! load)
                return;
            load (*m, file);
        });
}
} // namespace brimvale
