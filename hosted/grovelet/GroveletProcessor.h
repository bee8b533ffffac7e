#pragma once

// Grovelet: every held key scatters samples picked at random from a pool of
// up to 128, each with a random rate, level and pan, optionally cut short and
// optionally sent into the voice's own echo. Released keys finish their
// current event and ring out through the echo for ten seconds.
//
// The pool is one immutable object: loading, emptying and restoring build a
// new one off the audio thread and swap it in under the callback lock (the
// cards only try that lock, so they render silence instead of waiting). Old
// pools, and the audio they hold, are freed on the message thread. A sample
// buffer is never edited once it is in a pool, so the concatenation handed to
// patches and undo steps is built once per pool and shared.
//
// Threads: processBlock on the audio thread (no allocation, no lock); loading,
// state and the sample exchange on the message thread; parameter values and
// the lock steps are atomics written from anywhere.

#include "engine/UntouchedZeros.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace brvl_grovelet
{
// What the editor's and the field card's Load dialogs offer.
inline constexpr const char* samplePatterns = "*.wav;*.aiff;*.aif;*.flac;*.ogg;*.mp3";

struct PoolSample
{
    std::shared_ptr<const juce::AudioBuffer<float>> buffer; // one or two channels, at least one frame
    double sampleRate = 44100.0;
    juce::String path;
    int frames() const noexcept { return buffer->getNumSamples(); }
};

struct PendingSample
{
    int frames = 0;
    int channels = 1;
    double rate = 44100.0;
    juce::String path;
};

class SamplePool
{
public:
    static constexpr int maxSamples = 128;
    // Frames of every sample of a pool together: what the carried audio (all
    // of them back to back, two channels) may hold in a patch, so a pool
    // that plays also reloads (by default 2^29 frames, three hours at 48 kHz).
    static juce::int64 maxTotalFrames();

    std::vector<PoolSample> samples;

    // All samples back to back in two channels (mono ones on both), built on
    // first use and then shared; null for an empty pool. Message thread.
    std::shared_ptr<const juce::AudioBuffer<float>> concatenated() const;

private:
    mutable std::mutex concatenationLock;
    mutable std::shared_ptr<const juce::AudioBuffer<float>> concatenation;
};

struct FieldVoice
{
    bool active = false, playing = false, released = false, echo = false;
    int note = -1;
    int sampleIndex = -1;
    double position = 0.0;
    double rate = 1.0;
    float gainL = 1.0f, gainR = 1.0f;
    int restLeft = 0;
    int cutLeft = -1;
    int fadeLength = 0, fadeLeft = 0;
    // Their pages are taken as the voice first writes them.
    brimvale::UntouchedZeros<float> echoLineL, echoLineR;
    int echoWritePos = 0;
    // Samples written into the echo lines since the reset (saturating at their
    // length): older contents are never heard, so a reset need not zero them.
    int echoWritten = 0;
    int tailLeft = 0;

    void reset() noexcept;
};

class GroveletAudioProcessor : public juce::AudioProcessor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numVoices = 24;

    GroveletAudioProcessor();
    ~GroveletAudioProcessor() override;

    const juce::String getName() const override { return "Grovelet"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    // Appends the readable regular files among `paths` while the pool has room.
    void loadSamples (const juce::StringArray& paths);
    // Appends one sound made elsewhere (held as it is, never written) while
    // the pool has room; `path` may be empty. False when it was not taken.
    bool addSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate, const juce::String& path);
    void clearSamples();
    std::shared_ptr<const juce::AudioBuffer<float>> getConcatenatedSamples() const;
    // Splits a concatenation by the descriptors of the last restored state.
    // False (and nothing changed) when the buffer cannot hold them.
    bool restoreFromConcatenated (const juce::AudioBuffer<float>& buffer);

    int getSampleCount() const noexcept { return sampleCount.load(); }
    // The samples the last load or added sound left out because the pool's
    // frames were full (message thread), and what the user is told of them.
    int getSamplesLeftOutByLastLoad() const noexcept { return samplesLeftOut; }
    static juce::String poolFullText (int samples);
    std::shared_ptr<const SamplePool> getPool() const;
    const std::vector<PendingSample>& getPendingSamples() const noexcept { return pendingSamples; }

    void setTempoLockSteps (int steps) noexcept { tempoLockSteps = steps; }
    void setDelayTempoLockSteps (int steps) noexcept { delayTempoLockSteps = steps; }
    int getTempoLockSteps() const noexcept { return tempoLockSteps.load(); }
    int getDelayTempoLockSteps() const noexcept { return delayTempoLockSteps.load(); }
    double getHostTempo() const noexcept { return hostTempo.load(); }

    // Engine views for tests and displays.
    const FieldVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }
    int cutLengthSamples() const noexcept;
    int echoDelaySamples() const noexcept;
    int echoLineLength() const noexcept { return (int) voices[0].echoLineL.size(); }
    void seedRandom (std::uint32_t seed) noexcept { random.seed (seed); }

