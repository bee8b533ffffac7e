#pragma once

// The common frame of a hosted effect whose whole state is its parameter
// tree: one stereo input and output bus (mono allowed when both match), no
// MIDI, no programs, no tail, and the state saved and restored through
// ParameterStateRestore (bounded parse, exact root, no non-finite values,
// parameters a state leaves out keep their values unless the subclass asks
// for their defaults). A subclass gives its tree, its processing and its
// editor.
//
// Threads: as juce::AudioProcessor.

#include "hosting/ParameterStateRestore.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::plugins
{
class ParameterTreeEffect : public juce::AudioProcessor
{
public:
    explicit ParameterTreeEffect (LeftOutParameters leftOutOnRestore = LeftOutParameters::keepValue)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          leftOut (leftOutOnRestore)
    {
    }

    virtual juce::AudioProcessorValueTreeState& getParameterTree() noexcept = 0;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto out = layouts.getMainOutputChannelSet();
        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;
        return layouts.getMainInputChannelSet() == out;
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        saveParameterState (getParameterTree(), destData);
    }
    void setStateInformation (const void* data, int sizeInBytes) override
    {
        restoreParameterState (getParameterTree(), data, sizeInBytes, leftOut);
    }

protected:
    // Clears the output channels that have no input channel.
    void clearUnusedOutputs (juce::AudioBuffer<float>& buffer) const
    {
        for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels() && c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, buffer.getNumSamples());
    }

private:
    const LeftOutParameters leftOut;
};
} // namespace brimvale::plugins
