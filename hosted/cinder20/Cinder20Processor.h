/*
 * Declares the processor that ties the engine, the parameter tree, the program bank and the patch
 * cables together. The sound in force lives apart from the bank, in the parameters, programName,
 * cables and currentEffects, so editing it leaves the bank entry alone. Cables exist twice: a list
 * for the message thread, and a fixed array that cableLock guards and the audio thread reads.
 * Screen controls reach the audio thread through atomics.
 */
#pragma once

// Cinder20 as a processor: its parameters, engine, patch cables and bank.

#include "hosted/cinder20/Cinder20Engine.h"
#include "hosted/cinder20/Cinder20Programs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace brvl_cinder20
{
class Cinder20Processor : public juce::AudioProcessor, private juce::AsyncUpdater
{
public:
    Cinder20Processor();
    ~Cinder20Processor() override;

    const juce::String getName() const override { return "Cinder-20"; }
    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Reports at least one program even for an empty bank; index 0 then has an empty name and
    // choosing it does nothing.
    int getNumPrograms() override { return std::max (1, (int) bank.size()); }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Programs
    void applyProgram (const Cinder20Program& program);
    Cinder20Program captureProgram() const;
    void setFactoryBank();
    // The names of the outside plug-in's effects the sound in force keeps.
    juce::String getEffectsDescription() const;

    // The patch panel, message thread only.
    bool addCable (int a, int b, juce::String& message);
    void removeCable (int index);
    void clearCables();
    const std::vector<Cable>& getCables() const noexcept { return cables; }
    // May be empty. Whoever sets it must clear it before going away, since later cable changes
    // call whatever is stored here.
    std::function<void()> onCablesChanged;

    juce::AudioProcessorValueTreeState parameters;
    std::vector<Cinder20Program> bank;
    int currentProgram = 0;
    juce::String programName { "Init" }, bankName { "Cinder-20" };
    // Carried along with the sound and written back on saving; processBlock does not use it.
    juce::MemoryBlock currentEffects;
    juce::String lastFilePath;
    std::atomic<bool> screenSwitchDown { false };
    // Below zero means that the screen gives no wheel position; at the starting -1 the engine's
    // own wheel value is left alone.
    std::atomic<float> screenWheel { -1.0f };
    std::atomic<bool> highQuality { true };
    float uiScale = 1.0f;

    // For tests and benches: the engine the audio thread plays, and the lock
    // the cable hand-over takes (held, it stands for an edit in progress).
    Cinder20Engine& getEngine() noexcept { return engine; }
    juce::SpinLock& getCableLockForTests() noexcept { return cableLock; }

private:
    void cablesChanged();
    void handleAsyncUpdate() override;

    // Point into the parameter tree and stay valid as long as it does.
    std::array<std::atomic<float>*, numParameters> rawValues {};
    Cinder20Engine engine;
    std::vector<Cable> cables;
    // Fixed in size, so the hand-over under the lock allocates nothing.
    std::array<Cable, maxPlayedCables> audioCables {};
    int audioCableCount = 0;
    juce::SpinLock cableLock;
    std::atomic<int> cableGeneration { 0 };
    // Belongs to the audio side: the generation whose cables the engine now plays, or -1 to force
    // a rebuild.
    int appliedGeneration = -1;
    float lastScreenWheel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cinder20Processor)
};
} // namespace brvl_cinder20
