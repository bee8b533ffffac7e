#pragma once

// The base class of every module type.
//
// Threads: the processing operations (beginBlock, process, processVoice,
// noteOn/noteOff, handleMidi, generateMidi, ...) run on the audio thread and
// must not allocate, lock or log. The structural ones (setParameter from the
// card, save/restoreExtraState, embedded samples, extra content) run on the
// message thread. A module is created through the registry (createModule),
// which sets up `info` and the parameter arrays, and is prepared before it
// first processes.

#include "engine/ModuleInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>

struct StereoFrame
{
    float left = 0.0f;
    float right = 0.0f;
};

constexpr int maxVoices = 24;
constexpr int maxConnectedInputs = 8;
constexpr int numDawModParams = 24;

struct HostTransport
{
    bool hostTempoValid = false;
    double hostBpm = 120.0;
    bool hostPlaying = false;
    int transportChangeCount = 0;
    bool transportRunning = false;
    bool nonRealtime = false; // an offline render: hosted processors may wait for their own work
};

struct MidiControllerState
{
    float bend = 0.0f;
    float bendRange = 2.0f;
    float modWheel = 0.0f;
    float pressure = 0.0f;
    float cc[128] = {};
    bool sustain = false;
    int changeCount = 0;
    int lastTouched = -1;
    float voiceBend[maxVoices] = {};
    float voiceTimbre[maxVoices] = {};
    float voicePressure[maxVoices] = {};
    int currentVoice = -1;
    int voiceChannel[maxVoices] = {};
    float channelBend[17] = {};
    float channelTimbre[17] = {};
    float channelPressure[17] = {};
};

struct MidiNoteEvent
{
    int note = -1;
    float velocity = 0.85f;
    bool on = false;
};

namespace brimvale
{

//==============================================================================
// Records that the modules of one processor share without a cable: the
// inspector's four links. The processor owns one and hands every module a
// pointer to it (null outside a processor); only its audio thread writes it.
struct InspectorLinkRecord
{
    std::atomic<int> position { 0 }, periodLength { 0 }, ticks { 0 };
};

struct ProcessorLinks
{
    static constexpr int numInspectorLinks = 4;
    InspectorLinkRecord inspector[numInspectorLinks];
};
//==============================================================================

// Written one frame at a time by the audio thread, read by the card's views on
// the message thread: samples and write position are atomics (relaxed writes
// cost a plain store), so a reader sees a recent window and never blocks.
struct ScopeRing
{
    static constexpr int size = 8192;
    std::atomic<float> input[size] = {};
    std::atomic<float> output[size] = {};
    std::atomic<int> writePos { 0 };
};

class SynthModule
{
public:
    SynthModule();
    virtual ~SynthModule();

    SynthModule (const SynthModule&) = delete;
    SynthModule& operator= (const SynthModule&) = delete;

    //==========================================================================
    // Lifecycle and per-block hooks.
    virtual void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    virtual void reset() {}
    virtual void beginBlock() {}
    virtual double getRequestedTempo() { return 0.0; }
    virtual void setTempo (double bpm) { tempo = bpm; }

    // Modulation behaviour.
    virtual bool hasAbsoluteOutputs() const { return false; }
    virtual bool hasAbsoluteValue() const { return true; }

    // Reroute buses.
    virtual int getBusNumber() const { return -1; }
    virtual bool isRerouteSend() const { return false; }

    virtual float getBendRange() const { return -1.0f; }
    virtual juce::String getSubtitle() const { return {}; }

