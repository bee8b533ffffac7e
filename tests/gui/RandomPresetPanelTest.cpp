// The Random Plugin Preset card's panel over the test generators.

#include "GuiTestSupport.h"
#include "RandomPresetTestSupport.h"
#include "hosting/PluginEditorLender.h"
#include "hosting/RandomPresetModule.h"

using namespace brimvale;
using plugins::RandomPresetModule;

namespace
{
// Initialised before any test runs, so the generators are there when the first rig makes its
// module. The first test checks the result.
const bool registered = test::registerTestPresetGenerators();

struct RandomPresetPanelRig
{
    // With restore set, the module receives its saved state before the panel is made, because the
    // panel decides from the module whether to roll once it is shown.
    explicit RandomPresetPanelRig (bool restore = false)
    {
        auto made = createModule (getModuleRegistry(), "osc.randompreset");
        module.reset (dynamic_cast<RandomPresetModule*> (made.release()));
        module->prepare (48000.0);
        module->selectPlugin ("coilhall");
        if (restore)
            module->restoreExtraState ("<RandomPreset plugin=\"coilhall\" kind=\"0\" playing=\"\"/>");
        panel = module->createExtraContentComponent();
        panel->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
        // The lists follow the order of the panel's children, and the tests address the menus by
        // index. Adding a menu to the panel in another place would shift those indices.
        for (auto* child : panel->getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (b);
            if (auto* c = dynamic_cast<juce::ComboBox*> (child))
                boxes.push_back (c);
        }
    }

    // Finds a button by its exact text and gives null if there is none, which the tests do not
    // check before using it.
    juce::TextButton* button (const juce::String& text) const
    {
        for (auto* b : buttons)
            if (b->getButtonText() == text)
                return b;
        return nullptr;
    }

    // Declared before the panel, so the panel is destroyed first. The two lists below hold plain
    // pointers to the panel's children and own nothing.
    std::unique_ptr<RandomPresetModule> module;
    std::unique_ptr<juce::Component> panel;
    std::vector<juce::TextButton*> buttons;
    std::vector<juce::ComboBox*> boxes; // Plugin, Engine, Kind, Genre
};
} // namespace

TEST (RandomPresetPanel, LaysOutItsMenusAndButtons)
{
    ASSERT_TRUE (registered);
    // Stands before the rig in each test, so the card type remains registered until the rig and
    // its module are gone.
    test::ScopedHostedCardType card ("coilhall");
    RandomPresetPanelRig rig (true);
    ASSERT_EQ (rig.boxes.size(), 4u);
    ASSERT_EQ (rig.buttons.size(), 4u);
    // The menus lie 28 pixels apart, so the fourth starts at 3 + 3 * 28 = 87. Two buttons of 144
    // with a gap of 4 end at 296, level with the menus' right edge at 50 + 246.
    EXPECT_EQ (rig.boxes[0]->getBounds(), juce::Rectangle<int> (50, 3, 246, 24));
    EXPECT_EQ (rig.boxes[3]->getBounds(), juce::Rectangle<int> (50, 87, 246, 24));
    EXPECT_EQ (rig.button ("Apply")->getBounds(), juce::Rectangle<int> (4, 115, 144, 26));
    EXPECT_EQ (rig.button ("Open in Plugin")->getBounds(), juce::Rectangle<int> (152, 145, 144, 26));

    // The stand-in: three kinds under a heading, two engines and two genres.
    EXPECT_EQ (rig.boxes[0]->getText(), "Rollstand");
    EXPECT_TRUE (rig.boxes[1]->isEnabled());
    EXPECT_EQ (rig.boxes[1]->getNumItems(), 2);
    EXPECT_EQ (rig.boxes[2]->getNumItems(), 3);
    // A combo box keeps id 0 for no selection, so a kind's id is its number plus one.
    EXPECT_EQ (rig.boxes[2]->getSelectedId(), 1); // the restored kind 0
    EXPECT_TRUE (rig.boxes[3]->isEnabled());

    // The stand-in offers no lists: placeholders, and an empty, disabled Kind menu.
    rig.boxes[0]->setText ("nolists", juce::sendNotificationSync);
    // The synchronous notification has already run the panel's handler, so no messages need
    // draining here.
    EXPECT_EQ (rig.module->selectedPluginId, "nolists");
    EXPECT_EQ (rig.boxes[1]->getText(), "-");
    EXPECT_FALSE (rig.boxes[1]->isEnabled());
    EXPECT_EQ (rig.boxes[2]->getNumItems(), 0);
    EXPECT_FALSE (rig.boxes[2]->isEnabled());
    EXPECT_EQ (rig.boxes[3]->getText(), "-");
    EXPECT_FALSE (rig.boxes[3]->isEnabled());

    // Narrow panels give zero-width controls, never negative ones.
    rig.panel->setSize (6, 198);
    // The menus start at 50, so a panel 6 wide would leave them a width below zero if it were not
    // held to 0.
    EXPECT_EQ (rig.boxes[0]->getWidth(), 0);
    EXPECT_EQ (rig.button ("Apply")->getWidth(), 0);
}

