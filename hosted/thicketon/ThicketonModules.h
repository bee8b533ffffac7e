#pragma once

// Thicketon's whole phaser as a canvas module: the same cascade, LFO and mix
// as the processor, sample by sample, with modulated parameters and the
// sweep position on LFO Out. The split of a card makes one of these.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/thicketon/ThicketonKernel.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_thicketon
{
ModuleInfo makeThicketonPhaserInfo();

class ThicketonPhaserModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    // The settings of this sample: modulated values, the shape and the stage
    // count rounded, the count held within 4..48.
    PhaserSettings readSettings() const noexcept;

private:
    PhaserChannelState left, right;
    StageSpread spread;
    int spreadStages = -1;
    float spreadDetune = -1.0f, spreadRange = -1.0f;
};

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_thicketon
