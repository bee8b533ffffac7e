#pragma once

// Truegain on the patch canvas: the whole utility as one stage module (what a
// split card becomes) and Align, the generic module with a fractional delay
// per channel of up to 200 ms.
//
// Threads: process on the audio thread; prepare and reset with processing
// stopped.

#include "engine/ModuleInfo.h"
#include "engine/SynthModule.h"
#include "engine/HostedPlugins.h"

#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_truegain
{
ModuleInfo truegainUtilityModuleInfo();
ModuleInfo truegainModuleInfo();

class TruegainUtilityModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    int getBufferLength() const noexcept { return bufferLength; }

private:
    std::vector<float> bufferLeft, bufferRight;
    int bufferLength = 1;
    int writePosition = 0;
};

class TruegainModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    int getLineLength() const noexcept { return (int) bufferLeft.size(); }

private:
    std::vector<float> bufferLeft, bufferRight;
    int writePosition = 0;
};

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_truegain
