#pragma once

// A small hosted processor for the tests of the hosted tables, the card base
// and the patch operations on hosted cards, and a scoped card type that stands
// in for a sub-instrument's card while no real one is registered.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosting/HostedPluginModule.h"

#include <atomic>

namespace brimvale::test
{
struct TestHostedProcessor : juce::AudioProcessor, TempoRequester, plugins::LinkedGroupPlugin
{
    static std::atomic<int>& live()
    {
        static std::atomic<int> count { 0 };
        return count;
    }

    TestHostedProcessor() { ++live(); }
    ~TestHostedProcessor() override { --live(); }

    juce::String state { "fresh" };
    std::shared_ptr<juce::AudioBuffer<float>> sample;
    double sampleRateOfSample = 0.0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    double tempoRequest = 0.0;
    juce::String group;

    const juce::String getName() const override { return "Test Hosted"; }
    void prepareToPlay (double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }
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
    void getStateInformation (juce::MemoryBlock& dest) override { dest.replaceAll (state.toRawUTF8(), state.getNumBytesAsUTF8()); }
    void setStateInformation (const void* data, int size) override
    {
        lastStateBytes.replaceAll (data, (size_t) size);
        state = juce::String::fromUTF8 ((const char*) data, size);
    }
    juce::MemoryBlock lastStateBytes;

    double takeRequestedTempo() override { return std::exchange (tempoRequest, 0.0); }
    juce::String getLinkedGroup() const override { return group; }
};

// The sample exchange of TestHostedProcessor.
inline plugins::SampleExchange makeTestSampleExchange()
{
    plugins::SampleExchange exchange;
    exchange.get = [] (juce::AudioProcessor& p, double& rate) -> std::shared_ptr<const juce::AudioBuffer<float>> {
        auto& t = dynamic_cast<TestHostedProcessor&> (p);
        if (t.sample != nullptr)
            rate = t.sampleRateOfSample;
        return t.sample;
    };
    exchange.set = [] (juce::AudioProcessor& p, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate) {
        auto& t = dynamic_cast<TestHostedProcessor&> (p);
        t.sample = std::move (buffer);
        t.sampleRateOfSample = rate;
    };
    return exchange;
}

// Adds the card type "plugin." + id to the registry for one test, built the
// way a sub-instrument registers its card, over TestHostedProcessor. Create it
// before any processor and let it go after them: growing the registry moves
// its entries.
class ScopedHostedCardType
{
public:
    explicit ScopedHostedCardType (const juce::String& pluginId) : info (plugins::makeHostedPluginInfo (pluginId))
    {
        info.createProcessor = [] { return new TestHostedProcessor(); };
        auto& registry = getModuleRegistry();
        jassert (findModuleType (registry, info.typeId) == nullptr);
        size = registry.size();
        const auto* stable = &info;
        addModuleType (registry, plugins::makeHostedModuleInfo (info),
                       [stable] { return std::make_unique<plugins::HostedPluginModule> (*stable); });
    }

    ~ScopedHostedCardType()
    {
        auto& registry = getModuleRegistry();
        jassert (registry.size() == size + 1);
        registry.resize (size);
    }

    ScopedHostedCardType (const ScopedHostedCardType&) = delete;
    ScopedHostedCardType& operator= (const ScopedHostedCardType&) = delete;

    plugins::HostedPluginInfo info;

private:
    size_t size = 0;
};
} // namespace brimvale::test
