#pragma once

// The distortion effect: six waveshapes driven in decibels, two stereo
// samples per vector, with an optional filter before or after the shaper
// and a mix against the unfiltered input.

#include "hosted/lumaro/engine/SynthModule.h"

namespace brvl_lumaro::rozoz
{
class Distortion : public Processor
{
public:
    enum { kAudio, kType, kDrive, kNumInputs };
    enum { kSoftClip, kHardClip, kLinearFold, kSineFold, kBitCrush, kDownSample, kNumTypes };

    Distortion() : Processor (kNumInputs, 2, false) {}

    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    // Lets go of the down-sampler's hold: at a high drive a held NaN would
    // otherwise play on for good.
    void resetAll() override { held = counter = 0.0f; }

    // The transfer-curve view's two functions (no state; any thread).
    static poly_float driveParameter (int type, poly_float driveDb);
    static poly_float shapeValue (int type, poly_float x, poly_float driveValue);
    static poly_float tanhApprox (poly_float u);

private:
    int lastType = kNumTypes;
    poly_float held, counter;
};

class DistortionModule : public SynthModule
{
public:
    DistortionModule() : SynthModule (0, 1) {}

    Processor* clone() const override { return new DistortionModule (*this); }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void setSampleRate (int rate) override;
    void reset (poly_lane_mask) override {}
    // Neither switching nor a reset clears the shaper or the filter; all
    // sounds off lets go of the down-sampler's hold.
    void resetAll() override;

    Distortion* getDistortion() const { return distortion; }
    Processor* getFilter() const { return filter; }

private:
    Distortion* distortion = nullptr;
    Processor* filter = nullptr;
    Value* filterOrder = nullptr;
    const Output* mixControl = nullptr;
    poly_float currentMix;
};
} // namespace brvl_lumaro::rozoz
