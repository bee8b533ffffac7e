#pragma once

// The band-limited frame render behind the wavetable oscillator: a frame's
// spectrum, cut above a harmonic limit, goes through one 2048-point inverse
// transform into a cycle buffer that repeats four samples at either end, so
// a four-point read around any of the 2048 positions stays inside it.

#include "engine/RealFft.h"

#include <complex>

namespace brvl_lumaro::rozoz
{
struct FrameRender
{
    static constexpr int kFrameSize = 2048;
    static constexpr int kNumBins = kFrameSize / 2 + 1;
    static constexpr int kPadding = 4;
    // Padding on both sides plus the work space of the in-place inverse
    // transform, which writes well past the 2056 floats the cycle needs.
    static constexpr int kBufferSize = 4112;
    static constexpr int kMaxHarmonics = kFrameSize / 2;

    // Largest power of two not above the rate's multiple of 44.1 kHz.
    static int oversampleMultiplier (int sampleRate);
    // Harmonics below half the base rate for a frequency in cycles per
    // sample; none for a zero, negative or non-finite frequency.
    static int harmonicLimit (float cyclesPerSample, int multiplier);
    // The crossfade between two frame renders: 7 ms at the processing rate,
    // never 0 (a zero-length fade would stall the sub-block loop).
    static int fadeSamples (int sampleRate) { return sampleRate > 143 ? (int) ((float) sampleRate * 0.007f) : 1; }

    // Writes the waveform of `spectrum` (kNumBins bins, the unscaled forward
    // transform of one cycle) with every bin above `harmonics` removed, into
    // `buffer` (kBufferSize floats). Returns the pointer a four-point reader
    // uses: three floats into the buffer. Audio thread safe.
    static const float* render (const std::complex<float>* spectrum, int harmonics, float* buffer, brimvale::RealFft& fft) noexcept;

    // A silent cycle of the same layout.
    static const float* silentFrame();
};
} // namespace brvl_lumaro::rozoz
