#pragma once

// The single-cycle waves of the basic oscillators: the shape switch (Sine,
// Tri, Saw, Square, Sample), the looped cycle they play from an embedded
// sample, and the embedded sample's life: stored whole, handed to the audio
// thread at block start, retired on the message thread.

#include "modules/osc/EmbeddedWaveSnapshot.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/spectral/SampleFileLoading.h"

#include <cmath>
#include <memory>

namespace brimvale
{
// A single cycle never needs more than this many frames of the embedded sample.
constexpr int maxCycleFrames = 2048;

// Frame p (0..1) of the first n frames of `data` (`length` of them present,
// the rest read as 0), linearly interpolated and looped.
inline float cycleSample (const float* data, int length, int n, double p) noexcept
{
    if (data == nullptr || length <= 0)
        return 0.0f;
    const double x = n * p;
    const int i = juce::jlimit (0, n - 1, (int) x);
    const int j = (i + 1) % n;
    const float a = i < length ? data[i] : 0.0f;
    const float b = j < length ? data[j] : 0.0f;
    return a + (float) (x - i) * (b - a);
}

// The wave of `shape` at phase p in [0, 1); `sample` gives the Sample shape's
// value (only called for it).
template <typename SampleValue>
inline float basicWave (int shape, double p, SampleValue&& sample) noexcept
{
    switch (shape)
    {
        case 0: return (float) sineOfCycle (p);
        case 1: return (float) (1.0 - 4.0 * std::abs (p - 0.5));
        case 2: return (float) (2.0 * p - 1.0);
        case 3: return p < 0.5 ? 1.0f : -1.0f;
        case 4: return sample();
        default: return 0.0f;
    }
}

// An oscillator's embedded sample as the audio thread sees it.
class EmbeddedCycle
{
public:
    ~EmbeddedCycle() { wave.release(); }

    // Message thread, from the module's setEmbeddedSample: the sample is kept
    // as given, so the patch saves the file the user chose.
    void store (SynthModule& module, std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
    {
        module.SynthModule::setEmbeddedSample (std::move (sample), rate);
        wave.collectRetired();
    }

    // Audio thread, at block start.
    void take (SynthModule& module) noexcept { wave.take (module); }

    const float* getSamples() const noexcept { return wave.getSamples(); }
    int getLength() const noexcept { return wave.getLength(); }

    // The Sample shape: the looped first `cycleFrames` frames.
    float cycleValue (int cycleFrames, double p) const noexcept
    {
        return cycleSample (getSamples(), getLength(), juce::jlimit (1, maxCycleFrames, cycleFrames), p);
    }

private:
    EmbeddedWaveSnapshot wave;
};

// A module type that plays a loaded file: the embedded sample, its "Load
// Sample" button and the hand-off at block start.
template <typename Base>
class WithEmbeddedCycle : public Base
{
public:
    bool hasEmbeddedSample() const override { return true; }

    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override
    {
        wave.store (*this, std::move (sample), rate);
    }

    void buttonPressed (const juce::String& paramId) override
    {
        if (paramId == "loadSample")
            openSampleFileChooser (*this);
    }

protected:
    EmbeddedCycle wave;
};
} // namespace brimvale
