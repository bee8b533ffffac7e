/*
 * Moves one cycle between samples and spectrum and does the arithmetic on it. Copying, adding and
 * scaling act on both domains at once, but normalize changes the samples alone, so a caller that
 * needs a matching spectrum must transform again afterwards. The transforms share one FFT object
 * behind a lock. The preset shapes are also built here, on first use, through the same transforms.
 */
#include "hosted/lumaro/wavetable/WaveFrame.h"

#include "engine/RealFft.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace brvl_lumaro
{
namespace
{
// The FFT may be used only while the lock is held. Its order of 11 gives 2^11 = 2048 points, the
// frame size.
struct SharedFft
{
    std::mutex lock;
    brimvale::RealFft fft { 11 };
};

SharedFft& waveFrameFft()
{
    static SharedFft shared;
    return shared;
}

// Follows tanh closely: 1 gives about 0.762 and 2 about 0.964.
float saturate (float x)
{
    const float a = std::abs (x), x2 = x * x;
    return x * ((0.82122666f * a + 0.89322984f) * x2 + 2.4555075f * (a + 1.0f))
           / (std::abs (x + 0.8146427f * x * a) * (x2 + 2.4450665f) + 2.4450665f);
}
} // namespace

void WaveFrame::copy (const WaveFrame& other)
{
    samples = other.samples;
    spectrum = other.spectrum;
}

// The transform is linear, so adding both domains keeps them matched without another FFT.
void WaveFrame::addFrom (const WaveFrame& other)
{
    for (int i = 0; i < kWaveFrameSize; ++i)
    {
        samples[(size_t) i] += other.samples[(size_t) i];
        spectrum[(size_t) i] += other.spectrum[(size_t) i];
    }
}

void WaveFrame::multiply (float gain)
{
    for (auto& s : samples)
        s *= gain;
    for (auto& b : spectrum)
        b *= gain;
}

void WaveFrame::clear()
{
    pitch_ratio = 1.0f;
    source_rate = 44100.0f;
    samples.fill (0.0f);
    spectrum.fill ({});
}

// The pointer must lead to at least 2048 floats.
void WaveFrame::loadTime (const float* cycle)
{
    std::copy (cycle, cycle + kWaveFrameSize, samples.begin());
    toFrequencyDomain();
}

void WaveFrame::toFrequencyDomain()
{
    auto& shared = waveFrameFft();
    // The bins above 1024 carry no meaning, but addFrom and multiply run over them too, so old
    // values are wiped. This touches only the frame itself and needs no lock.
    std::fill (spectrum.begin() + kWaveFrameBins, spectrum.end(), std::complex<float>());
    std::lock_guard<std::mutex> hold (shared.lock);
    shared.fft.forward (samples.data(), spectrum.data());
}

void WaveFrame::toTimeDomain()
{
    auto& shared = waveFrameFft();
    std::fill (spectrum.begin() + kWaveFrameBins, spectrum.end(), std::complex<float>());
    std::lock_guard<std::mutex> hold (shared.lock);
    shared.fft.inverse (spectrum.data(), samples.data());
}

// A NaN sample never wins the comparison, so it does not show in the result.
float WaveFrame::getMaxZeroOffset() const
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

void WaveFrame::normalize (bool allowAmplify)
{
    // With a floor of 1 the gain cannot exceed 1: a peak of 4 is scaled by 0.25 and a peak of 0.5
    // stays. With amplify, 0.5 is doubled, and the tiny floor keeps silence from dividing by zero.
    const float floor = allowAmplify ? 1.0e-7f : 1.0f;
    const float gain = 1.0f / std::max (getMaxZeroOffset(), floor);
    for (auto& s : samples)
        s *= gain;
}

void WaveFrame::removeDc()
{
    // Bin 0 is the plain sum of the samples, so a sum of 512 means an offset of 0.25. The spectrum
    // must be up to date before this call.
    const float mean = spectrum[0].real() / (float) kWaveFrameSize;
    for (auto& s : samples)
        s -= mean;
    spectrum[0] = {};
}

const WaveFrame& PresetCycles::get (int shape)
{
    // The first call runs the lambda, once even when threads race for it; later calls return the
    // same frames.
    static const std::array<WaveFrame, kNumShapes> shapes = [] {
        std::array<WaveFrame, kNumShapes> s;
        constexpr int n = kWaveFrameSize;
        s[kCosine].spectrum[1] = { 1024.0f, 0.0f };
        s[kCosine].toTimeDomain();

        s[kSaturatedCosine].spectrum[1] = { 2048.0f, 0.0f };
        s[kSaturatedCosine].toTimeDomain();
        for (auto& x : s[kSaturatedCosine].samples)
            x = saturate (x);
        // Saturating changed only the samples and added harmonics, so the single bin set above no
        // longer describes them.
        s[kSaturatedCosine].toFrequencyDomain();

        auto& tri = s[kTriangle].samples;
        for (int i = 0; i < 512; ++i)
        {
            const float t = (float) i / 512.0f;
            tri[(size_t) i] = 1.0f - t;
            tri[(size_t) (512 + i)] = -t;
            tri[(size_t) (1024 + i)] = t - 1.0f;
            tri[(size_t) (1536 + i)] = t;
        }
        s[kTriangle].toFrequencyDomain();

        for (int i = 0; i < n; ++i)
        {
            s[kSquare].samples[(size_t) i] = (i < 512 || i >= 1536) ? 1.0f : -1.0f;
            s[kQuarterPulse].samples[(size_t) i] = i < 1536 ? -1.0f : 1.0f;
        }
        s[kSquare].toFrequencyDomain();
        s[kQuarterPulse].toFrequencyDomain();

        for (int i = 0; i < 1024; ++i)
        {
            const float t = (float) i / 1024.0f;
            // The low half fills samples 512 to 1535, and the high half runs from 1536 around the
            // end to 511.
            s[kRamp].samples[(size_t) ((i + 512) % n)] = t - 1.0f;
            s[kRamp].samples[(size_t) ((i + 1536) % n)] = t;
        }
        s[kRamp].toFrequencyDomain();
        return s;
    }();
    return shapes[(size_t) (shape >= 0 && shape < kNumShapes ? shape : 0)];
}
} // namespace brvl_lumaro
