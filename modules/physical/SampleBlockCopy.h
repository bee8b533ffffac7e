#pragma once

// The audio side's copy of a sample player's embedded sample and its rate,
// renewed at block start. Buffers it lets go of are freed on the message
// thread (collectRetired), never on the audio thread.

#include "modules/osc/EmbeddedWaveSnapshot.h"

namespace brimvale::physical
{
struct SampleBlockCopy
{
    EmbeddedWaveSnapshot wave;
    double rate = 44100.0;

    // Audio thread, at block start.
    void take (SynthModule& module) noexcept
    {
        wave.take (module);
        // The rate travels with the buffer it belongs to.
        if (module.sampleLock.tryEnter())
        {
            if (module.embeddedSample.get() == wave.getBuffer())
                rate = module.embeddedSampleRate;
            module.sampleLock.exit();
        }
    }

    const juce::AudioBuffer<float>* buffer() const noexcept { return wave.getBuffer(); }

    // Frames of the current copy (0 without one).
    int length() const noexcept
    {
        const auto* b = wave.getBuffer();
        return b != nullptr && b->getNumChannels() > 0 ? b->getNumSamples() : 0;
    }
};

// The 3 ms declick of a note without an envelope input: toward 1 while the
// gate is on, toward 0 after it.
inline float stepDeclick (float& gain, bool gate, double sampleRate) noexcept
{
    const float step = (float) ((1.0 / sampleRate) / 0.003);
    gain = gate ? juce::jmin (1.0f, gain + step) : juce::jmax (0.0f, gain - step);
    return gain;
}
} // namespace brimvale::physical
