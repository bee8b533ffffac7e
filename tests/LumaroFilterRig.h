#pragma once

// Drives one Lumaro filter model: audio-rate control values on all twelve
// inputs, a voice-reset trigger and a mono signal fed to all four lanes.

#include "hosted/lumaro/engine/FilterCore.h"
#include "hosted/lumaro/engine/Value.h"

#include <cstdint>
#include <random>
#include <vector>

namespace LumaroTest
{
using namespace brvl_lumaro::rozoz;

struct FilterRig
{
    static constexpr int kRate = 44100;

    explicit FilterRig (Processor& f) : filter (f)
    {
        filter.plug (&audio, kFilterAudio);
        filter.plug (&resetSource, kFilterReset);
        for (int i = kFilterCutoff; i < kNumFilterInputs; ++i)
            filter.plug (controls[i].output(), i);
        set (kFilterCutoff, 60.0f);
        set (kFilterFormantX, 0.5f);
        set (kFilterFormantY, 0.5f);
        filter.setSampleRate (kRate);
        filter.init();
    }

    void set (int input, float v) { controls[input].set (v); }

    // Processes `in` block by block; the first block starts a voice in every
    // lane. Returns lane 0.
    std::vector<float> run (const std::vector<float>& in, int block = 64, bool startVoice = true)
    {
        std::vector<float> out (in.size());
        for (size_t start = 0; start < in.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, in.size() - start);
            for (int i = 0; i < n; ++i)
                audio.buffer[i] = in[start + (size_t) i];
            resetSource.triggerValue = startVoice && start == 0 ? 2.0f : 0.0f;
            filter.process (n);
            for (int i = 0; i < n; ++i)
                out[start + (size_t) i] = filter.outputBuffer()[i][0];
        }
        return out;
    }

    static std::vector<float> noise (size_t n, uint32_t seed = 7, float level = 0.5f)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> d (-level, level);
        std::vector<float> x (n);
        for (auto& v : x)
            v = d (rng);
        return x;
    }

    Processor& filter;
    Output audio { kMaxBlock, kMaxOversampling };
    Output resetSource { 1 };
    Value controls[kNumFilterInputs];
};
} // namespace LumaroTest
