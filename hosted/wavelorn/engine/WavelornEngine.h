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

#include "hosted/wavelorn/engine/FilterKernels.h"
#include "hosted/wavelorn/engine/LayerPart.h"
#include "hosted/wavelorn/engine/NoteLayerSet.h"
#include "hosted/wavelorn/engine/SampledWaves.h"
#include "hosted/wavelorn/engine/WaveTable.h"
#include "hosted/wavelorn/model/IdIndexMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>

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

    // Render state, started clean with the record at every new voice.
    float lfoRateCache[3] = { nanValue, nanValue, nanValue }, lfoRateFactor[3] = {};
    float pitchCache[3] = { nanValue, nanValue, nanValue }, pitchRatio[3] = {};
    float envInput[10] = { nanValue, nanValue, nanValue, nanValue, nanValue,
                           nanValue, nanValue, nanValue, nanValue, nanValue };
    float envOutput[10] = {};
    // The noise colour's low-pass and the low-pass inside its high-pass, per channel.
    float noiseLowState[2] = {}, noiseHighState[2] = {};
    float noiseColourCache = nanValue, noiseK[2] = {}, noiseGain = 1.0f;
    int noiseKind = 0; // 0 none, 1 low-pass, 2 high-pass
    float saturationHold[2] = {};
    int saturationCounter = 0;
    float saturationFilter[2] = {};
    double saturationPhase = 0.0;
    bool saturationHolding = false;
    float panCache = nanValue, panLeft = 1.0f, panRight = 1.0f;
    float cutoffCache[2] = { nanValue, nanValue }, cutoffHzValue[2] = {};

    // The modelled engine's own mixer equaliser and filters.
    float mixerEqState[4][2][2] = {}; // [signal][section][state]
    float svf1[2][4] = {};            // two stages, left/right interleaved
    float svf2[4] = {};
    float ladder[2][4] = {};
    float rectifierDc[2][2] = {};
    struct FilterCoefficients
    {
        float cutoff = nanValue, resonance = nanValue; // the inputs they were made for
        SvfCoefficients first, second;                   // the state-variable stages
        float G = 0, k = 0, inGain = 1, outGain = 1;      // the ladder
        float resonanceGain = 1, drive = 0;
    } filterCoefficients[2];
    float saturationCache = nanValue, saturationIn = 1.0f, saturationOut = 1.0f;

    static constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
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
    // Builds the racks requested so far (unless `grow` is false) and frees
    // the retired ones for reuse.
    void syncParts (bool grow = true);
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

    // The arpeggiator's rules on their own, for whoever shows the pattern:
    // whether step `step` sounds, with its velocity and length factors; and
    // the note list it walks (at most 256 notes), returning the count.
    struct ArpStep
    {
        bool on = false;
        float velocity = 1.0f, length = 1.0f;
    };
    ArpStep arpStepInfo (std::int64_t step) const noexcept;
    int collectArpNotes (int (&notes)[256]) const noexcept;

    // Silences every voice at once: for an engine that is used again after
    // another one played, so no release left hanging resumes.
    void resetVoices() noexcept;
    // Empties the effect lines of the parts in use and the output stage, for
    // the same engine: the delay and reverb tails it had when it was left
    // would otherwise play on.
    void resetEffectLines() noexcept;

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
    std::int64_t stepCounter = 0; // wide enough never to wrap in a session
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

    // The modelled engine's user waves (null in the native engine), and the
    // per-block choice among them: per oscillator 1 and 2 the numbered table
    // in force (1..99, 100/101 the patch's own, -1 none) and its frame count.
    SampledWaveStore* getWaveStore() const noexcept { return waveStore.get(); }
    int resolvedWavetable[2] = { -1, -1 };
    int resolvedFrames[2] = {};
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
    void stepArpeggiator() noexcept;
    virtual void computeEffectFields (LayerParams& p) noexcept;

    // What every voice render computes first: the envelopes' outputs, the
    // LFOs and the matrix destinations of this sample (modulation sources,
    // slots and the LFO assignments). `signals` holds the envelope outputs on
    // entry and receives the LFOs.
    struct VoiceSignals
    {
        float ampEnv = 0, filterEnv = 0, env3 = 0, env4 = 0;
        float lfo[3] = {};
    };
    void runLfosAndMatrix (int v, const LayerParams& p, VoiceSignals& signals, float* d) noexcept;
    // The frequency modulator of oscillator 2 by "OscFmMode": 0 the triangle
    // made unipolar, 1 the triangle, 2 the wave, 3 the shared noise, 4..6 the
    // audio input.
    float fmModulator (int mode, float triangle, float wave) noexcept;
    // One draw of the 48-bit generator all voices share, -1 .. 1.
    float nextNoise() noexcept;

    // The six per-voice values an oscillator takes from the render.
    void setOscillator (int o, float fmRatio, float wave, float shape, float pulseWidth, float sync,
                        float syncRatio) noexcept;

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
    std::unique_ptr<SampledWaveStore> waveStore;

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
    EffectContext effectContext;
    // The seven effect modulation sums of a part's chain: its current voice's
    // destinations, or the effects stage's taps.
    void effectModulation (const LayerPart& part, float (&out)[numEffectModulations]) const noexcept;
    float* const* secondOutput = nullptr;
    const float* currentTaps = nullptr;
};

class NativeEngine : public Engine
{
public:
    NativeEngine() : Engine (Kind::native) {}

    // The saturation shaper between and after the filters (types 0..14).
    static float saturate (int type, float x, int channel, float drive, float noteHz, double sampleRate,
                           EngineVoice& voice) noexcept;

protected:
    void renderVoice (int v, const LayerParams& p, float& left, float& right, float* modScratch) noexcept override;
};

class OriginalEngine : public Engine
{
public:
    OriginalEngine() : Engine (Kind::original) {}

    // The saturation stage's types 8..14 (1..7 are the native engine's).
    static float saturate (int type, float x, int channel, float drive, float noteHz, double sampleRate,
                           EngineVoice& voice) noexcept;

protected:
    void renderVoice (int v, const LayerParams& p, float& left, float& right, float* modScratch) noexcept override;

private:
    void updateFilterCoefficients (EngineVoice& voice, int f, float cutoff, float resonance, int mode) const noexcept;
    float filter1Sample (EngineVoice& voice, const LayerParams& p, int channel, float x, float cutoff,
                         float resonance) const noexcept;
    float filter2Sample (EngineVoice& voice, const LayerParams& p, int channel, float x, float cutoff) const noexcept;
};

} // namespace brvl_wavelorn
