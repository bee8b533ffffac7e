#pragma once

// Lumaro as a JUCE processor: the synth base driven from processBlock in
// pieces of at most 128 samples, every engine control with a description
// published as a host parameter, and the plug-in state (the preset state
// plus the in-patch library, compact JSON and one zero byte).

#include "engine/HostedPlugins.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_lumaro
{
// One engine control as a host parameter; the normalised value maps
// linearly onto the control's range. Texts show the control as its
// displays do (curve, multiplier, offset and units, or its option name),
// and reading a text back is the exact inverse, clamped to the range.
class ValueBridge : public juce::AudioProcessorParameter
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        // Any thread the host sets parameters on.
        virtual void parameterChanged (const std::string& name, float value) = 0;
    };

    ValueBridge (const std::string& name, rozoz::Value* control);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumLength) const override;
    juce::String getLabel() const override { return {}; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;

    float toNormalised (float engineValue) const
    {
        return span != 0.0f ? (engineValue - details.minimum) / span : 0.0f;
    }
    float toEngine (float normalised) const;
    // The value as the displays show it (the curve, multiplier and offset
    // applied), and back.
    double toDisplay (float engineValue) const;
    float fromDisplay (double shown) const;
    void setListener (Listener* l) { listener = l; }
    bool isReentering() const { return reentry.load(); }
    void setReentry (bool r) { reentry.store (r); }
    const std::string& getControlName() const { return name; }
    const ValueDetails& getDetails() const { return details; }

private:
    std::string name;
    rozoz::Value* control;
    ValueDetails details;
    float span;
    Listener* listener = nullptr;
    // The host may set values on its audio thread while the interface
    // reports a change from the message thread.
    std::atomic<bool> reentry { false };
};

class SynthPlugin : public SynthBase,
                    public juce::AudioProcessor,
                    public ValueBridge::Listener,
                    public brimvale::plugins::StateRestoreReporter,
                    private juce::Timer
{
public:
    static constexpr const char* kCorruptedStateText = "There was an error open the preset. Preset file is corrupted.";
    static constexpr const char* kNewerStateText = "Preset was created with a newer version.";

    SynthPlugin();
    ~SynthPlugin() override;

    // SynthBase
    void beginChangeGesture (const std::string& name) override;
    void endChangeGesture (const std::string& name) override;
    void setValueNotifyHost (const std::string& name, float value) override;
    const juce::CriticalSection& getCriticalSection() override { return getCallbackLock(); }
    void pauseProcessing (bool pause) override { suspendProcessing (pause); }
    SynthGuiInterface* getGuiInterface() override;

    // ValueBridge::Listener
    void parameterChanged (const std::string& name, float value) override;

    // AudioProcessor
    const juce::String getName() const override { return "Lumaro"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    // The older per-channel queries some hosts still ask: channels are
    // named by their number from 1, and every channel is one of a pair.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    ValueBridge* getBridge (const std::string& name) const;
    double getLastHostTime() const { return lastHostTime; }
    // What the last restore could not apply, empty after a good one.
    juce::String getLastStateError() const override;
    // How often the state text was built (saves of an unchanged sound reuse it).
    int getStateBuildCount() const { return stateBuilds; }

private:
    void timerCallback() override { flushPendingChanges(); }
    nlohmann::json libraryToJson() const;
    // A state that is sound but past a bound of the library; what() says
    // which, in a plain sentence.
    struct StateRefused : std::runtime_error
    {
        explicit StateRefused (const juce::String& text) : std::runtime_error (text.toStdString()) {}
    };
    static bool libraryFromJson (const nlohmann::json& data, LumaroLibrary& library);
    void reportStateError (const juce::String& text);
    bool stateMatches (uint64_t counter, const std::vector<float>& values, const std::string& marks) const;

    ValueBridge* bypassParameter = nullptr;
    double lastHostTime = 0.0;
    // The tempo control's range as host tempos (its values are beats per second).
    juce::AudioPlayHead::CurrentPositionInfo hostPosition;
    std::map<std::string, ValueBridge*> bridges;

    // The last state written, reused while nothing changed (the undo check
    // asks for it four times a second): not the change counter, not a
    // control value and not an edit made in place (readEditMarks).
    juce::MemoryBlock cachedState;
    uint64_t cachedCounter = 0;
    std::vector<float> cachedValues, scratchValues;
    std::string cachedMarks, scratchMarks;
    bool cacheValid = false;
    // A restored block that could not be applied is saved back unchanged
    // until the sound is edited, so a bad load never overwrites the patch.
    juce::MemoryBlock unappliedState;
    uint64_t unappliedCounter = 0;
    std::vector<float> unappliedValues;
    std::string unappliedMarks;
    juce::String lastStateError;
    int stateBuilds = 0;
};
} // namespace brvl_lumaro
