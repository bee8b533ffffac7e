#pragma once

// One editable cycle of 2048 samples held in both domains: the samples and
// the unscaled forward transform X[k] = sum x[n] e^(-2 pi i k n / 2048)
// (bins 0..1024 carry meaning). Every transform goes through one shared
// order-11 FFT, serialised: frames are built on the message thread or a
// loader, never on the audio thread.

#include <array>
#include <complex>

namespace brvl_lumaro
{
constexpr int kWaveFrameSize = 2048;
constexpr int kWaveFrameBins = kWaveFrameSize / 2 + 1;
constexpr int kMaxWavetableFrames = 257;
constexpr int kMaxKeyframePosition = kMaxWavetableFrames - 1;

struct WaveFrame
{
    int index = 0;
    float pitch_ratio = 1.0f;
    float source_rate = 44100.0f;
    std::array<float, kWaveFrameSize> samples {};
    std::array<std::complex<float>, kWaveFrameSize> spectrum {};

    // Samples and spectrum; index, pitch ratio and source rate stay.
    void copy (const WaveFrame& other);
    void addFrom (const WaveFrame& other);
    void multiply (float gain);
    // Pitch ratio 1, source rate 44100, both domains zeroed; index stays.
    void clear();
    void loadTime (const float* cycle);
    void toFrequencyDomain();
    void toTimeDomain();
    float getMaxZeroOffset() const;
    // Peak 1; without amplify only cycles louder than full scale come down.
    // The spectrum is left as it is.
    void normalize (bool allowAmplify);
    void removeDc();
};

// The six shapes a fresh wavetable model is seeded with.
struct PresetCycles
{
    enum Shape { kCosine, kSaturatedCosine, kTriangle, kSquare, kQuarterPulse, kRamp, kNumShapes };
    // A shape number outside 0..5 gives the cosine.
    static const WaveFrame& get (int shape);
};
} // namespace brvl_lumaro
