#pragma once

// Harmonara: a hosted additive synthesizer of 16 voices. Every parameter or
// harmonic change, from any thread, only raises one flag; the audio thread
// consumes it at the start of the next block, computes each source's
// settings once and copies them into every voice before rendering.
//
// Threads: parameters and the harmonic model may be written from any thread
// (atomics only); the sound name is message-thread data behind a spin lock;
// voices, the formant curve and the gain ramp belong to the audio thread.

#include "hosted/harmonara/HarmonaraPresets.h"
#include "hosted/harmonara/HarmonaraVoice.h"
#include "hosting/StealingSynthesiser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace brvl_harmonara
{
// What one state or preset may hold; a full state is about 12 kB.
constexpr size_t maxStateBytes = (size_t) 4 << 20;
constexpr int numVoices = 16;

// The drawn spectrum's defaults: level 1/n on bus (n - 1) mod 4.
inline float defaultLevel (int index) noexcept
{
    return 1.0f / (float) (index + 1);
}
inline int defaultBus (int index) noexcept
{
    return index % numBuses;
}

class HarmonaraProcessor : public juce::AudioProcessor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    HarmonaraProcessor();
    ~HarmonaraProcessor() override;

    const juce::String getName() const override { return "Harmonara"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 9.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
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
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    // A parameter's plain value (a choice as its index); 0 for an unknown id.
    float getPlainValue (const juce::String& id) const;
    // Sets a plain value through the parameter's range; unknown ids are skipped.
    void setPlainValue (const juce::String& id, float plain);

    // Harmonic model. Levels are 0..1, buses 0..3; every write raises the
    // change flag.
    void setHarmonic (int source, int index, float level, int bus);
    void resetSource (int source);
    float getLevel (int source, int index) const noexcept { return levels[source][index].load(); }
    int getBus (int source, int index) const noexcept { return buses[source][index].load(); }
    juce::ValueTree harmonicsToTree() const;
    void harmonicsFromTree (const juce::ValueTree& tree);

    void setSoundName (const juce::String& name);
    juce::String getSoundName() const;
    int getSoundNameVersion() const noexcept { return soundNameVersion.load(); }

    // Sets "masterGain" from an offline test render of the current sound.
    void normaliseLoudness();

    PresetStore presetStore { *this };

    // Read by tests: the flag and the gain ramp's length in samples.
    bool isParameterPushPending() const noexcept { return parametersChanged.load(); }
    int getGainRampLength() const noexcept { return gainRampLength; }
    const FormantTable& getFormantTable() const noexcept { return formant; }
    HarmonaraVoice* getHarmonaraVoice (int index) { return dynamic_cast<HarmonaraVoice*> (synth.getVoice (index)); }
    int getFormantRebuildCount() const noexcept { return formantRebuilds; }

private:
    void parameterChanged (const juce::String&, float) override { parametersChanged.store (true); }
    void pushParameters() noexcept;
    void readSourceSettings (int source, SourceSettings& out) const noexcept;
    bool applyStateXml (juce::XmlElement& xml);

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> levels[numSources][numHarmonics];
    std::atomic<int> buses[numSources][numHarmonics];

    mutable juce::SpinLock nameLock;
    juce::String soundName { "Init" };
    std::atomic<int> soundNameVersion { 0 };

    std::atomic<float>* sourceValues[numSources][sourceParameterCount] {};
    std::atomic<float>* globalValues[globalParameterCount] {};
    std::atomic<float>* bandValues[numFormantBands][3] {};
    std::atomic<bool> parametersChanged { true };

    brimvale::plugins::StealingSynthesiser synth;
    FormantTable formant;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain;
    int gainRampLength = 0;
    int formantRebuilds = 0;
    SourceSettings pushed[numSources];

    friend class PresetStore;
};

// The offline render the loudness normaliser plays: 216 blocks of 512
// samples at 44.1 kHz; note 60 on at sample 0 and off at sample 88200.
constexpr int normaliserBlockSize = 512;
constexpr int normaliserRenderSamples = 110250;
constexpr int normaliserBlocks = (normaliserRenderSamples + normaliserBlockSize - 1) / normaliserBlockSize;
void fillNormaliserMidi (int block, juce::MidiBuffer& midi);
} // namespace brvl_harmonara
