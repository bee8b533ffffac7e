#pragma once

// The Dholari card: the bayan and the dayan played by bols on the keys from
// note 60 up and by the editor's pads, coupled sympathetically, mixed to
// stereo, softly saturated at twice the rate, widened and levelled.
//
// Threads: processBlock on the audio thread (no allocation, no lock);
// prepareToPlay, state, editor and the pad operations on the message thread.
// Pad hits cross in a single-producer single-consumer FIFO, slides and hit
// levels as atomics.

#include "hosted/dholari/DholariDrum.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace brvl_dholari
{
// The processor's parameters, in the order they are created.
struct DholariParameterSpec
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
};
constexpr int numParameters = 20;
const std::array<DholariParameterSpec, numParameters>& parameterSpecs();

class DholariAudioProcessor : public juce::AudioProcessor
{
public:
    DholariAudioProcessor();
    ~DholariAudioProcessor() override;

    const juce::String getName() const override { return "DholariSynth"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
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

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Pads (message thread). A full FIFO drops the hit.
    void queuePadHit (int drum, float position, float velocity);
    void setSlide (bool dayan, float semitones) noexcept;
    float getSlide (bool dayan) const noexcept { return (dayan ? dayanSlide : bayanSlide).load(); }
    float getHitLevel (int drum) const noexcept { return (drum == bayanDrum ? bayanHitLevel : dayanHitLevel).load(); }

    // clamp (v, 0, 1) to the power of Vel Response.
    float shapeVelocity (float v) const noexcept;

    // For tests and the bench: the drums, the strokes waiting.
    const DrumModel& getDrum (int drum) const noexcept { return drum == bayanDrum ? bayan : dayan; }
    int getNumWaitingStrokes() const noexcept { return pendingStrokes.size(); }
    const StrokeQueue& getWaitingStrokes() const noexcept { return pendingStrokes; }
    std::int64_t getSampleCounter() const noexcept { return sampleCounter; }

    static constexpr size_t maxStateBytes = 1u << 20;

private:
    struct PadHit
    {
        int drum = bayanDrum;
        float position = 0.0f;
        float velocity = 1.0f;
    };
    static constexpr int padSlots = 128;

    float read (int index) const noexcept;
    juce::ValueTree inTreeOrder (const juce::ValueTree& tree) const;
    void takePadHits() noexcept;
    void handleMidi (const juce::MidiBuffer& midi) noexcept;
    void saturateInChunks (juce::AudioBuffer<float>& buffer, int numSamples, float drive) noexcept;

    std::atomic<float> bayanHitLevel { 0.0f }, dayanHitLevel { 0.0f };
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numParameters> raw {};
    double currentSampleRate = 48000.0;
    DrumModel bayan, dayan;
    juce::Random random;
    StrokeQueue pendingStrokes { processorWaitingStrokes };
    std::int64_t sampleCounter = 0;
    juce::AbstractFifo padHitFifo { padSlots };
    std::array<PadHit, padSlots> padHits {};
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int oversamplerBlock = 0;
    std::atomic<float> bayanSlide { 0.0f }, dayanSlide { 0.0f };
    float sympatheticLevel = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;
    StereoWidener widener;
    // The last wheel positions, held until the next message of each.
    float pitchWheelBend = 0.0f, modWheelBend = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DholariAudioProcessor)
};
} // namespace brvl_dholari
