// The "VST3 Plugin" module hosting the project's own effect bundle.

#include "ConditionWait.h"
#include "../SettingsFolderFixture.h"
#include "BundleTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosting/ExternalPluginModule.h"
#include "hosting/PluginTrustList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using brimvale::plugins::ExternalPluginModule;

namespace
{
const juce::File effectBundle = brimvale::test::bundleOf (BRIMVALE_EFFECT_BINARY);

// Delivers every message posted so far.
void drainMessages() { EXPECT_TRUE (brimvale::test::runPostedMessages()); }

std::unique_ptr<ExternalPluginModule> makeModule (int blockSizeIndex = 1)
{
    auto created = createModule (getModuleRegistry(), "fx.externalplugin");
    auto* raw = dynamic_cast<ExternalPluginModule*> (created.get());
    if (raw == nullptr)
        return nullptr;
    created.release();
    std::unique_ptr<ExternalPluginModule> module (raw);
    module->setParameter ("blockSize", (float) blockSizeIndex);
    module->prepare (48000.0);
    return module;
}

// The effect bundle running a patch that passes its input straight through.
void makePassThrough (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    {
        BrimvaleZuzaderAudioProcessor source (true);
        {
            const BrimvaleZuzaderAudioProcessor::EditBatch batch (source);
            source.clearPatch();
            const int in = source.addModule ("io.audioIn", 0, 0);
            const int out = source.addModule ("io.audioOut", 200, 0);
            ASSERT_TRUE (source.addCable (in, "audioOut", out, "audioIn"));
        }
        source.getStateInformation (state);
    }
    const auto hosted = brimvale::test::hostStateCarrying (state);
    plugin.setStateInformation (hosted.getData(), (int) hosted.getSize());
}

std::vector<float> run (ExternalPluginModule& module, const std::vector<float>& input)
{
    std::vector<float> output;
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i % 256 == 0)
            module.beginBlock();
        const StereoFrame in { input[i], input[i] };
        StereoFrame out;
        module.process (&in, &out);
        output.push_back (out.left);
        EXPECT_EQ (out.left, out.right);
    }
    return output;
}

int firstNonZero (const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > 1.0e-4f)
            return (int) i;
    return -1;
}

juce::String stateChild (const juce::String& saved)
{
    auto xml = juce::parseXML (saved);
    return xml != nullptr && xml->getChildByName ("State") != nullptr ? xml->getChildByName ("State")->getAllSubText()
                                                                       : juce::String();
}

juce::String withState (const juce::String& saved, const juce::String& state)
{
    auto xml = juce::parseXML (saved);
    xml->getChildByName ("State")->deleteAllChildElements();
    xml->getChildByName ("State")->addTextElement (state);
    return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

class ExternalPlugin : public brimvale::test::SettingsFolderFixture
{
protected:
    void TearDown() override
    {
        brimvale::plugins::setVst3SearchFolderOverride ({});
        SettingsFolderFixture::TearDown();
    }

    // A module that the user pointed at the effect bundle, passing audio through.
    std::unique_ptr<ExternalPluginModule> loadedModule (int blockSizeIndex = 1)
    {
        auto module = makeModule (blockSizeIndex);
        juce::String error;
        EXPECT_TRUE (module->loadPluginFile (effectBundle.getFullPathName(), error)) << error;
        if (auto plugin = module->getPlugin())
            makePassThrough (*plugin);
        return module;
    }
};

TEST_F (ExternalPlugin, EmptyModuleIsSilentAndSavesNothing)
{
    const auto* entry = findModuleType (getModuleRegistry(), "fx.externalplugin");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "VST3 Plugin");
    EXPECT_EQ (entry->info.category, 4);
    EXPECT_EQ (entry->info.sortOrder, 60);
    ASSERT_EQ (entry->info.params.size(), 1u);
    EXPECT_EQ (entry->info.params[0].defaultValue, 1.0f);

    auto module = makeModule();
    EXPECT_EQ (module->getStatusText(), "No plugin loaded");
    EXPECT_EQ (module->getSubtitle(), "");
    EXPECT_EQ (module->saveExtraState(), "");
    const auto out = run (*module, std::vector<float> (200, 0.5f));
    EXPECT_EQ (firstNonZero (out), -1);
    EXPECT_EQ (module->getLatencySamples(), 32);
}

