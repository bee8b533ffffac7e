// The file side of the slot operations both transwave synthesizers share:
// fresh seeds, shown names and the bytes Transwavify reads.

#include "hosted/quillon/waves/QuillonWaves.h"

#include "engine/FileBytes.h"
#include "engine/SampleArchive.h"
#include "modules/spectral/SampleFileLoading.h"

namespace brvl_quillon
{
namespace
{
// 30 s of stereo floats take this much only past some 4.4 MHz: a rate no
// recording has, so the header is taken for a forged one.
constexpr juce::int64 maxTranswavifyBufferBytes = (juce::int64) 1 << 30;

// Backslashes are turned first, so a Windows path is cut correctly on any platform: "C:\a\b.wav"
// gives "b.wav".
juce::String shownFileName (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
}

// The common route for bytes and files. The stream may arrive null, when transwavifyFile could not
// open its file.
TranswavifyResult transwavifyStream (std::unique_ptr<juce::InputStream> stream, const juce::String& path, int frames,
                                     int cycleSize, bool forceSlice)
{
    TranswavifyResult result;
    // Set before the checks, so an early return already carries a message. Later failures append
    // their reason to it or replace it.
    result.status = "Could not read " + shownFileName (path);
    const auto reader = createSoundFileReader (std::move (stream));
    // A frame wider than the WAV reader's few kilobytes at a time would never
    // let its read loop end.
    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > (unsigned) brimvale::kMaxSoundFileChannels)
        return result;
    const double rate = reader->sampleRate;
    // A rate that is zero, negative or not finite gives 0 here, and so ends as "too short" below.
    const double most = std::isfinite (rate) && rate > 0.0 ? std::floor (rate * 30.0) : 0.0;
    // At most 30 s are used: at 44100 Hz that is 1323000 samples. The comparison is made in
    // double, and a negative length counts as 0.
    const auto length = (juce::int64) std::min ((double) std::max<juce::int64> (reader->lengthInSamples, 0), most);
    if (length < 512)
    {
        result.status = "Sample too short to analyse";
        return result;
    }
    // Channels past the second are left out.
    const int channels = (int) std::min (reader->numChannels, 2u);
    // This bound also keeps the casts to int below in range: at 4 bytes a sample, 1 GiB is
    // 268435456 mono samples.
    if (length * channels * (juce::int64) sizeof (float) > maxTranswavifyBufferBytes)
    {
        result.status += ": its first 30 s hold more than 1 GiB of samples";
        return result;
    }
    std::unique_ptr<juce::AudioBuffer<float>> audio;
    try
    {
        audio = std::make_unique<juce::AudioBuffer<float>> (channels, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        result.status += ": not enough memory";
        return result;
    }
    // The buffer starts with undefined contents, so clearing it leaves silence wherever the read
    // delivers nothing.
    audio->clear();
    reader->read (audio.get(), 0, (int) length, 0, true, channels > 1);
    // Float files can hold NaN or infinity, which would spread through the analysis; such samples
    // become silence.
    for (int c = 0; c < channels; ++c)
        for (auto *x = audio->getWritePointer (c), *end = x + audio->getNumSamples(); x != end; ++x)
            if (! std::isfinite (*x))
                *x = 0.0f;
    return transwavifyAudio (*audio, rate, frames, cycleSize, forceSlice);
}
} // namespace

// Never returns 0, which generateTranswave takes as a request for a fresh seed.
std::uint64_t freshWaveSeed()
{
    std::uint64_t seed = 0;
    while (seed == 0)
        seed = (std::uint64_t) juce::Random::getSystemRandom().nextInt64();
    return seed;
}

// Cuts only the last extension, so "a.b.wav" gives "a.b". A leading dot is not taken for one:
// ".wav" stays whole.
juce::String waveBaseName (const juce::String& path)
{
    const auto tail = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    const int dot = tail.lastIndexOfChar ('.');
    return dot > 0 ? tail.substring (0, dot) : tail;
}

TranswavifyResult transwavifyFileBytes (const juce::MemoryBlock& bytes, const juce::String& path, int frames,
                                        int cycleSize, bool forceSlice)
{
    // The false makes the stream read the caller's block without copying it, so the block must
    // stay unchanged until this returns.
    return transwavifyStream (std::make_unique<juce::MemoryInputStream> (bytes, false), path, frames, cycleSize,
                              forceSlice);
}

TranswavifyResult transwavifyFile (const juce::File& file, int frames, int cycleSize, bool forceSlice)
{
    // A pipe or a device could block the read for good.
    if (! isRegularFile (file))
    {
        TranswavifyResult unread;
        unread.status = "Could not read " + file.getFileName();
        return unread;
    }
    auto stream = std::make_unique<juce::FileInputStream> (file);
    // A stream that failed to open is passed on as null.
    if (! stream->openedOk())
        stream.reset();
    return transwavifyStream (std::move (stream), file.getFullPathName(), frames, cycleSize, forceSlice);
}

bool writeSlotExport (const juce::MemoryBlock& bytes, const juce::String& name, const juce::File& file,
                      juce::String& status)
{
    // Refused before the file is touched, so an existing file is not replaced by an empty one.
    if (bytes.getSize() == 0)
    {
        status = "Nothing to export for " + name;
        return false;
    }
    // The returned text is an error message; empty means the write succeeded.
    if (writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isNotEmpty())
    {
        status = "Could not write " + file.getFileName();
        return false;
    }
    status = "Exported " + name + " to " + file.getFileName();
    return true;
}
juce::Array<juce::File> listedWaveFiles (const juce::File& folder)
{
    // The false keeps the search out of subfolders.
    return folder.findChildFiles (juce::File::findFiles, false, "*.wav");
}

// Item numbers start at 1, as a JUCE menu returns 0 when nothing is chosen. Waves that would run
// into the command numbers continue past them: if firstSlotMenuCommand were 100, index 98 would be
// item 99 and index 99 would be slotMenuWavesPastTheCommands + 99.
int slotMenuWaveItem (int index)
{
    return index + 1 < firstSlotMenuCommand ? index + 1 : slotMenuWavesPastTheCommands + index;
}

// Reverses slotMenuWaveItem and gives -1 for commands, 0 and numbers beyond count.
int slotMenuWaveIndex (int item, int count)
{
    const int index = item >= 1 && item < firstSlotMenuCommand ? item - 1
                      : item >= slotMenuWavesPastTheCommands   ? item - slotMenuWavesPastTheCommands
                                                               : -1;
    // Converting back rejects numbers that are never handed out: slotMenuWavesPastTheCommands + 0
    // would give index 0, whose item is 1 as long as 1 lies below the commands.
    return index >= 0 && index < count && slotMenuWaveItem (index) == item ? index : -1;
}

} // namespace brvl_quillon
