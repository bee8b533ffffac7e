#pragma once

// "fx.midtine": a small bank of peaking filters inside the patch, up to 33
// bells spread linearly around a centre, in series on a stereo signal, with
// its response on the card. It is simpler than the hosted Midtine: no
// folding, glides, wet-only output or limiter.
//
// Threads: beginBlock and process on the audio thread; getFilterResponse on
// the message thread (knob values and its own stage list only).

#include "engine/ModuleInfo.h"
#include "engine/SynthModule.h"

#include <array>

namespace brvl_midtine
{
struct MidtineStage
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    bool active = false;
};

constexpr int midtineModuleStages = 33;
using MidtineStages = std::array<MidtineStage, midtineModuleStages>;

ModuleInfo makeMidtineModuleInfo();

class MidtineModule : public brimvale::SynthModule
{
public:
    MidtineModule() = default;
    ~MidtineModule() override = default;

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    bool getFilterResponse (const float* frequenciesHz, float* levelsDb, int count) override;

    // Fills the stages and returns 2 x count + 1; out-of-band and weighted-away
    // stages stay inactive.
    static int designStages (float centre, float gainDb, int count, float spread, float q, float damp,
                             double sampleRate, MidtineStages& stages) noexcept;

    const MidtineStages& runningStages() const noexcept { return stages; }

private:
    struct Memory
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    float runChannel (float x, std::array<Memory, midtineModuleStages>& memory) noexcept;

    MidtineStages stages {};
    int stageCount = 0;
    std::array<std::array<Memory, midtineModuleStages>, 2> memory {};
    float cachedCentre = -1.0f, cachedGain = 0.0f, cachedSpread = 0.0f, cachedQ = 0.0f, cachedDamp = 0.0f;
    int cachedCount = -1;
};
} // namespace brvl_midtine
