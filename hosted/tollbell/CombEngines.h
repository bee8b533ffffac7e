#pragma once

// "Native" and "Crisp": each resonator is a feedback comb with a one-pole
// lowpass and a tanh inside the loop, run once per input channel for
// resonator 1 (so it stays stereo) and on its own channel for the others.
// Crisp adds a one-pole smoothing of input and output, slow pitch movement (an
// LFO and a random drift, both scaled by "chorus"), an envelope offset, an
// exponential decay gate and optional 2x oversampling.
//
// Threads: prepare on the message thread (lines, buses and the oversampler are
// made there); update, process, render and reset on the audio thread, which
// never allocates: blocks may not exceed the size prepared for.

#include "hosted/tollbell/TollbellBank.h"
#include "modules/fx/DelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace brvl_tollbell
{
struct CombLoop
{
    double frequency = 440.0;
    double delay = 100.0; // samples, 2..8190
    double fb = 0.9;      // 0..0.9999
    float tone = 1.0f;    // loop lowpass coefficient, 0.3..0.99
    double expCoefficient = 0.0;
    // How much later than the line the rest of the loop (its lowpass, and
    // Native's DC tracker) passes the fundamental, in samples: the read
    // comes that much sooner, so the whole loop is one period of the note.
    double lag = 0.0;
};

// A comb resonator's loop at `rate` for a note (MIDI number, not clamped),
// fine tuning in cents, decay and colour (0..100) and the const switch. The
// frequency is held to 20..20000 Hz, the delay to 2..8190 samples. With
// `dcTracker` the lag includes the DC tracker that Native runs in its loop.
CombLoop computeCombLoop (double note, double fine, double decay, double colour, bool constDecay, double rate,
                          bool dcTracker = false) noexcept;

// The Chamberlin state-variable filter on the combs' input: f = frequency /
// (rate / 2), damping 0.7. f is held below 0.6, where this form stays stable
// (from about 0.655 it grows without bound, which a 12 kHz setting reaches at
// any rate below about 36.7 kHz).
struct CombInputFilter
{
    float f = 0.0f, damping = 0.7f;
    std::array<float, 2> low {}, band {};

    void setFrequency (double frequency, double rate) noexcept;
    float process (int channel, float x, int type) noexcept;
    void clear() noexcept { low = band = {}; }
};

struct CombResonator
{
    std::array<brimvale::fxdsp::DelayLine, 2> lines;
    CombLoop loop;
    bool enabled = true;
    float gain = 1.0f; // linear
    std::array<float, 2> lowpass {};
    double sampleRate = 44100.0; // the running rate

    // Native only.
    std::array<float, 2> dcTracker {};

    // Crisp only.
    std::array<double, 2> lfoPhase {};
    double lfoRate = 0.0, lfoDepth = 0.0;
    std::array<std::uint32_t, 2> drift { 12345u, 67890u };
    std::array<float, 2> driftSmoother {};
    double driftAmount = 0.0;
    std::array<float, 2> envelope {};
    bool center = true;
    std::array<float, 2> expEnvelope {};
    float expCoefficient = 0.0f;
    bool expDecay = false;

    void prepare (double rate);
    // Lines, loop states, drift smoothers and envelopes; the drift generator
    // and the LFO phases run on.
    void clear() noexcept;
};

class NativeBank
{
public:
    void prepare (double rate);
    void update (const ResonatorBankSettings& settings, const MidiNotes& midiNotes, double rate) noexcept;
    void process (const float* const* input, int numSamples, int numInputs, int numOutputs, float* left,
                  float* right) noexcept;
    void clear() noexcept;

    const CombResonator& resonator (int i) const noexcept { return resonators[(size_t) i]; }

private:
    float step (CombResonator& r, int channel, float x) noexcept;

    std::array<CombResonator, numResonators> resonators {};
    CombInputFilter filter;
    bool filterOn = false;
    int filterType = 0;
    bool odd = false;
    float width = 1.0f;
    std::array<float, numResonators> panLeft {}, panRight {};
};

// One block's Crisp settings: the bank snapshot, the seven Crisp-only ones
// and the MIDI notes.
struct CrispBankSettings
{
    ResonatorBankSettings bank;
    double smooth = 0.0, chorus = 0.0, lfoRate = 0.5, lfoDepth = 5.0;
    bool center = true, expDecay = false, oversample = false;
    MidiNotes midiNotes { -1, -1, -1, -1, -1, -1, -1 };
};

class CrispBank
{
public:
    // Lines at `rate`, buses for 2 x maxBlock samples, and a fresh oversampler
    // prepared for maxBlock.
    void prepare (double rate, int maxBlock);
    // Updates the bank and renders `numSamples` (at most the prepared block)
    // into the engine output, through the oversampler when asked.
    void render (const CrispBankSettings& settings, const float* const* input, int numSamples, int numInputs,
                 int numOutputs) noexcept;
    void reset() noexcept;

    const juce::AudioBuffer<float>& getOutput() const noexcept { return engineOutput; }
    const CombResonator& resonator (int i) const noexcept { return resonators[(size_t) i]; }
    double getRunningRate() const noexcept { return runningRate; }
    int getOversamplerLatency() const noexcept;

private:
    void processSamples (const float* const* input, int numSamples, int numInputs, int numOutputs,
                         float smoothing) noexcept;
    float step (CombResonator& r, int channel, float x) noexcept;

    std::array<CombResonator, numResonators> resonators {};
    CombInputFilter filter;
    double baseRate = 44100.0, runningRate = 44100.0;
    bool filterOn = false;
    int filterType = 0;
    bool odd = false;
    float width = 1.0f;
    std::array<double, numResonators> pans {};
    std::array<float, 2> inputSmoothing {}, outputSmoothing {};
    juce::AudioBuffer<float> bus1, bus2, smoothed, oversamplerInput, engineOutput;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int maxBlock = 0;
};
} // namespace brvl_tollbell
