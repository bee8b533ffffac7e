#pragma once

// "fx.lornwavedistortion": the effect section's distortion, 26 transfer
// curves in the hardware's order, a sweepable Tone, a high-cut smoother, a
// dry/wet mix and an output level. Runs globally or per voice.

#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn::wavelorn
{

// The wavefolds in closed form: bounded for any input, 0 for one that is not
// finite (a reflect-until-inside loop would never end on inf).
float foldIntoUnit (float x) noexcept;
float sawtoothFold (float x) noexcept;

class LornwaveDistortionModule : public brimvale::SynthModule
{
public:
    static constexpr int numCurves = 26;

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override;
    int voiceMode() const override { return 2; }
    void process (const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override { run (24, in, out); }
    void processVoice (int voice, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    void resetVoice (int voice) override;

    // One curve of one channel, for a caller that keeps its own state.
    struct ChannelState
    {
        float smooth = 0.0f, lowState = 0.0f, held = 0.0f;
        int counter = 0;
    };
    static float curve (int n, float x, float tone, ChannelState& s) noexcept;

private:
    void run (int slot, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) noexcept;

    ChannelState states[25][2];
    int index[6] = { -1, -1, -1, -1, -1, -1 };
};

} // namespace brvl_wavelorn::wavelorn
