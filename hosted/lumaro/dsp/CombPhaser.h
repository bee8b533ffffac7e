#pragma once

// The comb (comb, positive and negative flange) and phaser filter models
// with their per-block set-up and sample loops.

#include "hosted/lumaro/dsp/Delay.h"

#include <atomic>
#include <memory>
#include <vector>

namespace brvl_lumaro::rozoz
{
class CombFilter;

// A comb and its voice copies share one of these: the rings of all of
// them are allocated together, on the message thread, the first time the
// comb is wanted. Only the message thread touches the member list.
class CombRings
{
public:
    explicit CombRings (int memoryRequest) : request (memoryRequest) {}
    void allocate();
    bool isAllocated() const { return allocated; }
    int numMembers() const { return (int) members.size(); }
    int numWithMemory() const;

private:
    friend class CombFilter;
    int request;
    bool allocated = false;
    std::vector<CombFilter*> members;
};

class CombFilter : public Processor, public SynthFilter
{
public:
    enum Target { kFeedbackGain, kSplitCoefficient, kHighPassCoefficient, kLowGain, kHighGain, kInputGain, kNumTargets };
    enum Mode { kComb, kPositiveFlange, kNegativeFlange };
    enum class Allocation { kNow, kWhenWanted };

    explicit CombFilter (int memoryRequest, Allocation when = Allocation::kNow);
    // A voice copy gets its own empty memory of the same size, or none
    // while the original's rings are not allocated yet.
    CombFilter (const CombFilter& other);
    ~CombFilter() override;
    Processor* clone() const override { return new CombFilter (*this); }
    void process (int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void applyControls (const FilterControls& c) override;

    const poly_float& target (int t) const { return targets[t]; }
    poly_float getBlockPeriod() const { return blockPeriod; }
    int getMode() const { return combMode; }
    const Memory& getMemory() const { return *memory.load(); }
    bool hasMemory() const { return memory.load (std::memory_order_acquire) != nullptr; }
    CombRings& getRings() const { return *rings; }

private:
    template <int M>
    void run (Memory& ring, const poly_float* audio, int step, int n, poly_float lastNote, poly_float base);
    void allocateMemory();

    int combMode = 0;
    poly_float targets[kNumTargets];
    poly_float ramp[kNumTargets], rampDelta[kNumTargets];
    poly_float blockPeriod = 2.0f;
    PlainOnePole splitFilter, highPassFilter;
    std::shared_ptr<CombRings> rings;
    std::unique_ptr<Memory> ownedMemory;
    // Null until the rings exist; the audio thread reads it once a block.
    std::atomic<Memory*> memory { nullptr };
    friend class CombRings;
};

class PhaserFilter : public RampedFilter
{
public:
    static constexpr int kNumStages = 12;
    enum Target { kFeedbackGain, kInputGain, kMix4, kMix8, kMix12, kNumTargets };

    // saturateFeedbackOnly: set for the phaser effect, clear for the voice
    // filter (which soft-clips input and feedback together).
    explicit PhaserFilter (bool saturateFeedbackOnly);
    Processor* clone() const override { return new PhaserFilter (*this); }
    void process (int numSamples) override { processInput (inputBuffer (kFilterAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void resetAll() override;
    void applyControls (const FilterControls& c) override;

    const poly_float& target (int t) const { return targets[t]; }
    poly_float getPolarity() const { return polarity; }

private:
    template <bool FeedbackOnly>
    void run (const poly_float* audio, int step, int n);

    bool saturateFeedbackOnly;
    poly_float polarity = 1.0f;
    poly_float lastMix;
    PlainOnePole stages[kNumStages];
    PlainOnePole feedbackLowPass, feedbackHighPass;
};
} // namespace brvl_lumaro::rozoz
