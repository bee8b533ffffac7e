#pragma once

// Gullwind: the hosted wave synthesizer. 32 voices of two wave layers (each
// with its high and low velocity zone, filter, envelopes, LFOs, amp and pan),
// a pitch envelope, glide and mono modes, the arpeggiator, three inserts and
// two sends, a three-band master EQ, output gain and a soft clipper. Its
// whole sound is its 208 parameters plus the 16 user wave slots of its wave
// bank; programs (factory, random, Super Random) write those parameters.
//
// Threads:
// - Message thread (or the thread a private processor was made on): state,
//   programs, preparation, effect-slot rebuilds, the wave requests.
// - Audio thread: processBlock. It reads the parameters through the record
//   refreshed at the block start, tries the effect slots' spin flag once
//   (skipping the effects, never the output stage, when busy), reads waves
//   with the wave bank's single try, and never allocates, locks, waits or
//   posts a message. What it needs from the message thread (a wave that was
//   not built yet) it flags, and a 30 ms timer there acts on the flag. Only
//   a non-realtime render waits (for wave builds, bounded).

#include "engine/OfflineReadiness.h"
#include "hosted/gullwind/engine/Arpeggiator.h"
#include "hosted/gullwind/engine/Effects.h"
#include "hosted/gullwind/engine/Modulators.h"
#include "hosted/gullwind/engine/ParameterRecord.h"
#include "hosted/gullwind/engine/ProgramWriters.h"
#include "hosted/gullwind/engine/WaveBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace brvl_gullwind
{
class GullwindAudioProcessor : public juce::AudioProcessor,
                               public ::brimvale::OfflineReadiness,
                               private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numVoices = 32;

    GullwindAudioProcessor();
    ~GullwindAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override { return "Gullwind"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 8.0; }
    bool hasEditor() const override { return true; }
    // The editor lives in the interface (GullwindEditor.cpp).
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override { loadFactoryProgram (index); }
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==========================================================================
    // A negative index loads program 0, one past the end the last program.
    void loadFactoryProgram (int index);
    // Category 1000 is Super Random, any other above 12 becomes seed mod 13;
    // seed 0 is replaced by a fresh odd one.
    void randomiseProgram (int category, unsigned int seed);
    void updateUsedWaves();
    void updateEffectSlots();
    void resetToDefaults();
    gwnd::ProgramTarget makeProgramTarget();
    juce::String getWaveName (int index) const { return waveBank.getWaveName (index); }

    // Called after every program load, random program and state restore, on
    // the thread that ran them. Setting, clearing and calling are guarded.
    void setOnProgramChanged (std::function<void()> callback);

    juce::String getProgramNameText() const;
    // Renames the current program (a saved preset carries the new name).
    void setProgramNameText (const juce::String& name);
    juce::String getProgramCategory() const;

    // The wave bank first: the parameter texts ask it for wave names.
    gwnd::WaveBank waveBank;
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<float> outputLevel { 0.0f };

    // The record of the last block (the audio thread's; read it in tests only).
    const gwnd::ParameterRecord& getRecord() const noexcept { return record; }
    int getNumBindings() const noexcept { return (int) bindings.size(); }
    int getNumActiveVoices() const noexcept;
    // The output's soft clipper: the same value up to 0.8, then tanh-bent towards 1.
    static float softClip (float y) noexcept;
    int getEffectSlotType (int slot) const noexcept;

private:
    struct LayerVoice
    {
        gwnd::WavePlayer player;
        gwnd::Filter filter;
        gwnd::Envelope filterEnv, ampEnv;
        gwnd::Lfo lfo[2];
        float gain = 0.0f, panLeft = 1.0f, panRight = 1.0f, lastAmp = 0.0f, targetAmp = 0.0f;
        double increment = 0.0;
        float lastPitch = 60.0f;
        int delayLeft = 0;
        bool active = false;
        // A layer whose wave was not there at note-on tries again for a few chunks.
        int waveIndex = -1;
        bool reverse = false, skipAttack = false;
        float level = 0.0f;
    };

    struct Voice
    {
        int note = -1;
        float velocity = 0.0f;
        bool active = false, gate = false, sustained = false;
        juce::uint64 stamp = 0;
        float pitch = 60.0f, targetPitch = 60.0f;
        gwnd::Envelope pitchEnv;
        LayerVoice layers[2];
    };

    struct EffectSlot
    {
        int currentType = 0; // -1 after prepare until rebuilt
        std::unique_ptr<gwnd::Effect> effect;
        juce::String prefix;
    };

    class UpdatePoller;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void requestUpdates();
    void runPendingUpdates();
    // OfflineReadiness: the waves the program plays are requested and built
    // (any thread but the audio thread of a live playback).
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;
    void notifyProgramChanged();
    void lockEffects() noexcept;
    bool tryLockEffects() noexcept
    {
        int expected = 0;
        return effectLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }
    void unlockEffects() noexcept { effectLock.store (0, std::memory_order_release); }

    // Voices (audio thread).
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void releaseVoice (Voice& voice) noexcept;
    void startVoice (Voice& voice, int note, float velocity, bool legato) noexcept;
    bool startLayer (Voice& voice, int layer) noexcept;
    void startLayerEnvelopes (LayerVoice& layer) noexcept;
    gwnd::WavePtr waveForLayer (int index) noexcept;
    void renderVoices (float* left, float* right, int numSamples) noexcept;
    void renderVoice (Voice& voice, float* left, float* right, int numSamples) noexcept;
    double lfoRate (const gwnd::LfoRecord& lfo) const noexcept;
    void applyEvent (const juce::MidiMessage& message) noexcept;

    // Block stages (audio thread).
    void runEffects (float* left, float* right, int numSamples) noexcept;
    void runMasterEq (float* left, float* right, int numSamples) noexcept;
    void recoverFromNonFinite() noexcept;

    gwnd::ParameterRecord record;
    std::vector<gwnd::ParameterBinding> bindings;

    juce::CriticalSection programInfoLock;
    juce::String programName { "Init Preset" };
    juce::String programCategory { "Pads" };
    int currentProgram = 0;

    juce::CriticalSection callbackLock;
    std::function<void()> onProgramChanged;

    // The saved state is made again only when a parameter, a slot or the
    // program's name changed since the last one (the card asks every 250 ms).
    std::atomic<int> stateChanges { 0 };
    juce::CriticalSection stateCacheLock;
    juce::MemoryBlock cachedState;
    int cachedStateChanges = -1, cachedSlotChanges = -1;

    std::atomic<int> listenerSuppression { 0 };
    std::atomic<bool> updatesWanted { false };
    std::atomic<bool> waveMissing { false };
    const juce::Thread::ThreadID ownerThread;

    std::array<Voice, numVoices> voices;
    std::vector<int> heldNotes; // mono mode, newest last
    bool sustainPedal = false;
    float bendOffset = 0.0f;
    float globalLfoPhase[2][2] = {};
    juce::uint64 noteCounter = 0;
    double blockTempo = 120.0;

    gwnd::Arpeggiator arpeggiator;
    juce::MidiBuffer arpOutput;
    bool arpWasRunning = false;

    std::array<EffectSlot, 5> effectSlots;
    std::atomic<int> effectLock { 0 };
    bool effectResetPending = false;
    juce::AudioBuffer<float> sendBuffer, scratchBuffer;
    gwnd::SvfState eqStates[2][3];

    double sampleRate = 44100.0;
    bool buildWaitGivenUp = false;

    std::unique_ptr<UpdatePoller> poller;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GullwindAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GullwindAudioProcessor)
};
} // namespace brvl_gullwind
