#pragma once

// Loomtine on the canvas: "plugin.loomtine.osc", one oscillator bank played by
// a private Loomtine engine switched to a single bank, and
// "plugin.loomtine.output", which sums what is patched into it and clips it
// at 0 dB as the engine's last stage does; and the split of a Loomtine card
// into two banks and the output.
//
// Threads: construction and the split on the message thread; the modules'
// processing on the audio thread (the bank through its kit base).

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleInfo.h"
#include "hosting/KitInstanceModule.h"

namespace brvl_loomtine
{
ModuleInfo loomtineOscModuleInfo();
ModuleInfo loomtineOutputModuleInfo();

class LoomtineOscModule : public brimvale::plugins::kit::InstanceModule
{
public:
    LoomtineOscModule();

protected:
    juce::AudioProcessorValueTreeState* parameterTree() const override;
};

class LoomtineOutputModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame* in, StereoFrame* out) override;
};

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_loomtine
