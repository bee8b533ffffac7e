#pragma once

// The output soft clipper: twice the sample rate through half-band filters,
// 31 samples of latency. Audio thread; no allocation.

struct OutputStageState
{
    float a[32] = {};
    float b[32] = {};
    float c[17] = {};
    int i = 0;
    int j = 0;

    void clear() noexcept { *this = OutputStageState(); }
};

constexpr int outputStageLatency = 31;

float softClip (float x, float knee) noexcept;
float processOutputSample (OutputStageState& state, float x, float knee) noexcept;

// Knee level for a soft-clip amount s > 0.
float softClipKneeForAmount (float amount) noexcept;
