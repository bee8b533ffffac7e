#pragma once

// The sound producers of a voice: three oscillator modules and the sample
// module, run in an order that satisfies their cross-modulation and summed
// into four buses (filter 1, filter 2, effects, direct out).

#include "hosted/lumaro/engine/SynthModule.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace brvl_lumaro::rozoz
{
class SampleSource;

// A producer module runs its children only while its on control is set;
// switched off, it clears its two outputs once.
class ProducerModule : public SynthModule
{
public:
    ProducerModule (int numInputs, int numOutputs) : SynthModule (numInputs, numOutputs) {}

    Processor* clone() const override { return new ProducerModule (*this); }
    void process (int numSamples) override;

    // Oscillators: the distortion type control and the sources of their
    // FM and RM types (the other two oscillators' and the sampler's output 0).
    virtual Value* getDistortionTypeControl() const { return nullptr; }
    virtual void linkModulators (const Output* /*first*/, const Output* /*second*/, const Output* /*sample*/) {}

    Value* getOnControl() const { return onControl; }

protected:
    virtual void switchedOff() {}

    Value* onControl = nullptr;
    std::shared_ptr<bool> wasOn = std::make_shared<bool> (true);
};

class SampleModule : public ProducerModule
{
public:
    enum Inputs { kReset, kNote, kNoteId, kNumInputs };

    SampleModule();
    Processor* clone() const override { return new SampleModule (*this); }
    void init() override;

    SampleSource* getSource() const { return source; }

private:
    void switchedOff() override;
    SampleSource* source;
};

class ProducersModule : public SynthModule
{
public:
    enum Inputs { kReset, kRetrigger, kNoteSum, kActive, kNoteId, kNumInputs };
    enum Bus { kFilter1Bus, kFilter2Bus, kEffectsBus, kDirectBus, kNumBuses };
    static constexpr int kNumOscillators = 3;

    // Builds the oscillator module of a prefix ("osc_1" .. "osc_3").
    using OscillatorFactory = std::function<ProducerModule* (const std::string& prefix)>;

    explicit ProducersModule (const OscillatorFactory& makeOscillator);
    Processor* clone() const override { return new ProducersModule (*this); }
    void init() override;
    void process (int numSamples) override;

    // Shared by every voice copy, so it may be set after the copies exist.
    void setFilterOnControls (Value* filter1, Value* filter2)
    {
        (*filterOn)[0] = filter1;
        (*filterOn)[1] = filter2;
    }
    ProducerModule* getOscillator (int i) const { return oscillators[i]; }
    SampleModule* getSampleModule() const { return sample; }
    // Which oscillators ran in the last block (bit i for oscillator i).
    int getLastRunMask() const { return lastRunMask; }

    // The other oscillators an oscillator's FM and RM types read: first, second.
    static int otherOscillator (int oscillator, int which);

private:
    ProducerModule* oscillators[kNumOscillators] = {};
    Value* oscillatorDestinations[kNumOscillators] = {};
    Value* sampleDestination = nullptr;
    SampleModule* sample = nullptr;
    std::shared_ptr<std::array<Value*, 2>> filterOn = std::make_shared<std::array<Value*, 2>>();
    int lastRunMask = 0;
};
} // namespace brvl_lumaro::rozoz
