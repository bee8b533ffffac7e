// The "VST3 Plugin" module's own window, over an instance without an editor.

#include "GuiTestSupport.h"
#include "hosting/ExternalPluginModule.h"

using brimvale::plugins::ExternalPluginModule;

namespace
{
struct EditorlessInstance : juce::AudioPluginInstance
{
    EditorlessInstance()
        : juce::AudioPluginInstance (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = "Editorless"; }
    const juce::String getName() const override { return "Editorless"; }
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
};
} // namespace

TEST (ExternalPluginWindow, OpensTheGenericEditorAndClosesFromItsOwnButton)
{
    if (! brimvale::test::haveDisplay())
        GTEST_SKIP() << "needs a display";
    auto made = createModule (getModuleRegistry(), "fx.externalplugin");
    std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
    module->prepare (48000.0);
    juce::PluginDescription d;
    d.name = "Editorless";
    d.fileOrIdentifier = "/editorless.vst3";
    module->installPlugin (std::make_unique<EditorlessInstance>(), d);

    auto panel = module->createExtraContentComponent();
    panel->setSize (300, 54);
    auto* windowButton = dynamic_cast<juce::TextButton*> (panel->getChildComponent (1));
    ASSERT_NE (windowButton, nullptr);

    windowButton->triggerClick();
    brimvale::test::drainMessages();
    ASSERT_TRUE (module->isWindowOpen());
    auto* window = module->getPluginWindow();
    EXPECT_TRUE (window->showsGenericEditor());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 420);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 360);
    EXPECT_EQ (window->getName(), "Editorless");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (windowButton->getButtonText(), "Close");
    EXPECT_TRUE (windowButton->getToggleState());

    // The title bar's close button: one message later the window is gone.
    window->closeButtonPressed();
    EXPECT_TRUE (module->isWindowOpen());
    brimvale::test::drainMessages();
    EXPECT_FALSE (module->isWindowOpen());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (windowButton->getButtonText(), "Window");

    // Destroying the module with the window open takes the window with it.
    module->showPluginWindow (true);
    ASSERT_TRUE (module->isWindowOpen());
    module.reset();
    brimvale::test::drainMessages();
}
