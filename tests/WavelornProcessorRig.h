#pragma once

// Plays a Wavelorn processor block by block and reads the pitch of what
// came out. A rich default sound crosses zero more than twice a cycle, so
// the pitch is taken from the autocorrelation: the shortest lag that
// repeats the signal nearly as well as the best one.

#include "SignalTestSupport.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include <gtest/gtest.h>

namespace WavelornProcessorTest
{
using namespace brvl_wavelorn::wavelorn;

// n samples of the left (or right) output in 256-sample blocks: a note-on
// of `note` at the start and its release at `releaseAt` (none if negative).
inline std::vector<float> play (WavelornProcessor& p, int n, int note = 69, int releaseAt = -1, int channel = 0)
{
    juce::AudioBuffer<float> buffer (2, 256);
    std::vector<float> out;
    for (int start = 0; start < n; start += 256)
    {
        juce::MidiBuffer midi;
        if (start == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (releaseAt >= start && releaseAt < start + 256)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt - start);
        buffer.clear();
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + 256);
    }
    out.resize ((size_t) n);
    return out;
}

inline void setParameter (WavelornProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setEngine (WavelornProcessor& p, int mode) { setParameter (p, "EngineMode", (float) mode); }

// The fundamental between 50 Hz and 2 kHz, 0 when nothing repeats.
inline double fundamentalOf (const std::vector<float>& x, double sampleRate)
{
    const int minLag = (int) (sampleRate / 2000.0), maxLag = (int) (sampleRate / 50.0);
    const int n = (int) x.size() - maxLag - 1;
    if (n <= 0)
        return 0.0;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += (double) x[(size_t) i] * x[(size_t) (i + lag)];
            e0 += (double) x[(size_t) i] * x[(size_t) i];
            e1 += (double) x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        r[(size_t) lag] = e0 > 0.0 && e1 > 0.0 ? sum / std::sqrt (e0 * e1) : 0.0;
    }
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);
    if (best < 0.5)
        return 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] >= 0.9 * best && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
            const double d = a - 2.0 * b + c;
            const double offset = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
            return sampleRate / ((double) lag + offset);
        }
    return 0.0;
}
} // namespace WavelornProcessorTest
