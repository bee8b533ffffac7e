#pragma once

// The groove box as ten ordinary canvas modules: the sequencer sends one gate
// per lane, eight drum lanes play the engine's drum voices from their gate and
// their own key, and the bus runs the engine's bus effects. They meet only
// through cables.
//
// Threads: the pattern, sample and curve setters run on the message thread
// and hand over under a spin lock the audio thread only tries; everything
// else named process/beginBlock/note runs on the audio thread.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/bayrhythm/engine/BusEffects.h"
#include "hosted/bayrhythm/engine/DrumVoice.h"
#include "hosted/bayrhythm/engine/Pattern.h"

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
class FileChooser;
}

namespace brvl_bayrhythm
{
using ::StereoFrame;

// The lane gate: silence is 0; a hit of level L (1..127) is
// 0.4 x min (L / 127, 1) + 0.6, or + 1.2 for the lane's second note.
float laneGateValue (int level, bool secondNote) noexcept;

// "plugin.bayrhythm.kick" ... "plugin.bayrhythm.fxhit" by lane.
const char* laneModuleTypeId (int lane) noexcept;

struct LaneGateHit
{
    bool hit = false, second = false;
    float velocity = 0.0f;
};
// A rising edge through 0.5 of the left value, decoded into note and velocity.
LaneGateHit decodeLaneGate (float value, float previous) noexcept;

// Sixteenth steps of the sequencer's and the bus's clock: the host position
// while the host plays and gives one, else the module's own position.
struct ModuleTransport
{
    double ownPosition = 0.0, hostPosition = 0.0, stepsPerSample = 0.0;
    bool followingHost = false;
    int inBlock = 0;

    void beginBlock (const brimvale::SynthModule& module) noexcept;
    double position() const noexcept { return followingHost ? hostPosition + inBlock * stepsPerSample : ownPosition; }
    void clear() noexcept { *this = {}; }
};

// `clock` raw 0.5 or more: the patch tempo, else `tempo` with modulation;
// 20..400 BPM, 120 for a value that is not a number.
double moduleTempo (const brimvale::SynthModule& module, int tempoIndex, int clockIndex) noexcept;

class BayrhythmSequencerModule : public brimvale::SynthModule
{
public:
    enum Param { pRun, pTempo, pClock, pBars, pStyle, pDensity, pVariation, pSwing };
    static constexpr int maxChunkEvents = 64, chunkLength = 16;

    BayrhythmSequencerModule();

    Pattern getPattern() const;
    void setPattern (const Pattern& pattern);

    // 1, 2 or 4 from the `bars` choice; followBars gives the pattern that
    // many bars (message thread). The module plays its pattern's own bar
    // count: the card view calls followBars on its timer.
    int wantedBars() const noexcept;
    void followBars();

    std::atomic<int> patternVersion { 0 };
    std::atomic<int> playStep { -1 };
    int laneModels[numLanes] = {};
    int generateCount = 1;

    void prepare (double rate) override;
    void reset() override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 430; }
    int getExtraContentHeight() const override { return 150; }

private:
    friend struct BayrhythmModuleTestAccess;
    mutable juce::SpinLock patternLock;
    Pattern current, audio;
    std::atomic<unsigned> handoffVersion { 0 };
    int appliedVersion = -1;

    ModuleTransport clock;
    double windowEnd = -1.0e9;
    bool wasRunning = false;
    PatternHit events[maxChunkEvents];
    int eventCount = 0, chunkLeft = 0, chunkIndex = 0;
    float gateValue[numLanes] = {};
    int gateHold[numLanes] = {};
};

class BayrhythmDrumBase : public brimvale::SynthModule
{
public:
    enum Param { pModel, pTune, pDecay, pTone, pLevel, pPan, pSend };

    explicit BayrhythmDrumBase (int laneNumber) : lane (laneNumber) {}
    ~BayrhythmDrumBase() override;

    // The longest sample name a state gives it; a longer one is cut.
    static constexpr int maxSampleNameLength = 1024;

    const int lane;
    std::atomic<int> stateVersion { 0 };
    std::atomic<bool> auditionRequested { false };
    // The dialog its card opened: kept here so it outlives the card.
    std::unique_ptr<juce::FileChooser> sampleChooser;

    SamplePtr getSample() const;
    juce::String getSampleName() const;
    Curve getCurve() const;
    void setSample (SamplePtr sample, const juce::String& name);
    void setCurve (const Curve& curve);
    // False, changing nothing, when the file gives no usable sound.
    bool loadFile (const juce::File& file);
    // Samples the audio thread no longer holds are let go.
    void purgeRetiredSamples();

    void beginBlock() override;
    bool hasEmbeddedSample() const override;
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 96; }

protected:
    friend struct BayrhythmModuleTestAccess;
    void publishState();

    juce::CriticalSection lock;
    SamplePtr messageSample;
    Curve messageCurve;
    juce::String sampleName;
    std::vector<SamplePtr> retired;

    juce::SpinLock handoffLock;
    SamplePtr handoffSample;
    Curve handoffCurve;
    std::atomic<int> handoffVersion { 0 };
    int appliedVersion = -1;

    SamplePtr audioSample;
    Curve audioCurve;
};

class BayrhythmDrumModule : public BayrhythmDrumBase
{
public:
    explicit BayrhythmDrumModule (int laneNumber) : BayrhythmDrumBase (laneNumber) {}

    // The lane's own key (36 + lane); its second note an octave up.
    int key() const noexcept { return 36 + lane; }

    void prepare (double rate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override { return 0.05; }
    bool takesNotesWhenGlobal() const override { return true; }
    bool sumsVoicesAtFullLevel() const override { return true; }

private:
    void startHit (DrumVoice& voice, float velocity, bool second) noexcept;
    void outputStage (float l, float r, StereoFrame* out) const noexcept;

    DrumVoice gateVoices[3];
    DrumVoice noteVoices[::maxVoices];
    float noteGain[::maxVoices] = {};
    bool velocityPending[::maxVoices] = {};
    int nextGateVoice = 0;
    float previousTrig = 0.0f, previousChoke = 0.0f;
    int hitCounter = 77;
};

// Ten cards around `origin` carrying the groove box's parameters, pattern,
// lane sounds, curves and samples (message thread).
brimvale::plugins::PatchPorts splitBayrhythmIntoCards (BrimvaleZuzaderAudioProcessor& patch,
                                                       juce::AudioProcessor& groove, juce::Point<int> origin);

class BayrhythmFxModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        pPhaser, pPhaserRate, pFilterFreq, pFilterReso, pFilterMotion, pFilterMix, pFilterRate, pFilterShape,
        pDelayTime, pDelayFeedback, pDelayTone, pDelayMix, pDelayPing, pDriveMode, pDrive, pDriveTone, pDriveMix,
        pVolume, pTempo, pClock
    };

    void prepare (double rate) override;
    void reset() override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    void applySettings() noexcept;

    BusEffects effects;
    int countdown = 0;
    ModuleTransport clock;
    double bpm = 138.0;
};
} // namespace brvl_bayrhythm
