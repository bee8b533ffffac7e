#pragma once

// Dholari as stage modules: one module per drum ("plugin.dholari.bayan",
// "plugin.dholari.dayan") that plays its half of every bol arriving at its
// Midi In and rings with the other drum through Couple In, and the output
// stage ("plugin.dholari.output"): placement, oversampled saturation,
// widener and level. The split of a card builds and wires the three.
//
// Threads: descriptors, factories and the split on the message thread;
// prepare runs before processing, never during it; handleMidi and process on
// the audio thread without allocating.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/dholari/DholariDrum.h"

class BrimvaleZuzaderAudioProcessor;

namespace brvl_dholari
{
ModuleInfo dholariBayanModuleInfo();
ModuleInfo dholariDayanModuleInfo();
ModuleInfo dholariOutputModuleInfo();

template <int drumKind>
class DholariDrumModule : public brimvale::SynthModule
{
public:
    DholariDrumModule();
    ~DholariDrumModule() override = default;

    void prepare (double newSampleRate) override;
    void reset() override;
    void allNotesOff() override { pendingStrokes.clear(); }
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& message) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    const DrumModel& getModel() const noexcept { return model; }
    const StrokeQueue& getWaitingStrokes() const noexcept { return pendingStrokes; }
    std::int64_t getSampleCounter() const noexcept { return sampleCounter; }

private:
    void pushParameters() noexcept;
    float effective (int index) const noexcept { return index >= 0 ? getParamValue (index) : 0.0f; }

    DrumModel model;
    StrokeQueue pendingStrokes;
    juce::Random random;
    std::int64_t sampleCounter = 0;
    int parameterCountdown = 0;
    int coefficientCountdown = 0;
    float coupleLevel = 0.0f;
};

class DholariBayanModule : public DholariDrumModule<bayanDrum>
{
};

class DholariDayanModule : public DholariDrumModule<dayanDrum>
{
};

class DholariOutputModule : public brimvale::SynthModule
{
public:
    ~DholariOutputModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    StereoWidener widener;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;
};

// The three modules run one sample at a time as the split wires them, each
// drum hearing the other's previous sample; for benches and tests.
struct DholariStageChain
{
    brimvale::SynthModule& bayan;
    brimvale::SynthModule& dayan;
    brimvale::SynthModule& output;
    StereoFrame lastBayan {}, lastDayan {};

    StereoFrame process() noexcept
    {
        StereoFrame bayanIn[2] = { {}, lastDayan }, dayanIn[2] = { {}, lastBayan }, out[1];
        bayan.process (bayanIn, &lastBayan);
        dayan.process (dayanIn, &lastDayan);
        StereoFrame outputIn[2] = { lastBayan, lastDayan };
        output.process (outputIn, out);
        return out[0];
    }
};

// Takes a Dholari card apart into the three modules at `at`.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_dholari
