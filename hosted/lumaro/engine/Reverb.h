#pragma once

// The reverb: 16 modulated feedback lines in four groups of four lanes, an
// all-pass diffuser per group, an orthogonal 16 × 16 mix, shelving inside
// the loop and a gliding post-delay, mixed with the dry input at equal
// power. A global effect: only lanes 0 and 1 of its input are read.

#include "engine/UntouchedZeros.h"
#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>

namespace brvl_lumaro::rozoz
{
class Reverb : public Processor
{
public:
    enum
    {
        kAudio,
        kDecayTime,
        kPreLowCutoff,
        kPreHighCutoff,
        kLowShelfCutoff,
        kLowShelfGain,
        kHighShelfCutoff,
        kHighShelfGain,
        kChorusAmount,
        kChorusFrequency,
        kUnused,
        kSize,
        kDelay,
        kDryWet,
        kNumInputs
    };
    static constexpr int kBaseLineSize = 32768;
    static constexpr int kBaseAllpassSize = 1024;
    static constexpr int kPostDelaySamples = 192000;

    Reverb();

    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    void resetAll() override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;

    void setupBuffers (int sampleRate);
    int getBufferScale() const { return scale; }
    int getLineSize() const { return lineSize; }
    poly_float getFeedbackGain (int group) const { return feedbackGains[group]; }

    static int scaleForRate (int sampleRate);

private:
    struct OnePole
    {
        poly_float output, state;
        poly_float tick (poly_float x, poly_float g)
        {
            const poly_float t = g * (x - state);
            output = state + t;
            state = output + t;
            return output;
        }
    };

    int scale = 0, lineSize = 0, lineMask = 0, allpassSize = 0, allpassMask = 0;
    // Taken page by page as the reverb first writes them.
    brimvale::UntouchedZeros<float> lines[16];
    brimvale::UntouchedZeros<poly_float> allpass[4];
    int writeIndex = 0;
    poly_float feedbackGains[4];
    OnePole preLow, preHigh, lowShelf[4], highShelf[4];
    poly_float preLowCoefficient = 0.1f, preHighCoefficient = 0.1f, lowShelfCoefficient = 0.1f, highShelfCoefficient = 0.1f;
    poly_float lowShelfAmount, highShelfGain;
    float chorusPhase = 0.0f;
    poly_float chorusDepth;
    StereoRing postDelay { kPostDelaySamples };
    poly_float postDelaySamples = 3.0f, postDelayVelocity;
    poly_float dryGain, wetGain;
};

class ReverbModule : public SynthModule
{
public:
    ReverbModule() : SynthModule (0, 1) {}

    Processor* clone() const override { return new ReverbModule (*this); }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void setSampleRate (int rate) override;
    void setEnabled (bool enabled) override;
    void resetAll() override { reverb->resetAll(); }

    Reverb* getReverb() const { return reverb; }

private:
    Reverb* reverb = nullptr;
};

} // namespace brvl_lumaro::rozoz
