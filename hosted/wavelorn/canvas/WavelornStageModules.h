#pragma once

// Wavelorn split at the point where its voices enter its effects rack:
// "Wavelorn - Voice" plays the voices and hands out the seven effect
// modulation signals of its matrix, "Wavelorn - Effects" runs the effects
// rack on any signal. Each runs a private processor on the modelled engine in
// blocks of 32 samples, one block behind its inputs; that block is not
// reported as latency.
//
// Threads: as kit::InstanceModule (state and preparation on the message
// thread, the rest on the audio thread, which only tries the lock).

#include "engine/HostedPlugins.h"
#include "hosting/KitInstanceModule.h"

#include <array>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_wavelorn::wavelorn
{
class WavelornProcessor;

constexpr int numStageModulations = 7;
extern const char* const stageModulationPorts[numStageModulations];

// Module parameters are the processor's patch parameters under lowerCamelCase
// ids ("cutoff" drives "Cutoff").
juce::String stageParamId (const juce::String& processorId);
juce::String processorParamId (const juce::String& stageId);

ModuleInfo wavelornVoiceModuleInfo();
ModuleInfo wavelornEffectsModuleInfo();

class WavelornStageModule : public ::brimvale::plugins::kit::InstanceModule
{
public:
    WavelornProcessor* getWavelorn() const noexcept;
    // Puts the processor on the modelled engine (the stage split exists there only).
    void forceOriginalEngine();
    int getLatencySamples() const override { return 0; }
    void prepare (double newSampleRate) override;

    // The processor's state with the module's own knob values in place of
    // the values modulation pushed into it, so a modulated knob does not make
    // the saved state (and the undo history's signature) change every block.
    juce::String saveExtraState() const override;

protected:
    explicit WavelornStageModule (int stageMode);
    juce::String hostedParamId (const ParamInfo& param) const override { return processorParamId (param.id); }
    juce::AudioProcessorValueTreeState* parameterTree() const override;
    void afterStateRestored() override { forceOriginalEngine(); }

    const int mode;

};

class WavelornVoiceModule : public WavelornStageModule
{
public:
    WavelornVoiceModule();
    void prepare (double newSampleRate) override;

protected:
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void afterSample (StereoFrame* out, int position) override;

private:
    std::array<std::array<float, blockSize>, numStageModulations> staging {}, rings {};
    int firstModOut = -1;
};

class WavelornEffectsModule : public WavelornStageModule
{
public:
    WavelornEffectsModule();
    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

protected:
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    std::array<float, blockSize> busLeft {}, busRight {};
    std::array<std::array<float, blockSize>, numStageModulations> modIn {};
    int busIndex = -1, firstModIn = -1, position = 0;
};

::brimvale::plugins::PatchPorts explodeWavelornToPatch (BrimvaleZuzaderAudioProcessor& patch,
                                                         juce::AudioProcessor& source, juce::Point<int> origin);
// The card's state made ready for the modelled engine: a native patch is
// switched over and its master volume raised by 12 dB (clamped to +-24).
juce::MemoryBlock stateForOriginalEngine (const juce::MemoryBlock& state);

} // namespace brvl_wavelorn::wavelorn
