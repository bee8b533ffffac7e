// Feeds arbitrary bytes to the sample loader, the way a chosen sound file
// reaches it. A finding is a crash, a sanitizer report, a hang, runaway memory
// or a result outside the loader's promises.

#include "SoundSeeds.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void writeSeed (const juce::File& folder, const juce::String& name, juce::AudioFormat& format, int channels, int bits)
{
    brimvale::fuzz::writeSoundSeed (folder, name, format, channels, bits, 44100.0, 500,
                                    [] (int c, int i) { return (float) std::sin (i * 0.05 * (c + 1)); });
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    writeSeed (folder, "mono8.wav", wav, 1, 8);
    writeSeed (folder, "stereo16.wav", wav, 2, 16);
    writeSeed (folder, "six24.wav", wav, 6, 24);
    writeSeed (folder, "float.wav", wav, 2, 32);
    writeSeed (folder, "mono.aiff", aiff, 1, 16);
    writeSeed (folder, "stereo.flac", flac, 2, 16);
    writeSeed (folder, "stereo.ogg", ogg, 2, 16);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = 20.0;
    limits.maxBufferBytes = 64 << 20;
    auto result = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (data, size, false), limits);
    if (result.buffer == nullptr)
    {
        if (result.error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const auto& b = *result.buffer;
    if (b.getNumChannels() < 1 || b.getNumChannels() > 2 || b.getNumSamples() < 1
        || b.getNumSamples() > juce::jmax (1, (int) (limits.maxSeconds * result.sampleRate))
        || ! std::isfinite (result.sampleRate) || result.sampleRate <= 0.0)
        std::abort();
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                std::abort();
    return 0;
}
