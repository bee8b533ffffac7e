#pragma once

// Drives one Lumaro effect module on a stereo test signal, and a plain
// delay line to stand in while the dsp layer has bound none.

#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/SynthModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace LumaroTest
{
using namespace brvl_lumaro::rozoz;

// Wet only: the input of round(rate / frequency) samples ago.
struct PlainDelay : Processor
{
    PlainDelay (int, int maxSamples) : Processor (9, 1, false), ring ((size_t) maxSamples + 1) {}
    Processor* clone() const override { return nullptr; }
    void process (int n) override { processInput (inputBuffer (0), n); }
    void processInput (const poly_float* audio, int n) override
    {
        const float f = std::max (0.01f, inputValue (delay_input::kFrequency)[0]);
        const int size = (int) ring.size();
        const int period = std::clamp ((int) std::lround ((float) getSampleRate() / f), 1, size - 1);
        for (int i = 0; i < n; ++i)
        {
            const poly_float x = audio[i];
            outputBuffer()[i] = ring[(size_t) ((write - period + size) % size)];
            ring[(size_t) write] = x;
            write = (write + 1) % size;
        }
    }
    void resetAll() override { std::fill (ring.begin(), ring.end(), poly_float()); }
    std::vector<poly_float> ring;
    int write = 0;
};

// Binds the plain delay for the test's life when no delay line is bound.
struct ScopedPlainDelay
{
    ScopedPlainDelay()
    {
        auto& parts = EffectParts::get();
        if (parts.makeDelay == nullptr)
        {
            bound = true;
            parts.makeDelay = [] (int lanes, int maxSamples) -> Processor* { return new PlainDelay (lanes, maxSamples); };
        }
    }
    ~ScopedPlainDelay()
    {
        if (bound)
            EffectParts::get().makeDelay = nullptr;
    }
    bool bound = false;
};

template <typename Module>
struct EffectRig
{
    template <typename... Args>
    explicit EffectRig (int rate, Args... args) : module (args...)
    {
        module.init();
        module.setSampleRate (rate);
    }

    void set (const std::string& name, float value)
    {
        auto controls = module.getControls();
        auto it = controls.find (name);
        ASSERT_NE (it, controls.end()) << name;
        it->second->set (value);
    }

    // Runs the signal (same in both channels unless right is given) in
    // blocks; returns the left and right output.
    void run (const std::vector<float>& left, const std::vector<float>* right = nullptr, int block = 128)
    {
        outLeft.clear();
        outRight.clear();
        std::vector<poly_float> in ((size_t) block);
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, left.size() - start);
            for (int i = 0; i < n; ++i)
            {
                const float l = left[start + (size_t) i], r = right != nullptr ? (*right)[start + (size_t) i] : l;
                in[(size_t) i] = poly_float (l, r, 0.0f, 0.0f);
            }
            module.processInput (in.data(), n);
            for (int i = 0; i < n; ++i)
            {
                outLeft.push_back (module.outputBuffer()[i][0]);
                outRight.push_back (module.outputBuffer()[i][1]);
            }
        }
    }
    void silence (int samples) { run (std::vector<float> ((size_t) samples, 0.0f)); }

    ScopedPlainDelay delayLines;
    Module module;
    std::vector<float> outLeft, outRight;
};

inline double energy (const std::vector<float>& x, size_t start, size_t end)
{
    double e = 0.0;
    for (size_t i = start; i < std::min (end, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}
} // namespace LumaroTest
