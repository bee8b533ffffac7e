// Every example patch opens on its cards: in the editor, at 100 % and the
// view where a patch opens, every card's top and left lie in the canvas below
// the toolbar, none above the view or left of it.

#include "GuiTestSupport.h"
#include "editor/EditorLayout.h"

using namespace brimvale::test;

TEST (ExampleView, EveryExampleOpensOnEveryCardsTopAndLeft)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out its canvas");
    const auto examples = juce::File (BRIMVALE_TEST_SOURCE_DIR)
                              .getChildFile ("examples")
                              .findChildFiles (juce::File::findFiles, false, "*.brim");
    ASSERT_FALSE (examples.isEmpty());
    for (const auto& file : examples)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EditorRig rig;
        auto& e = rig.e();
        e.setSize (1600, 1000);
        ASSERT_TRUE (rig.p().loadPatchFile (file));
        drainMessages();
        e.canvas.rebuildCards();
        EXPECT_EQ (e.canvas.zoom, 1.0f);
        EXPECT_EQ (e.canvas.getPan(), juce::Point<int>()) << "the view a patch opens on";
        ASSERT_FALSE (e.canvas.cards.empty());
        for (const auto& card : e.canvas.cards)
        {
            const auto shown = e.canvas.getLocalArea (card.get(), card->getLocalBounds());
            const auto* instance = rig.p().findModule (card->moduleId);
            const auto name = instance != nullptr && instance->info != nullptr ? instance->info->id : juce::String();
            EXPECT_GE (shown.getX(), 0) << name << " at " << shown.toString() << ": left of the view";
            EXPECT_GE (shown.getY(), brimvale::layout::toolbarHeight)
                << name << " at " << shown.toString() << ": above the view, or under its toolbar";
        }
    }
}
