#pragma once

// Frostmote on the canvas as an ordinary module: "plugin.frostmote.player"
// runs a private Frostmote behind knobs and cables, with Load Sound and
// Play / Stop, and its scrubbable waveform as the card's view. The sound is
// the module's embedded sample.
//
// Threads: buttons, views, the converter and the sample operations on the
// message thread; the private processor renders on the audio thread.

#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosting/KitSampleCard.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_frostmote
{
const brimvale::plugins::HostedPluginInfo& getFrostmotePluginInfo();
ModuleInfo makeFrostmotePlayerInfo();

class FrostmotePlayerModule : public brimvale::plugins::kit::SampleCardModule
{
public:
    FrostmotePlayerModule();

    FrostmoteAudioProcessor* getFrostmote() const noexcept;

    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 560; }
    int getExtraContentHeight() const override { return 150; }
};

brimvale::plugins::PatchPorts explodeFrostmote (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                juce::Point<int> origin);
} // namespace brvl_frostmote
