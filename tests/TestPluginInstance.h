#pragma once

// A plug-in instance for the external plug-in module's tests, installed in
// place of a VST3 plug-in: no editor, one program, no state, MIDI in.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::test
{
struct TestPluginInstance : juce::AudioPluginInstance
{
    TestPluginInstance (const BusesProperties& buses, const juce::String& instanceName)
        : juce::AudioPluginInstance (buses), name (instanceName)
    {
    }

    // A stereo output and no input.
    explicit TestPluginInstance (const juce::String& instanceName)
        : TestPluginInstance (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true), instanceName)
    {
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = name; }
    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    using juce::AudioPluginInstance::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Its description as the module is handed it.
    juce::PluginDescription describe() const
    {
        juce::PluginDescription d;
        d.name = name;
        d.fileOrIdentifier = "/" + name.toLowerCase() + ".vst3";
        return d;
    }

    const juce::String name;
};
} // namespace brimvale::test
