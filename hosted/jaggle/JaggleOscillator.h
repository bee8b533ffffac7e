#pragma once

// Jaggle's sound engine, shared by the processor's voices and the oscillator
// module: the rule that folds a frequency back below the chosen limit, the
// oscillator (a sine FM modulator into a saw, 64 separately folded harmonics,
// a sine or the loaded sample) and the chain after it (sample-and-hold at the
// limit's rate, sine wavefolder, bit reduction).
//
// The two owners differ only in their arithmetic, chosen by `Form`: the
// processor's voice steps its phases in double precision and wraps them by
// subtracting 1 once; the module steps in single precision, keeps only the
// fractional part, and clamps the mode to the six it has.
//
// Threads: audio thread; nothing here allocates.

#include <cmath>

namespace brvl_jaggle
{
constexpr int numHarmonics = 64;
constexpr int numModes = 6;

// Limits at or above this fold nothing.
constexpr float noFoldLimit = 22000.0f;
// The limit the oscillator runs at under sample-and-hold (unfolded).
constexpr float holdModeLimit = 22050.0f;

// The frequency at which a tone of `x` Hz appears after sampling at 2 L.
float foldAroundLimit (float x, float limit) noexcept;

enum class Form
{
    voice,
    module
};

struct alignas (16) OscState
{
    float harmonicPhases[numHarmonics] {};
    float sawPhase = 0.0f;
    float fmPhase = 0.0f;
    float heldValue = 0.0f;
    int holdCounter = 0;
    double samplePosition = 0.0;

    void clear() noexcept { *this = OscState(); }
};

// The audio of the sample modes: the first channel only.
struct SampleView
{
    const float* data = nullptr;
    int length = 0;
    double sourceRate = 44100.0;
};

// What the chain reads, worked out once per block (voice) or per sample (module).
struct ChainSettings
{
    int mode = 2;
    float fmAmount = 0.0f;
    float fmRatio = 2.0f;
    float limit = 22050.0f;
    bool sampleAndHold = false;
    bool wavefold = false;
    float bits = 24.0f;
    int holdLength = 1; // H
    float quantum = 8388608.0f; // q = 2^(bits - 1)
};

// H: the samples one held value lasts, round (sr / 2 L), at least 1.
int holdLengthFor (double sampleRate, float limit) noexcept;
// q = 2^(bits - 1).
float quantumFor (float bits) noexcept;

// One output sample of the oscillator, its state a step on.
template <Form form>
float renderOscillator (OscState& state, int mode, float frequency, float fmAmount, float fmRatio, float limit,
                        double sampleRate, const SampleView& sample) noexcept;

// The oscillator through sample-and-hold, wavefolder and bit reduction.
template <Form form>
float renderChain (OscState& state, const ChainSettings& settings, float frequency, double sampleRate,
                   const SampleView& sample) noexcept;

// The root of each sample mode (3, 4, 5 and above).
double sampleRootFor (int mode) noexcept;

extern template float renderOscillator<Form::voice> (OscState&, int, float, float, float, float, double,
                                                     const SampleView&) noexcept;
extern template float renderOscillator<Form::module> (OscState&, int, float, float, float, float, double,
                                                      const SampleView&) noexcept;
extern template float renderChain<Form::voice> (OscState&, const ChainSettings&, float, double,
                                                const SampleView&) noexcept;
extern template float renderChain<Form::module> (OscState&, const ChainSettings&, float, double,
                                                 const SampleView&) noexcept;
} // namespace brvl_jaggle
