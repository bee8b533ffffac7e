#pragma once

// Humtape's sections as patch modules: the hum, the tape hiss and the tape
// machine the input goes through (which adds what arrives at Hum/Noise In on
// top), and the split of a card into them. They run the processor's laws
// sample by sample on their effective values, with the harmonic levels and
// the noise bells updated every 32 samples.
//
// Threads: process on the audio thread; buttonPressed on the message thread,
// where it only sets knob values.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "modules/filter/FilterMath.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_humtape
{
ModuleInfo humtapeHumModuleInfo();
ModuleInfo humtapeNoiseModuleInfo();
ModuleInfo humtapeTapeInModuleInfo();

class HumtapeHumModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& paramId) override;

    float getHarmonicLevel (int k) const noexcept { return harmonicLevels[(size_t) k]; }

private:
    int index (const char* id) const { return findParamIndex (id); }

    int freqModeIndex = -1, volIndex = -1, panIndex = -1, stereoIndex = -1, driftIndex = -1, driftRateIndex = -1,
        driftDepthIndex = -1;
    std::array<int, 6> levelIndex {}, amountIndex {}, speedIndex {};
    double harmonicPhases[6] = {};
    double levelLfoPhases[6] = {};
    std::array<float, 6> harmonicLevels {};
    double humDriftPhase = 0.0;
    int updateCountdown = 0;
};

class HumtapeNoiseModule : public brimvale::SynthModule
{
public:
    HumtapeNoiseModule();
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& paramId) override;

    float getDesignedFrequency (int band) const noexcept { return bandSettingsCache[(size_t) band][0]; }
    const brimvale::filtermath::BiquadCoefficients<float>& getBand (int band) const noexcept
    {
        return bands[(size_t) band];
    }

private:
    std::array<int, 3> freqIndex {}, gainIndex {}, qIndex {};
    int volIndex = -1, panIndex = -1, stereoIndex = -1;
    std::array<brimvale::filtermath::BiquadCoefficients<float>, 3> bands {};
    std::array<brimvale::filtermath::BiquadState<float>, 3> left {}, right {};
    std::array<std::array<float, 3>, 3> bandSettingsCache {};
    int updateCountdown = 0;
    juce::Random noiseRandomLeft, noiseRandomRight;
};

class HumtapeTapeInModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    int getLineLength() const noexcept { return (int) delayLeft.size(); }

private:
    std::array<int, 11> indices {};
    std::vector<float> delayLeft, delayRight;
    int writePosition = 0;
    double tapeDriftPhase = 0.0, wobblePhase = 0.0;
};

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_humtape