TEST (RandomPresetPanel, ANewModuleRollsOnceShownAndARestoredOneDoesNot)
{
    test::ScopedHostedCardType card ("coilhall");
    {
        RandomPresetPanelRig fresh;
        // Nothing has been rolled yet: the first roll waits for the message loop, which runs on
        // the next line.
        EXPECT_FALSE (fresh.button ("Save Preset")->isEnabled());
        test::drainMessages();
        EXPECT_TRUE (fresh.module->rolled);
        EXPECT_NE (fresh.module->getCard(), nullptr);
        EXPECT_EQ (fresh.module->statusText, "Rollstand (Native): Roll 2");
        // The button may follow the roll later than one drain of the queue, so the test waits for
        // it instead of checking at once.
        EXPECT_TRUE (test::runMessagesUntil ([&] { return fresh.button ("Save Preset")->isEnabled(); }));

        // Menus never roll; Apply does.
        auto* before = fresh.module->getCard().get();
        // Id 1 is kind 0. The choice reaches the module at once, but the name stays "Roll 2" until
        // Apply rolls with it and gives "Roll 0".
        fresh.boxes[2]->setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (fresh.module->kind, 0);
        EXPECT_EQ (fresh.module->presetName, "Roll 2");
        fresh.button ("Apply")->triggerClick();
        test::drainMessages();
        EXPECT_EQ (fresh.module->presetName, "Roll 0");
        // The same address as before: Apply puts the new preset into the card already there and
        // does not build another.
        EXPECT_EQ (fresh.module->getCard().get(), before);

        // The test processor has no editor: nothing to lend.
        auto* lender = dynamic_cast<plugins::PluginEditorLender*> (fresh.panel.get());
        ASSERT_NE (lender, nullptr);
        EXPECT_FALSE (lender->canLend());
        EXPECT_EQ (lender->lendEditor(), nullptr);
    }

    RandomPresetPanelRig restored (true);
    test::drainMessages();
    EXPECT_EQ (restored.module->getCard(), nullptr);

    // The panel outlives its module inertly.
    restored.module.reset();
    // The rig's panel is still there while its module is gone, so the click has to end without
    // reaching for the module.
    restored.button ("Apply")->triggerClick();
    test::drainMessages();
    // The panel's 250 ms timer runs with no module to ask.
    EXPECT_TRUE (test::runMessagesUntilTimersRan (250));
}

TEST (RandomPresetPanel, LendsThePlayingEditorAndKeepsItsCardWhileLent)
{
    struct WithEditor : test::TestHostedProcessor
    {
        bool hasEditor() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    };
    // Replaces the plain test processor with one that has an editor, without which canLend() is
    // false and there is nothing to lend.
    test::ScopedHostedCardType card ("coilhall", [] { return (juce::AudioProcessor*) new WithEditor(); });
    RandomPresetPanelRig rig (true);
    // A restored module does not roll by itself, so the card is made here.
    rig.module->roll();
    auto* lender = dynamic_cast<plugins::PluginEditorLender*> (rig.panel.get());
    ASSERT_NE (lender, nullptr);

    // A weak reference, so the test can see when the card dies without keeping it alive.
    const std::weak_ptr<SynthModule> cardRef = rig.module->getCard();
    auto* processor = rig.module->getPluginProcessor();
    auto* editor = lender->lendEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor->getActiveEditor(), editor);
    EXPECT_EQ (lender->lendEditor(), nullptr); // already lent

    // The module drops its card; the lent editor's processor stays alive.
    rig.module->installCard (nullptr);
    // The module has let go, so the panel's hold on the lent card is what keeps it. Without it the
    // editor would outlive its processor.
    EXPECT_FALSE (cardRef.expired());
    juce::Component holder;
    // The holder shows the editor but does not own it. Taking it back must remove it from the
    // holder and release the last hold on the card, in that order, since the editor needs its
    // processor to the end.
    holder.addAndMakeVisible (editor);
    lender->takeEditorBack();
    EXPECT_EQ (holder.getNumChildComponents(), 0);
    EXPECT_TRUE (cardRef.expired());
}
