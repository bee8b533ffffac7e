// The "VST3 Plugin" module's own window, over an instance without an editor.

#include "GuiTestSupport.h"
#include "TestPluginInstance.h"
#include "hosting/ExternalPluginModule.h"

using brimvale::plugins::ExternalPluginModule;

namespace
{
// A "VST3 Plugin" module holding a test instance of the given name (none for
// an empty name), with its panel at the card's size and the panel's Window
// button.
struct PluginPanel
{
    explicit PluginPanel (const juce::String& pluginName)
    {
        auto made = createModule (getModuleRegistry(), "fx.externalplugin");
        module.reset (dynamic_cast<ExternalPluginModule*> (made.release()));
        if (pluginName.isNotEmpty())
        {
            module->prepare (48000.0);
            install (pluginName);
        }
        panel = module->createExtraContentComponent();
        panel->setSize (300, 54);
        windowButton = dynamic_cast<juce::TextButton*> (panel->getChildComponent (1));
    }

    void install (const juce::String& pluginName)
    {
        auto instance = std::make_unique<brimvale::test::TestPluginInstance> (pluginName);
        const auto description = instance->describe();
        module->installPlugin (std::move (instance), description);
    }

    std::unique_ptr<ExternalPluginModule> module;
    std::unique_ptr<juce::Component> panel;
    juce::TextButton* windowButton = nullptr;
};
} // namespace

TEST (ExternalPluginWindow, OpensTheGenericEditorAndClosesFromItsOwnButton)
{
    if (! brimvale::test::haveDisplay())
        GTEST_SKIP() << "needs a display";
    PluginPanel p ("Editorless");
    auto& module = p.module;
    auto* windowButton = p.windowButton;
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
    // The panel's timer brings the button to the window's state.
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return windowButton->getButtonText() == "Close"; }));
    EXPECT_TRUE (windowButton->getToggleState());

    // The title bar's close button: one message later the window is gone.
    window->closeButtonPressed();
    EXPECT_TRUE (module->isWindowOpen());
    brimvale::test::drainMessages();
    EXPECT_FALSE (module->isWindowOpen());
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return windowButton->getButtonText() == "Window"; }));

    // Destroying the module with the window open takes the window with it.
    module->showPluginWindow (true);
    ASSERT_TRUE (module->isWindowOpen());
    module.reset();
    brimvale::test::drainMessages();
}

// "Window" pressed twice opens the window and closes it again; a plug-in
// installed while a window is open closes that window, and the new plug-in's
// window opens only when asked for.
TEST (ExternalPluginWindow, WindowTogglesAndANewPluginClosesTheOldWindow)
{
    if (! brimvale::test::haveDisplay())
        GTEST_SKIP() << "needs a display";
    PluginPanel p ("First");
    auto& module = p.module;
    auto* windowButton = p.windowButton;
    ASSERT_NE (windowButton, nullptr);

    windowButton->triggerClick();
    brimvale::test::drainMessages();
    ASSERT_TRUE (module->isWindowOpen());
    windowButton->triggerClick();
    brimvale::test::drainMessages();
    EXPECT_FALSE (module->isWindowOpen());

    module->showPluginWindow (true);
    ASSERT_TRUE (module->isWindowOpen());
    const int changes = module->getChangeCount();
    p.install ("Second");
    EXPECT_FALSE (module->isWindowOpen());
    EXPECT_GT (module->getChangeCount(), changes);
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return windowButton->getButtonText() == "Window"; }));
    EXPECT_FALSE (windowButton->getToggleState());

    module->showPluginWindow (true);
    ASSERT_TRUE (module->isWindowOpen());
    EXPECT_EQ (module->getPluginWindow()->getName(), "Second");
    module.reset();
    brimvale::test::drainMessages();
}

// The panel is drawn on its dark rounded ground, with the status line in
// light text at the left of the area under the buttons.
TEST (ExternalPluginWindow, PanelDrawsItsGroundAndStatusLine)
{
    if (! brimvale::test::haveDisplay())
        GTEST_SKIP() << "needs a display";
    PluginPanel p ({});
    auto& panel = p.panel;
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);

    EXPECT_EQ (image.getPixelAt (150, 51).getARGB(), 0xff141414u);
    EXPECT_EQ (image.getPixelAt (296, 40).getARGB(), 0xff141414u);
    const auto lightIn = [&image] (juce::Rectangle<int> area) {
        int light = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                light += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return light;
    };
    EXPECT_GT (lightIn ({ 4, 29, 100, 22 }), 20); // "No plugin loaded"
    EXPECT_EQ (lightIn ({ 160, 29, 136, 22 }), 0);
}
