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
// Transwavify never needs more than 30 s at the highest rate it accepts.
brimvale::SampleDecodeLimits transwavifyLimits()
{
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = 30.0;
    limits.maxFileBytes = (juce::int64) 64 << 20;
    limits.maxBufferBytes = (juce::int64) 30 * 192000 * 2 * (juce::int64) sizeof (float);
    limits.maxChannels = 2;
    return limits;
}
} // namespace

std::uint64_t freshWaveSeed()
{
    std::uint64_t seed = 0;
    while (seed == 0)
        seed = (std::uint64_t) juce::Random::getSystemRandom().nextInt64();
    return seed;
}

juce::String waveBaseName (const juce::String& path)
{
    const auto tail = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    const int dot = tail.lastIndexOfChar ('.');
    return dot > 0 ? tail.substring (0, dot) : tail;
}

TranswavifyResult transwavifyFileBytes (const juce::MemoryBlock& bytes, const juce::String& path, int frames,
                                        int cycleSize, bool forceSlice)
{
    const auto fileName = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    TranswavifyResult unread;
    unread.status = "Could not read " + fileName;
    // What the header claims is checked first: more than 64 channels, or
    // frames so wide that the WAV reader's loop never ends, are refused.
    {
        const auto reader = createSoundFileReader (bytes.getData(), bytes.getSize());
        if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 64
            || plausibleAudioFrames (*reader, bytes.getSize()) <= 0)
            return unread;
    }
    auto decoded =
        brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (bytes, false), transwavifyLimits());
    if (decoded.buffer == nullptr || decoded.sampleRate < 8000.0 || decoded.sampleRate > 384000.0)
        return unread;
    return transwavifyAudio (*decoded.buffer, decoded.sampleRate, frames, cycleSize, forceSlice);
}

bool readTranswavifyFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    return readRegularFile (file, bytes, transwavifyLimits().maxFileBytes).isEmpty();
}

bool writeSlotExport (const juce::MemoryBlock& bytes, const juce::String& name, const juce::File& file,
                      juce::String& status)
{
    if (bytes.getSize() == 0)
    {
        status = "Nothing to export for " + name;
        return false;
    }
    if (writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isNotEmpty())
    {
        status = "Could not write " + file.getFileName();
        return false;
    }
    status = "Exported " + name + " to " + file.getFileName();
    return true;
}
juce::Array<juce::File> listedWaveFiles (const juce::File& folder, bool& more)
{
    more = false;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    juce::File::NaturalFileComparator byName (false);
    files.sort (byName);
    if (files.size() > maxListedWaveFiles)
    {
        files.removeRange (maxListedWaveFiles, files.size() - maxListedWaveFiles);
        more = true;
    }
    return files;
}

} // namespace brvl_quillon
