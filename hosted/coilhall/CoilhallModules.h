#pragma once

// Coilhall's stages on the patch canvas: one spring coil with its own
// all-pass curve, and the output that levels the coils for their number on
// top of the dry signal. The split of a card rebuilds the ring with cables.
//
// Threads: process, prepare and reset on the audio thread (or with
// processing stopped); buttonPressed and the factory roll curves on the
// message thread, handed over at the coil's next update.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/coilhall/CoilhallEngine.h"
#include "modules/osc/TableHandoff.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_coilhall
{
ModuleInfo coilhallCoilModuleInfo();
ModuleInfo coilhallOutputModuleInfo();

class CoilhallCoilModule : public brimvale::SynthModule
{
public:
    CoilhallCoilModule();
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& paramId) override;

    // Message thread: a new curve, taken over at the next update.
    void rollCoilCurve();
    const AllpassCurve& getCurve() const noexcept { return allpassCurve; }
    const SpringCoil& getCoil() const noexcept { return springCoil; }

private:
    SpringCoil springCoil;
    AllpassCurve allpassCurve {};
    brimvale::TableHandoff<AllpassCurve> pendingCurve;
    int updateCountdown = 0;
};

class CoilhallOutputModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame* in, StereoFrame* out) override;
};

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_coilhall
