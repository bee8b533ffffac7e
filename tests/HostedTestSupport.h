#pragma once

// A small hosted processor for the tests of the hosted tables, the card base
// and the patch operations on hosted cards, a scoped card type that stands in
// for a sub-instrument's card (in the place of the real one when that is
// built), and scopes that keep a sub-instrument's registrations or hide its
// card while a test runs.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosting/HostedPluginModule.h"

#include <atomic>
#include <optional>

namespace brimvale::test
{
// What every test processor answers the same way: no editor, one program,
// no tail, MIDI in.
struct PlainTestProcessor : juce::AudioProcessor
{
    using juce::AudioProcessor::AudioProcessor;
    const juce::String getName() const override { return "Plain"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
};

struct TestHostedProcessor : PlainTestProcessor, TempoRequester, plugins::LinkedGroupPlugin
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
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    using juce::AudioProcessor::processBlock;
    bool producesMidi() const override { return false; }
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

// A hosted processor for the block-running tests: buses as asked, input passed
// to output (scaled), MIDI in recorded, MIDI out and latency as set, and what
// each block saw kept for the test to read.
struct ProbeHostedProcessor : PlainTestProcessor
{
    using Buses = BusesProperties;
    explicit ProbeHostedProcessor (const BusesProperties& buses) : PlainTestProcessor (buses) {}

    static BusesProperties stereo()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    // Filled by the test: what the block writes.
    float gain = 1.0f;
    float forcedOutput = 0.0f; // added to channel 0 when not 0 (NaN tests)
    std::vector<std::pair<int, juce::MidiMessage>> midiToSend;
    std::function<void()> whileSettingState;

    // Read by the test.
    int blocks = 0;
    int lastBlockSize = 0;
    int lastBlockChannels = 0;
    std::vector<std::vector<float>> lastInput; // per channel, the block as it arrived
    std::vector<juce::AudioPlayHead::PositionInfo> positions;
    std::vector<juce::MidiMessage> received;
    juce::MemoryBlock state;
    int prepares = 0, releases = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    bool sideBusOnWhenPrepared = false; // the second input bus, at the last prepareToPlay

    const juce::String getName() const override { return "Probe"; }
    void prepareToPlay (double rate, int block) override
    {
        ++prepares;
        preparedRate = rate;
        preparedBlock = block;
        sideBusOnWhenPrepared = getBusCount (true) >= 2 && getBus (true, 1)->isEnabled();
    }
    void releaseResources() override { ++releases; }
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& midi) override
    {
        ++blocks;
        lastBlockSize = b.getNumSamples();
        lastBlockChannels = b.getNumChannels();
        lastInput.assign ((size_t) b.getNumChannels(), {});
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            lastInput[(size_t) ch].assign (b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
        if (auto* head = getPlayHead())
            if (auto pos = head->getPosition())
                positions.push_back (*pos);
        for (const auto meta : midi)
            if (received.size() < 4096)
                received.push_back (meta.getMessage());
        midi.clear();
        for (auto& [position, message] : midiToSend)
            midi.addEvent (message, position);
        b.applyGain (gain);
        if (forcedOutput != 0.0f && b.getNumChannels() > 0)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (0, i, forcedOutput);
    }
    using juce::AudioProcessor::processBlock;
    void getStateInformation (juce::MemoryBlock& dest) override { dest = state; }
    void setStateInformation (const void* data, int size) override
    {
        if (whileSettingState)
            whileSettingState();
        state.replaceAll (data, (size_t) size);
    }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    int countReceived (const std::function<bool (const juce::MidiMessage&)>& match) const
    {
        int n = 0;
        for (auto& m : received)
            n += match (m) ? 1 : 0;
        return n;
    }
};

// A 32-voice bank dump: one system exclusive message of 4,104 bytes.
inline juce::MidiMessage bankDumpMessage()
{
    std::vector<juce::uint8> data (4102);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (juce::uint8) (i & 0x7f);
    return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
}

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
    // A card type of that id exists while the object lives, playing the test
    // processor unless a factory is given. Where the sub-instrument's own card
    // is registered (the stand-in ids become real instruments in time), the
    // test's card takes its place and the real one comes back afterwards.
    explicit ScopedHostedCardType (const juce::String& pluginId, plugins::ProcessorFactory factory = {})
        : info (plugins::makeHostedPluginInfo (pluginId))
    {
        info.createProcessor = factory ? std::move (factory) : [] { return (juce::AudioProcessor*) new TestHostedProcessor(); };
        auto& registry = getModuleRegistry();
        const auto* stable = &info;
        ModuleFactory make = [stable] { return std::make_unique<plugins::HostedPluginModule> (*stable); };
        for (size_t i = 0; i < registry.size(); ++i)
            if (registry[i].info.id == info.typeId)
            {
                shadowed = std::move (registry[i]);
                shadowedIndex = i;
                registry[i] = ModuleTypeEntry { plugins::makeHostedModuleInfo (info), std::move (make) };
                return;
            }
        size = registry.size();
        addModuleType (registry, plugins::makeHostedModuleInfo (info), std::move (make));
    }

