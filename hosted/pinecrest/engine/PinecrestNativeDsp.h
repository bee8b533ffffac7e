#pragma once

// The sound-making blocks of a native voice: the oscillator with its six
// shapes (sine, triangle, saw, pulse, noise, wavetable) bent by a symmetry
// control and kept free of steps by PolyBLEP corrections, the saturating
// ladder ("LP12", "LP24", "LP24+") and the trapezoidal state-variable filter
// ("BP", "HP"), each with two resonance curves.
//
// Threads: audio thread; plain state, nothing allocated.

#include "hosted/pinecrest/engine/PinecrestWavetable.h"

#include <cstdint>

namespace brvl_pinecrest
{
// Maps the first `symmetry` of the cycle onto the first half of the shape.
float skewPhase (float x, float symmetry) noexcept;

struct PineOscillator
{
    int wave = 0; // 0 sine, 1 triangle, 2 saw, 3 pulse, 4 noise, 5 and above wavetable
    float phase = 0.0f;
    float integrator = -1.0f;
    std::uint64_t noiseState = 0;

    // Silent (phase kept) at or above half the sample rate.
    float next (float frequency, float sampleRate, float phaseOffset, float symmetry, const Wavetable* table,
                float position) noexcept;
};

// The resonance curve: 0 "Quadratic", 1 "Cubic".
float resonanceCurve (float resonance, int curve, bool ladder) noexcept;

struct PineLadder
{
    int resCurve = 1;
    float sampleRate = 44100.0f;
    float stages[4] {};
    float g = 0.0f, k = 1.0f, feedback = 0.0f;

    // variant 0 "LP12", 2 "LP24+", anything else "LP24".
    float process (float input, float cutoff, float resonance, int variant) noexcept;
    void clear() noexcept { stages[0] = stages[1] = stages[2] = stages[3] = 0.0f; }

private:
    float lastF = -1.0f;
};

struct PineStateVariable
{
    int resCurve = 1;
    float sampleRate = 44100.0f;
    float g = 0.1f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, ic1 = 0.0f, ic2 = 0.0f;

    float process (float input, float cutoff, float resonance, bool highPass) noexcept;
    void clear() noexcept { ic1 = ic2 = 0.0f; }

private:
    float lastW = -1.0f, lastQ = -1.0f;
};

// The rational saturation v (v^2 + 27) / (9 v^2 + 27).
inline float pineSaturate (float v) noexcept { return v * (v * v + 27.0f) / (9.0f * v * v + 27.0f); }
} // namespace brvl_pinecrest
