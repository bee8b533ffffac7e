#pragma once

// What Jaggle's tests share: setting a parameter by its plain value, playing
// notes through the processor, and writing small sound files.

#include "hosted/jaggle/JaggleProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace brvl_jaggle::test
{
inline void setPlain (JaggleAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline float plainOf (JaggleAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

// Renders `n` samples in blocks of 32 (as the card does), the left channel;
// `midiAt` adds the events of the block that starts at a sample.
template <typename MidiAt>
std::vector<float> play (JaggleAudioProcessor& p, int n, MidiAt&& midiAt, std::vector<float>* right = nullptr)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), 32);
    for (int start = 0; start < n; start += 32)
    {
        juce::MidiBuffer midi;
        midiAt (start, midi);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            if (right != nullptr)
                right->push_back (buffer.getSample (buffer.getNumChannels() - 1, i));
        }
    }
    return left;
}

// One note held from the first sample.
inline std::vector<float> holdNote (JaggleAudioProcessor& p, int note, int n, std::vector<float>* right = nullptr)
{
    return play (
        p, n,
        [note] (int start, juce::MidiBuffer& midi) {
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        },
        right);
}

// A 16-bit WAV of `channels` channels holding `frames` of a ramp on channel 0
// and its negation on the others.
inline bool writeWav (const juce::File& file, double rate, int channels, int frames)
{
    file.deleteFile();
    juce::AudioBuffer<float> audio (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, (c == 0 ? 1.0f : -1.0f) * 0.5f * (float) (i % 100) / 100.0f);
    std::unique_ptr<juce::FileOutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), rate, (unsigned int) channels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}
} // namespace brvl_jaggle::test
