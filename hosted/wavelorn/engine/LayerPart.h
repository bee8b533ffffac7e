#pragma once

// The effect section of one sounding note layer, and its place in the
// engine's part pool. Parts are built and reset on the message thread (under
// the engine's part lock) and run on the audio thread; `state` is the hand-off
// between the two: the audio thread leaves a retired part (2) alone, and the
// message thread writes free (0) last, after the reset.

#include "hosted/wavelorn/engine/LayerParams.h"
#include "hosted/wavelorn/model/ModuleFramework.h"

#include <atomic>
#include <memory>

namespace brvl_wavelorn
{

enum class PartState : int
{
    free = 0,
    inUse = 1,
    retired = 2
};

class LayerPart
{
public:
    // The rack, in the order the effect section creates and prepares it; the
    // native engine's racks add the delay.
    enum RackSlot
    {
        distortion,
        phaser,
        chorus,
        delay,
        reverb,
        tape,
        vowel,
        comb,
        vocoder,
        granulator,
        widener,
        numRackSlots
    };

    explicit LayerPart (bool nativeRack);
    ~LayerPart();

    // Message thread: creates the rack and sets its fixed parameters. A type
    // the factory cannot make is a build fault: logged, then the process ends.
    void createEffectModules();
    void prepare (double sampleRate);
    void reset();

    // Audio thread.
    void beginBlock() noexcept;
    void processEffects (bool firstPart, float& left, float& right) noexcept;
    void copyEffectValues (const LayerParams& values) noexcept;

    brimvale::SynthModule* rackModule (RackSlot slot) const noexcept { return rack[slot].get(); }
    bool hasRackSlot (RackSlot slot) const noexcept { return slot != delay || nativeRack; }
    int getNumRackModules() const noexcept { return nativeRack ? 11 : 10; }

    // Pool members.
    std::atomic<int> state { (int) PartState::free };
    int layerId = -1;
    const LayerParams* layerParams = nullptr;
    LayerParams ownParams;
    bool usesOwnParams = false;
    int voiceCount = 0;
    int currentVoice = -1;
    std::uint64_t lastSerial = 0;
    std::uint64_t lastActive = 0;
    int settleCount = 0;
    int fadeCounter = 0;

    // Step members.
    struct Pair
    {
        float left = 0.0f, right = 0.0f;
    };
    Pair directSum, scaledSum, smoothed;
    float gain = 0.0f;

    PartState getState() const noexcept { return (PartState) state.load (std::memory_order_acquire); }
    void setState (PartState s) noexcept { state.store ((int) s, std::memory_order_release); }

private:
    const bool nativeRack;
    std::unique_ptr<brimvale::SynthModule> rack[numRackSlots];
    double sampleRate = 44100.0;
};

} // namespace brvl_wavelorn
