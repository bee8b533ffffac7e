/*
 * Declares effect modules that take their audio as a buffer pointer through processInput, so the
 * chain serves both its plugged input and a caller's own buffer with one routine. The chain looks
 * up effects and on controls by the Effect enum, and a running order is an array of those same
 * numbers, so renumbering the enum changes what an order code means. The equalizer also holds a
 * stereo ring that readers reach through a raw pointer.
 */
#pragma once

// The equalizer, the filter slot as an effect, and the chain that runs the
// nine global effects in series in a user-set order carried by one
// control value.

#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/SynthModule.h"

#include <array>
#include <memory>

namespace brvl_lumaro::rozoz
{
class EqualizerModule : public SynthModule
{
public:
    // Already a power of two, so StereoRing keeps it at 32768 with mask 32767 and allocates 65536
    // floats a lane.
    static constexpr int kMemorySamples = 32768;
    enum { kLowCut, kLowShelf, kBandNotch, kBandPeak, kHighCut, kHighShelf, kNumFilters };

    EqualizerModule() : SynthModule (0, 1), audioMemory (std::make_shared<StereoRing> (kMemorySamples)) {}

    Processor* clone() const override { return new EqualizerModule (*this); }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    void resetAll() override;
    void setSampleRate (int rate) override;
    void setEnabled (bool enabled) override;

    StereoRing* getAudioMemory() const { return audioMemory.get(); }
    // There is no range check: which must be 0 to kNumFilters - 1, and a slot is null until it has
    // been filled.
    Processor* getFilter (int which) const { return filters[(size_t) which]; }

private:
    Value *lowMode = nullptr, *bandMode = nullptr, *highMode = nullptr;
    std::array<Processor*, kNumFilters> filters {};
    // Shared, so a copy made by clone() refers to the same ring, which lives until its last holder
    // is gone.
    std::shared_ptr<StereoRing> audioMemory;
};

class FilterFxModule : public SynthModule
{
public:
    explicit FilterFxModule (const Output* keyTrack);

    // The unique_ptr member rules out a plain copy, so a caller must expect null here.
    Processor* clone() const override { return nullptr; }
    void processInput (const poly_float* audio, int numSamples) override;
    void setOversampleAmount (int amount) override;

    SynthModule* getFilter() const { return filter; }

private:
    SynthModule* filter = nullptr;
    std::unique_ptr<Output> inputCopy;
};

class ReorderableEffectChain : public SynthModule
{
public:
    enum { kAudio, kOrder };
    enum Effect { kChorus, kCompressor, kDelay, kDistortion, kEq, kFilterFx, kFlanger, kPhaser, kReverb, kNumEffects };

    ReorderableEffectChain (const Output* beatsPerSecond, const Output* keyTrack);

    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void resetAll() override;
    void alignToTime (double seconds) override;

    SynthModule* getEffect (int number) const { return effects[(size_t) number]; }
    Value* getOnControl (int number) const { return onControls[(size_t) number]; }
    StereoRing* getEqualizerMemory() const { return equalizerMemory; }
    const std::array<int, kNumEffects>& getOrder() const { return order; }

    static const char* effectName (int number);
    // A code in [0, 9! − 1] (anything else is clamped to it, NaN to 0) to
    // the order it stands for, a fraction cut off, and back.
    static std::array<int, kNumEffects> decodeOrder (float code);
    // The largest code, 9! - 1 = 362879, is far below 2^24, so a float holds every order code
    // exactly.
    static float encodeOrder (const std::array<int, kNumEffects>& order);

private:
    StereoRing* equalizerMemory = nullptr;
    const Output* tempo;
    const Output* keyTrack;
    std::array<SynthModule*, kNumEffects> effects {};
    std::array<Value*, kNumEffects> onControls {};
    std::array<int, kNumEffects> order {};
    float lastOrderCode = 0.0f;
};
} // namespace brvl_lumaro::rozoz
