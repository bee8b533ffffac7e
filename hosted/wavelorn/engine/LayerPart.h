#pragma once

// The effect section of one sounding note layer, and its place in the
// engine's part pool. Parts are built and reset on the message thread (under
// the engine's part lock) and run on the audio thread; `state` is the hand-off
// between the two: the audio thread leaves a retired part (2) alone, and the
// message thread writes free (0) last, after the reset.

#include "hosted/wavelorn/engine/EffectUnits.h"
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

// What the parts of one engine share while their chains run: the engine's
// audio input, the base patch's input mode, its random generator, the effect
// port frames and the module parameter indices the chain writes per sample.
// The parts of an engine run one after another, never at once.
struct EffectContext
{
    float inputLeft = 0.0f, inputRight = 0.0f;
    int baseInputMode = 0;
    juce::Random* random = nullptr;
    brimvale::StereoFrame in[2], out;
    int distortionDrive = -1, phaserDryWet = -1, chorusDryWet = -1, combFreq = -1, vowelVowel = -1;
};

// The seven effect modulation sums a chain reads, in this order.
enum EffectModulation
{
    distortionIntensityModulation,
    filterBankFrequencyModulation,
    filterBankResonanceModulation,
    phaserMixModulation,
    chorusMixModulation,
    delaySendModulation,
    reverbSendModulation,
    numEffectModulations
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
    // Empties every line and filter state of the chain (the delay and reverb
    // tails with them) and keeps the part's place in the pool; allocates
    // nothing, so the audio thread may call it on a part in use.
    void clearSignal() noexcept;

    // Audio thread.
    void beginBlock() noexcept;
    // One sample in place through the chain; `modulation` holds the seven
    // sums of EffectModulation.
    void processEffects (bool firstPart, float& left, float& right, const float* modulation) noexcept;
    void processFilterbank (float& left, float& right, float frequencyModulation, float resonanceModulation) noexcept;
    // The layer's module values and biquad designs into the rack and biquads.
    void applyEffectValues (const LayerParams& values) noexcept;

    EffectContext* context = nullptr;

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

    // Effect members.
    FrequencyShifter shifter;
    StereoBiquad eqLow, eqMid, eqHigh, characterA, characterB, distortionPre, distortionPost;
    StereoBiquad filterbankResonance, presence, reverbHighPass, reverbPeak, reverbShelf;
    int tailCounters[3] = {}; // delay, reverb, granulator

private:
    void resetEffectState() noexcept;

    const bool nativeRack;
    std::unique_ptr<brimvale::SynthModule> rack[numRackSlots];
    double sampleRate = 44100.0;

    // The filter bank.
    float smoothedFrequency = -1.0f;
    double ringPhase = 0.0;
    float lowStages[6][2] = {}, highStages[6][2] = {}, bandState[2] = {};
    float lastFrequency, leftCutoff = 20.0f, lastPhase, phaseFactor = 1.0f;
    float lastLeftCutoff, leftCoefficient = 0.0f, lastRightCutoff, rightCoefficient = 0.0f;
    float lastResonanceCutoff = -1.0f, lastResonance = -1.0f;

    // The distortion stage's loudness match (module types of the modelled engine).
    float inputPower = 0.0f, outputPower = 0.0f, powerCoefficient = 0.0f;

    // The native engine's delay-return colour filter.
    float returnColour, returnCoefficient = 0.0f, returnState[2] = {};

    // The modelled engine's own units.
    ModelledDistortion modelledDistortion;
    ModelledPhaser modelledPhaser;
    ModelledChorus modelledChorus;
    ModelledDelay modelledDelay;
    ModelledReverb modelledReverb;

    // Rack parameter indices for applyEffectValues, looked up at creation.
    int valueIndices[64];
};

} // namespace brvl_wavelorn
