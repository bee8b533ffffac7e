#pragma once

// The output soft clipper: twice the sample rate through half-band filters,
// 31 samples of latency. Audio thread; no allocation.

struct OutputStageState
{
    // The two 32-sample histories are written twice, 32 apart, so the newest
    // 32 samples always lie side by side from index i + 1.
    float a[64] = {};
    float b[64] = {};
    float c[17] = {};
    int i = 0;
    int j = 0;

    void clear() noexcept { *this = OutputStageState(); }
};

// Both channels of the stage side by side, so one SSE pass filters the two:
// each channel's samples are the very ones of an OutputStageState of its own.
struct StereoOutputStage
{
    float a[64][2] = {};
    float b[64][2] = {};
    float c[17][2] = {};
    int i = 0;
    int j = 0;

    void clear() noexcept { *this = StereoOutputStage(); }
};

constexpr int outputStageLatency = 31;

float softClip (float x, float knee) noexcept;
float processOutputSample (OutputStageState& state, float x, float knee) noexcept;
void processOutputFrame (StereoOutputStage& state, float& left, float& right, float knee) noexcept;
// `count` frames in place, the very samples of as many processOutputFrame
// calls: two frames a register where the filters allow.
void processOutputRun (StereoOutputStage& state, float* left, float* right, int count, float knee) noexcept;

// Knee level for a soft-clip amount s > 0.
float softClipKneeForAmount (float amount) noexcept;
