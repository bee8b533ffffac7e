#pragma once

// Pinecrest: two complete synthesizer engines behind the parameter "engine".
// NATIVE is PineSynth followed by a stereo chorus and a width stage; ORIGINAL
// is the modelled engine, driven sample-accurately from MIDI. Only the
// selected engine runs in a block; the other stands still. A new processor
// starts on ORIGINAL with the factory program "Liquid Bass".
//
// The state is the value-tree state's tree ("Pinecrest": one "PARAM" per
// parameter, "patchName", "origPresetIndex", the "WAVETABLE" children of the
// four user slots) in JUCE's binary XML, with the two theme colours.
//
// Threads: construction, prepareToPlay, state, presets and the wavetable
// slots on the message thread; processBlock on the audio thread, which only
// tries the wavetable lock once per native block and never frees a table.

#include "hosted/pinecrest/engine/PineSynth.h"
#include "hosted/pinecrest/engine/PinecrestOriginalEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_pinecrest
{
using PineWaveSlots = std::array<Wavetable::Ptr, 4>;

class PinecrestAudioProcessor : public juce::AudioProcessor
{
public:
    PinecrestAudioProcessor();
    ~PinecrestAudioProcessor() override;

    const juce::String getName() const override { return "Pinecrest"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // Two seconds, whatever either engine is set to.
    double getTailLengthSeconds() const override;
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // False, changing nothing, for bytes that are not a Pinecrest state.
    bool tryRestoreState (const void* data, int sizeInBytes);

    static juce::String getPatchName (juce::AudioProcessorValueTreeState& state);
    static void setPatchName (juce::AudioProcessorValueTreeState& state, const juce::String& name);

    // Publishes a slot's live table (message thread).
    void setWavetableSlot (int slot, Wavetable::Ptr table);
    // Records `table` as the slot's "WAVETABLE" child, in place of any other,
    // and publishes it.
    void storeWavetable (int slot, Wavetable::Ptr table);
    void clearWavetable (int slot);
    juce::String getWavetableName (int slot) const;
    // An audio file as the slot's wavetable: empty, or why not (nothing changes).
    juce::String loadWavetable (int slot, const juce::File& file, int frameSize);
    void restoreWavetablesFromState();

    bool isOriginalSelected() const noexcept { return engineValue != nullptr && engineValue->load() > 0.5f; }
    int getCurrentEngine() const noexcept { return currentEngine; }
    int getScratchSize() const noexcept { return (int) scratch.size(); }
    int getChorusLineLength() const noexcept { return (int) chorusLineL.size(); }
    int getNumRetiredWavetables() const noexcept { return retiredWavetables.size(); }

    juce::uint32 uiThemeGrey = 0xffcdd2da;
    juce::uint32 uiThemeBlue = 0xff3ab0ff;
    juce::AudioProcessorValueTreeState state;
    PinecrestOriginalEngine original;
    OriginalParamRefs originalRefs;
    PineSynth synth;

private:
    void removeWavetableChildren (int slot);
    struct NativeRefs
    {
        using Ref = std::atomic<float>*;
        Ref waves[4] {}, octaves[4] {}, wtPos[4] {};
        Ref morph1 {}, morph2 {}, detune1 {}, detune2 {}, pitch1 {}, pitch2 {}, oscMix {}, drive {}, fm {}, noise {},
            ringmod {}, unison {}, tune {}, analog {}, filterFm {}, filterFmSource {}, glide {}, filterType {},
            resCurve {}, cutoff {}, resonance {}, filterDepth {}, filterEnv[5] {}, ampEnv[5] {}, volume {}, velocity {},
            spread {}, voiceMode {}, chorusWet {}, chorusTime {}, chorusRate {};
        Ref matrixSource[11] {}, matrixAmount[11] {}, matrixDest[11] {};
        Ref lfoWave[3] {}, lfoRate[3] {}, lfoSync[3] {}, lfoAttack[3] {}, lfoMode[3] {};
        Ref bendRange {};
    };

    void bindNativeRefs();
    void processNativeBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void updateNativeVoices();
    void updateModState (int numSamples);
    void processOriginalBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderOriginalRange (float* left, float* right, bool rightIsScratch, int from, int to) noexcept;

    std::atomic<float>* engineValue = nullptr;
    int currentEngine = -1;
    std::vector<float> scratch;

    juce::CriticalSection wavetableLock;
    PineWaveSlots pendingWavetables, activeWavetables;
    juce::ReferenceCountedArray<Wavetable> retiredWavetables;

    std::vector<float> chorusLineL, chorusLineR;
    float chorusSampleRate = 44100.0f;
    float chorusPhase = 0.0f;
    float chorusIncrement = 0.01f;
    float chorusDelay = 310.0f;
    float chorusWet = 0.0f;
    int chorusWrite = 0;

    PineModState modState;
    NativeRefs native;
    double syncBeats[numSyncDivisions] {};
    double lfoSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinecrestAudioProcessor)
};

// The state without the theme colours, as JUCE's binary XML.
void stateToBinary (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& dest);

// What a ".pcpreset", ".fxp" or ".fxb" file holds, applied to `processor`:
// an empty text on success, else why not (the processor stays as it was).
// Only a regular file of at most 64 MB is read.
juce::String loadPinecrestPresetFile (PinecrestAudioProcessor& processor, const juce::File& file);
} // namespace brvl_pinecrest
