// Loomtine's window: it opens in the full-size view at the size of its
// record, lays out both banks and follows the spread mode set from outside.

#include "GuiTestSupport.h"
#include "hosted/loomtine/LoomtineEditor.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;

// Opens and closes a plug-in's full view from a card on a rig's canvas, then checks an editor
// built straight on its own processor. In the second test data flows one way: a parameter is
// changed on the processor, timerCallback() is run by hand, and then the captions, knob and button
// text are read. No real timer is waited for, but the tick has to come between the change and the
// check.
TEST (LoomtineEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.loomtine", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    // One pixel in seven each way is enough: a window filled with a single flat colour would give
    // a set of one, and the check asks for at least four.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    // The handler is called directly, without a mouse click, and the view is checked only after
    // the pending messages have run.
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (LoomtineEditor, LayoutAndSpreadBinding)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_loomtine::LoomtineAudioProcessor processor;
    brvl_loomtine::LoomtineAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 700);
    EXPECT_EQ (editor.getHeight(), 787);
    EXPECT_EQ (editor.displayArea(), juce::Rectangle<int> (15, 72, 670, 185));
    auto& one = editor.block (0);
    EXPECT_EQ (one.section.getBounds(), juce::Rectangle<int> (15, 272, 670, 20));
    EXPECT_EQ (one.direction.getBounds(), juce::Rectangle<int> (545, 297, 140, 33));
    EXPECT_EQ (one.attack.getBounds().getX(), 15);
    EXPECT_EQ (one.spreadCaption.getText(), "Spread (Hz)");

    // Host automation to Harmonics: one timer tick disables the knob.
    auto* mode = processor.parameters.getParameter ("spreadMode2");
    // setValueNotifyingHost takes a normalised value from 0 to 1, so the plain mode number 2 goes
    // through convertTo0to1 first.
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));
    editor.timerCallback();
    EXPECT_EQ (editor.block (1).spreadCaption.getText(), "Spread (N/A)");
    EXPECT_FALSE (editor.block (1).spread.isEnabled());
    mode->setValueNotifyingHost (mode->convertTo0to1 (1.0f));
    editor.timerCallback();
    EXPECT_EQ (editor.block (1).spreadCaption.getText(), "Spread (Ratio)");
    EXPECT_DOUBLE_EQ (editor.block (1).spread.getValue(), 2.0) << "bound to the ratio, which keeps its value";

    auto* both = processor.parameters.getParameter ("bidirectional");
    both->setValueNotifyingHost (1.0f);
    editor.timerCallback();
    EXPECT_EQ (one.direction.getButtonText(), "Bidirectional");
}
