#pragma once

// Gullwind's signal path as nine patch modules: a layer's waves, envelope,
// LFO, filter and amp run per voice; the arpeggiator, the insert and send
// effects and the output stage run once. Each keeps the card's arithmetic,
// so a card taken apart sounds like the card.
//
// Threads: parameters, extra state, the file dialog and the wave choices on
// the message thread; notes and samples on the audio thread, which never
// builds a wave, never waits (but in an offline render) and never posts a
// message: a missing wave raises a flag that the wave module's timer reads.

#include "engine/SynthModule.h"
#include "hosted/gullwind/canvas/GullwindStageFrame.h"
#include "hosted/gullwind/engine/Arpeggiator.h"
#include "hosted/gullwind/engine/Effects.h"
#include "hosted/gullwind/engine/Modulators.h"
#include "hosted/gullwind/engine/Wave.h"
#include "hosted/gullwind/engine/WaveBank.h"

#include <array>
#include <atomic>

namespace brvl_gullwind
{
ModuleInfo gullwindWaveInfo();
ModuleInfo gullwindEnvInfo();
ModuleInfo gullwindLfoInfo();
ModuleInfo gullwindFilterInfo();
ModuleInfo gullwindAmpInfo();
ModuleInfo gullwindArpInfo();
ModuleInfo gullwindInsertInfo();
ModuleInfo gullwindSendInfo();
ModuleInfo gullwindOutputInfo();
std::vector<ParamInfo> gullwindFxParams (bool isSend);

// Panel time units (0..99) to seconds: 0 is instant, 99 is 30 s.
float gullwindPanelTime (float units) noexcept;

//==============================================================================
class GullwindWaveModule : public brimvale::SynthModule, private juce::Timer
{
public:
    enum Param
    {
        hiWave, hiLvl, velSw, loWave, loLvl, velLo, hiRev, hiOfs, loRev, loOfs, delay, octave, transpose, tune,
        pSlope, velHi, pegInt, l1Pitch, l2Pitch, bend, porta, voices, legato, rollType
    };

    GullwindWaveModule();
    ~GullwindWaveModule() override;

    int getVoiceMode() const override { return 1; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void setParameter (const juce::String& id, float value) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    double getReleaseSeconds() const override { return 0.05; }
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 112; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    void updateUsedWaves();
    int targetUserSlot();
    void selectWave (int index);
    void startVoiceWave (int voice) noexcept;
    // Raised by the audio thread when a note found its wave missing.
    bool isWaveUpdatePending() const noexcept { return waveUpdatePending.load(); }
    int plainInt (int param) const noexcept;

    gwnd::WaveBank waveBank;
    std::function<void()> wavesChanged;

private:
    struct WaveVoice
    {
        gwnd::WavePlayer player;
        double increment = 1.0;
        int note = 60;
        int delaySamples = 0;
        int controlCounter = 0;
        float velocity = 0.8f;
        float level = 1.0f;
        float pitch = 60.0f, targetPitch = 60.0f;
        bool pendingStart = false;
        bool sounding = false;
    };

    void timerCallback() override;
    gwnd::WavePtr waveForVoice (int index) noexcept;
    void freshVoice (int voice) noexcept;
    void openLoadDialog();

    std::array<WaveVoice, maxVoices> voicesState;
    brimvale::VoiceLimiter limiter;
    LegatoTracker legatoTracker;
    int newestVoice = -1;
    float lastPitch = 60.0f;
    bool hasLastPitch = false;
    float glideValue = -1.0f, glideCoefficient = 1.0f;
    double glideRate = 0.0;
    bool buildWaitGivenUp = false;
    std::atomic<bool> waveUpdatePending { false };

    // The saved text is made again only when the slots or the two choices
    // changed: the patch asks for it on every undo check.
    mutable juce::String cachedState;
    mutable int cachedVersion = -1, cachedHi = -1, cachedLo = -1;
};

//==============================================================================
// A per-voice stage whose voice records a legato note copies from the
// voice before it; every other note starts from a fresh record.
template <typename Record>
class CarryingStage : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override
    {
        records.fill (Record {});
        legatoTracker.reset();
    }
    void noteOff (int) override { legatoTracker.noteOff(); }

protected:
    // True when the voice carries on from the last one.
    bool beginNote (int voice, bool legatoOn) noexcept
    {
        const int previous = legatoTracker.lastVoice;
        const bool carry = legatoTracker.noteOn (voice, legatoOn);
        records[(size_t) voice] = carry ? records[(size_t) previous] : Record {};
        return carry;
    }
    // For records that keep a carried note's velocity.
    void takeVelocity (int voice, float velocity) noexcept
    {
        if (voice >= 0 && voice < maxVoices && ! records[(size_t) voice].velocityHeld)
            records[(size_t) voice].velocity = velocity;
    }
    static bool validVoice (int voice) noexcept { return voice >= 0 && voice < maxVoices; }

