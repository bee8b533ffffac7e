#pragma once

// Grovelet on the canvas as an ordinary module: "plugin.grovelet.field" runs
// a private Grovelet whose parameters follow the card's knobs and cables; the
// two tempo locks are whole-step choices sent to it before every block. The
// pool travels with the patch as the module's embedded sample.
//
// Threads: the buttons, the chooser's callback, the converter and the sample
// operations on the message thread; beforeBlock on the audio thread.

#include "hosted/grovelet/GroveletProcessor.h"
#include "hosting/KitSampleCard.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_grovelet
{
const brimvale::plugins::HostedPluginInfo& getGroveletPluginInfo();
ModuleInfo makeGroveletFieldInfo();
juce::String poolViewText (int count);

class GroveletModule : public brimvale::plugins::kit::SampleCardModule
{
public:
    GroveletModule();

    GroveletAudioProcessor* getGrovelet() const noexcept;

    void prepare (double newSampleRate) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 26; }

protected:
    juce::String hostedParamId (const ParamInfo& param) const override;
    juce::AudioProcessorValueTreeState* parameterTree() const override;
    void beforeBlock() override;

private:
    int timeLockIndex = -1, delayLockIndex = -1;
};

brimvale::plugins::PatchPorts explodeGrovelet (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                               juce::Point<int> origin);
} // namespace brvl_grovelet
