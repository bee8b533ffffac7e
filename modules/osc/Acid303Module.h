#pragma once

#include "modules/osc/Acid303Pattern.h"
#include "modules/osc/AcidVoice.h"

#include <atomic>

// "osc.acid303": eight voices of the acid bass model, played from MIDI (Free)
// or from the module's own step pattern (Grid). A global module: its
// polyphony is internal.
//
// Threads: prepare, reset, beginBlock, handleMidi and process run on the
// audio thread. setPattern and the panel's reads run on the message thread;
// the pattern reaches the audio thread through a copy guarded by a spin flag
// that the audio thread tries once per block and never waits for.
class Acid303Module : public brimvale::SynthModule
{
public:
    enum Param
    {
        pWave,
        pVoiceMode,
        pPlay,
        pCutoff,
        pResonance,
        pEnvMod,
        pDecay,
        pAccent,
        pVolume,
        pTune,
        pSlide,
        pAccVel,
        pFm,
        pBars,
        pTempo,
        pSync,
        pRunning,
        pTranspose,
        pAccDecay,
        pSweep,
        pTrack,
        pDrive,
        pSwing,
        pHookStyle
    };

    static constexpr int numVoices = 8;
    static constexpr int maxHeld = 32;

    Acid303Module();

    bool acceptsMidi() const override { return true; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void handleMidi (const juce::MidiMessage& message) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 640; }
    int getExtraContentHeight() const override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // Message thread.
    void setPattern (const brimvale::Acid303Pattern& pattern);
    const brimvale::Acid303Pattern& getEditPattern() const noexcept { return editPattern; }
    int getEditCounter() const noexcept { return editCounter.load (std::memory_order_acquire); }
    int getBars() const noexcept;
    bool isRunning() const noexcept;

    // Written by the audio thread, read by the panel for display.
    int getShownStep() const noexcept { return shownStep.load (std::memory_order_relaxed); }
    double getTempoInUse() const noexcept { return tempoInUse.load (std::memory_order_relaxed); }
    bool isHostTempoInUse() const noexcept { return hostTempoInUse.load (std::memory_order_relaxed); }
    int getActiveVoiceCount() const noexcept { return activeVoiceCount.load (std::memory_order_relaxed); }

private:
    brimvale::AcidVoiceControls currentControls() const noexcept;
    // The module's own stop of every note: controllers 120 and 123 in Free
    // play and a change of play or voice mode. Not the engine's all-notes-off,
    // which a Grid pattern plays through.
    void stopAllNotes() noexcept;
    int patternBars() const noexcept;
    void runSequencer() noexcept;
    void triggerStep (int index) noexcept;
    void startNote (int note, bool accent, bool legato) noexcept;
    void releaseNote (int note) noexcept;
    void removeHeld (int note) noexcept;
    static double frequencyOf (int note) noexcept;

    brimvale::Acid303Pattern editPattern;
    std::atomic<int> editCounter { 0 };
    std::atomic<int> patternLock { 0 };
    brimvale::Acid303Pattern sharedPattern;
    std::atomic<int> patternGeneration { 1 };
    std::atomic<int> shownStep { -1 };
    std::atomic<double> tempoInUse { 120.0 };
    std::atomic<bool> hostTempoInUse { false };
    std::atomic<int> activeVoiceCount { 0 };

    // Audio thread only.
    brimvale::Acid303Pattern audioPattern;
    int audioGeneration = 0;

    brimvale::AcidVoice voices[numVoices];
    int voiceNote[numVoices];
    std::uint32_t voiceStamp[numVoices] = {};
    std::uint32_t stampCounter = 0;

    struct HeldKey
    {
        int note = 0;
        bool accent = false;
    };
    // Fixed room for the held keys, so no key press ever allocates.
    std::array<HeldKey, maxHeld> held {};
    int heldCount = 0;

    int lastVoiceMode = -1, lastPlayMode = -1, lastWave = -1;
    float lastSlideMs = -1.0f;
    float cachedVolume = std::numeric_limits<float>::quiet_NaN();
    double volumeGain = 0.0;

    bool seqRunning = false;
    double stepClock = 0.0;
    int seqStep = -1, seqNote = -1;
    bool holdThroughStep = true, slideIntoNext = false;

    int seenPlayAllChanges = 0;
    bool playAllSeen = false, playAllPending = false, playAllNewState = false;
};

std::unique_ptr<juce::Component> createAcid303Panel (Acid303Module& module);
