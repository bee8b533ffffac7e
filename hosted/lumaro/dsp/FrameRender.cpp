#include "hosted/lumaro/dsp/FrameRender.h"

#include "hosted/lumaro/engine/OscillatorAmounts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_lumaro::rozoz
{
int FrameRender::oversampleMultiplier (int sampleRate)
{
    int q = sampleRate / 44100, x = 1;
    while (q > 1)
    {
        q /= 2;
        x *= 2;
    }
    return x;
}

int FrameRender::harmonicLimit (float f, int multiplier)
{
    // Checked before any conversion: log2 of 1/0 or of a NaN would make the
    // truncation to int undefined. A voice standing still (no increment, or
    // a negative one, taken as none) keeps no harmonic, and neither does a
    // non-finite frequency.
    if (std::isnan (f) || std::isinf (f) || f <= 0.0f)
        return 0;
    // The oscillator's own fast pair, in single precision: 1 / (2 x f)
    // harmonics, about. A frequency so small that its reciprocal overflows
    // keeps them all.
    const float reciprocal = 1.0f / ((float) std::max (1, multiplier) * f);
    if (std::isinf (reciprocal))
        return kMaxHarmonics;
    const float limit = 2048.0f * fastExp2 (fastLog2 (reciprocal) - 12.0f);
    return (int) std::clamp (limit, 0.0f, (float) kMaxHarmonics);
}

const float* FrameRender::render (const std::complex<float>* spectrum, int harmonics, float* buffer, brimvale::RealFft& fft) noexcept
{
    harmonics = std::clamp (harmonics, 0, kMaxHarmonics);
    float* cycle = buffer + kPadding;
    // Bins 0..harmonics as interleaved pairs, the rest zero, then in place.
    std::memcpy (cycle, spectrum, sizeof (float) * 2 * (size_t) (harmonics + 1));
    std::fill (cycle + 2 * (harmonics + 1), cycle + 2 * kNumBins, 0.0f);
    fft.inverseInPlace (cycle);
    for (int i = 0; i < kPadding; ++i)
    {
        buffer[i] = cycle[kFrameSize - kPadding + i];
        cycle[kFrameSize + i] = cycle[i];
    }
    return buffer + kPadding - 1;
}

const float* FrameRender::silentFrame()
{
    static const float silence[kBufferSize] = {};
    return silence + kPadding - 1;
}
} // namespace brvl_lumaro::rozoz
