#pragma once

// Duskfold: Opaltone's chorus, delay, phaser and reverb in series as an
// effect of its own, one switch per unit and 29 parameters.
//
// Threads: the state and the editor on the message thread; prepareToPlay on
// the message thread while no block runs; processBlock on the audio thread,
// which reads the parameters through the value-tree state's atomics.

#include "engine/HostedPlugins.h"
#include "hosted/opaltone/fx/FxRack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace brvl_duskfold
{
// The units are Opaltone's, under the names this instrument uses for them.
namespace dsk83 = brvl_opaltone::opltfx;

// "ChorusRate" -> "chorusRate": Duskfold's ids are the rack's stems in lower camel case.
juce::String duskfoldId (const char* stem);

class DuskfoldAudioProcessor : public juce::AudioProcessor, public brimvale::plugins::FormerParameterOrder
{
public:
    DuskfoldAudioProcessor();
    ~DuskfoldAudioProcessor() override;

    // Files written before "Phaser Stages" came ahead of "Phaser Mix" have
    // the two at 19 and 20 the other way round.
    juce::String formerParameterId (int index) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Duskfold"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The rack in place over a stereo pair (mono hosts run it on a copy).
    void runRack (float* left, float* right, int count) noexcept { rack.process (left, right, count); }

    juce::AudioProcessorValueTreeState apvts;
    // Only the four units and their values are used; the chord unit stays idle.
    brvl_opaltone::FxRack rack;

private:
    std::vector<float> monoScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuskfoldAudioProcessor)
};
} // namespace brvl_duskfold