TEST_F (ExternalPlugin, AnImpulseComesOutOneBlockPlusThePluginsLatencyLater)
{
    for (int index : { 0, 1, 4, 7 })
    {
        auto module = loadedModule (index);
        const int block = 16 << index;
        ASSERT_NE (module->getPlugin(), nullptr);
        EXPECT_EQ (module->getBlockLength(), block);
        const int pluginLatency = module->getPlugin()->getLatencySamples();

        std::vector<float> input (4 * 2048 + 100, 0.0f);
        input[5] = 1.0f;
        const auto out = run (*module, input);
        EXPECT_EQ (firstNonZero (out), 5 + block + pluginLatency) << "block " << block;
        EXPECT_NEAR (out[(size_t) (5 + block + pluginLatency)], 1.0f, 1.0e-5f);
        EXPECT_EQ (module->getLatencySamples(), block + pluginLatency);
        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST_F (ExternalPlugin, LoadingResolvesTheBundleAndReportsWhatIsNotOne)
{
    // A file inside the bundle resolves to the bundle.
    auto module = makeModule();
    juce::String error;
    ASSERT_TRUE (module->loadPluginFile (BRIMVALE_EFFECT_BINARY, error)) << error;
    EXPECT_EQ (module->getStatusText(), "Brimvale Duzozud FX  (Brimvale)");
    EXPECT_EQ (module->getSubtitle(), " - Brimvale Duzozud FX");
    EXPECT_EQ (module->getPluginDescription().fileOrIdentifier, effectBundle.getFullPathName());

    brimvale::test::TemporaryFolder folder;
    const auto readme = folder.folder.getChildFile ("readme.txt");
    readme.replaceWithText ("hello");
    EXPECT_FALSE (module->loadPluginFile (readme.getFullPathName(), error));
    EXPECT_EQ (error, "readme.txt is not a .vst3 plugin");
    const auto empty = folder.folder.getChildFile ("X.vst3");
    empty.createDirectory();
    EXPECT_FALSE (module->loadPluginFile (empty.getFullPathName(), error));
    EXPECT_EQ (error, "no plugin found in X.vst3");
    // The failures leave the plug-in playing.
    EXPECT_NE (module->getPlugin(), nullptr);

    module->unloadPlugin();
    EXPECT_EQ (module->getPlugin(), nullptr);
    EXPECT_EQ (module->getStatusText(), "No plugin loaded");
    EXPECT_EQ (module->saveExtraState(), "");
}

TEST_F (ExternalPlugin, StateRoundTripsAndAChosenPluginReloadsUnasked)
{
    auto module = loadedModule();
    auto plugin = module->getPlugin();
    plugin->getParameters()[2]->setValueNotifyingHost (0.25f);
    const auto saved = module->saveExtraState();
    EXPECT_TRUE (saved.startsWith ("<ExternalPlugin version=\"1\"><PLUGIN ")) << saved;
    EXPECT_FALSE (saved.containsChar ('\n'));
    EXPECT_TRUE (stateChild (saved).isNotEmpty());

    auto again = makeModule();
    again->restoreExtraState (saved);
    ASSERT_NE (again->getPlugin(), nullptr) << again->getStatusText();
    EXPECT_NEAR (again->getPlugin()->getParameters()[2]->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (again->saveExtraState(), saved);

    // It passes audio too, as the saved patch inside it says.
    std::vector<float> input (300, 0.0f);
    input[0] = 1.0f;
    EXPECT_EQ (firstNonZero (run (*again, input)), 32 + again->getPlugin()->getLatencySamples());

    // Restoring a text that is no state of this module leaves the plug-in loaded.
    for (const char* text : { "", "<Other/>", "<ExternalPlugin version=\"1\"/>", "not xml at all <" })
    {
        again->restoreExtraState (text);
        EXPECT_NE (again->getPlugin(), nullptr) << text;
        EXPECT_EQ (again->saveExtraState(), saved) << text;
    }

    // A description with nothing in it is looked for like any other: found
    // nowhere, the module is left missing, and without a file it saves nothing.
    again->restoreExtraState ("<ExternalPlugin><PLUGIN/></ExternalPlugin>");
    EXPECT_EQ (again->getPlugin(), nullptr);
    EXPECT_EQ (again->getStatusText(), "Not on this computer:  ()");
    EXPECT_EQ (again->saveExtraState(), "");
}

TEST_F (ExternalPlugin, APatchNeverLoadsAPluginTheUserDidNotChooseHere)
{
    juce::String saved;
    {
        auto module = loadedModule();
        module->getPlugin()->getParameters()[2]->setValueNotifyingHost (0.75f);
        saved = module->saveExtraState();
    }

    // Another computer: nothing chosen yet.
    brimvale::test::TemporaryFolder otherComputer;
    brimvale::platform::setUserAppDataFolderOverride (otherComputer.folder);
    ASSERT_TRUE (brimvale::plugins::getTrustedPlugins().isEmpty());

    auto module = makeModule();
    module->restoreExtraState (saved);
    EXPECT_EQ (module->getPlugin(), nullptr);
    EXPECT_EQ (module->getStatusText(),
               "Not on this computer: Brimvale Duzozud FX (" + effectBundle.getFullPathName() + ")");
    EXPECT_EQ (module->getSubtitle(), "");
    EXPECT_EQ (module->saveExtraState(), saved);
    ASSERT_TRUE (module->hasPluginToConfirm());
    EXPECT_EQ (module->getFileToConfirm(), effectBundle);

    // The user confirms: it loads with its state, and is chosen from now on.
    juce::String error;
    ASSERT_TRUE (module->confirmMissingPlugin (error)) << error;
    ASSERT_NE (module->getPlugin(), nullptr);
    EXPECT_NEAR (module->getPlugin()->getParameters()[2]->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (module->getStatusText(), "Brimvale Duzozud FX  (Brimvale)");
    EXPECT_EQ (brimvale::plugins::getTrustedPlugins().size(), 1);

    auto later = makeModule();
    later->restoreExtraState (saved);
    EXPECT_NE (later->getPlugin(), nullptr);
}

TEST_F (ExternalPlugin, AMissingPluginKeepsItsDescriptionAndState)
{
    juce::String saved;
    {
        auto module = loadedModule();
        saved = module->saveExtraState();
    }
    auto xml = juce::parseXML (saved);
    auto* desc = xml->getChildByName ("PLUGIN");
    desc->setAttribute ("name", "X");
    desc->setAttribute ("file", "D:\\Plugins\\X.vst3");
    desc->setAttribute ("uniqueId", "1234abcd");
    const auto elsewhere = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    auto module = makeModule();
    module->restoreExtraState (elsewhere);
    EXPECT_EQ (module->getPlugin(), nullptr);
    EXPECT_EQ (module->getStatusText(), "Not on this computer: X (D:\\Plugins\\X.vst3)");
    EXPECT_FALSE (module->hasPluginToConfirm());
    EXPECT_EQ (module->saveExtraState(), elsewhere);
    EXPECT_EQ (firstNonZero (run (*module, std::vector<float> (100, 0.5f))), -1);
    module->unloadPlugin();
    EXPECT_EQ (module->saveExtraState(), "");
}

TEST_F (ExternalPlugin, AMovedChosenPluginIsFoundInTheStandardFoldersOnlyAsItself)
{
    brimvale::test::TemporaryFolder standard, old;
    const auto moved = old.folder.getChildFile (effectBundle.getFileName());
    ASSERT_TRUE (effectBundle.copyDirectoryTo (moved));

    juce::String saved;
    {
        auto module = makeModule();
        juce::String error;
        ASSERT_TRUE (module->loadPluginFile (moved.getFullPathName(), error)) << error;
        module->getPlugin()->getParameters()[2]->setValueNotifyingHost (0.5f);
        saved = module->saveExtraState();
    }
    ASSERT_TRUE (moved.deleteRecursively());
    ASSERT_TRUE (effectBundle.copyDirectoryTo (standard.folder.getChildFile (effectBundle.getFileName())));
    brimvale::plugins::setVst3SearchFolderOverride ({ standard.folder });

    auto module = makeModule();
    module->restoreExtraState (saved);
    ASSERT_NE (module->getPlugin(), nullptr) << module->getStatusText();
    EXPECT_NEAR (module->getPlugin()->getParameters()[2]->getValue(), 0.5f, 1.0e-6f);
    EXPECT_TRUE (module->getPluginDescription().fileOrIdentifier.startsWith (standard.folder.getFullPathName()));

    // A bundle of that name holding another plug-in class is not taken.
    auto xml = juce::parseXML (saved);
    xml->getChildByName ("PLUGIN")->setAttribute ("uniqueId", "1234abcd");
    auto other = makeModule();
    brimvale::plugins::trustPlugin ([&] {
        juce::PluginDescription d;
        d.loadFromXml (*xml->getChildByName ("PLUGIN"));
        return d;
    }());
    other->restoreExtraState (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    EXPECT_EQ (other->getPlugin(), nullptr);
}

// A patch from another computer: its plug-in, installed here in a standard
// VST3 folder, loads from there with its state; a path of the patch that is
// not there is not replaced by another file of that plug-in chosen here.
TEST_F (ExternalPlugin, APatchFindsItsPluginInTheStandardFoldersAndOnlyThere)
{
    brimvale::test::TemporaryFolder standard, elsewhere, otherComputer;
    juce::String saved;
    {
        auto module = loadedModule();
        module->getPlugin()->getParameters()[2]->setValueNotifyingHost (0.75f);
        saved = module->saveExtraState();
    }
    auto xml = juce::parseXML (saved);
    const auto recorded = elsewhere.folder.getChildFile ("gone").getChildFile (effectBundle.getFileName());
    xml->getChildByName ("PLUGIN")->setAttribute ("file", recorded.getFullPathName());
    const auto fromThere = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // Here the user chose the plug-in, but at another path: the patch's own
    // path is missing, and no standard folder holds it.
    brimvale::plugins::setVst3SearchFolderOverride ({ standard.folder });
    {
        auto module = makeModule();
        module->restoreExtraState (fromThere);
        EXPECT_EQ (module->getPlugin(), nullptr);
        EXPECT_EQ (module->getStatusText(),
                   "Not on this computer: Brimvale Duzozud FX (" + recorded.getFullPathName() + ")");
        EXPECT_EQ (module->saveExtraState(), fromThere);
    }

    // Installed in a standard folder, on a computer where it was never chosen.
    brimvale::platform::setUserAppDataFolderOverride (otherComputer.folder);
    ASSERT_TRUE (brimvale::plugins::getTrustedPlugins().isEmpty());
    const auto installed = standard.folder.getChildFile (effectBundle.getFileName());
    ASSERT_TRUE (effectBundle.copyDirectoryTo (installed));
    auto module = makeModule();
    module->restoreExtraState (fromThere);
    ASSERT_NE (module->getPlugin(), nullptr) << module->getStatusText();
    EXPECT_EQ (module->getStatusText(), "Brimvale Duzozud FX  (Brimvale)");
    EXPECT_NEAR (module->getPlugin()->getParameters()[2]->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (juce::File (module->getPluginDescription().fileOrIdentifier), installed);
}

TEST (ExternalPluginSearchFolders, OnlyDirectChildrenOfTheStandardFoldersWithThePatchsFileName)
{
    brimvale::test::TemporaryFolder standard;
    standard.folder.getChildFile ("X.vst3").createDirectory();
    standard.folder.getChildFile ("sub").getChildFile ("Y.vst3").createDirectory();
    brimvale::plugins::setVst3SearchFolderOverride ({ standard.folder });

    const struct
    {
        const char* recorded;
        bool found;
    } cases[] = {
        { "D:\\Plugins\\X.vst3", true },
        { "/home/someone/X.vst3", true },
        { "X.vst3", true },
        { "..", false },
        { "/a/b/..", false },
        { "sub/Y.vst3", false },
        { "D:\\Plugins\\sub\\..\\..\\X.vst3", true }, // the name alone counts
        { "", false },
        { "/etc/passwd", false },
        { "D:\\Plugins\\", false },
    };
    for (const auto& c : cases)
    {
        const auto found = brimvale::plugins::findInSearchFolders (c.recorded);
        EXPECT_EQ (! found.isEmpty(), c.found) << c.recorded;
        for (const auto& f : found)
            EXPECT_EQ (f.getParentDirectory(), standard.folder) << c.recorded;
    }
    brimvale::plugins::setVst3SearchFolderOverride ({});
}

// A saved plug-in state is outside input: a text that does not decode never
// reaches the plug-in, and is kept for the next save rather than lost.
TEST_F (ExternalPlugin, HostileStateTextsAreKeptAndNeverApplied)
{
    juce::String saved;
    {
        auto module = loadedModule();
        saved = module->saveExtraState();
    }
    const char* hostile[] = { "2000000000.", "-1.", "5.", "abc", "12.", "999999999999999999999.xyz", "3.!!!!",
                              "0.", "\xff\xfe" };
    for (const char* state : hostile)
    {
        const auto text = withState (saved, juce::String::fromUTF8 (state));
        auto module = makeModule();
        module->restoreExtraState (text);
        ASSERT_NE (module->getPlugin(), nullptr) << state;
        EXPECT_TRUE (module->isKeepingUnreadState()) << state;
        EXPECT_TRUE (module->getStatusText().contains ("saved state not read")) << state;
        EXPECT_EQ (module->saveExtraState(), text) << state;

        // Once the user changes the plug-in, its own state is what is saved.
        module->getPlugin()->getParameters()[2]->setValueNotifyingHost (0.3f);
        EXPECT_NE (stateChild (module->saveExtraState()), stateChild (text)) << state;
    }
}

TEST_F (ExternalPlugin, ABlockSizeChangeIsAppliedOnTheMessageThreadThenOutputRestarts)
{
    auto module = loadedModule (1);
    const int pluginLatency = module->getPlugin()->getLatencySamples();
    run (*module, std::vector<float> (64, 0.0f));
    module->setParameter ("blockSize", 3.0f);
    run (*module, std::vector<float> (32, 0.0f)); // the change waits for the message thread
    EXPECT_EQ (module->getBlockLength(), 32);
    drainMessages();
    run (*module, std::vector<float> (32, 0.0f)); // the next block end switches
    EXPECT_EQ (module->getBlockLength(), 128);
    EXPECT_EQ (module->getLatencySamples(), 128 + pluginLatency);

    std::vector<float> input (1000, 0.0f);
    input[0] = 1.0f;
    EXPECT_EQ (firstNonZero (run (*module, input)), 128 + pluginLatency);
}

TEST_F (ExternalPlugin, PluginStateChangesAreUndoSteps)
{
    BrimvaleZuzaderAudioProcessor processor (false);
    processor.prepareToPlay (48000.0, 256);
    const int id = processor.addModule ("fx.externalplugin", 0, 0);
    ASSERT_GT (id, 0);
    auto* module = dynamic_cast<ExternalPluginModule*> (processor.findModule (id)->module.get());
    ASSERT_NE (module, nullptr);
    juce::String error;
    ASSERT_TRUE (module->loadPluginFile (effectBundle.getFullPathName(), error)) << error;

    processor.recordUndoStep (true);
    const auto before = processor.getPatchSignature();
    const float valueBefore = module->getPlugin()->getParameters()[2]->getValue();
    module->getPlugin()->getParameters()[2]->setValueNotifyingHost (0.6f);
    EXPECT_NE (processor.getPatchSignature(), before);
    processor.recordUndoStep (true);
    ASSERT_TRUE (processor.undo());
    auto* restored = dynamic_cast<ExternalPluginModule*> (processor.findModule (id)->module.get());
    ASSERT_NE (restored, nullptr);
    ASSERT_NE (restored->getPlugin(), nullptr);
    EXPECT_NEAR (restored->getPlugin()->getParameters()[2]->getValue(), valueBefore, 1.0e-6f);
    processor.releaseResources();
}

namespace
{
// A save from a thread of its own while the message thread runs.
juce::String saveFromAnotherThread (const ExternalPluginModule& module)
{
    juce::String text;
    std::atomic<bool> done { false };
    std::thread saver ([&] {
        text = module.saveExtraState();
        done = true;
    });
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return done.load(); }));
    saver.join();
    return text;
}
} // namespace

// A save from another thread has the plug-in's state of that moment, read on
// the message thread: after a change the plug-in reported, and after one it
// did not.
TEST_F (ExternalPlugin, ASaveFromAnotherThreadHasThePluginsStateOfThatMoment)
{
    const std::function<void (juce::AudioPluginInstance&)> changes[] = {
        [] (juce::AudioPluginInstance& p) { p.getParameters()[2]->setValueNotifyingHost (0.9f); },
        [] (juce::AudioPluginInstance& p) {
            // A patch of its own, given to the plug-in directly.
            juce::MemoryBlock state;
            {
                BrimvaleZuzaderAudioProcessor source (true);
                source.getStateInformation (state);
            }
            const auto hosted = brimvale::test::hostStateCarrying (state);
            p.setStateInformation (hosted.getData(), (int) hosted.getSize());
        },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        auto module = loadedModule();
        const auto before = saveFromAnotherThread (*module);
        EXPECT_EQ (before, module->saveExtraState()) << i;
        changes[i] (*module->getPlugin());
        const auto after = saveFromAnotherThread (*module);
        EXPECT_NE (after, before) << i;
        EXPECT_EQ (after, module->saveExtraState()) << i;
    }
}

// The plug-in's state is never read off the message thread, where JUCE's
// hosting would wait for the message thread: a message thread that waits for
// a lock the saving thread holds (as a host's save holds the patch) would
// never come. The save waits for the message thread only so long, then
// answers with the state read last.
TEST_F (ExternalPlugin, ASaveFromAnotherThreadWhileTheMessageThreadWaitsForItAnswersFromTheCache)
{
    auto module = loadedModule();
    const auto cached = module->saveExtraState();
    std::mutex patch;
    std::atomic<bool> holding { false };
    juce::String saved, again;
    std::thread host ([&] {
        const std::lock_guard<std::mutex> held (patch);
        holding = true;
        saved = module->saveExtraState();
        again = module->saveExtraState();
    });
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return holding.load(); }));
    {
        const std::lock_guard<std::mutex> waits (patch);
    }
    host.join();
    EXPECT_EQ (saved, cached);
    EXPECT_EQ (again, cached);

    // Once the message thread runs again, saves read the plug-in again.
    drainMessages();
    EXPECT_EQ (saveFromAnotherThread (*module), module->saveExtraState());
}

