#pragma once

// Stormhold's voice engine: 64 voice slots (three table oscillators, a
// modulation oscillator, noise, feedback, two filters, two inserts, the
// amplifier) followed by the stereo master section.
//
// Threads: one thread at a time renders (the processor's audio thread, or a
// private engine's owner). `prepare` and `ensureInsertDelayLines` allocate and
// run off the audio thread; everything else allocates nothing, locks nothing
// and never drops the last reference of a table (the owner keeps tables alive
// while the engine reads them).

#include "hosted/stormhold/engine/Filters.h"
#include "hosted/stormhold/engine/MasterSection.h"
#include "hosted/stormhold/engine/Modulation.h"
#include "hosted/stormhold/engine/Patch.h"
#include "hosted/stormhold/engine/Wavetable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace brvl_stormhold::stormhold
{
constexpr int numVoiceSlots = 64;
constexpr int subBlockLength = 16;

struct StormholdVoice
{
    bool active = false, gate = false;
    int note = 60;
    float velocity = 0.8f;
    std::uint64_t age = 0;
    int unisonIndex = 0, unisonCount = 1;
    float triggerRandom = 0.0f;

    float pitch = 60.0f, glideTarget = 60.0f, glideStart = 60.0f;
    float glideTime = 0.0f, glideElapsed = 0.0f;
    bool gliding = false;

    float uniPitchOffset = 0.0f, uniWtOffset = 0.0f, uniPanOffset = 0.0f;
    std::array<double, 4> phase {};

    std::array<EnvelopeState, 4> envelopes {};
    std::array<PageState, 4> pages {};
    std::array<InternalEnvelope, 5> internal {}; // 0..3 internal envelopes 1..4, 4 the gate ramp

    std::array<float, numKnobs> knobValues {};

    std::uint32_t noiseSeed = 1;
    double noisePhase = 0.0;
    float noisePrev = 0.0f, noiseNext = 0.0f;

    float feedbackSample = 0.0f;
    std::array<FilterState, 2> filters {};
    std::array<InsertState, 2> inserts {};

    float ampGain = 0.0f, fadeGain = 1.0f;
    bool fadingOut = false;
    float vibratoPhase = 0.0f;
};

class StormholdEngine
{
public:
    StormholdEngine();
    ~StormholdEngine();

    // Clears every voice (the sound and the held notes stay). Allocates.
    void prepare (double sampleRate, int maximumBlockSize);

    // Makes the lines of the Delay insert (0.55 s per insert per voice) so
    // that a sound using it can be played; until then that insert passes its
    // input. Any thread but the rendering one; safe while it renders.
    void ensureInsertDelayLines();
    bool hasInsertDelayLines() const noexcept { return delayLines.load (std::memory_order_acquire) != nullptr; }

    // Copies the numbers of a sound. Non-finite numbers become their default.
    void setSound (const SoundParams& sound) noexcept;
    const SoundParams& getSound() const noexcept { return sound; }

    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void setPitchBend (float bend) noexcept { pitchBend = std::isfinite (bend) ? std::clamp (bend, -1.0f, 1.0f) : 0.0f; }
    void setAftertouch (float pressure) noexcept { aftertouch = std::isfinite (pressure) ? std::clamp (pressure, 0.0f, 1.0f) : 0.0f; }
    void releaseAll() noexcept;
    void silenceAll() noexcept;

    // Voices into the four buffers (cleared first), then the master knobs.
    // A bpm of 0 or less means the sound's own tempo.
    void renderVoices (float* outL, float* outR, float* bypassL, float* bypassR, int numSamples, double bpm) noexcept;
    // The master section in place; bypass buffers and offsets may be null.
    void renderMaster (float* left, float* right, const float* bypassL, const float* bypassR, int numSamples,
                       double bpm, const float* fxKnobOffsets) noexcept;
    // Both, with the engine's own bypass buffers (blocks longer than the
    // prepared size are rendered in pieces).
    void render (float* left, float* right, int numSamples, double bpm) noexcept;

    // The oscillators' tables; replaced by the owner between renders.
    std::array<WavetablePtr, 3> oscTables;

    const std::array<float, 8>& getFxKnobOffsets() const noexcept { return fxKnobOffsets; }
    std::array<float, 5>& masterKnobs() noexcept { return master.knobValues; }

    // What the display shows after a block.
    int getNumActiveVoices() const noexcept;
    // The active voice with the largest age (earlier slot on a tie), or -1.
    int getNewestActiveVoice() const noexcept;
    const StormholdVoice& getVoice (int slot) const noexcept { return voices[(size_t) slot]; }
    float modulatedKnobOf (int slot, int knobIndex) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaximumBlockSize() const noexcept { return maxBlock; }

    // Number of held keys in the mono modes.
    int getNumHeldNotes() const noexcept { return (int) heldNotes.size(); }

    // The value a modulation source has for a voice.
    float sourceValue (const StormholdVoice& voice, int source) const noexcept;

private:
    struct OscillatorSetup
    {
        int slot = -1; // table slot of the sound, 0/1 analog
        const Wavetable* table = nullptr;
        float frequency = 0.0f;
        float level = 0.0f;
        float position = 0.0f;
        float intensity = 1.0f;
        float spectralGain = 1.0f;
        bool shaping = false;
        bool plusSide = true;
        float exponent = 1.0f;
        bool formant = false;
        float formantRatio = 1.0f;
        int levelLow = 0, levelHigh = 0;
        float levelFraction = 0.0f;
        float syncGain = 1.0f;
        bool computed = false;
        bool hasSound = false;
    };

    float modulatedKnob (const StormholdVoice& voice, int knobIndex) const noexcept;
    float globalKnob (int knobIndex) const noexcept;
    float plainKnob (int knobIndex) const noexcept;
    void evaluateKnobs (StormholdVoice& voice, int first, int last) const noexcept;

    void startVoice (StormholdVoice& voice, int note, float velocity, int unisonIndex, int unisonCount, bool legato,
                     float previousPitch) noexcept;
    void startGlide (StormholdVoice& voice, float target, float time) noexcept;
    int freeOrOldest() const noexcept;
    int oldestActive() const noexcept;
    float unisonSpreadKnob (const StormholdVoice& voice) const noexcept;

    void renderVoice (StormholdVoice& voice, float* outL, float* outR, float* bypassL, float* bypassR, int numSamples,
                      double bpm) noexcept;
    void setUpOscillator (OscillatorSetup& osc, int index, const StormholdVoice& voice, float frequency) const noexcept;
    float readOscillator (const OscillatorSetup& osc, double phase) const noexcept;
    float runInserts (StormholdVoice& voice, int position, float x) noexcept;
    void clearVoiceStates() noexcept;
    void appendHeldNote (int note) noexcept;

    float sampleRate = 44100.0f;
    int maxBlock = 0;
    SoundParams sound;
    std::array<StormholdVoice, numVoiceSlots> voices {};
    std::vector<int> heldNotes;
    float pitchBend = 0.0f, aftertouch = 0.0f;
    std::array<float, 8> macroValues {};
    std::array<bool, numKnobs> knobModulated {};
    float sharedVibratoPhase = 0.0f;
    std::mt19937 random { 1u };
    std::uint64_t noteCounter = 0;

    MasterSection master;
    std::array<float, 8> fxKnobOffsets {};
    std::vector<float> scratchLeft, scratchRight, scratchBypassLeft, scratchBypassRight;

    std::vector<float> combMemory;
    std::unique_ptr<float[]> delayStorage;
    std::atomic<float*> delayLines { nullptr };
    int delayLineLength = 0;
    float* attachedDelayLines = nullptr;
};

// The glide time of a "Glide" knob, in seconds.
float glideTimeOfKnob (float g) noexcept;
// The frequency of the vibrato for its Rate knob, in Hz.
float vibratoRateOfKnob (float v) noexcept;
// A key-tracking curve at pitch P.
float evaluateKeyCurve (const KeyCurve& curve, float p) noexcept;
// The feedback path's limiter: unchanged up to 8, approaching 10 beyond.
float limitFeedback (float x) noexcept;
} // namespace brvl_stormhold::stormhold
