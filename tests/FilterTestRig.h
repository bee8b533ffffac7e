/*
 * Wraps one synth module so that a test can feed it stereo frames sample by sample and read what
 * comes out. The constructor creates and prepares the module, set() and connect() configure it and
 * can be chained, and step() advances it by one sample. runSilence() and measureGainDb() are loops
 * over step(), so they share its block position and carry on from the module's current state. An
 * unknown type id leaves the module null, so valid() has to be checked before anything else is
 * called.
 */
#pragma once

// Drives one module directly, as the engine would: beginBlock every block,
// then process (global) or processVoice (per voice) once per sample.

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace brimvale::filtertest
{
class ModuleRig
{
public:
    static constexpr int blockSize = 64;

    // A voice of 0 or more makes step() call processVoice() for that voice; the default of -1
    // selects the global process().
    explicit ModuleRig (const juce::String& typeId, double rate = 48000.0, int voice = -1)
        : module (createModule (getModuleRegistry(), typeId)), sampleRate (rate), runVoice (voice)
    {
        if (module == nullptr)
            return;
        in.resize ((size_t) module->getNumInputFrames());
        out.resize ((size_t) module->getNumOutputFrames());
        module->prepare (rate);
    }

    bool valid() const noexcept { return module != nullptr; }
    SynthModule& operator*() { return *module; }
    SynthModule* operator->() { return module.get(); }

    ModuleRig& set (const juce::String& id, float value)
    {
        // The expectation isn't fatal: an unknown id fails the test, yet setParameter() is still
        // called with it.
        EXPECT_GE (module->findParamIndex (id), 0) << id;
        module->setParameter (id, value);
        return *this;
    }

    ModuleRig& connect (int inputIndex, bool connected = true)
    {
        module->inputConnected[inputIndex] = connected;
        return *this;
    }

    // One sample; `in` holds the inputs, the result is in `out`.
    const std::vector<StereoFrame>& step()
    {
        if (blockPosition == 0)
            module->beginBlock();
        blockPosition = (blockPosition + 1) % blockSize;
        for (auto& o : out)
            o = { 1234.0f, 1234.0f }; // anything left unwritten shows up
        if (runVoice >= 0)
            module->processVoice (runVoice, in.data(), out.data());
        else
            module->process (in.data(), out.data());
        return out;
    }

    StereoFrame step (float left, float right)
    {
        // Only input 0 is written; the other inputs keep whatever frames they held before.
        in[0] = { left, right };
        return step()[0];
    }

    StereoFrame step (float mono) { return step (mono, mono); }

    // Peak magnitude of `outputIndex` over n samples of silence on every input.
    float runSilence (int n, int outputIndex = 0)
    {
        float peak = 0.0f;
        for (auto& i : in)
            i = {};
        for (int s = 0; s < n; ++s)
        {
            const auto& o = step();
            peak =
                std::max ({ peak, std::abs (o[(size_t) outputIndex].left), std::abs (o[(size_t) outputIndex].right) });
        }
        return peak;
    }

    // Gain in dB of a sine at `frequency` (left channel in, `outputIndex`
    // left out), after the module has settled.
    double measureGainDb (double frequency, double amplitude = 0.01, double settleSeconds = 0.15, int outputIndex = 0)
    {
        const double w = 2.0 * 3.141592653589793 * frequency / sampleRate;
        const int settle = (int) (settleSeconds * sampleRate);
        // Measures at least 8 periods or about 0.1 s, whichever is longer. At 48 kHz, 1000 Hz
        // gives 100 periods in 4800 samples, and 50 Hz gives 8 periods in 7680.
        const int periods = std::max (8, (int) std::ceil (frequency * 0.1));
        const int n = (int) std::round (periods * sampleRate / frequency);
        double re = 0.0, im = 0.0;
        for (int s = 0; s < settle + n; ++s)
        {
            // The counter runs on across calls, so a repeated measurement at the same frequency
            // continues the sine without a jump.
            const double phase = w * (double) (phaseCounter++);
            in[0] = { (float) (amplitude * std::sin (phase)), (float) (amplitude * std::sin (phase)) };
            const float y = step()[(size_t) outputIndex].left;
            if (s >= settle)
            {
                re += y * std::cos (phase);
                im += y * std::sin (phase);
            }
        }
        // Sine and cosine sums together give the amplitude whatever phase shift the module adds.
        // The 1e-12 floor turns total silence into -240 dB instead of minus infinity.
        const double magnitude = 2.0 * std::sqrt (re * re + im * im) / n;
        return 20.0 * std::log10 (std::max (magnitude / amplitude, 1e-12));
    }

    double reportedDb (double frequency)
    {
        float f = (float) frequency, level = 0.0f;
        EXPECT_TRUE (module->getFilterResponse (&f, &level, 1));
        return level;
    }

    std::unique_ptr<SynthModule> module;
    double sampleRate;
    int runVoice;
    std::vector<StereoFrame> in, out;

private:
    int blockPosition = 0;
    long long phaseCounter = 0;
};

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// A small deterministic noise source in -1..1.
struct TestNoise
{
    // The state must not be 0, as the shifts and xors below would then give 0 for ever.
    juce::uint32 state = 0x12345678u;
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state / 2147483647.5 - 1.0);
    }
};
} // namespace brimvale::filtertest