private:
    struct Cached
    {
        std::atomic<float> pan { 0.0f }, rate { 1.0f }, vol { 1.0f }, panRnd { 0.0f }, rateRnd { 0.0f },
            volRnd { 0.0f }, skip { 0.0f }, time { 10.0f }, delayTime { 0.5f }, delayVol { 0.5f }, delayProb { 0.0f };
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // Takes every parameter's current value at the start of a block: cards
    // set values without telling listeners on the audio thread (they hear of
    // them later, on the message thread).
    void refreshCachedValues() noexcept;
    std::atomic<float>* cachedFor (const juce::String& id) noexcept;
    std::array<std::atomic<float>*, 11> cachedSlots() noexcept;

    // Swaps `next` in under the callback lock (all voices reset when asked);
    // the pool it replaces is freed after the lock is released.
    void installPool (std::shared_ptr<const SamplePool> next, bool resetVoices);
    // Appends to the current pool what fits (count and total size); true when
    // anything was added. Caller holds poolLock.
    bool appendToPool (std::vector<PoolSample> added);
    int samplesLeftOut = 0;

    void noteOn (int note) noexcept;
    void noteOff (int note) noexcept;
    void startNextEvent (FieldVoice& v) noexcept;
    void renderVoice (FieldVoice& v, int start, int count) noexcept;
    float randomUnit() noexcept;
    float randomBipolar() noexcept { return 2.0f * randomUnit() - 1.0f; }
    int uniformIndex (int n) noexcept;

    juce::AudioProcessorValueTreeState parameters;
    Cached cached;
    std::array<juce::AudioParameterFloat*, 11> parameterObjects {};
    std::atomic<int> tempoLockSteps { 0 }, delayTempoLockSteps { 0 };
    std::atomic<double> hostTempo { 120.0 };
    double sampleRate = 44100.0;
    std::mt19937 random;

    // The pool the message thread owns, and the one the audio thread reads
    // (the same object; swapped together under the callback lock).
    std::shared_ptr<const SamplePool> pool;
    const SamplePool* livePool = nullptr;
    std::atomic<int> sampleCount { 0 };
    mutable std::mutex poolLock; // serialises the message-thread writers and readers of `pool`
    std::vector<PendingSample> pendingSamples;

    juce::AudioBuffer<float> scratch;
    int preparedBlock = 0;
    std::array<FieldVoice, numVoices> voices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroveletAudioProcessor)
};

// The sample exchange of Grovelet's cards (the pool's audio in a patch).
std::shared_ptr<const juce::AudioBuffer<float>> getGroveletSamples (juce::AudioProcessor& processor, double& rate);
void setGroveletSamples (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate);
bool loadGroveletFile (juce::AudioProcessor& processor, const juce::File& file);

// "C", "0.50x", "Full", "25%" ...: the value texts of the editor's knobs.
juce::String formatKnobValue (const juce::String& parameterId, double value);
} // namespace brvl_grovelet
