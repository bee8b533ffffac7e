#pragma once

// One of Wavelorn's two voice engines. Both are one design: NativeEngine
// (Wavelorn's own curves) and OriginalEngine (calibrated by measurement, with
// stage modes for the split voice and effects modules) differ only where a
// `original` test says so.
//
// Threads: construction, bindPatchParameters, prepare, syncParts and the
// request/publish calls run on the message thread; renderBlock and
// everything it calls run on the audio thread, allocate nothing and take no
// lock. What crosses between them is atomic: the part count and slots, the
// part states, the published note-layer set, the wave tables, and the
// requests (all notes off, layer refresh) that the audio thread consumes at
// the start of its next block.

#include "hosted/wavelorn/engine/LayerPart.h"
#include "hosted/wavelorn/engine/NoteLayerSet.h"
#include "hosted/wavelorn/engine/WaveTable.h"
#include "hosted/wavelorn/model/IdIndexMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>

namespace brvl_wavelorn
{
namespace wavelorn
{
class LornwaveOscModule;
class LornwaveLfoModule;
class EnvelopeModuleBase;
} // namespace wavelorn

constexpr int engineVoices = 16;
constexpr int maxParts = 18;
constexpr int numModDestinations = 67;

struct EngineVoice
{
    int note = -1;
    float velocity = 0.0f;
    float pitchScatter = 0.0f;
    float releaseVelocity = 0.0f;
    bool gate = false;
    bool sustained = false;
    bool active = false;
    std::uint64_t serial = 0;
    float pitch = 60.0f;
    float punchLevel = 0.0f;
    float punchDecay = 0.0f;
    float punchKeyScale = 0.0f;
    float randomValue = 0.0f;
    float lfo3FadeLevel = 0.0f;
    double phase = 0.0;
    int layerIndex = 0;
    int partIndex = 0;
    float prevDest[numModDestinations] = {};
};

class Engine
{
public:
    enum class Kind
    {
        native,
        original
    };

    // The fifteen module slots, in creation and preparation order.
    enum Slot
    {
        osc1,
        osc2,
        osc3,
        subOsc,
        noise,
        filter1,
        filter2,
        filterEnvelope,
        ampEnvelope,
        envelope3,
        envelope4,
        lfo1,
        lfo2,
        lfo3,
        follower,
        numSlots
    };

    explicit Engine (Kind kind);
    virtual ~Engine();

    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    const Kind kind;
    const bool original;

    //==========================================================================
    // Message thread.

    // Per patch parameter row, the processor's live (unnormalised) value or
    // null; the slot and step parameter indices are bound at the same time.
    void bindPatchParameters (const std::function<std::atomic<float>*(const juce::String& id)>& liveValue);
    void prepare (double sampleRate);
    bool isPrepared() const noexcept { return prepared; }

    void requestParts (int count) noexcept;
    void syncParts();
    int getRequestedPartCount() const noexcept { return requestedPartCount.load(); }
    int getPartCount() const noexcept { return partCount.load (std::memory_order_acquire); }
    const LayerPart* getPart (int i) const noexcept { return partSlots[i].load (std::memory_order_acquire); }

    // A set of 1 to 130 layers, for the engine to adopt at its next block;
    // any other set is refused and the one in use stays.
    bool publishNoteLayers (std::shared_ptr<const NoteLayerSet> set);
    void collectRetiredNoteLayers() { noteLayerHandoff.collect(); }
    size_t getNumRetiredNoteLayers() const noexcept { return noteLayerHandoff.getNumRetired(); }
    std::uint64_t getTakenNoteLayerId() const noexcept { return takenNoteLayerId.load(); }

    // Taken at the start of the next block (or prepare): a preset load never
    // touches the voices from the message thread.
    void requestAllNotesOff() noexcept { allNotesOffRequested.store (true); }
    // The wave tables or layer values changed behind the engine's back.
    void requestLayerRefresh() noexcept { layerRefreshRequested.store (true); }

    //==========================================================================
    // Audio thread.
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                      float* const* secondOutput = nullptr);

