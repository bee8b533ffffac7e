#pragma once

// Choplet on the canvas as an ordinary module: "plugin.choplet.player" runs
// a private Choplet behind knobs and cables, with Load Sample, Re-Analyze and
// Export FLAC, and its waveform (the same display as the editor's) as the
// card's view. The loop travels as the module's embedded sample, the slices
// in its extra state.
//
// Threads: buttons, views, the converter and the sample operations on the
// message thread; the private processor renders on the audio thread.

#include "hosted/choplet/ChopletProcessor.h"
#include "hosting/KitSampleCard.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_choplet
{
const brimvale::plugins::HostedPluginInfo& getChopletPluginInfo();
ModuleInfo makeChopletPlayerInfo();

class ChopletPlayerModule : public brimvale::plugins::kit::SampleCardModule
{
public:
    ChopletPlayerModule();

    ChopletAudioProcessor* getChoplet() const noexcept;

    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 620; }
    int getExtraContentHeight() const override { return 190; }
    double getMaxLoadSeconds() const override { return ChopletAudioProcessor::maxLoadSeconds; }

    // The card's knob values (without cables) onto the processor's
    // parameters, so Re-Analyze and a new loop see what the card shows; each
    // counts as the value last sent, so a cable's value returns at the next
    // block.
    void pushKnobValues();

protected:
    juce::AudioProcessorValueTreeState* parameterTree() const override;

private:
    void beforeSampleReplaced() override { pushKnobValues(); }
};

brimvale::plugins::PatchPorts explodeChoplet (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                              juce::Point<int> origin);
} // namespace brvl_choplet
