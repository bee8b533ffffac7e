#pragma once

// Fernhollow's processor: three slot populations under one climate, the
// habitat reverb, a MIDI gate and a soft-limited output. Parameters are read
// once per block through cached parameter pointers, so a card or automation
// write acts in the next block without a message loop. The audio thread
// takes no lock, allocates nothing and posts nothing: the day/night morph is
// handed over through an atomic and applied by a message-thread timer.

#include "hosted/fernhollow/engine/FernhollowClimate.h"
#include "hosted/fernhollow/engine/FernhollowModels.h"
#include "hosted/fernhollow/engine/FernhollowParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_fernhollow
{
class PresetStore;

struct SlotSettings
{
    int model = 0, phony = 0;
    std::array<float, 8> k {};
    float rate = 1.5f, phrase = 1, rhythm = 0, jitter = 0.25f, swing = 0, attack = 0.08f, decay = 0.35f;
    float duration = 0.5f;
    int population = 10;
    float spread = 0.6f, distance = 0.35f, diversity = 0.35f, synchrony = 0.3f, parallax = 0.5f, level = 0.8f,
          elevation = 0.15f;
    bool on = true, drawPitch = false, drawAmp = false;
    float drawDepth = 0.5f;
};

class FernhollowAudioProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    static constexpr int populationSize = 48;
    static constexpr int curvePoints = 64;

    FernhollowAudioProcessor();
    ~FernhollowAudioProcessor() override;

    const juce::String getName() const override { return "Fernhollow"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 4.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // The gated dry scene of the slots in `slotMask` (bit n: slot n) into the
    // first two channels of `buffer`, in sub-blocks of the prepared size.
    void renderSlots (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, unsigned slotMask);

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Message thread: nudges the slot's knobs, timing and placement by up to
    // `amount` (normalised) and restarts the populations.
    void randomizeSlot (int slot, float amount);

    // The unnormalised value, 0 for an unknown id.
    float parameterValue (const juce::String& id) const;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return state; }
    PresetStore& getPresetStore() noexcept { return *presets; }
    brimvale::plugins::DrawnCurve& pitchCurve (int slot) noexcept { return *pitchCurves[(size_t) slot]; }
    brimvale::plugins::DrawnCurve& ampCurve (int slot) noexcept { return *ampCurves[(size_t) slot]; }

    float slotPeak (int slot) const noexcept { return peakMeters[(size_t) slot].load(); }
    float slotSynchrony (int slot) const noexcept { return syncMeters[(size_t) slot].load(); }

    // The morph hand-over: the audio thread stores a time of day here; the
    // timer (or a caller on the message thread) applies it.
    void applyPendingMorph();
    void setMorphAvailable (bool available) noexcept { morphAvailable.store (available); }
    void requestPopulationRestart() noexcept { restartPopulation.store (true); }

    std::function<void()> onPresetChanged;
    std::atomic<float> externalTranspose { 1.0f };

    // What the gate and slots show, for the editor and for checks.
    float getPitchRatio() const noexcept { return pitchRatio; }
    float getVelocityGain() const noexcept { return velocityGain; }
    float getGateEnvelope() const noexcept { return gateEnvelope; }
    int getHeldCount() const noexcept { return heldCount; }
    const ModelContext& getSlotContext (int slot) const noexcept { return contexts[(size_t) slot]; }
    std::vector<Individual>& getPopulation (int slot) noexcept { return populations[(size_t) slot]; }
    const HabitatReverb& getHabitat() const noexcept { return habitat; }
    float getNicheFactor (int slot) const noexcept { return nicheFactor[(size_t) slot]; }

    // Restores a state document (the tree of parameters with its "CURVES"),
    // leaving out values that are not finite. False, and nothing changed,
    // for another document.
    bool restoreDocument (const juce::XmlElement& document);
    std::unique_ptr<juce::XmlElement> createDocument();

private:
    void timerCallback() override;
    void renderChunk (float* left, float* right, int numChannels, int n, const juce::MidiBuffer& midi, int midiStart,
                      unsigned slotMask);
    void readParameters();
    void runGate (const juce::MidiBuffer& midi, int start, int n);
    void prepareSlot (int slot);
    void reseedIndividual (int slot, Individual& ind);
    void rephasePopulation (int slot);
    void placeIndividual (int slot, Individual& ind, int i, int n);
    float renderSlot (int slot, float* left, float* right, int n);

    juce::AudioProcessorValueTreeState state;
    std::vector<juce::RangedAudioParameter*> slotParams[numSlots];
    std::vector<juce::RangedAudioParameter*> sceneParams;
    std::array<std::unique_ptr<brimvale::plugins::DrawnCurve>, numSlots> pitchCurves, ampCurves;
    std::array<std::atomic<float>, numSlots> peakMeters {}, syncMeters {};
    std::unique_ptr<PresetStore> presets;
    std::atomic<bool> restartPopulation { false };
    std::atomic<float> pendingMorph { -1.0f };
    std::atomic<bool> morphAvailable { false };
    float lastTimeOfDay = -1.0f;

    std::array<int, 128> noteVelocity {};
    int heldCount = 0, lastNote = 60;
    float gateEnvelope = 0.0f, gateTarget = 0.0f, velocityGain = 1.0f, pitchRatio = 1.0f;
    std::vector<float> gateBuffer;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;

    std::array<SlotSettings, numSlots> settings {};
    std::array<ModelContext, numSlots> contexts {};
    std::array<std::vector<Individual>, numSlots> populations;
    std::array<int, numSlots> reseedKey { -1, -1, -1 }, reseedPopulation { -1, -1, -1 };
    std::array<float, numSlots> nicheFactor { 1.0f, 1.0f, 1.0f };
    HabitatReverb habitat;
    WeatherGust gust;
    float rainLevel = 0.0f, weatherAmount = 0.0f, temperature = 22.0f, humidity = 0.5f, niche = 0.0f;
    juce::Random modelRng;
    juce::Random randomiserRng;
    juce::AudioBuffer<float> scratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputSmoother, widthSmoother;

    // Block-rate scene values.
    int midiMode = 1, midiRoot = 60;
    float midiAttack = 0.35f, midiRelease = 1.6f, midiVelocity = 0.4f, midiPitchAmount = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FernhollowAudioProcessor)
};
} // namespace brvl_fernhollow
