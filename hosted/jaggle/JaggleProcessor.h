#pragma once

// Jaggle: a sixteen-voice synthesizer that folds every frequency around a
// chosen Nyquist limit instead of preventing aliasing, with one loaded sample
// for its sample modes.
//
// Threads: processBlock on the audio thread; the sample operations, the file
// chooser, the state calls and the editor on the message thread. The sample
// reaches the audio thread through a hand-off that the audio thread tries
// once per block and never waits for; a sample it lets go of is freed on the
// message thread.

#include "hosted/jaggle/JaggleOscillator.h"
#include "hosting/StealingSynthesiser.h"
#include "modules/osc/TableHandoff.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace brvl_jaggle
{
constexpr int numVoices = 16;
constexpr double maxSampleSeconds = 60.0;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
const juce::StringArray& modeNames();

class JaggleAudioProcessor;

// The parameters as the voices play them, read once per block; a value that
// is not a finite number plays as its default.
struct BlockSettings
{
    ChainSettings chain;
    float volume = 0.3f;
    float transpose = 0.0f;
    float glideMs = 100.0f;
    float attack = 0.01f, decay = 0.2f, sustain = 0.8f, release = 0.4f;
};

class JaggleSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class JaggleVoice : public juce::SynthesiserVoice
{
public:
    explicit JaggleVoice (const JaggleAudioProcessor& owner) : owner (owner) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<JaggleSound*> (sound) != nullptr;
    }
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    void setCurrentPlaybackSampleRate (double rate) override;

    const OscState& getOscState() const noexcept { return osc; }
    const juce::ADSR& getEnvelope() const noexcept { return envelope; }
    int getGlideSteps() const noexcept { return glideSteps; }

private:
    const JaggleAudioProcessor& owner;
    OscState osc;
    float velocity = 0.0f;
    double voiceSampleRate = 44100.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> transposeGlide;
    int glideSteps = 0;
    juce::ADSR envelope;
};

class JaggleAudioProcessor : public juce::AudioProcessor
{
public:
    JaggleAudioProcessor();
    ~JaggleAudioProcessor() override;

    const juce::String getName() const override { return "Jaggle"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    //==========================================================================
    // The sample (message thread).
    // The current sample (null for none) and its recorded rate (44100 for none).
    std::shared_ptr<juce::AudioBuffer<float>> getSample (double& sourceRate);
    // Takes the buffer's first channel and its rate (44100 for a rate that is
    // not above 0). False, keeping the current sample, for a buffer without
    // audio.
    bool setSample (std::shared_ptr<juce::AudioBuffer<float>> buffer, double sourceRate);
    // Decodes a regular file's first 60 seconds, first channel. On failure
    // the current sample stays and the text says why; empty on success.
    juce::String loadSample (const juce::File& file);
    // "Select a Wave file...": a picked file becomes the sample; a file that
    // does not load keeps the sample there was and says why.
    void openSampleChooser();
    // Frees the samples the audio thread has let go of.
    void collectRetiredSamples() { samples.collectRetired(); }
    size_t getNumRetiredSamples() const noexcept { return samples.getNumRetired(); }

    //==========================================================================
    // Audio thread: what the voices read during a block.
    const BlockSettings& getBlockSettings() const noexcept { return block; }
    const SampleView& getSampleView() const noexcept { return view; }

    juce::Synthesiser& getSynth() noexcept { return synth; }

private:
    struct Sample
    {
        std::shared_ptr<juce::AudioBuffer<float>> buffer;
        double rate = 44100.0;
    };

    void readBlockSettings() noexcept;

    juce::AudioProcessorValueTreeState parameters;
    brimvale::TableHandoff<Sample> samples;
    brimvale::plugins::StealingSynthesiser synth;
    std::unique_ptr<juce::FileChooser> fileChooser;

    BlockSettings block;
    SampleView view;
    const Sample* viewOf = nullptr;
    double currentRate = 44100.0;

    struct Raw
    {
        std::atomic<float>* value = nullptr;
        float fallback = 0.0f;
        float read() const noexcept
        {
            const float v = value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
            return std::isfinite (v) ? v : fallback;
        }
    };
    Raw attack, decay, sustain, release, fmAmount, fmRatio, masterVol, transpose, glideTime, mode, fold, srMode,
        nyquistLimit, bitDepth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JaggleAudioProcessor)
};
} // namespace brvl_jaggle