    void keyDown (int note, float velocity) noexcept;
    void keyUp (int note, float releaseVelocity) noexcept;
    void allNotesOff() noexcept;
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note, float releaseVelocity) noexcept;
    void releaseArpNotes() noexcept;
    int pickVoice() const noexcept;
    void startVoice (int v, int note, float velocity, bool retrigger, bool glide) noexcept;
    void releaseVoice (int v, float releaseVelocity) noexcept;
    void rebuildVoiceList() noexcept;
    void setController (int number, float value) noexcept;

    // Silences every voice at once: for an engine that is used again after
    // another one played, so no release left hanging resumes.
    void resetVoices() noexcept;

    void updateParameters() noexcept;
    void ensureLayerParams (int layer) noexcept;
    void pushParamsToModules (const LayerParams& p) noexcept;

    int assignPart (int layerIndex) noexcept;
    void maintainParts() noexcept;
    void startPartFade (LayerPart& p) const noexcept;

    // Values of the modelled engine's fixed filters and DC blocker.
    float getDcCoefficient() const noexcept { return dcCoefficient; }
    float getPunchDecayFactor() const noexcept { return punchDecayFactor; }
    struct MixerEq
    {
        float b0, b1, b2, a1, a2;
    };
    const MixerEq& getMixerEq (int i) const noexcept { return mixerEq[i]; }

    // Stage modes of the modelled engine (0 whole, 1 voices only, 2 effects only).
    int stageMode = 0;
    float* const* voiceStageTaps = nullptr;
    const float* const* effectsStageInput = nullptr;
    const float* const* effectsStageTaps = nullptr;

    // Per-sample output stage, shared with the tests.
    static float softClip (float y) noexcept;

    //==========================================================================
    // State the renders, the pool and the tests read.
    EngineVoice voices[engineVoices];
    int activeVoiceList[engineVoices] = {};
    int activeVoiceCount = 0;
    bool voiceListDirty = true;
    int currentLayerIndex = -1;
    double sampleRate = 44100.0;
    std::uint64_t serialCounter = 0;
    int scatterCounter = 0;
    int lastVoice = -1;
    float lastPitch = 60.0f;
    float lastVelocity = 0.8f;
    std::vector<int> monoNotes;
    bool keyIsDown[128] = {};
    bool sustainPedal = false;
    bool holdReleased = false;
    int arpNotes[64] = {};
    int arpNoteCount = 0;
    bool arpClearPending = false;
    int arpSoundingNotes[16] = {};
    int arpSoundingCount = 0;
    double stepCountdown = 0.0;
    double noteCountdown = -1.0;
    int stepIndex = -1;
    int stepCounter = 0;
    bool upward = true;
    std::uint64_t noiseRandom = 2714;
    std::uint64_t arpRandom = 2635;
    juce::Random random;
    struct Controllers
    {
        float pitchBend = 0.0f;
        float pressure = 0.0f;
        float cc[128] = {};
    } controllers;
    std::uint64_t sampleCount = 0;
    double tempo = 120.0;
    double hostTempo = 120.0;
    bool hostTempoValid = false;
    float inputLeft = 0.0f, inputRight = 0.0f;
    float followerValue = 0.0f;
    brimvale::StereoFrame moduleIn[3], moduleOut;

    // Patch values (row order of the patch parameter table).
    std::vector<float> paramValues;
    std::vector<std::atomic<float>*> paramSources;
    std::vector<std::vector<float>> layerValues;
    std::vector<LayerParams> layerParams;
    const float* currentValues = nullptr;
    const NoteLayerSet* noteLayers = nullptr;
    std::uint64_t layerSetTag = 0;

    // The user arpeggio pattern.
    int userPatternLength = 16;
    bool stepOn[32] = {};
    float stepVelocity[32] = {};
    float stepLength[32] = {};
    bool arpWasOn = false;

    // Modulation matrix maps and bindings.
    int destMap[128] = {};
    int sourceMap[128] = {};
    int slotParamIndices[6][7] = {};
    int stepParamIndices[32][3] = {};
    bool parametersBound = false;

    // Wave tables of the modelled engine (published by the sampled-waveform
    // store; entries 100 and 101 are the patch's own wavetables).
    std::atomic<const WaveTable*> numberedWavetables[102] = {};
    std::atomic<int> wavetableWaveCounts[102] = {};
    std::atomic<const WaveTable*> customWaveTables[3] = {};
    std::atomic<int> customWaveNumbers[3] = {};
    std::atomic<const WaveTable*> sampledWaveTable { nullptr };
    std::atomic<int> requestedWavetable[2] = {};
    std::atomic<int> resolvedWavetable[2] = {};
    void assignWaveTables() noexcept;

    brimvale::SynthModule* module (Slot s) const noexcept { return modules[s].get(); }
    wavelorn::LornwaveOscModule& oscillator (int i) const noexcept;
    wavelorn::LornwaveLfoModule& lfo (int i) const noexcept;
    wavelorn::EnvelopeModuleBase& envelope (int i) const noexcept; // 0 filter, 1 amp, 2, 3

    // Reads a patch value of the layer being computed, by name.
    float getParamValue (const char* id, float fallback) const noexcept;

