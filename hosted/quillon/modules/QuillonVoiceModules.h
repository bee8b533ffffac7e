#pragma once

// The Quillon stage modules that each run a private Quillon processor: the
// Sound card, which plays one of a preset's four Sounds whole, and the Voice
// card, which runs a Sound's per-note control (envelopes, scans, LFO,
// matrix, pitch, cutoff) and hands it to Osc and Filter cards as control
// signals.
//
// Threads: the audio thread only tries the processor's callback lock (a busy
// lock gives silence for that call); the message thread takes it, blocking,
// for a Sound switch and for a restore. A Sound switch asked for by a knob on
// the audio thread is carried out by a message-thread timer, which also tells
// the processor's parameter listeners about the values the audio thread set:
// the audio thread posts, allocates and notifies nothing.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosting/KitInstanceModule.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_quillon
{
ModuleInfo makeQuillonSoundInfo();
ModuleInfo makeQuillonVoiceInfo();

// The processor parameter a Sound or Voice card parameter drives for Sound s:
// the key zone, level and buses are the Sound's own parameters, everything
// else the edited Sound's of the same id.
juce::String quillonSoundParamId (const juce::String& moduleParamId, int sound);

// Module knobs forwarded to processor parameters once per block, and only on
// change.
class QuillonBindings
{
public:
    // Message thread, under the processor's callback lock.
    void rebuild (juce::AudioProcessor& processor, const ModuleInfo& info, int sound);
    // Audio thread, under the callback lock.
    void send (const brimvale::SynthModule& module) noexcept;
    // Message thread: the listeners hear what send changed.
    void announce();
    size_t size() const noexcept { return list.size(); }

private:
    struct Binding
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int moduleIndex = -1;
        float lastNormalised = -1.0f;
        float lastValue = std::numeric_limits<float>::quiet_NaN();
        bool stepped = false;
    };
    std::vector<Binding> list;
    std::unique_ptr<std::atomic<bool>[]> unannounced;
};

// A message-thread timer calling one function.
struct QuillonPoller : juce::Timer
{
    std::function<void()> onTick;
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }
};

class QuillonSoundModule : public brimvale::plugins::kit::InstanceModule
{
public:
    QuillonSoundModule();
    ~QuillonSoundModule() override;

    QuillonAudioProcessor* getQuillon() const noexcept { return quillon; }
    // Message thread: the private processor plays and edits Sound n (0..3).
    void applySound (int n);
    int getAppliedSound() const noexcept { return appliedSound.load(); }
    // Message thread: carries out a switch the knob asked for and tells the
    // listeners (the timer's work, callable directly).
    void serviceMessageThread();

    void prepare (double newSampleRate) override;

protected:
    juce::String hostedParamId (const ParamInfo&) const override { return {}; }
    void beforeBlock() override;
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void afterSample (StereoFrame* out, int position) override;
    void afterStateRestored() override;

private:
    QuillonAudioProcessor* quillon = nullptr;
    QuillonBindings bindings;
    QuillonPoller poller;
    std::atomic<int> wantedSound { -1 }, appliedSound { -1 };
    int currentSound = -1; // audio thread
    float rendered[6][blockSize] {}, output[6][blockSize] {};
    int soundIndex = 0;
};

class QuillonVoiceModule : public brimvale::SynthModule
{
public:
    QuillonVoiceModule();
    ~QuillonVoiceModule() override;

    QuillonAudioProcessor* getQuillon() const noexcept { return quillon; }
    void applySound (int n);
    int getAppliedSound() const noexcept { return appliedSound.load(); }
    void serviceMessageThread();

    void prepare (double newSampleRate) override;
    void beginBlock() override;
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& message) override;
    // Empty unless MIDI was left out, which the card's title then says.
    juce::String getSubtitle() const override;
    // MIDI messages that never reached the processor (hosting/BlockMidi.h).
    int getMidiLeftOut() const noexcept { return midiLeftOut.load(); }
    int getVoiceMode() const override { return 1; }
    void process (const StereoFrame*, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

private:
    void startPendingVoice (int voice);
    void runPendingVoiceWork (int voice);

    std::unique_ptr<juce::AudioProcessor> owned;
    QuillonAudioProcessor* quillon = nullptr;
    QuillonBindings bindings;
    QuillonPoller poller;
    juce::MidiBuffer pendingMidi;
    std::atomic<int> midiLeftOut { 0 };
    std::atomic<int> wantedSound { -1 }, appliedSound { -1 };
    int currentSound = -1;
    int note[maxVoices] = {};
    float velocity[maxVoices] = {};
    bool startPending[maxVoices] = {}, releasePending[maxVoices] = {}, killPending[maxVoices] = {};
    int samplesSinceBlock[maxVoices] = {};
    int blockLength = 32;
    bool preparedThisBlock = false;
    int soundIndex = 0, lowIndex = 1, highIndex = 2, releaseIndex = -1, release2Index = -1;
};
} // namespace brvl_quillon
