// The "VST3 Plugin" module on the audio thread, with a stand-in instance.

#include "AllocationCounting.h"
#include "ConditionWait.h"
#include "TestPluginInstance.h"
#include "engine/ModuleRegistry.h"
#include "hosting/ExternalPluginModule.h"

#include <thread>

using brimvale::plugins::ExternalPluginModule;

// A Block Size chosen on the message thread is posted from there: the blocks
// that follow neither allocate nor free, before the change and when they
// take it up.
TEST (AudioThread, ExternalPluginBlockSizeChangeAllocatesNothingThere)
{
    auto made = createModule (getModuleRegistry(), "fx.externalplugin");
    std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
    ASSERT_NE (module, nullptr);
    module->prepare (48000.0);
    auto instance = std::make_unique<brimvale::test::TestPluginInstance> ("Probe");
    const auto description = instance->describe();
    ASSERT_TRUE (module->installPlugin (std::move (instance), description));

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
    auto made = createModule (getModuleRegistry(), "fx.externalplugin");
    std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
    ASSERT_NE (module, nullptr);
    module->prepare (48000.0);
    auto instance = std::make_unique<brimvale::test::TestPluginInstance> ("Probe");
    const auto description = instance->describe();
    ASSERT_TRUE (module->installPlugin (std::move (instance), description));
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