    // MIDI generation and transformation.
    virtual bool producesMidi() const { return false; }
    virtual bool isMidiGenerator() const { return false; }
    virtual bool isPianoRoll() const { return false; }
    virtual void getNotes (double sr, int& noteOn, int& noteOff);
    virtual int generateMidi (double sr, MidiNoteEvent* out, int capacity);
    // A generator whose notes are known ahead tells how many of its next
    // generateMidi calls, one a sample, would hand out nothing (0: the next
    // one may hand out a note); the patch then runs those samples in one go
    // and skips them here. -1, the default: a note may come on any sample.
    virtual int quietSamplesAhead() const noexcept { return -1; }
    virtual void skipQuietSamples (int /*samples*/) noexcept {}
    virtual bool transformsMidi() const { return false; }
    virtual int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity);
    // The events one played or generated note may fan out into through
    // transformers: a chain of them may be 16 deep with 16 events a step.
    // Far past real patches (three chained chord cards of eight notes make
    // 584), and within what one sample can afford.
    static constexpr int maxGeneratedEventsPerInput = 4096;
    // Notes this transformer made that the patch left out past that bound
    // (counted on the audio thread). The card shows the count after its title.
    void countGeneratedNotesLeftOut (int notes) noexcept { generatedNotesLeftOut.fetch_add (notes, std::memory_order_relaxed); }
    int getGeneratedNotesLeftOut() const noexcept { return generatedNotesLeftOut.load (std::memory_order_relaxed); }
    juce::String getGeneratedNotesLeftOutText() const;
    virtual void allNotesOff() {}
    virtual int addHeldNote (int note) { return 0; }
    virtual int removeHeldNote (int note) { return 0; }
    virtual void clearHeldNotes() {}
    virtual bool acceptsMidi() const { return false; }
    virtual void handleMidi (const juce::MidiMessage&) {}
    // The patch's MIDI messages longer than a juce::MidiMessage holds in
    // place (system exclusive of more than 8 bytes) come here as their bytes
    // instead of through handleMidi: a MidiMessage of them would allocate on
    // the audio thread. A module that passes MIDI on takes them here as well.
    static constexpr int inlineMidiBytes = (int) sizeof (juce::uint8*);
    virtual void handleLongMidi (const juce::uint8* /*data*/, int /*numBytes*/) {}

    // Voices: 0 global, 1 per voice, 2 either (takes the mode of what feeds it).
    virtual int getVoiceMode() const { return 0; }
    // A voice-mode-1 module that runs once for the whole patch until a cable
    // ties it to a per-voice module (the LFOs).
    virtual bool followsWiredVoices() const { return false; }
    virtual bool wantsActiveInputCount() const { return false; }
    virtual void setActiveInputCount (int active, int total) {}

    // Processing. `in` has max(1, inputs) frames, `out` max(1, outputs).
    virtual void process (const StereoFrame* in, StereoFrame* out);
    virtual void processVoice (int voice, const StereoFrame* in, StereoFrame* out);