    std::array<Record, maxVoices> records;
    LegatoTracker legatoTracker;
};

struct EnvVoice
{
    EnvVoice() noexcept { envelope.peakLevel = envelope.kneeLevel = envelope.sustainLevel = 99.0f; }
    gwnd::Envelope envelope;
    int controlCounter = 0;
    int delaySamples = 0; // -1: a release came before the delay ended
    float output = 0.0f;
    bool active = false;
};

class GullwindEnvModule : public CarryingStage<EnvVoice>
{
public:
    enum Param { kind, start, attack, knee, sustain, end, attackT, decayT, slopeT, releaseT, delay, hold, legato };

    int getVoiceMode() const override { return 1; }
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    double getReleaseSeconds() const override;
    bool hasVoiceRelease() const override { return true; }
    bool isVoiceStillSounding (int voice) const override;

private:
    void loadParams (EnvVoice& v) const noexcept;
};

struct LfoVoice
{
    gwnd::Lfo lfo;
    int controlCounter = 0;
    float output = 0.0f;
};

class GullwindLfoModule : public CarryingStage<LfoVoice>
{
public:
    enum Param { shape, speed, restart, sync, division, fade, delay, offset, legato };

    int getVoiceMode() const override { return 1; }
    void noteOn (int voice, int note, bool retrigger) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

    // The rate in Hz the knobs give at the module's tempo.
    double currentRate() const noexcept;

private:
    void loadParams (LfoVoice& v) const noexcept;
    std::uint32_t noteCounter = 0;
};

struct FilterVoice
{
    gwnd::Filter left, right;
    int controlCounter = 0;
    int note = 60;
    float velocity = 0.8f;
    float inputGain = 1.0f;
    bool velocityHeld = false;
};

class GullwindFilterModule : public CarryingStage<FilterVoice>
{
public:
    enum Param { fType, cutoff, resonance, highPass, input, keytrack, envDepth, hpDepth, velocity, lfo1, lfo2, legato };

    int getVoiceMode() const override { return 2; }
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float v) override { takeVelocity (voice, v); }
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    float cachedInput = -1000.0f, cachedInputGain = 1.0f;
};

struct AmpVoice
{
    int controlCounter = 0;
    float velocity = 0.8f;
    float gain = 0.0f, gainStep = 0.0f;
    float panLeft = 1.0f, panRight = 1.0f;
    bool gate = false;
    bool velocityHeld = false;
};

class GullwindAmpModule : public CarryingStage<AmpVoice>
{
public:
    enum Param { level, pan, velocity, lfo1, lfo2, legato };

    int getVoiceMode() const override { return 2; }
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float v) override { takeVelocity (voice, v); }
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void process (const StereoFrame* in, StereoFrame* out) override;
};

//==============================================================================
class GullwindArpModule : public brimvale::SynthModule
{
public:
    enum Param { pattern, rate, octaves, gate, velocity, swing, latch, arpTempo };

    GullwindArpModule();
    void prepare (double newSampleRate) override;
    void reset() override;
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    bool transformsMidi() const override { return true; }
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    int generateMidi (double sr, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override;

private:
    gwnd::Arpeggiator arp;
    juce::MidiBuffer buffer;
    std::array<int, gwnd::Arpeggiator::maxSounding> pendingOffs {};
    int numPendingOffs = 0;
};

// An effect unit run on blocks of 32 samples: each block is collected, run
// through the unit and played during the next one, so the stage is exactly
// 32 samples late; like every stage it reports no latency.
class GullwindFxModule : public brimvale::SynthModule
{
public:
    static constexpr int blockSize = 32;
    enum Param { type, on, p1, p2, p3, p4, p5, mixOrSend, sendReturn };

    explicit GullwindFxModule (bool isSend);
    ~GullwindFxModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void setParameter (const juce::String& id, float value) override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 20; }

    void updateEffect();
    int getEffectType() const noexcept { return effectType; }

    const bool isSend;

private:
    void lockUnit() noexcept;
    bool tryLockUnit() noexcept
    {
        int expected = 0;
        return unitLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }
    void unlockUnit() noexcept { unitLock.store (0, std::memory_order_release); }
    void processBlock() noexcept;

    using Block = std::array<float, blockSize>;

    std::unique_ptr<gwnd::Effect> unit;
    int effectType = -1, handledType = -1;
    std::atomic<int> unitLock { 0 };
    Block inputLeft {}, inputRight {}, outputLeft {}, outputRight {}, workLeft {}, workRight {};
    int position = 0;
};

class GullwindInsertModule : public GullwindFxModule
{
public:
    GullwindInsertModule() : GullwindFxModule (false) {}
};

class GullwindSendModule : public GullwindFxModule
{
public:
    GullwindSendModule() : GullwindFxModule (true) {}
};

// The end of the chain: the master EQ, the program volume and the soft knee.
class GullwindOutputModule : public brimvale::SynthModule
{
public:
    enum Param { eqLo, eqMid, eqMidHz, eqHi, volume };

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    // Low, mid and high sections of each channel.
    std::array<gwnd::SvfState, 6> sections {};
    std::array<float, 3> bandGains { 1.0f, 1.0f, 1.0f };
    float outputGain = 1.0f;
    float midFrequency = -1.0f;
    bool eqActive = false;
    int countdown = 0;
};
} // namespace brvl_gullwind
