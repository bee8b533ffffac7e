// The "VST3 Plugin" module on the audio thread, with a stand-in instance.

#include "AllocationCounting.h"
#include "ConditionWait.h"
#include "TestPluginInstance.h"
#include "engine/ModuleRegistry.h"
#include "hosting/ExternalPluginModule.h"

#include <thread>

using brimvale::plugins::ExternalPluginModule;

namespace
{
// A prepared "VST3 Plugin" module with a stand-in instance installed; null
// when either step failed.
std::unique_ptr<ExternalPluginModule> moduleWithProbe()
{
    auto made = createModule (getModuleRegistry(), "fx.externalplugin");
    std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
    if (module == nullptr)
        return {};
    module->prepare (48000.0);
    auto instance = std::make_unique<brimvale::test::TestPluginInstance> ("Probe");
    const auto description = instance->describe();
    if (! module->installPlugin (std::move (instance), description))
        return {};
    return module;
}
} // namespace

// A Block Size chosen on the message thread is posted from there: the blocks
// that follow neither allocate nor free, before the change and when they
// take it up.
TEST (AudioThread, ExternalPluginBlockSizeChangeAllocatesNothingThere)
{
    auto module = moduleWithProbe();
    ASSERT_NE (module, nullptr);

    const auto run = [&module] (int samples) {
        const StereoFrame in { 0.25f, -0.25f };
        StereoFrame out;
        module->beginBlock();
        for (int i = 0; i < samples; ++i)
            module->process (&in, &out);
    };
    run (64);

    module->setParameter ("blockSize", 3.0f); // "128"
    expectNoAudioThreadHeapUse ([&] { run (64); });
    EXPECT_EQ (module->getBlockLength(), 32);
    ASSERT_TRUE (brimvale::test::runPostedMessages());
    expectNoAudioThreadHeapUse ([&] { run (32); });
    EXPECT_EQ (module->getBlockLength(), 128);
    EXPECT_EQ (module->getLatencySamples(), 128);
}

// A Block Size changed on the audio thread (automation) is not posted from
// there: the blocks there neither allocate nor free, and the change still
// runs once the message thread gets to it.
TEST (AudioThread, ExternalPluginBlockSizeChangedOnTheAudioThreadAllocatesNothingThere)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    auto module = moduleWithProbe();
    ASSERT_NE (module, nullptr);
    const auto plugin = module->getPlugin();
    ASSERT_EQ (plugin->getBlockSize(), 32);

    const auto run = [&module] (int samples) {
        const StereoFrame in { 0.25f, -0.25f };
        StereoFrame out;
        module->beginBlock();
        for (int i = 0; i < samples; ++i)
            module->process (&in, &out);
    };
    const auto onAudioThread = [] (auto&& work) {
        std::thread audio (work);
        audio.join();
    };
    run (64);

    onAudioThread ([&] {
        module->setParameter ("blockSize", 3.0f); // "128"
        expectNoAudioThreadHeapUse ([&] { run (64); });
    });
    EXPECT_EQ (module->getBlockLength(), 32);
    ASSERT_TRUE (brimvale::test::runMessagesUntil ([&] { return plugin->getBlockSize() == 128; }));
    onAudioThread ([&] { expectNoAudioThreadHeapUse ([&] { run (32); }); });
    EXPECT_EQ (module->getBlockLength(), 128);
    EXPECT_EQ (module->getLatencySamples(), 128);
}

// A bank dump and a flood of short system exclusive messages reach the
// plug-in without the audio thread allocating or freeing.
TEST (AudioThread, ExternalPluginMidiOfRealLengthAllocatesNothingThere)
{
    auto module = moduleWithProbe();
    ASSERT_NE (module, nullptr);

    std::vector<juce::uint8> bank (4102, 0x01);
    const auto dump = juce::MidiMessage::createSysExMessage (bank.data(), (int) bank.size());
    const juce::uint8 shortData[100] = {};
    const auto shortOne = juce::MidiMessage::createSysExMessage (shortData, 100);
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const StereoFrame in { 0.25f, -0.25f };
    StereoFrame out;
    expectNoAudioThreadHeapUse ([&] {
        for (int block = 0; block < 4; ++block)
        {
            module->handleMidi (dump);
            for (int i = 0; i < 100; ++i)
                module->handleMidi (shortOne);
            module->handleMidi (note);
            for (int i = 0; i < 32; ++i)
                module->process (&in, &out);
        }
    });
    EXPECT_EQ (module->getMidiLeftOut(), 0);
}

// A plug-in installed while a block is being gathered: the audio thread
// empties what it gathered itself, and neither allocates nor frees for it.
TEST (AudioThread, ExternalPluginEmptiesWhatItGatheredForANewPluginWithoutAllocating)
{
    auto module = moduleWithProbe();
    ASSERT_NE (module, nullptr);
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const StereoFrame in { 0.25f, -0.25f };
    StereoFrame out;
    module->handleMidi (note);
    for (int i = 0; i < 10; ++i)
        module->process (&in, &out);

    auto instance = std::make_unique<brimvale::test::TestPluginInstance> ("Second");
    const auto description = instance->describe();
    ASSERT_TRUE (module->installPlugin (std::move (instance), description));
    expectNoAudioThreadHeapUse ([&] {
        module->handleMidi (note);
        for (int i = 0; i < 64; ++i)
            module->process (&in, &out);
    });
    EXPECT_EQ (module->getMidiLeftOut(), 0);
}