    //==========================================================================
    // Every active voice of one sample in one call, used for a node whose
    // parameters no modulation link changes from voice to voice. `voices`
    // lists them in processing order; voice k reads in[k * inStride] onwards
    // and writes row voices[k] of `out`, outStride frames a row. The default
    // runs processVoice for each with the controllers' current voice set.
    virtual void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                                int outStride);

    // A run of samples of every voice, for a node the engine runs ahead of the
    // rest of the patch: sample s of voice k reads in + s * inSampleStride +
    // k * inStride onwards and writes out + s * outSampleStride +
    // voices[k] * outStride. The default runs processVoices sample by sample.
    struct VoiceBlock
    {
        const int* voices = nullptr;
        int count = 0;
        const StereoFrame* in = nullptr;
        int inStride = 0, inSampleStride = 0;
        StereoFrame* out = nullptr;
        int outStride = 0, outSampleStride = 0;
        int numSamples = 0;
    };
    virtual void processVoiceBlock (const VoiceBlock& block);
    // One sample of processVoices as a block, for a type whose block loop
    // serves both.
    static VoiceBlock oneSample (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                                 int outStride) noexcept
    {
        VoiceBlock b;
        b.voices = voices;
        b.count = count;
        b.in = in;
        b.inStride = inStride;
        b.out = out;
        b.outStride = outStride;
        b.numSamples = 1;
        return b;
    }

    // True when the voices depend on nothing but the inputs, the knobs, the
    // notes and the MIDI controllers, so that a run of samples between two
    // MIDI events may be worked out ahead of the other modules.
    virtual bool runsInSubBlocks() const { return false; }
    //==========================================================================
    virtual void noteOn (int voice, int note, bool retrigger) {}
    virtual void setVelocity (int voice, float velocity) {}
    virtual void noteOff (int voice) {}
    virtual void resetVoice (int voice) {}
    virtual int getGlobalInputIndex() const { return -1; }
    virtual void setGlobalInput (const StereoFrame&) {}
    virtual int getLatencySamples() const { return 0; }
    virtual double getReleaseSeconds() const { return 0.0; }
    virtual bool hasVoiceRelease() const { return false; }
    virtual bool isVoiceStillSounding (int voice) const { return false; }
    virtual bool takesNotesWhenGlobal() const { return false; }
    virtual bool sumsVoicesAtFullLevel() const { return false; }

    // Parameters: message thread. Non-finite values are refused and stored
    // values stay inside the parameter's range.
    virtual void setParameter (const juce::String& id, float value);

    // Host audio in and out.
    virtual bool isAudioInput() const { return false; }
    virtual void setAudioInput (float left, float right) {}
    virtual bool isAudioOutput() const { return false; }
    virtual void getAudioOutput (float& left, float& right) { left = right = 0.0f; }
    virtual bool takesUnwiredMidi (const ModuleInfo& typeInfo) const;
    virtual float getSoftClipAmount() const { return 0.0f; }

    // Audio carried inside the patch. Undo snapshots share the buffer a module
    // hands out: a module replaces its buffer whole, never edits it in place.
    virtual bool hasEmbeddedSample() const { return false; }
    virtual bool hasSampleToSave() const { return hasEmbeddedSample(); }
    virtual std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const;
    virtual void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate);

    // Card.
    virtual void buttonPressed (const juce::String& paramId) {}
    virtual std::unique_ptr<juce::Component> createExtraContentComponent() { return nullptr; }
    virtual int getExtraContentWidth() const { return 0; }
    virtual int getExtraContentHeight() const { return 0; }
    // Before the card is placed by its measured size: a module whose content
    // learns its size only once it is built (an instrument's own editor)
    // builds it once to learn it. Message thread.
    virtual void learnExtraContentSize() {}
    virtual bool getFilterResponse (const float* frequenciesHz, float* levelsDb, int count) { return false; }
    virtual juce::String getLinkedGroup() const { return {}; }

    // Module state beyond the parameters.
    virtual juce::String saveExtraState() const { return {}; }
    virtual void restoreExtraState (const juce::String&) {}

    // The same state as a leading part and the rest, prefix + payload being
    // the text itself. A card that keeps a long payload as it came (one text
    // that many cards of a load share, say) hands it on and takes it back
    // without joining it to its prefix, so the copies stay that one text.
    struct StateParts
    {
        juce::String prefix, payload;
        juce::String joined() const { return prefix.isEmpty() ? payload : prefix + payload; }
    };
    virtual StateParts saveExtraStateParts() const { return { {}, saveExtraState() }; }
    virtual void restoreExtraStateParts (const juce::String& prefix, const juce::String& payload)
    {
        restoreExtraState (prefix.isEmpty() ? payload : prefix + payload);
    }
    virtual double getMaxLoadSeconds() const { return 240.0; }

    // Host-parameter slot granted by the compile (DAW-Mod modules only).
    virtual void setHostParameterSlot (int slot) {}

    //==========================================================================
    int findParamIndex (const juce::String& id) const;
    float getKnobValue (const juce::String& id) const;
    int getNumParams() const noexcept { return (int) paramMin.size(); }

    // Effective value of parameter `index`, modulation included.
    float getParamValue (int index) const noexcept
    {
        const float m = modulation[(size_t) index];
        if (m == 0.0f)
            return knobs[(size_t) index];
        float v = knobs[(size_t) index] + m;
        if (! (v == v)) // non-finite modulation: the knob value alone
            v = knobs[(size_t) index];
        float r = paramMin[(size_t) index] > v ? paramMin[(size_t) index] : juce::jmin (paramMax[(size_t) index], v);
        if (stepped[(size_t) index])
            r = std::round (r);
        return r;
    }

    float getPitchBendSemitones() const noexcept;
    float getLegacyParamValue (const juce::String& id, float fallback) const;
    int getNumOutputFrames() const noexcept;
    int getNumInputFrames() const noexcept;

    // Voice slots of a global note-taker: sums processVoice of each slot in use.
    void renderVoiceSlots (const StereoFrame* in, StereoFrame* out);
    void clearVoiceSlots() noexcept;
    void releaseMappedVoice (int processorVoice) noexcept;

    void setScopeEnabled (bool enabled);
    void readScope (float* inputSide, float* outputSide, int count) const;
    void writeScope (float inputValue, float outputValue) noexcept;

    //==========================================================================
    // The ring is owned here and lives as long as the module; the audio thread
    // reaches it only through `publishedScope`, stored before the flag is set.
    std::atomic<bool> scopeEnabled { false };
    std::unique_ptr<ScopeRing> scopeRing;
    std::atomic<ScopeRing*> publishedScope { nullptr };
    double sampleRate = 44100.0;
    double tempo = 120.0;
    HostTransport transport;
    MidiControllerState* controllers = nullptr;
    const float* dawModValues = nullptr;
    ProcessorLinks* processorLinks = nullptr; // the owning processor's shared records
    juce::AudioPlayHead* playHead = nullptr;
    const ModuleInfo* info = nullptr;
    std::vector<float> knobs;
    std::vector<float> modulation;
    std::vector<float> paramMin, paramMax;
    std::vector<unsigned char> stepped;
    std::map<juce::String, float> legacyValues;
    int voicesParamIndex = -1;
    int outTrimParamIndex = -1;
    int glideParamIndex = -1;
    std::unordered_map<std::string, int> paramIndexById;
    bool inputConnected[maxConnectedInputs] = {};
    mutable juce::SpinLock sampleLock;
    std::shared_ptr<juce::AudioBuffer<float>> embeddedSample;
    double embeddedSampleRate = 44100.0;
    std::atomic<int> sampleVersion { 0 };
    std::atomic<int> generatedNotesLeftOut { 0 };
    std::unique_ptr<juce::FileChooser> fileChooser;
    int moduleVoice[maxVoices];
    bool voiceInUse[maxVoices] = {};
    bool voiceGate[maxVoices] = {};
    float voiceVelocity[maxVoices] = {};
    double releaseTimer[maxVoices] = {};
    int voiceSilence[maxVoices] = {};
    int heldSlotCount = 0;
    int nextSlot = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (SynthModule)
};

