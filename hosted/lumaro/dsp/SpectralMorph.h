#pragma once

// The spectral morph renderers: one frame of the wavetable block, its
// spectrum changed by one of sixteen kinds under a morph amount and cut
// above a harmonic limit, inverse-transformed into a cycle buffer in the
// layout of FrameRender (four wrap samples either side of the 2048).
// Audio thread safe: nothing allocates, every amount is clamped NaN-safely
// before it becomes an index.

#include "hosted/lumaro/wavetable/Wavetable.h"

namespace brimvale
{
class RealFft;
}

namespace brvl_lumaro::rozoz
{
class RandomValues;

enum class SpectralMorph
{
    None,
    Vocode,
    FormantScale,
    HarmonicStretch,
    InharmonicStretch,
    Smear,
    RandomAmplitudes,
    LowPass,
    HighPass,
    PhaseDisperse,
    ShepardTone,
    TimeSkew,
    DataCompress,
    SpectralFilter,
    SpectralFlanger,
    SpectralPhaser,
    SpectralContrast,
    kNumKinds
};

struct SpectralMorphInput
{
    const Wavetable::WavetableData* data = nullptr;
    int frame = 0;
    float amount = 0.0f;
    int harmonics = 0;
    const RandomValues* random = nullptr;
    float phase = 0.5f;
    // 2048 values over 0..1 or null (then the triangle 1 - |2y - 1|).
    const float* curve = nullptr;
};

// Writes into `buffer` (FrameRender::kBufferSize floats) and returns the
// pointer the kernels read (three floats in). Kinds outside 1..16 copy.
const float* renderSpectralMorph (int kind, const SpectralMorphInput& in, float* buffer, brimvale::RealFft& fft) noexcept;

// The wavetable display's form: the harmonic limit 1025 (every bin up to
// the Nyquist bin is kept), and the table of seed 4 for "Random Amplitudes"
// when none is given. Not for the audio thread (the fallback table may be
// built here).
const float* renderMorphedFrame (int kind, float amount, const Wavetable::WavetableData& data, int frame, float* buffer,
                                 brimvale::RealFft& fft, const RandomValues* random = nullptr, float phase = 0.5f,
                                 const float* curve = nullptr);
} // namespace brvl_lumaro::rozoz
