#pragma once

// The processor graph: outputs carry blocks of poly_float samples plus
// per-lane events; a processor reads the outputs its inputs point at.
// A clone (the per-voice copy) shares state, input records and output
// buffers with its prototype and owns only its own fields.

#include "hosted/lumaro/engine/PolyFloat.h"

#include <atomic>
#include <memory>
#include <random>
#include <vector>

namespace brvl_lumaro::rozoz
{
class Processor;
class ProcessorRouter;

constexpr int kMaxBlock = 128;
constexpr int kMaxOversampling = 8;

struct Output
{
    Output (int size = kMaxBlock, int maxOversampling = 1);
    virtual ~Output() = default;

    Output (const Output&) = delete;
    Output& operator= (const Output&) = delete;

    void trigger (poly_lane_mask mask, poly_float value, poly_lane_int offset);
    void clearTrigger();
    // Grows the owned buffer (samples are not kept); never shrinks, never
    // touches one-sample outputs.
    void ensureBufferSize (int n);
    void clearBuffer();
    bool isControlRate() const { return bufferSize == 1; }

    poly_float* buffer = nullptr;
    std::unique_ptr<poly_float[]> ownedBuffer;
    Processor* owner = nullptr;
    int bufferSize = 0;
    poly_lane_mask triggerMask;
    poly_float triggerValue;
    poly_lane_int triggerOffset;
};

namespace cr
{
// One sample whose storage is the trigger value.
struct Output : rozoz::Output
{
    Output();
};
} // namespace cr

struct Input
{
    const Output* source = nullptr;
};

struct ProcessorState
{
    int sampleRate = 44100;
    int oversampling = 1;
    bool controlRate = false;
    bool enabled = true;
    bool initialised = false;
};

// A Mersenne twister seeded from one engine-wide counter: every generator
// (and every copy) takes the next seed, so streams differ between instances.
class RandomGenerator
{
public:
    RandomGenerator (float minimum, float maximum);
    RandomGenerator (const RandomGenerator& other);
    RandomGenerator& operator= (const RandomGenerator&) = delete;

    float next() { return minimum + (maximum - minimum) * (float) (twister() >> 8) * (1.0f / 16777216.0f); }
    uint32_t nextRaw() { return twister(); }
    void seed (uint32_t s) { twister.seed (s); }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    uint32_t getSeed() const { return seedUsed; }

    static uint32_t takeSeed() { return seedCounter().fetch_add (1, std::memory_order_relaxed); }
    // Tests that pin random output start from a known counter.
    static void resetSeedCounter (uint32_t value = 0) { seedCounter().store (value, std::memory_order_relaxed); }

private:
    static std::atomic<uint32_t>& seedCounter();

    std::mt19937 twister;
    uint32_t seedUsed;
    float minimum, maximum;
};
namespace utils
{
using rozoz::RandomGenerator;
}

class Processor
{
public:
    Processor (int numInputs, int numOutputs, bool controlRate = false);
    Processor (const Processor& other);
    Processor& operator= (const Processor&) = delete;
    virtual ~Processor();

    // Every unconnected input reads this: 128 × 8 zero samples, never written.
    static const Output& nullOutput();

    virtual Processor* clone() const = 0;
    virtual bool needsPerVoiceCopy() const { return true; }
    virtual void process (int numSamples) = 0;
    virtual void processInput (const poly_float* audio, int numSamples) {}
    virtual void init() { state->initialised = true; }
    virtual void reset (poly_lane_mask) {}
    virtual void resetAll() { reset (poly_lane_mask::all()); }
    virtual void setSampleRate (int rate) { state->sampleRate = rate * state->oversampling; }
    virtual void setOversampleAmount (int amount);
    virtual void setEnabled (bool enabled) { state->enabled = enabled; }
    virtual void markControlRate (bool controlRate) { state->controlRate = controlRate; }
    virtual bool runsPerVoice() const;
    virtual void disconnectInput (int index);
    virtual void disconnectSource (const Processor* source);
    virtual void disconnectSource (const Output* source);
    virtual void inputsChanged() {}
    virtual void attachInput (Input* input);
    virtual void attachInput (Input* input, int index);
    virtual void attachOutput (Output* output);
    virtual void attachOutput (Output* output, int index);

    Input* createInput();
    Output* createOutput();
    // Spare unconnected inputs for plugNext, made at build time so that a
    // later connection (a modulation) allocates nothing.
    void reserveInputs (int spare);

    // Wiring (build time and between blocks). An index outside the
    // registered slots (here, in replaceInput, replaceOutput and
    // disconnectInput) throws std::out_of_range before anything changes; a
    // registered slot that holds no input answers false.
    bool plug (const Output* source, int index = 0);
    bool plug (const Processor* source, int index = 0) { return plug (source->output (0), index); }
    void plugNext (const Output* source);
    void plugNext (const Processor* source) { plugNext (source->output (0)); }
    bool replaceInput (Input* input, int index = 0);
    bool replaceOutput (Output* output, int index = 0);
    int connectedInputCount() const;

    // Processing-side reads: a missing slot reads nullOutput, so no block
    // ever fails on a short input list.
    const Output* source (int index) const;
    const poly_float* inputBuffer (int index) const { return source (index)->buffer; }
    poly_float inputValue (int index) const { return source (index)->buffer[0]; }
    Output* output (int index = 0) const;
    poly_float* outputBuffer (int index = 0) const { return output (index)->buffer; }

    Input* input (int index) const;
    int numInputs() const { return (int) inputs->size(); }
    int numOutputs() const { return (int) outputs->size(); }
    int numOwnedInputs() const { return (int) ownedInputs.size(); }
    const Input* ownedInput (int index) const { return ownedInputs[(size_t) index].get(); }
    bool isConnected (int index) const;

    ProcessorState& getState() const { return *state; }
    int getSampleRate() const { return state->sampleRate; }
    int getOversampling() const { return state->oversampling; }
    bool isControlRate() const { return state->controlRate; }
    bool isEnabled() const { return state->enabled; }
    bool isInitialised() const { return state->initialised; }
    int getFirstPluggableInput() const { return firstPluggableInput; }

    ProcessorRouter* getRouter() const { return router; }
    void setRouter (ProcessorRouter* r) { router = r; }
    bool sharesStateWith (const Processor& other) const { return state == other.state; }

    // Marks of the router's dependency walk (one walk at a time per graph).
    mutable uint32_t walkVisited = 0;
    mutable uint32_t walkDependency = 0;

protected:
    std::shared_ptr<ProcessorState> state;
    int firstPluggableInput = 0;
    std::vector<std::shared_ptr<Input>> ownedInputs;
    std::vector<std::shared_ptr<Output>> ownedOutputs;
    std::shared_ptr<std::vector<Input*>> inputs;
    std::shared_ptr<std::vector<Output*>> outputs;
    ProcessorRouter* router = nullptr;

private:
    void requireInputSlot (int index) const;
    void requireOutputSlot (int index) const;
};
} // namespace brvl_lumaro::rozoz
