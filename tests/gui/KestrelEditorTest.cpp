// Kestrel's own window: its size and scale box, the text it draws on this
// system's fonts, the choice mapping of its lists, the preset list and its
// behaviour when closed while a menu or a change notice is pending.

#include "GuiTestSupport.h"
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/editor/KestrelEditor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_kestrel::KestrelEditor;
using brvl_kestrel::KestrelProcessor;

TEST (KestrelEditor, SizeScaleBoxAndTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    auto editor = std::make_unique<KestrelEditor> (processor);
    EXPECT_EQ (editor->getWidth(), 1112);
    EXPECT_EQ (editor->getHeight(), 850);
    EXPECT_EQ (editor->getSizeBox().getSelectedId(), 80);
    EXPECT_EQ (editor->getNumControls(), 87); // 86 controls and the gate steps

    editor->setSize (1209, 924);
    EXPECT_EQ (editor->getSizeBox().getText(), "87 %");
    EXPECT_EQ (editor->getSizeBox().getSelectedId(), 0);
    editor->getSizeBox().setSelectedId (150, juce::sendNotificationSync); // the box's own action
    EXPECT_EQ (editor->getWidth(), 2085);
    EXPECT_EQ (editor->getHeight(), 1593);
    EXPECT_FLOAT_EQ (processor.uiScale, 1.5f);

    editor->setTheme (1);
    EXPECT_EQ (processor.uiTheme, 1);
    editor->setTheme (7);
    EXPECT_EQ (processor.uiTheme, 0);
    editor.reset();
    // The next editor opens at the stored size.
    KestrelEditor again (processor);
    EXPECT_EQ (again.getWidth(), 2085);
}

TEST (KestrelEditor, DrawsTextWithTheFontsThisSystemHas)
{
    BRIMVALE_NEEDS_DISPLAY ("fonts come from the system");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    const juce::Font caption (14.0f, juce::Font::bold);
    EXPECT_GT (caption.getStringWidthFloat ("KESTREL"), 10.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (caption, "KESTREL", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
    juce::TextButton button ("RANDOM");
    EXPECT_GT (editor.getLook().getTextButtonFont (button, 36).getStringWidthFloat ("RANDOM"), 10.0f);

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 8u) << "the window draws itself";
}

TEST (KestrelEditor, ChoiceValuesMapToTheirEntries)
{
    using brvl_kestrel::choiceIndexForValue;
    using brvl_kestrel::choiceValueForIndex;
    // options, steps, index, value
    for (const auto& [options, steps, index, value] : { std::tuple { 32, 32, 0, 0.5f / 32.0f }, { 32, 32, 31, 31.5f / 32.0f },
                                                        { 21, 20, 0, 0.0f }, { 21, 20, 20, 1.0f }, { 27, 26, 13, 0.5f },
                                                        { 4, 4, 2, 0.625f } })
    {
        EXPECT_FLOAT_EQ (choiceValueForIndex (index, options, steps), value) << options << "/" << steps << " " << index;
        EXPECT_EQ (choiceIndexForValue (value, options, steps), index) << options << "/" << steps << " " << value;
    }
    // Just below a whole step still selects it; out-of-range and NaN stay in the list.
    EXPECT_EQ (choiceIndexForValue (2.99995f / 4.0f, 4, 4), 3);
    EXPECT_EQ (choiceIndexForValue (1.5f, 4, 4), 3);
    EXPECT_EQ (choiceIndexForValue (std::nanf (""), 13, 13), 0);
}

TEST (KestrelEditor, PresetListAndKinds)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    processor.randomMenu = 12; // "Mutate current" is not offered as a kind
    KestrelEditor editor (processor);
    EXPECT_EQ (processor.randomMenu, 0);
    EXPECT_EQ (editor.getKindBox().getText(), "Lead");
    EXPECT_EQ (editor.getPresetBox().getNumItems(), 1);
    EXPECT_EQ (editor.getPresetBox().getItemText (0), "001  Init");
    processor.programName = "Renamed";
    editor.refreshPresetBox();
    EXPECT_EQ (editor.getPresetBox().getText(), "Renamed");
    EXPECT_EQ (editor.getPresetBox().getSelectedId(), 0);
}

TEST (KestrelEditor, ClosingWithAPendingNoticeOrMenuCallsNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    {
        KestrelEditor editor (processor);
        processor.randomizeProgram (0, 0.0f); // posts a refresh
        editor.showSaveMenu (false);
    }
    EXPECT_FALSE ((bool) processor.onProgramChange);
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages(); // the posted refresh and the menu's answer find no editor
    SUCCEED();
}

TEST (KestrelEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.kestrel", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u);
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}
