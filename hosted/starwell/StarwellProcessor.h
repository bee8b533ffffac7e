#pragma once

// The processor of the hosted synthesizer Starwell: its parameter state, the
// engine, the on-screen keyboard state and the patch name; host state and
// ".starwell" patch files.
//
// Threads: state, files and names on the message thread (or the host's state
// thread); processBlock on the audio thread, which reads the parameters
// through the engine's pointer table and never allocates or locks (except the
// keyboard state's own short lock).

#include "hosted/starwell/StarwellEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace brvl_starwell::starwell
{
class StarwellProcessor : public juce::AudioProcessor
{
public:
    // A patch is about 30 kB; larger states and files are refused.
    static constexpr size_t maxStateBytes = 4u << 20;

    StarwellProcessor();
    ~StarwellProcessor() override;

    const juce::String getName() const override { return "Starwell"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return getPatchName(); }
    void changeProgramName (int, const juce::String& name) override { setPatchName (name); }
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void setPatchName (const juce::String& name);
    juce::String getPatchName() const;
    bool loadPatchFile (const juce::File& file);
    bool savePatchFile (const juce::File& file);
    // Writes the patch under `name` (the current name when empty) without
    // taking the file's name, and names the patch so.
    bool writePatchFile (const juce::File& file, const juce::String& name);

    // Called after the patch name or the whole state changed, on that thread.
    void setOnPatchChanged (std::function<void()> callback);

    StarwellEngine& getEngine() noexcept { return engine; }

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    std::atomic<float> editorModWheel { 0.0f };

private:
    std::unique_ptr<juce::XmlElement> createStateXml();
    bool applyStateXml (juce::XmlElement& xml, const juce::String* nameOverride);
    void notifyPatchChanged();

    StarwellEngine engine;
    juce::String patchName { "Init" };
    mutable juce::SpinLock nameLock;
    juce::SpinLock callbackLock;
    std::function<void()> onPatchChanged;
    bool wasPlaying = false;
    float lastSentModWheel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StarwellProcessor)
};
} // namespace brvl_starwell::starwell