    ~ScopedHostedCardType()
    {
        auto& registry = getModuleRegistry();
        if (shadowed)
        {
            registry[shadowedIndex] = std::move (*shadowed);
            return;
        }
        jassert (registry.size() == size + 1);
        registry.resize (size);
    }

    ScopedHostedCardType (const ScopedHostedCardType&) = delete;
    ScopedHostedCardType& operator= (const ScopedHostedCardType&) = delete;

    plugins::HostedPluginInfo info;

private:
    size_t size = 0;
    std::optional<ModuleTypeEntry> shadowed;
    size_t shadowedIndex = 0;
};

// Keeps a sub-instrument's processor factory, converter and sample exchange
// while a test registers its own under the same id, and puts them back when it
// goes (an id that had none is left with empty ones, which nothing calls).
class ScopedHostedRegistrations
{
public:
    explicit ScopedHostedRegistrations (const juce::String& pluginId) : id (pluginId)
    {
        if (auto it = plugins::getHostedProcessorFactoryMap().find (id); it != plugins::getHostedProcessorFactoryMap().end())
            factory = it->second;
        if (auto it = plugins::getHostedImporterMap().find (id); it != plugins::getHostedImporterMap().end())
            importer = it->second;
        if (auto* found = plugins::findSampleExchange (id))
            exchange = *found;
    }

    ~ScopedHostedRegistrations()
    {
        plugins::registerProcessorFactory (id, factory);
        plugins::registerHostedImporter (id, importer.presetLoader, importer.patchConverter);
        plugins::registerSampleExchange (id, exchange);
    }

    ScopedHostedRegistrations (const ScopedHostedRegistrations&) = delete;
    ScopedHostedRegistrations& operator= (const ScopedHostedRegistrations&) = delete;

private:
    juce::String id;
    plugins::ProcessorFactory factory;
    plugins::HostedImporter importer;
    plugins::SampleExchange exchange;
};

// Takes the card type "plugin." + id out of reach for one test, as in a build
// without that sub-instrument: its entry stays where it is (nothing in the
// registry moves) under an id no lookup asks for. Create it before any
// processor and let it go after them.
class ScopedHiddenCardType
{
public:
    explicit ScopedHiddenCardType (const juce::String& pluginId) : typeId ("plugin." + pluginId)
    {
        auto& registry = getModuleRegistry();
        for (size_t i = 0; i < registry.size(); ++i)
            if (registry[i].info.id == typeId)
            {
                index = i;
                registry[i].info.id = typeId + "~hidden";
                return;
            }
    }

    ~ScopedHiddenCardType()
    {
        if (index)
            getModuleRegistry()[*index].info.id = typeId;
    }

    ScopedHiddenCardType (const ScopedHiddenCardType&) = delete;
    ScopedHiddenCardType& operator= (const ScopedHiddenCardType&) = delete;

private:
    juce::String typeId;
    std::optional<size_t> index;
};
} // namespace brimvale::test
