#pragma once

// Small fixtures of the Belltrove tests: a prepared processor, parameters
// set in their own units, keys and signals run through it, and tables made
// in code (a sine and a sawtooth cycle).

#include "hosted/belltrove/BelltroveProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace BelltroveTest
{
using brvl_belltrove::BelltroveAudioProcessor;

inline std::unique_ptr<BelltroveAudioProcessor> makeBelltrove (double rate = 48000.0)
{
    auto p = std::make_unique<BelltroveAudioProcessor>();
    p->setRateAndBufferSizeDetails (rate, 32);
    p->prepareToPlay (rate, 32);
    return p;
}

inline void setPlain (BelltroveAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float plainOf (BelltroveAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : NAN;
}

// One block of `n` samples of silence carrying the given messages.
inline void sendMidi (BelltroveAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages, int n = 32)
{
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    p.processBlock (buffer, midi);
}

inline void keyDown (BelltroveAudioProcessor& p, int note) { sendMidi (p, { juce::MidiMessage::noteOn (1, note, 1.0f) }); }
inline void keyUp (BelltroveAudioProcessor& p, int note) { sendMidi (p, { juce::MidiMessage::noteOff (1, note) }); }

// `input` (mono, sent to both channels) through the processor in 32-sample
// blocks; the left output.
inline std::vector<float> runSignal (BelltroveAudioProcessor& p, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) start);
    }
    return out;
}

inline std::vector<float> sine (double frequency, double rate, int n, float amplitude = 0.1f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    return x;
}

// The level (dB) of a steady sine at `frequency` through the processor.
inline double gainDbAt (BelltroveAudioProcessor& p, double frequency, double rate = 48000.0)
{
    const int n = (int) rate; // one second; the last half is measured
    const auto in = sine (frequency, rate, n);
    const auto out = runSignal (p, in);
    double a = 0.0, b = 0.0;
    for (int i = n / 2; i < n; ++i)
    {
        a += (double) out[(size_t) i] * out[(size_t) i];
        b += (double) in[(size_t) i] * in[(size_t) i];
    }
    return 10.0 * std::log10 (std::max (a, 1e-30) / b);
}

// One cycle of 2048 samples: a sine, or a sawtooth (harmonic k at about 1/k).
inline std::vector<float> sineCycle (float amplitude = 0.8f)
{
    return sine (1.0, brvl_belltrove::frameLength, brvl_belltrove::frameLength, amplitude);
}
inline std::vector<float> sawCycle()
{
    std::vector<float> x ((size_t) brvl_belltrove::frameLength);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 2.0f * (float) i / (float) x.size() - 1.0f;
    return x;
}
inline std::vector<float> frames (std::initializer_list<std::vector<float>> cycles)
{
    std::vector<float> all;
    for (const auto& c : cycles)
        all.insert (all.end(), c.begin(), c.end());
    return all;
}

inline juce::MemoryBlock stateOf (BelltroveAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXml (BelltroveAudioProcessor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void restoreXml (BelltroveAudioProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace BelltroveTest
