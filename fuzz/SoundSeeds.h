#pragma once

// Seed files for the targets that read sound files: a short signal written in
// a given format.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace brimvale::fuzz
{
inline void writeSoundSeed (const juce::File& folder, const juce::String& name, juce::AudioFormat& format, int channels,
                            int bits, double rate, int frames, const std::function<float (int channel, int i)>& signal)
{
    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, bits, {}, 0));
        if (writer == nullptr)
            return;
        juce::AudioBuffer<float> b (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                b.setSample (c, i, signal (c, i));
        writer->writeFromAudioSampleBuffer (b, 0, frames);
    }
    folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
}
} // namespace brimvale::fuzz
