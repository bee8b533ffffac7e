#pragma once

// What Tesselwave's tests share: WAV fixtures of their own, a prepared
// processor and rendering with MIDI.

#include "engine/SampleArchive.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include <cmath>
#include <vector>

namespace brvl_tesselwave::test
{
inline juce::MemoryBlock floatWav (const std::vector<float>& samples, int sampleRate = 48000)
{
    return writeWavBytes ({ samples.data() }, (juce::int64) samples.size(), 32, true, sampleRate);
}

// `frames` frames of `cycle` samples; frame f holds (f + 1) sine cycles at `level`.
inline std::vector<float> sineFrames (int frames, int cycle, float level = 0.8f)
{
    std::vector<float> s;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < cycle; ++i)
            s.push_back (level * (float) std::sin (6.283185307179586 * (f + 1) * i / cycle));
    return s;
}

inline void setParam (TranswaveAudioProcessor& p, const char* id, float value)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().getParameter (id));
    if (param != nullptr)
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline float paramValue (TranswaveAudioProcessor& p, const char* id)
{
    return p.getParameters().getRawParameterValue (id)->load();
}

// Renders `samples` in blocks of `block`; `midi` goes into the first block.
struct Rendered
{
    std::vector<float> left, right;
};

inline Rendered render (TranswaveAudioProcessor& p, int samples, std::vector<juce::MidiMessage> midi = {}, int block = 32)
{
    Rendered out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < samples; done += block)
    {
        juce::MidiBuffer m;
        if (done == 0)
            for (const auto& e : midi)
                m.addEvent (e, 0);
        p.processBlock (buffer, m);
        for (int i = 0; i < block; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

inline juce::MidiMessage noteOn (int note, int velocity = 127)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
} // namespace brvl_tesselwave::test
