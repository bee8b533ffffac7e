// Feeds arbitrary bytes to the convolver's response decoder, the way a chosen
// impulse-response file reaches it. A finding is a crash, a sanitizer report,
// a hang or runaway memory.

#include "modules/fx/ConvolverModule.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void writeSeed (const juce::File& folder, const juce::String& name, juce::AudioFormat& format, int channels, int bits)
{
    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, (unsigned) channels, bits, {}, 0));
        if (writer == nullptr)
            return;
        juce::AudioBuffer<float> b (channels, 600);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 600; ++i)
                b.setSample (c, i, (float) (std::sin (i * 0.2 + c) * std::exp (-i * 0.01)));
        writer->writeFromAudioSampleBuffer (b, 0, 600);
    }
    folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    writeSeed (folder, "mono16.wav", wav, 1, 16);
    writeSeed (folder, "stereo24.wav", wav, 2, 24);
    writeSeed (folder, "float.wav", wav, 2, 32);
    writeSeed (folder, "stereo.aiff", aiff, 2, 16);
    writeSeed (folder, "stereo.flac", flac, 2, 16);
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
    const juce::MemoryBlock block (data, size);
    double rate = 0.0;
    juce::String error;
    if (auto buffer = brimvale::ConvolverModule::decodeResponse (block, rate, error))
    {
        if (buffer->getNumChannels() < 1 || buffer->getNumChannels() > 2 || buffer->getNumSamples() < 2
            || ! (rate >= brimvale::ConvolverModule::minRate && rate <= brimvale::ConvolverModule::maxRate)
            || buffer->getNumSamples() > (int) std::floor (rate * brimvale::ConvolverModule::maxSeconds))
            std::abort();
        for (int c = 0; c < buffer->getNumChannels(); ++c)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
                if (! std::isfinite (buffer->getSample (c, i)))
                    std::abort();
    }
    else if (error.isEmpty())
        std::abort(); // a refusal always says why
    return 0;
}