namespace
{
juce::TextButton* buttonOf (juce::Component& panel, int index)
{
    return dynamic_cast<juce::TextButton*> (panel.getChildComponent (index));
}
} // namespace

TEST_F (ExternalPlugin, PanelButtonsFollowTheModule)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display";

    auto module = makeModule();
    auto panel = module->createExtraContentComponent();
    ASSERT_NE (panel, nullptr);
    panel->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
    auto* load = buttonOf (*panel, 0);
    auto* window = buttonOf (*panel, 1);
    auto* unload = buttonOf (*panel, 2);
    ASSERT_TRUE (load != nullptr && window != nullptr && unload != nullptr);
    EXPECT_EQ (load->getButtonText(), "Load...");
    EXPECT_EQ (load->getBounds(), juce::Rectangle<int> (4, 3, 76, 24));
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (84, 3, 76, 24));
    EXPECT_EQ (unload->getBounds(), juce::Rectangle<int> (164, 3, 70, 24));
    EXPECT_TRUE (load->isEnabled());
    EXPECT_FALSE (window->isEnabled());
    EXPECT_FALSE (unload->isEnabled());

    juce::String error;
    ASSERT_TRUE (module->loadPluginFile (effectBundle.getFullPathName(), error)) << error;
    // The strip follows the module on its own timer.
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return window->isEnabled(); }));
    EXPECT_TRUE (window->isEnabled());
    EXPECT_TRUE (unload->isEnabled());

    // The window itself is not opened here: the bundle's editor runs on a
    // second copy of the framework inside this process, which cannot share
    // the display connection.
    EXPECT_EQ (window->getButtonText(), "Window");

    // A restored plug-in that is nowhere: only Unload.
    const auto saved = module->saveExtraState();
    auto xml = juce::parseXML (saved);
    xml->getChildByName ("PLUGIN")->setAttribute ("file", "/nowhere/X.vst3");
    xml->getChildByName ("PLUGIN")->setAttribute ("uniqueId", "1234abcd");
    module->restoreExtraState (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return ! window->isEnabled(); }));
    EXPECT_FALSE (window->isEnabled());
    EXPECT_TRUE (unload->isEnabled());

    // The panel outlives its module inertly.
    module.reset();
    load->triggerClick();
    drainMessages();
}

