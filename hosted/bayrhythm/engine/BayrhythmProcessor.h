#pragma once

// The hosted groove box: eight drum lanes of fourteen sounds each, a
// generated step pattern of one to four bars, a top bus with phaser, moving
// band-pass, tempo delay and drive, an own clock that can follow the patch
// or the host, and keys that play the lanes.
//
// Threads: processBlock runs on the audio thread and never allocates, locks
// or waits (patterns and lane data arrive through try-only spin flags and are
// taken at the next block when the flag is busy). Everything else - state,
// programs, kits, patterns, lane samples - runs on the message thread.

#include "hosted/bayrhythm/engine/BusEffects.h"
#include "hosted/bayrhythm/engine/DrumVoice.h"
#include "hosted/bayrhythm/engine/Pattern.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace brvl_bayrhythm
{
struct LaneMix
{
    float level = 0.8f, pan = 0.0f, send = 0.0f;
    bool top = false, mute = false;
};

struct LaneSample
{
    SamplePtr sample;
    Curve curve;
    juce::String name;
};

juce::String laneParameterId (int lane, const char* suffix);
juce::StringArray soundModelChoices (int lane);

constexpr int numPrograms = 35, numKits = 12, numFxPresets = 10;
const char* programName (int index) noexcept;
const char* programCategory (int index) noexcept;
const char* kitName (int index) noexcept;
const char* fxPresetName (int index) noexcept;

class BayrhythmProcessor : public juce::AudioProcessor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    BayrhythmProcessor();
    ~BayrhythmProcessor() override;

    const juce::String getName() const override { return "Bayrhythm"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override { applyProgram (index); }
    const juce::String getProgramName (int index) override { return programName (index); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    // Message thread.
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    Pattern getPattern() const;
    void setPattern (const Pattern& pattern);
    void setBarCount (int bars);
    void regenerateLanes (int laneMask);
    void applyProgram (int index);
    void applyKit (int index);
    void applyFxPreset (int index);
    void randomize (int kind);
    int changedPatternLanes (const int (&oldSounds)[numLanes]);

    LaneSample getLaneSample (int lane) const;
    void setLaneSample (int lane, SamplePtr sample, const juce::String& name);
    void clearLaneSample (int lane) { setLaneSample (lane, {}, {}); }
    void setLaneCurve (int lane, const Curve& curve);
    bool loadLaneSample (int lane, const juce::File& file);

    void setParameterPlain (const juce::String& id, float plainValue);
    float parameterValue (const juce::String& id) const;

    juce::ValueTree createStateTree();
    void restoreStateTree (const juce::ValueTree& tree);
    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);
    // The largest state a user can make: eight lanes of 10 s of stereo at
    // 192 kHz as Base64 text, with room to spare.
    static constexpr juce::int64 maxPresetFileBytes = (juce::int64) 128 << 20;

    // Asks the audio thread to play lane n once (bit n).
    void audition (int laneMask) noexcept { auditionMask.fetch_or (laneMask); }
    int getPlayingStep() const noexcept { return playingStep.load(); }
    int getLaneHitCount (int lane) const noexcept { return laneHitCounts[(size_t) std::clamp (lane, 0, 7)].load(); }
    int getPatternVersion() const noexcept { return patternVersion.load(); }
    int getLaneDataVersion() const noexcept { return laneDataVersion.load(); }
    // Retired samples the audio thread no longer holds are let go.
    void purgeRetiredSamples();

    //==========================================================================
    // The block renderer (audio thread): hits of the pattern with swing, the
    // lanes mixed into the dry, top and send busses, the bus effects.
    void renderChunk (const Pattern& pattern, float* left, float* right, int n, double startPosition, double bpm,
                      bool playing) noexcept;
    void triggerLane (int lane, float velocity, bool secondNote) noexcept;

    using StepEvent = PatternHit;
    static constexpr int maxEvents = 256;
    // The hits of one call, in order; returns how many were stored.
    int scheduleSteps (const Pattern& pattern, double startPosition, double stepsPerSample, int n,
                       StepEvent* events) noexcept;

    float swingAmount = 0.6f;

private:
    friend struct BayrhythmTestAccess;

    void parameterChanged (const juce::String& id, float value) override;
    void readParameters() noexcept;
    void publishLaneData();
    void applyLaneSamples (const juce::ValueTree& samples);
    void renderUpTo (int end, int& rendered, juce::AudioBuffer<float>& buffer, double blockStart,
                     double stepsPerSample, double bpm, bool running) noexcept;

    juce::AudioProcessorValueTreeState parameters;
    juce::Random random;

    // Raw parameter values, looked up once: the audio thread composes no ids.
    struct LaneParams
    {
        std::atomic<float>*model, *tune, *decay, *tone, *level, *pan, *send, *top, *mute;
    };
    std::array<LaneParams, numLanes> laneParams {};
    std::atomic<float>*pRun {}, *pTempo {}, *pClock {}, *pSwing {};
    std::atomic<float>*pPhaser {}, *pPhaserRate {}, *pFilterFreq {}, *pFilterReso {}, *pFilterMotion {},
        *pFilterMix {}, *pFilterRate {}, *pFilterShape {}, *pDelayTime {}, *pDelayFeedback {}, *pDelayTone {},
        *pDelayMix {}, *pDelayPing {}, *pDriveMode {}, *pDrive {}, *pDriveTone {}, *pDriveMix {}, *pVolume {};

    std::array<DrumVoiceSettings, numLanes> laneSettings {};
    std::array<LaneMix, numLanes> laneMix {};
    DrumVoice voices[numLanes][3];
    BusEffects busEffects;

    // The renderer's own fields.
    double lastScheduled = -1.0e9;
    int roundRobin[numLanes] = {};
    int triggerCount = 1;
    double rendererRate = 48000.0;

    Pattern pendingPattern, livePattern;
    mutable juce::SpinLock patternSpin;
    std::atomic<int> pendingPatternGeneration { 0 };
    int appliedPatternGeneration = -1;
    int generateCount = 1;
    int currentProgram = 0;

    std::array<LaneSample, numLanes> laneSlots;
    std::array<juce::String, numLanes> encodedSamples;
    juce::CriticalSection laneLock;
    juce::SpinLock laneDataSpin;
    std::array<SamplePtr, numLanes> pendingLaneSamples;
    std::array<Curve, numLanes> pendingLaneCurves;
    std::atomic<int> pendingLaneDataGeneration { 0 };
    int appliedLaneDataGeneration = -1;
    std::vector<SamplePtr> retiredSamples;

    std::atomic<int> auditionMask { 0 };
    std::atomic<int> playingStep { -1 };
    std::array<std::atomic<int>, numLanes> laneHitCounts {};
    std::atomic<int> patternVersion { 0 }, laneDataVersion { 0 };
    double ownClockPosition = 0.0;
    bool ownClockActive = false;
    double sampleRate = 48000.0;
    std::vector<float> scratchRight = std::vector<float> (512, 0.0f);
};
} // namespace brvl_bayrhythm
