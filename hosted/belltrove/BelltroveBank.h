#pragma once

// Belltrove on the canvas as one ordinary module, "plugin.belltrove.bank":
// a private Belltrove behind knobs and cables, buttons for its one-shot
// actions, the bells and bar editors as the card's view, and the wavetable
// as the module's embedded sample. Also the exchange through which the card
// keeps its wavetable in the patch, and the split of a card into the module.
//
// Threads: everything here on the message thread; the private processor
// renders on the audio thread through the kit base.

#include "engine/HostedPlugins.h"
#include "engine/ModuleInfo.h"
#include "hosting/KitInstanceModule.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_belltrove
{
class BelltroveAudioProcessor;

const brimvale::plugins::HostedPluginInfo& belltroveHostedInfo();
ModuleInfo belltroveBankModuleInfo();

class BelltroveBankModule : public brimvale::plugins::kit::InstanceModule
{
public:
    BelltroveBankModule();
    ~BelltroveBankModule() override;

    BelltroveAudioProcessor* getBelltrove() const noexcept;

    bool hasEmbeddedSample() const override;
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 760; }
    int getExtraContentHeight() const override { return 250; }

protected:
    juce::AudioProcessorValueTreeState* parameterTree() const override;

private:
    std::unique_ptr<juce::FileChooser> wavetableChooser;
};

// The wavetable as a one-channel buffer labelled 44100 Hz, or null.
std::shared_ptr<juce::AudioBuffer<float>> getBelltroveWavetableSample (juce::AudioProcessor& processor, double& rate);
// Installs a buffer's samples as the wavetable without applying Position.
void setBelltroveWavetableSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer,
                                  double rate);
brimvale::plugins::SampleExchange makeBelltroveSampleExchange();

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                             juce::AudioProcessor& hosted, juce::Point<int> origin);
} // namespace brvl_belltrove
