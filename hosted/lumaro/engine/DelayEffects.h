#pragma once

// The effects built on the delay lines: the chorus (four four-lane lines),
// the flanger and the delay (one stereo line each). Their held lines get
// the real sample rate, so times and sweeps follow the host rate.

#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>

namespace brvl_lumaro::rozoz
{
class ChorusModule : public SynthModule
{
public:
    static constexpr int kMaxVoices = 4;
    static constexpr int kDelaySamples = 15361;

    explicit ChorusModule (const Output* beatsPerSecond);

    Processor* clone() const override { return nullptr; }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    void setSampleRate (int rate) override;
    // Switching on clears the four lines and fades the mix in.
    void setEnabled (bool enabled) override;
    void alignToTime (double seconds) override;

    Processor* getDelay (int index) const { return delays[index]; }
    poly_float getPhase() const { return phase; }
    int getLastNumVoices() const { return lastNumVoices; }

private:
    const Output* beatsPerSecond;
    Value* voices = nullptr;
    int lastNumVoices = 0;
    Output* delayStatus[kMaxVoices] {};
    const Output *frequency = nullptr, *delay1 = nullptr, *delay2 = nullptr, *modDepth = nullptr, *dryWet = nullptr;
    poly_float phase, wet, dry;
    cr::Value* delayFrequencies[kMaxVoices] {};
    Processor* delays[kMaxVoices] {};
};

class FlangerModule : public SynthModule
{
public:
    static constexpr int kDelaySamples = 40000;
    static constexpr float kMinimumDelay = 0.0005f;

    explicit FlangerModule (const Output* beatsPerSecond) : SynthModule (0, 2), beatsPerSecond (beatsPerSecond) {}

    Processor* clone() const override { return nullptr; }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    void resetAll() override;
    void setSampleRate (int rate) override;
    void setEnabled (bool enabled) override;
    void alignToTime (double seconds) override;

    Processor* getDelay() const { return delay; }
    poly_float getDelayFrequency() const { return delayFrequency->getValue(); }

private:
    const Output* beatsPerSecond;
    const Output *frequency = nullptr, *phaseOffset = nullptr, *center = nullptr, *modDepth = nullptr;
    poly_float phase;
    cr::Value* delayFrequency = nullptr;
    Processor* delay = nullptr;
};

class DelayModule : public SynthModule
{
public:
    explicit DelayModule (const Output* beatsPerSecond);

    // A second module on the same delay line and tempo (the line is held by
    // the original, which must outlive the copy).
    Processor* clone() const override { return new DelayModule (*this); }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    void resetAll() override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;
    void setEnabled (bool enabled) override;

    Processor* getDelay() const { return delay; }

private:
    void resizeMemory();

    const Output* beatsPerSecond;
    Processor* delay = nullptr;
};
} // namespace brvl_lumaro::rozoz
