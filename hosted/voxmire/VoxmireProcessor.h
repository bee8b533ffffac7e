#pragma once

// Voxmire as a hosted effect: the carrier on the main input, the voice on the
// "Modulator" bus (the carrier vocodes itself while that bus is off), the
// vocoder bank run once per host block, two drawn band curves (width and
// volume), and the band levels it publishes for the editor.
//
// Threads: processBlock on the audio thread. The message thread writes the
// curves point by point (relaxed atomics) and reads the band levels; the
// audio thread takes a copy of both curves at the start of each block. State
// calls may come from any thread the host uses and take only the parameter
// tree's own lock.

#include "hosted/voxmire/VoxmireEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace brvl_voxmire
{
// The largest preset or state this reads: a whole one is about 30 kB.
constexpr juce::int64 maxPresetBytes = 1 << 20;
constexpr juce::int64 maxStateBytes = 4 << 20;

class VoxmireAudioProcessor : public juce::AudioProcessor
{
public:
    VoxmireAudioProcessor();
    ~VoxmireAudioProcessor() override;

    const juce::String getName() const override { return "Voxmire"; }
    void prepareToPlay (double sampleRate, int maximumBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState apvts;

    // Curve points as stored: the engine clamps them where it uses them.
    float getBandWidth (int band) const noexcept;
    float getBandVolume (int band) const noexcept;
    void setBandWidth (int band, float value) noexcept;
    void setBandVolume (int band, float value) noexcept;

    // The mean envelope of each band over the last block (0 past the band count).
    float getBandLevel (int band) const noexcept;
    bool isAutoModeActive() const noexcept { return autoModeActive.load (std::memory_order_relaxed); }

    // The plain value of "numBands", truncated and held to 1..256.
    int getBandCount() const noexcept;

    // The editor's palette index (2 when the state has none, else 1..4) and
    // the band display's mode: kept in the state tree, and read from here so
    // that an editor never reads a tree another thread is replacing.
    int getPaletteIndex() const noexcept { return storedPalette.load(); }
    void setPaletteIndex (int index);
    bool getVolumeMode() const noexcept { return storedVolumeMode.load(); }
    void setVolumeMode (bool on);

    // Runs on the message thread after every restore that took a state. Set
    // and cleared by the editor; any thread may restore meanwhile.
    void setOnStateRestored (std::function<void()> callback);

    // The parameter tree with the palette and both curves, as states and
    // presets hold it. `paletteIndex` of 0 keeps what the tree has (2 when none).
    juce::ValueTree stateForSaving (int paletteIndex = 0);
    // Takes a tree read from a state or a preset: parameters (one the tree
    // leaves out takes its default, one that is not finite keeps its value),
    // curves (a point that is missing takes its default, one that is not
    // finite keeps its value) and the tree's other properties. Message thread
    // or host thread.
    void adoptTree (const juce::ValueTree& tree);

    const VoxmireEngine& getEngine() const noexcept { return engine; }

protected:
    // Audio thread: called before sample `index` of a block is made, ahead of
    // that sample's read of the volume curve; nothing happens here. A test
    // edits the curve through it between two samples of one block.
    virtual void sampleStarting (int index) noexcept { juce::ignoreUnused (index); }

private:
    float readParameter (std::atomic<float>* raw, float fallback) const noexcept;

    VoxmireEngine engine;
    std::atomic<float> bandwidthCurve[maxBands];
    std::atomic<float> bandVolumeCurve[maxBands];
    std::atomic<float> bandLevels[maxBands];
    std::atomic<bool> autoModeActive { false };
    std::atomic<int> storedPalette { 2 };
    std::atomic<bool> storedVolumeMode { false };
    float widthSnapshot[maxBands] {}, volumeSnapshot[maxBands] {};

    juce::SpinLock callbackLock;
    std::function<void()> onStateRestored;

    std::atomic<float>* numBandsRaw = nullptr;
    std::atomic<float>* attackRaw = nullptr;
    std::atomic<float>* releaseRaw = nullptr;
    std::atomic<float>* orderRaw = nullptr;
    std::atomic<float>* compressionRaw = nullptr;
    std::atomic<float>* dryWetRaw = nullptr;
    std::atomic<float>* gainRaw = nullptr;
    std::atomic<float>* freqStartRaw = nullptr;
    std::atomic<float>* freqEndRaw = nullptr;
    std::atomic<float>* normalizeRaw = nullptr;
    std::atomic<float>* widthRaw = nullptr;
    std::atomic<float>* chromaticRaw = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoxmireAudioProcessor)
};

// Reads the palette index a tree holds: 2 when missing, else held to 1..4.
int paletteIndexOf (const juce::ValueTree& tree);
} // namespace brvl_voxmire
