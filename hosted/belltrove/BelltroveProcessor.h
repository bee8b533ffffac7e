#pragma once

// Belltrove: up to 128 bells in series on the harmonics of a root, played
// from MIDI. The root follows the last held key; with more than one voice,
// keys pressed while others are held add stacks of their own, each with its
// envelope. Every bell's level and tuning can be set one by one, from an
// acoustic shape, by muting the even harmonics, or by scanning a wavetable.
//
// Threads: processBlock on the audio thread, which allocates and locks
// nothing: it designs a voice's bells only when something they depend on
// changed, plays a key's root at once and leaves writing the Root parameter
// to a timer on the message thread. The bell arrays are atomics written one
// element at a time from any thread; every write counts up a generation the
// audio thread watches. The wavetable store is replaced whole on the message
// thread and never read by the audio thread.

#include "engine/RealFft.h"
#include "modules/filter/FilterMath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace brvl_belltrove
{
constexpr int maxBells = 128;
constexpr int numVoices = 12;
constexpr int frameLength = 2048;
// The longest wavetable kept: 8192 frames.
constexpr int maxWavetableSamples = 16777216;
// A gain above this (a state's huge multiplier) is designed at it.
constexpr double maxBellGainDb = 60.0;

struct ShapePartial
{
    float ratio, level;
};
// Beam, Bell, Plate, Vibraphone, Marimba.
constexpr int numAcousticShapes = 5;
juce::StringArray acousticShapeNames();

// The per-harmonic levels of a loaded wavetable, made once and never changed.
struct WavetableStore
{
    std::vector<float> samples; // all of them, whole frames and the remainder
    std::vector<std::array<float, maxBells>> frameLevels;
    int frameCount = 0;
    juce::String name, path;
};

// Levels of harmonics 1 to 128 of one 2048-sample cycle, relative to the
// strongest of them (all 0 for silence).
void analyseWavetableFrame (const float* frame, float* levels);
void analyseWavetableFrame (brimvale::RealFft& fft, const float* frame, float* levels);

// A state's bell array: at most 128 comma-separated numbers, read without
// splitting the whole text; an empty token reads 0, one that is not a finite
// number 1. Returns the tokens read; `scanned`, when given, the bytes of
// text it went through.
int readBellMultipliers (const juce::String& text, std::array<std::atomic<float>, maxBells>& into,
                         size_t* scanned = nullptr);

class BelltroveAudioProcessor : public juce::AudioProcessor,
                                private juce::AudioProcessorValueTreeState::Listener,
                                private juce::Timer
{
public:
    BelltroveAudioProcessor();
    ~BelltroveAudioProcessor() override;

    const juce::String getName() const override { return "Belltrove"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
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
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState apvts;

    // Bell arrays; indices outside 0..127 read 1 (or unmuted) and write nothing.
    float getBellVolumeMultiplier (int i) const noexcept;
    void setBellVolumeMultiplier (int i, float v) noexcept; // clamped to 0..2
    float getBellFrequencyMultiplier (int i) const noexcept;
    void setBellFrequencyMultiplier (int i, float v) noexcept; // clamped to 0.5..2
    bool isBellMuted (int i) const noexcept;
    void setBellMuted (int i, bool muted) noexcept;
    bool isSquareWave() const noexcept { return squareWave.load(); }
    // Mutes (or unmutes) harmonics 2, 4, ..., 128, whatever they held.
    void setSquareWave (bool on) noexcept;
    void resetBellFrequencies() noexcept;
    void applyAcousticShape (int shape) noexcept;
    static const std::vector<ShapePartial>& getAcousticShapeTable (int shape);

    // What the root voice was last designed at, for the views.
    float getDisplayFrequency (int i) const noexcept { return displayFrequency[(size_t) (i & 127)].load(); }
    float getDisplayGainDb (int i) const noexcept { return displayGainDb[(size_t) (i & 127)].load(); }
    int getDisplayBellCount() const noexcept { return displayBellCount.load(); }

    // The root the root voice plays (Hz). A played key writes the Root
    // parameter in its block; the parameter's listeners (an open editor's
    // knob, the host) hear of it on the message thread, in
    // writeFollowedRoot, which a timer calls.
    float getPlayedRoot() const noexcept { return playedRoot.load(); }
    void writeFollowedRoot();
    // The frequency an extra voice plays (0 when it is free).
    float getExtraVoiceFrequency (int voice) const noexcept;
    int getNumSoundingExtraVoices() const noexcept;
    // Voice v's bell i as last designed (a pass-through when it is left out).
    brimvale::filtermath::BiquadCoefficients<float> getDesignedBell (int v, int i) const noexcept
    {
        return voices[(size_t) juce::jlimit (0, numVoices - 1, v)].coefficients[(size_t) (i & 127)];
    }
    // Designs of bell sets since construction (a measure for the tests).
    juce::uint32 getDesignCount() const noexcept { return designCount.load(); }

    // Wavetables (message thread). False (nothing changed) when the file is
    // not a readable sound of at least one 2048-sample frame.
    bool loadWavetableFile (const juce::File& file, bool apply);
    // The same from the bytes of a sound file.
    bool loadWavetableBytes (const void* data, size_t size, const juce::String& name, const juce::String& path,
                             bool apply);
    bool setWavetableData (const float* samples, int numSamples, const juce::String& name, const juce::String& path,
                           bool apply);
    void applyWavetablePosition (float position);
    std::shared_ptr<const WavetableStore> getWavetable() const;
    int getWavetableFrameCount() const noexcept { return wavetableFrameCount.load(); }
    // What the table loaders have done since construction: frames analysed
    // and bytes read from table files (a refused input adds nothing).
    struct WavetableWork
    {
        juce::int64 framesAnalysed = 0, fileBytesRead = 0;
    };
    WavetableWork getWavetableWork() const noexcept { return { framesAnalysed.load(), tableFileBytesRead.load() }; }
    juce::String getWavetableName() const;
    juce::String getWavetableFilePath() const;

    juce::AudioParameterFloat* rootParam = nullptr;

private:
    struct BellVoice
    {
        int note = -1;
        bool active = false;
        juce::uint32 stamp = 0;
        float frequency = 110.0f;
        juce::ADSR envelope;
        std::array<brimvale::filtermath::BiquadCoefficients<float>, maxBells> coefficients {};
        std::array<bool, maxBells> bypassed {};
        // What the bells were designed for; a change of any designs anew.
        struct Key
        {
            float frequency = -1.0f, level = 0.0f, lowpass = 0.0f, q = 0.0f;
            int count = 0;
            juce::uint32 generation = 0;
            double rate = 0.0;
            bool operator== (const Key& o) const noexcept
            {
                return frequency == o.frequency && level == o.level && lowpass == o.lowpass && q == o.q
                       && count == o.count && generation == o.generation && rate == o.rate;
            }
        } designed;
    };
    using State = brimvale::filtermath::BiquadState<float>;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    bool loadWavetableFromReader (juce::AudioFormatReader* reader, size_t size, const juce::String& name,
                                  const juce::String& path, bool apply);
    void writeScan (const WavetableStore& table, float position, int mode) noexcept;
    void scanOnAudioThread() noexcept;
    void markScanned() noexcept; // under storeLock
    void timerCallback() override;
    void bellArraysChanged() noexcept { bellGeneration.fetch_add (1); }

    void handleMidiMessage (const juce::uint8* data, int size);
    void setRootFromNote (float f, bool legato);
    void startExtraVoice (int note, float f);
    void releaseExtraVoices (int note);
    void updateVoiceFilters (int numSamples);
    void updateBellCoefficients (int v, float f);
    void renderChunk (float* const* channels, int numChannels, int start, int length, bool adsr, int count);
    struct Lane
    {
        int voice, channel;
    };
    template <int Registers>
    void runLanes (const Lane* lanes, int numLanes, float* const* channels, int start, int length, int count);
    void silenceExtraVoice (BellVoice& voice);
    void removeHeldNote (int note) noexcept;
    float polyphony() const noexcept;
    int polyphonyCount() const noexcept;
    int amountCount() const noexcept;
    juce::ADSR::Parameters envelopeParameters (bool adsr) const noexcept;
    bool adsrOn() const noexcept { return adsrParam->get(); }

    juce::AudioParameterFloat *levelParam = nullptr, *lowpassParam = nullptr, *qParam = nullptr,
                              *glideParam = nullptr, *attackParam = nullptr, *decayParam = nullptr,
                              *sustainParam = nullptr, *releaseParam = nullptr, *positionParam = nullptr;
    juce::AudioParameterInt *amountParam = nullptr, *polyphonyParam = nullptr;
    juce::AudioParameterBool* adsrParam = nullptr;
    juce::AudioParameterChoice* modeParam = nullptr;

    std::array<std::atomic<float>, maxBells> bellVolumeMultipliers, bellFrequencyMultipliers;
    std::array<std::atomic<bool>, maxBells> bellManualMutes;
    std::atomic<bool> squareWave { false };
    std::atomic<juce::uint32> bellGeneration { 1 };

    std::array<std::atomic<float>, maxBells> displayFrequency, displayGainDb;
    std::atomic<int> displayBellCount { 64 };

    std::array<BellVoice, numVoices> voices;
    // [voice][channel][bell]
    std::vector<std::array<std::array<State, maxBells>, 2>> bellStates;
    int preparedChannels = 2;
    juce::uint32 noteCounter = 0;
    double sampleRate = 44100.0;
    std::array<int, 128> heldNotes {};
    int numHeldNotes = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> rootGlide, outputNormaliser;
    float lastRoot = 110.0f;      // the root the voice update last settled on
    float lastParamRoot = 110.0f; // the Root parameter as the last block saw it
    std::atomic<float> playedRoot { 110.0f };
    // Set when the audio thread has written Root and its listeners are yet
    // to hear of it.
    std::atomic<bool> rootToTell { false };
    std::atomic<juce::uint32> designCount { 0 };
    std::array<std::atomic<float>, numVoices> extraFrequency {};

    // Per chunk of at most 32 samples.
    static constexpr int chunk = 32;
    std::array<std::array<float, chunk>, numVoices> envelopeValues {};
    std::array<float, chunk> mixGain {};
    std::array<std::array<float, chunk>, 2> mixed {};

    mutable juce::CriticalSection storeLock;
    std::shared_ptr<const WavetableStore> store;
    std::atomic<int> wavetableFrameCount { 0 };
    std::atomic<juce::int64> framesAnalysed { 0 }, tableFileBytesRead { 0 };
    // The Position and Mode the bells were last scanned at (or restored for).
    std::atomic<float> scannedPosition { 0.0f };
    std::atomic<int> scannedMode { 0 };
    juce::String wavetableName;
    juce::String wavetableFilePath; // also the text of a saved path whose file is not here

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BelltroveAudioProcessor)
};
} // namespace brvl_belltrove
