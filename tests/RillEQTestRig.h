#pragma once

// Small fixtures of the RillEQ tests: parameters set in their own units,
// blocks run through the processor, sound files written in place.

#include "hosted/rilleq/RillEQProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace RillEQTest
{
using brvl_rilleq::RillEQAudioProcessor;

inline void setPlain (RillEQAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float plainOf (RillEQAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : NAN;
}

// Runs `blocks` blocks of `n` samples of silence.
inline void runBlocks (RillEQAudioProcessor& p, int blocks, int n = 32)
{
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}

// Mono signal through the processor in blocks of `n`, left channel back.
inline std::vector<float> processSignal (RillEQAudioProcessor& p, const std::vector<float>& in, int n = 32)
{
    std::vector<float> out (in.size());
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < in.size(); start += (size_t) n)
    {
        const int len = (int) std::min ((size_t) n, in.size() - start);
        buffer.setSize (2, len, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < len; ++i)
                buffer.setSample (c, i, in[start + (size_t) i]);
        p.processBlock (buffer, midi);
        for (int i = 0; i < len; ++i)
            out[start + (size_t) i] = buffer.getSample (0, i);
    }
    return out;
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits = 32)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned) audio.getNumChannels(), bits, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A ramp from -1 to 1 over each 2048 samples, `samples` long, first channel;
// a second channel (when asked) of constant 0.25.
inline juce::AudioBuffer<float> rampTable (int samples, int channels = 1)
{
    juce::AudioBuffer<float> audio (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        audio.setSample (0, i, (float) (i % 2048) / 1024.0f - 1.0f);
        if (channels > 1)
            audio.setSample (1, i, 0.25f);
    }
    return audio;
}

inline juce::MemoryBlock stateOf (RillEQAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXml (RillEQAudioProcessor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void restoreXml (RillEQAudioProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace RillEQTest
