#pragma once

// Every wave Pinecrest carries inside itself. The native engine's 26 built-in
// wavetables are summed from harmonic recipes; the modelled engine's 30 waves
// are stored as harmonic spectra (amplitude and phase per harmonic), from
// which one cache per sample rate holds 32 band-limited single cycles per
// wave, one per quarter octave.
//
// Threads: the built-in set and the caches are built once on the message
// thread (the cache under one process-wide mutex) and read without locking
// by every audio thread afterwards; nothing is ever freed before exit.

#include "hosted/pinecrest/engine/PinecrestWavetable.h"

#include <functional>
#include <vector>

namespace brvl_pinecrest
{
const juce::StringArray& getWaveNames();

std::vector<float> frameFromSpectrum (const std::vector<float>& cosParts, const std::vector<float>& sinParts);
std::vector<float> frameFromHarmonics (const std::function<float (int)>& amplitudeOf, float phaseSpread, int seed);
std::vector<float> pulseFrame (float width);
// One cycle of built-in wavetable `index` (beyond 25: the last bass recipe,
// below 0: the first).
std::vector<float> builtInWaveFrame (int index);

std::vector<Wavetable::Ptr> buildBuiltInWavetables();
const std::vector<Wavetable::Ptr>& getBuiltInWavetables();

//==============================================================================
namespace original
{
constexpr int numWaves = 30;
constexpr int numBands = 32;
constexpr int tableLength = 1024;
constexpr int tableStride = tableLength + 1;
constexpr int cacheSize = numWaves * numBands * tableStride;

// The stored spectra: harmonic h (1-based) of wave w is entry h - 1.
extern const int harmonicCounts[numWaves];
extern const float* const amplitudes[numWaves];
extern const float* const phases[numWaves];
// Harmonics each band keeps at 44.1 kHz.
extern const int bandLimits[numBands];
} // namespace original

// The cache of `sampleRate` rounded to an integer, built on first request;
// table (w, r) starts at (w * 32 + r) * 1025 and ends in a guard sample.
const float* getBandLimitedWaves (double sampleRate);
inline const float* bandLimitedTable (const float* cache, int wave, int band) noexcept
{
    return cache + ((size_t) wave * original::numBands + (size_t) band) * original::tableStride;
}
} // namespace brvl_pinecrest