protected:
    // The voice render and the effect chain of each engine. Until they are
    // built the render keeps the envelopes running, so voices start, release
    // and end as they will with sound, and writes silence.
    virtual void renderVoice (int v, const LayerParams& p, float& left, float& right, float* modScratch) noexcept;
    virtual void stepArpeggiator() noexcept {}
    virtual void computeEffectFields (LayerParams& p) noexcept;

    void processSample (int i) noexcept;
    void computeLayerParams (LayerParams& p) noexcept;
    void readModSlots (LayerParams& p) noexcept;
    void buildModulationMaps() noexcept;
    void updateFollowerAndPattern() noexcept;
    void reset() noexcept;
    void consumeRequests() noexcept;
    void raiseRequestedParts (int count) noexcept;
    void resetVoiceRecord (EngineVoice& v) noexcept;
    void applyPitchScatter (int v, int note, int unisonCount) noexcept;
    const float* baseValues() const noexcept;

    std::array<std::unique_ptr<brimvale::SynthModule>, numSlots> modules;

    // Module parameter indices, looked up once at construction.
    struct OscillatorIndices
    {
        int fmRatio, wave, shape, pulseWidth, sync, syncRatio, detune, spread, unison, mode, formant, volume, initPhase;
    };
    OscillatorIndices oscIndices[3] {};
    int subOscIndices[2] = {};    // fmRatio, waveform
    int filterIndices[2][3] = {}; // cutoff, resonance, type
    int envelopeIndices[6] = {};  // attack, decay, sustain, release, sustainTime, modulator
    int lfoIndices[7] = {};       // rate, symmetry, shape, mode, phaseSpread, envMode, keytrigger
    int followerIndices[3] = {};  // attack, release, gain
    int effectIndices[5] = {};    // distortion drive, phaser and chorus dryWet, comb freq, vowel

    IdIndexMap paramIndexByName;
    float pushCache[48];
    int clockTempoIndex = -1;

    // Parts.
    std::unique_ptr<LayerPart> partStorage[maxParts];
    std::atomic<LayerPart*> partSlots[maxParts] = {};
    std::atomic<int> partCount { 0 };
    std::atomic<int> requestedPartCount { 1 };
    juce::CriticalSection partLock;
    juce::CriticalSection engineLock;

    NoteLayerHandoff noteLayerHandoff;
    NoteLayerSet ownNoteLayers;
    std::atomic<std::uint64_t> takenNoteLayerId { 0 };
    std::atomic<bool> allNotesOffRequested { false };
    std::atomic<bool> layerRefreshRequested { false };

    // Output stage.
    float dcState[4][2] = {};
    float dcCoefficient = 0.99821f;
    float punchDecayFactor = 0.0f;
    MixerEq mixerEq[2] {};
    bool prepared = false;

    struct BlockContext
    {
        float* left = nullptr;
        float* right = nullptr;
        float volume = 0.0f;
        float fadeLength = 1.0f;
        float balance = 0.0f;
        bool arpRunning = false;
    } context;
    float modScratch[numModDestinations] = {};
    float* const* secondOutput = nullptr;
    const float* currentTaps = nullptr;
};

class NativeEngine : public Engine
{
public:
    NativeEngine() : Engine (Kind::native) {}
};

class OriginalEngine : public Engine
{
public:
    OriginalEngine() : Engine (Kind::original) {}
};

} // namespace brvl_wavelorn
