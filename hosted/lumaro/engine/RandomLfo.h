#pragma once

// Random modulation sources: a random LFO in four styles (gradient noise,
// sample and hold, sine-eased steps, a Lorenz attractor), free per voice or
// locked to the host time and shared by all voices; and a value drawn anew
// at every note-on. All outputs run 0 to 1.

#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>
#include <string>

namespace brvl_lumaro::rozoz
{
class RandomLfo : public Processor
{
public:
    enum Inputs { kFrequency, kAmplitude, kReset, kSync, kStyle, kRandomType, kStereo, kNumInputs };
    enum Style { kPerlin, kSampleAndHold, kSinInterpolate, kLorenzAttractor, kNumStyles };

    struct RandomState
    {
        poly_float phase, previousValue, nextValue;
        poly_float lorenzX { 0.1f }, lorenzY, lorenzZ;
    };

    RandomLfo();
    RandomLfo (const RandomLfo& other);
    Processor* clone() const override { return new RandomLfo (*this); }
    void process (int numSamples) override;
    void alignToTime (double seconds) { *syncTime = seconds; }

private:
    struct Block
    {
        int n;
        float frequency[4];
        poly_lane_mask noteOn;
        poly_lane_int offset;
        bool synced, stereo;
    };
    poly_float drawSet (bool stereo);
    void advance (RandomState& r, const Block& b);
    void runStyle (RandomState& r, const Block& b, int style);
    void runLorenz (RandomState& r, const Block& b);
    void writeRamp (poly_float out, const Block& b);

    RandomState ownState;
    std::shared_ptr<RandomState> sharedState;
    RandomGenerator random { -1.0f, 1.0f };
    poly_float lastOutput;
    std::shared_ptr<double> syncTime, lastSyncTime;
};

class RandomLfoModule : public SynthModule
{
public:
    enum Inputs { kNoteTrigger, kMidi };

    RandomLfoModule (const std::string& prefix, const Output* beatsPerSecond);
    Processor* clone() const override { return new RandomLfoModule (*this); }
    void init() override;
    void alignToTime (double seconds) override { lfo->alignToTime (seconds); }

    RandomLfo* getLfo() const { return lfo; }

private:
    std::string prefix;
    RandomLfo* lfo;
    const Output* beatsPerSecond;
};

class TriggerRandom : public Processor
{
public:
    TriggerRandom();
    Processor* clone() const override { return new TriggerRandom (*this); }
    void process (int numSamples) override;

private:
    poly_float value;
    RandomGenerator random { 0.0f, 1.0f };
};
} // namespace brvl_lumaro::rozoz
