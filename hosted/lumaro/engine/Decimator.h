#pragma once

// Oversampling stages: the upsampler repeats samples, the decimator brings
// an oversampled signal back to its own rate with a cascade of polyphase
// half-band all-pass stages.

#include "hosted/lumaro/engine/ProcessorRouter.h"

namespace brvl_lumaro::rozoz
{
// All-pass coefficients (branch a, branch b) of the two half-band forms.
const poly_float* halfbandCoefficients();      // 2 vectors
const poly_float* sharpHalfbandCoefficients(); // 6 vectors

class IirHalfbandDecimator : public Processor
{
public:
    IirHalfbandDecimator() : Processor (1, 1, false) {}

    Processor* clone() const override { return new IirHalfbandDecimator (*this); }
    // n output samples from 2n input samples (lanes 0 and 1).
    void process (int numSamples) override;
    void reset (poly_lane_mask) override;

    bool sharpCutoff = false;

private:
    poly_float inputMemory[6], outputMemory[6];
};

class Upsampler : public ProcessorRouter
{
public:
    Upsampler() : ProcessorRouter (1, 1) {}
    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override;
    void processInput (const poly_float* audio, int numSamples) override;
};

class Decimator : public ProcessorRouter
{
public:
    static constexpr int kMaxStages = 3;

    Decimator();
    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override;
    void init() override;
    void reset (poly_lane_mask mask) override;

    int activeStages() const { return numActiveStages; }
    IirHalfbandDecimator* stage (int i) const { return stages[i]; }

private:
    IirHalfbandDecimator* stages[kMaxStages] = {};
    int numActiveStages = -1;
};

// The oversampling the engine's voices use for a requested amount at a
// host rate: the amount halves while the host rate is a multiple of
// 88.2 kHz and above.
int reducedOversampling (int amount, int sampleRate);
} // namespace brvl_lumaro::rozoz
