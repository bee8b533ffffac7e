// Feeds arbitrary text to the state readers of the hosting layer: a hosted
// card's "w=...;h=...;" text with its processor state, a kit stage module's
// processor state and a drawn curve. Each is saved again after the restore.
// A finding is a crash, a sanitizer report, a hang or runaway memory.

#include "hosting/CurveDisplay.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/KitInstanceModule.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct StateKeeper : juce::AudioProcessor
{
    juce::MemoryBlock state;
    const juce::String getName() const override { return "Fuzz"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    using juce::AudioProcessor::processBlock;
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
    void getStateInformation (juce::MemoryBlock& dest) override { dest = state; }
    void setStateInformation (const void* data, int size) override { state.replaceAll (data, (size_t) size); }
};

const brimvale::plugins::HostedPluginInfo& fuzzInfo()
{
    static const auto info = [] {
        auto i = brimvale::plugins::makeHostedPluginInfo ("coilhall");
        i.createProcessor = [] { return (juce::AudioProcessor*) new StateKeeper(); };
        return i;
    }();
    return info;
}

struct FuzzKit : brimvale::plugins::kit::InstanceModule
{
    FuzzKit() : brimvale::plugins::kit::InstanceModule ("fuzz.kit") {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::plugins::registerProcessorFactory ("fuzz.kit", [] { return (juce::AudioProcessor*) new StateKeeper(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    brimvale::plugins::HostedPluginModule card (fuzzInfo());
    card.restoreExtraState (text);
    card.restoreExtraState (card.saveExtraState());

    FuzzKit kit;
    kit.restoreExtraState (text);
    kit.restoreExtraState (kit.saveExtraState());

    brimvale::plugins::DrawnCurve curve (64, -1.0f, 1.0f, 0.0f);
    if (curve.restoreFromBase64 (text))
        curve.restoreFromBase64 (curve.toBase64());
    return 0;
}