// Base of module types whose DSP state is all per voice: preparing or
// resetting clears every voice through resetVoice.
template <int voiceMode>
class PerVoiceStateModule : public SynthModule
{
public:
    int getVoiceMode() const override { return voiceMode; }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }
};

// Keeps the number of sounding voices of an oscillator within its "voices" limit.
class VoiceLimiter
{
public:
    VoiceLimiter() { reset(); }

    void reset() noexcept;
    void noteOn (int voice) noexcept;
    void noteOff (int voice) noexcept;
    void resetVoice (int voice) noexcept;
    void setVoiceCount (int limit) noexcept;
    // Unity for a voice that is not muted and not ramping: the common case
    // costs no call.
    float gain (int voice, double sampleRate) noexcept
    {
        return (! muted[voice] && gains[voice] == 1.0f) ? 1.0f : rampGain (voice, sampleRate);
    }

    bool isMuted (int voice) const noexcept { return muted[voice]; }

    // For the oscillators' voice protocol: a note-off only releases a held
    // voice, and a voice reset brings its gain back to unity.
    bool isHeld (int voice) const noexcept { return gated[voice]; }
    void restoreGain (int voice) noexcept { gains[voice] = 1.0f; }

private:
    float rampGain (int voice, double sampleRate) noexcept;

    juce::uint64 stamps[maxVoices] = {};
    juce::uint64 counter = 0;
    int limit = maxVoices;
    bool gated[maxVoices] = {}, releasing[maxVoices] = {}, releasedWhileMuted[maxVoices] = {}, muted[maxVoices] = {};
    float gains[maxVoices] = {};
};

// A 3 ms gate ramp per voice.
class VoiceFade
{
public:
    VoiceFade() { reset(); }

    void reset() noexcept;
    float next (int voice, bool bypass, float gainIfBypassed, double sampleRate) noexcept;

    float gains[maxVoices] = {};
    bool gates[maxVoices] = {};
    float levels[maxVoices] = {};
};

struct ExtraContentParamListener
{
    virtual ~ExtraContentParamListener() = default;
    std::function<void()> refreshAllControls;
    std::function<void()> refreshControlsExceptHeld;
};

//==============================================================================
// Drop targets inside a card's extra content (filter-family displays): the
// card asks which parameter a dropped modulation cable lands on, and where a
// drawn link to a parameter ends. Points are in the component's coordinates.
struct CustomParamCableTargets
{
    virtual ~CustomParamCableTargets() = default;

    // Id of the parameter whose target lies under the point; empty for none.
    virtual juce::String paramAt (juce::Point<int> position) = 0;

    // Where a cable to that parameter ends; a negative x means no target here.
    virtual juce::Point<int> positionOf (const juce::String& paramId) = 0;
};
//==============================================================================

struct TempoRequester
{
    virtual ~TempoRequester() = default;
    virtual double takeRequestedTempo() = 0;
};

} // namespace brimvale
