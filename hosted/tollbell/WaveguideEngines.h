#pragma once

// "Modelled" and "Dark": each resonator is a long delay line read between
// samples (an allpass in Modelled, a cubic Lagrange read in Dark), then a
// fixed three-tap smoother and two one-pole lowpasses, a loop gain and a
// polarity, fed back. The loop filters, loop gain and a small tuning
// correction come from curves fitted over note, colour and decay.
//
// Threads: prepare on the message thread (it allocates the lines); update,
// process and clear on the audio thread, without allocation.

#include "hosted/tollbell/TollbellBank.h"
#include "modules/fx/DelayLine.h"
#include "modules/filter/FilterMath.h"

namespace brvl_tollbell
{
// Loop gain per period for a decay amount (0 at or below 0; about 0.2554 at
// 10, 0.9720 at 100, 0.9932 at 200, approaching 1 beyond).
double decayToLoopGain (double x) noexcept;

struct LoopFilterFit
{
    double u = 0.0, v = 0.0;
};

// The loop lowpass fit over colour and note: the first regime up to colour 40,
// the second from 70, blended smoothly in between.
LoopFilterFit modelledLoopFilterFit (double colour, double note) noexcept;
// Dark uses the first regime alone.
LoopFilterFit darkLoopFilterFit (double colour, double note) noexcept;

// What setTuning derives, kept for tests and reads.
struct WaveguideLoop
{
    double delay = 0.5, g = 0.0, k1 = 0.0, k2 = 0.0, polarity = 1.0, period = 1.0;
};

// The loop of a resonator at note n (fractional, 0..135) for either engine.
WaveguideLoop computeWaveguideLoop (bool dark, double sampleRate, double n, double decay, double colour,
                                    bool constDecay, bool odd) noexcept;

struct WaveguideResonatorState
{
    brimvale::fxdsp::DelayLine line;
    double sampleRate = 48000.0;
    WaveguideLoop loop;
    double p1 = 0.0, p2 = 0.0; // three-tap history
    double y1 = 0.0, y2 = 0.0, feedback = 0.0;

    void prepare (double rate);
    void clearState() noexcept;
    double loopFilter (double r) noexcept;
};

class ModelledResonator : public WaveguideResonatorState
{
public:
    void setTuning (double n, double decay, double colour, bool constDecay, bool odd) noexcept;
    void clear() noexcept;
    double process (double x) noexcept;

private:
    int m = 0;
    double allpass = 0.0;
    double previousRead = 0.0, previousOutput = 0.0;
};

class DarkResonator : public WaveguideResonatorState
{
public:
    void setTuning (double n, double decay, double colour, bool constDecay, bool odd) noexcept;
    void clear() noexcept { clearState(); }
    float processSample (float x) noexcept;
    double process (double x) noexcept { return processSample ((float) x); }

private:
    int m = 1;
    double c0 = 0.0, c1 = 1.0, c2 = 0.0, c3 = 0.0;
};

// The seven resonators of one waveguide engine with its input stage: an
// optional biquad per channel, then a first-order 327 Hz highpass.
template <class Resonator>
class WaveguideBank
{
public:
    void prepare (double rate);
    void update (const ResonatorBankSettings& settings, const MidiNotes& midiNotes, double rate) noexcept;
    // Writes every sample of `left` (and `right` when given).
    void process (const float* const* input, int numSamples, int numInputs, int numOutputs, float* left,
                  float* right) noexcept;
    void clear() noexcept;

    const Resonator& resonator (int i) const noexcept { return resonators[(size_t) i]; }

private:
    std::array<Resonator, numResonators> resonators {};
    double highpassK = 0.0;
    std::array<double, 2> highpassIn {}, highpassOut {};
    brimvale::filtermath::BiquadCoefficients<double> filter;
    std::array<brimvale::filtermath::BiquadState<double>, 2> filterState {};
    bool filterOn = false;
    std::array<bool, numResonators> enabled {};
    std::array<float, numResonators> gains {}, panLeft {}, panRight {};
    float width = 1.0f;
};

using ModelledBank = WaveguideBank<ModelledResonator>;
using DarkBank = WaveguideBank<DarkResonator>;

// The waveguides' input filter: an RBJ biquad at f (clamped to 10 Hz ..
// 0.45 of the rate), Q 0.7071 for low and high pass, 2/3 for band pass (0 dB
// at the centre) and notch.
brimvale::filtermath::BiquadCoefficients<double> waveguideInputFilter (int type, double frequency,
                                                                       double sampleRate) noexcept;
} // namespace brvl_tollbell
