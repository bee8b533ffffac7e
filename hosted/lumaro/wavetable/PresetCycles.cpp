/*
 * Builds six single-cycle shapes the first time one is asked for and hands out references to the
 * same frames from then on. The plain cosine is set as one spectral bin and turned into samples;
 * the others end up as samples, and a closing loop takes their spectra, so both domains of a frame
 * agree.
 */
#include "hosted/lumaro/wavetable/PresetCycles.h"

#include <cmath>
#include <memory>

namespace brvl_lumaro
{
namespace
{
constexpr int kQuarter = kWaveFrameSize / 4;

// An odd curve: saturate(-x) is -saturate(x), and 0 stays 0. The denominator is at least 2.445, so
// it cannot divide by zero.
float saturate (float x)
{
    const float a = std::abs (x), x2 = x * x;
    const float numerator = x * ((0.82122666f * a + 0.89322984f) * x2 + 2.4555075f * (a + 1.0f));
    const float denominator = std::abs (x + 0.8146427f * x * a) * (x2 + 2.4450665f) + 2.4450665f;
    return numerator / denominator;
}

using Cycles = std::array<WaveFrame, PresetCycles::kNumShapes>;

// On the heap: six frames are too large for a small thread stack.
std::unique_ptr<Cycles> buildCycles()
{
    auto built = std::make_unique<Cycles>();
    auto& cycles = *built;

    auto& cosine = cycles[PresetCycles::kCosine];
    // A cosine of amplitude 1 has half the frame size in bin 1 of the unscaled transform: 2048 / 2
    // = 1024.
    cosine.spectrum[1] = { (float) kWaveFrameSize / 2.0f, 0.0f };
    cosine.toTimeDomain();

    auto& saturated = cycles[PresetCycles::kSaturatedCosine];
    // Twice the plain cosine's bin, so an amplitude of 2 goes into the curve and the peaks flatten
    // at about 0.964.
    saturated.spectrum[1] = { (float) kWaveFrameSize, 0.0f };
    saturated.toTimeDomain();
    for (auto& s : saturated.samples)
        s = saturate (s);

    auto& triangle = cycles[PresetCycles::kTriangle].samples;
    for (int i = 0; i < kQuarter; ++i)
    {
        // The quarters start at 1, 0, -1 and 0, which puts the peak on sample 0 like the cosine's.
        const float t = (float) i / (float) kQuarter;
        triangle[(size_t) i] = 1.0f - t;
        triangle[(size_t) (kQuarter + i)] = -t;
        triangle[(size_t) (2 * kQuarter + i)] = t - 1.0f;
        triangle[(size_t) (3 * kQuarter + i)] = t;
    }

    auto& square = cycles[PresetCycles::kSquare].samples;
    auto& pulse = cycles[PresetCycles::kQuarterPulse].samples;
    for (int n = 0; n < kWaveFrameSize; ++n)
    {
        square[(size_t) n] = n < kQuarter || n >= 3 * kQuarter ? 1.0f : -1.0f;
        pulse[(size_t) n] = n < 3 * kQuarter ? -1.0f : 1.0f;
    }

    auto& ramp = cycles[PresetCycles::kRamp].samples;
    for (int i = 0; i < kWaveFrameSize / 2; ++i)
    {
        const float t = (float) i / (float) (kWaveFrameSize / 2);
        // The ramp starts at -1 on sample 512, crosses 0 at 1536, wraps past the end and reaches
        // 1023/1024 at sample 511, so its jump lies between 511 and 512.
        ramp[(size_t) ((i + kQuarter) % kWaveFrameSize)] = t - 1.0f;
        ramp[(size_t) ((i + 3 * kQuarter) % kWaveFrameSize)] = t;
    }

    // The cosine is left out because its spectrum was set directly.
    for (int shape = PresetCycles::kSaturatedCosine; shape < PresetCycles::kNumShapes; ++shape)
        cycles[(size_t) shape].toFrequencyDomain();
    return built;
}
} // namespace

const WaveFrame& PresetCycles::get (int shape)
{
    static const std::unique_ptr<Cycles> cycles = buildCycles();
    return (*cycles)[(size_t) (shape >= 0 && shape < kNumShapes ? shape : kCosine)];
}
} // namespace brvl_lumaro
