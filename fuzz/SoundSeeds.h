#pragma once

// Seed files for the targets that read sound files: a short signal written in
// a given format.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <functional>

namespace brimvale::fuzz
{
// A sound of `frames` frames written in `format`; empty when the format
// cannot write it.
inline juce::MemoryBlock encodeSound (juce::AudioFormat& format, int channels, int bits, double rate, int frames,
                                      const std::function<float (int channel, int i)>& signal)
{
    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, bits, {}, 0));
        if (writer == nullptr)
            return {};
        juce::AudioBuffer<float> b (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                b.setSample (c, i, signal (c, i));
        writer->writeFromAudioSampleBuffer (b, 0, frames);
    }
    return block;
}

inline void writeSoundSeed (const juce::File& folder, const juce::String& name, juce::AudioFormat& format, int channels,
                            int bits, double rate, int frames, const std::function<float (int channel, int i)>& signal)
{
    const auto block = encodeSound (format, channels, bits, rate, frames, signal);
    if (block.getSize() > 0)
        folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
}

// The seed set of every sound-file target: 8, 16, 24 and 32-bit WAV (mono,
// stereo, six channels), AIFF, FLAC and Ogg, when BRIMVALE_FUZZ_WRITE_SEEDS
// names a folder.
inline void writeSoundSeedsIfAsked (double rate, int frames, const std::function<float (int channel, int i)>& signal)
{
    const char* where = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS");
    if (where == nullptr)
        return;
    const juce::File folder { juce::String (where) };
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const struct { const char* name; juce::AudioFormat& format; int channels, bits; } seeds[] = {
        { "mono8.wav", wav, 1, 8 },     { "stereo16.wav", wav, 2, 16 },  { "six24.wav", wav, 6, 24 },
        { "float.wav", wav, 2, 32 },    { "mono.aiff", aiff, 1, 16 },    { "stereo.flac", flac, 2, 16 },
        { "stereo.ogg", ogg, 2, 16 },
    };
    for (auto& seed : seeds)
        writeSoundSeed (folder, seed.name, seed.format, seed.channels, seed.bits, rate, frames, signal);
}
} // namespace brimvale::fuzz
