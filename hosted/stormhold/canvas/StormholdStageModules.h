#pragma once

// Stormhold on the canvas as two stage modules that split the instrument
// where its voices enter the master section: "plugin.stormhold.voice" plays
// the voices from MIDI and sends the voice sum, the bypass bus and the
// modulation of the eight effect knobs; "plugin.stormhold.effects" runs the
// two effects, the EQ and the master volume over what it receives. Each runs
// a private processor in blocks of 32 samples, so each output lags its input
// by 32 samples; that block is not reported as latency. `explodeStormhold` turns
// a card's sound into a wired pair.
//
// Threads: as kit::InstanceModule (construction, preparation and state on
// the message thread; processing and MIDI on the audio thread).

#include "engine/HostedPlugins.h"
#include "hosting/KitInstanceModule.h"

#include <array>

namespace brvl_stormhold
{
class StormholdProcessor;

struct StormholdPartParam
{
    const char* id;
    const char* name;
    int row;
};

// The module parameters of the two parts, in card order.
const std::vector<StormholdPartParam>& stormholdVoiceParamTable();
const std::vector<StormholdPartParam>& stormholdEffectsParamTable();
ParamInfo makeStormholdParamInfo (const StormholdPartParam& row);

juce::String modFxPortId (int index);
const char* modFxPortName (int index);

ModuleInfo makeStormholdVoiceInfo();
ModuleInfo makeStormholdEffectsInfo();

class StormholdStageModule : public brimvale::plugins::kit::InstanceModule
{
public:
    explicit StormholdStageModule (int part);

    StormholdProcessor* getEngine() const noexcept;
    void prepare (double newSampleRate) override;

protected:
    juce::AudioProcessorValueTreeState* parameterTree() const override;

    const int part;
};

class StormholdVoiceModule : public StormholdStageModule
{
public:
    StormholdVoiceModule();

    void prepare (double newSampleRate) override;

protected:
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void afterSample (StereoFrame* out, int position) override;

private:
    std::array<float, blockSize> bypassLeft {}, bypassRight {};
    std::array<float, 8> knobModulation {};
    int bypassOutIndex = -1, firstModOutIndex = -1;
};

class StormholdEffectsModule : public StormholdStageModule
{
public:
    StormholdEffectsModule();

    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

protected:
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    std::array<float, blockSize> voiceLeft {}, voiceRight {}, bypassLeft {}, bypassRight {};
    std::array<float, 8> knobSums {};
    int position = 0;
    int busInIndex = -1, bypassInIndex = -1, firstModInIndex = -1;
};

// The patch converter: a voice module at `origin`, an effects module 1500
// units to its right, both given the sound of `source` and wired together.
brimvale::plugins::PatchPorts explodeStormhold (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                               juce::Point<int> origin);
} // namespace brvl_stormhold
