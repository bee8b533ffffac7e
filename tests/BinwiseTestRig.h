#pragma once

// What the Binwise and Binspread tests share: setting a parameter by its
// plain value, playing a processor over generated stereo input (main and
// side), and a single-frequency level measure.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace BinwiseTest
{
using Signal = std::function<float (int sample, int channel)>;

inline void setPlain (juce::AudioProcessor& p, const juce::String& id, float plain)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
            {
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
                return;
            }
    ADD_FAILURE() << "no parameter " << id;
}

inline float sine (double hertz, double rate, int sample, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hertz * sample / rate);
}

// Two output channels of `samples` samples; `main` fills input channels 0
// and 1, `side` (when set) channels 2 and 3, in blocks of `block`.
struct Played
{
    std::vector<float> left, right;
};

inline Played play (juce::AudioProcessor& p, int samples, const Signal& main, const Signal& side = {}, int block = 32,
                    int start = 0)
{
    const int channels = juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    Played out;
    for (int offset = 0; offset < samples; offset += block)
    {
        const int n = juce::jmin (block, samples - offset);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        for (int i = 0; i < n; ++i)
        {
            const int t = start + offset + i;
            buffer.setSample (0, i, main (t, 0));
            buffer.setSample (1, i, main (t, 1));
            for (int c = 2; c < channels; ++c)
                buffer.setSample (c, i, side ? side (t, c - 2) : 0.0f);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

// Amplitude of the component at `hertz` over [from, from + length).
inline float levelAt (const std::vector<float>& x, size_t from, size_t length, double hertz, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hertz * (double) (from + i) / rate;
        re += x[from + i] * std::cos (phase);
        im += x[from + i] * std::sin (phase);
    }
    return (float) (2.0 * std::hypot (re, im) / (double) length);
}

// Whether `p` takes main input, side chain and output in these layouts.
inline bool acceptsLayout (juce::AudioProcessor& p, juce::AudioChannelSet in, juce::AudioChannelSet side,
                           juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.inputBuses.add (side);
    layout.outputBuses.add (out);
    return p.checkBusesLayoutSupported (layout);
}

// Both effects frame their input with the symmetric Hann window of N
// samples, four frames to N, and start from empty frames. Input sample i
// (counted from a reset) is then carried by the frames that have started,
// k = 0, 1, ... with k * N / 4 <= i, each adding the window's square at
// i - k * N / 4; from i = 3N/4 on all four overlap. `startShare` is what
// they carry against the full overlap: it rises from 0 to 1 over the
// first 3N/4 samples.
inline double hannSquared (int j, int N)
{
    const double w = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) (N - 1)));
    return w * w;
}

inline double startShare (int i, int N)
{
    const int H = N / 4;
    double started = 0.0, full = 0.0;
    for (int k = 0; k * H <= i; ++k)
        if (i - k * H < N)
            started += hannSquared (i - k * H, N);
    for (int j = i % H; j < N; j += H)
        full += hannSquared (j, N);
    return started / full;
}

inline bool allFinite (const Played& p)
{
    for (auto* v : { &p.left, &p.right })
        for (float s : *v)
            if (! std::isfinite (s))
                return false;
    return true;
}
} // namespace BinwiseTest
