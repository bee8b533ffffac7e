#pragma once

// Kestrel split into two stage modules on the canvas: "Kestrel - Voice" plays
// the voices from MIDI, "Kestrel - Effects" runs the delay and the reverb over
// any audio. Each runs a private processor in blocks of 32 samples.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosting/KitInstanceModule.h"

#include <array>
#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_kestrel
{
class KestrelProcessor;

struct KestrelParamRow
{
    int index;
    const char* name;
    int group;
};

const std::vector<KestrelParamRow>& kestrelVoiceParamRows();
const std::vector<KestrelParamRow>& kestrelEffectsParamRows();
ModuleInfo kestrelVoiceModuleInfo();
ModuleInfo kestrelEffectsModuleInfo();

class KestrelStageModule : public brimvale::plugins::kit::InstanceModule
{
public:
    KestrelProcessor* getKestrel() const noexcept;
    void prepare (double newSampleRate) override;

protected:
    explicit KestrelStageModule (int stageMode);
    // The module's tempo is the processor's tempo for the block; the
    // processor gets no play head, so it counts its beats itself.
    void beforeBlock() override;
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::AudioProcessorValueTreeState* parameterTree() const override;

    const int mode;
};

// All Notes Off and All Sound Off (controllers 123 and 120, any channel) do
// not reach the processor: the block that holds one first releases every voice
// and then plays the block's other events.
class KestrelVoiceModule : public KestrelStageModule
{
public:
    KestrelVoiceModule();

protected:
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    juce::MidiBuffer blockMidi;
};

// The effects run on blocks of 32 collected input samples, like the voice:
// the output trails the input by one block, which is not reported as latency.
class KestrelEffectsModule : public KestrelStageModule
{
public:
    KestrelEffectsModule();
    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

protected:
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    int inIndex = -1, position = 0;
    std::array<float, blockSize> inputLeft {}, inputRight {};
};

brimvale::plugins::PatchPorts buildKestrelModules (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                                   juce::Point<int> origin);
} // namespace brvl_kestrel
