// Midtine's window: it opens in the full-size view at the size of its
// record, lays out its controls and draws the response of its tines.

#include "GuiTestSupport.h"
#include "hosted/midtine/MidtineEditor.h"
#include "hosted/midtine/MidtineProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;

// Opens the window the way a user does, through the canvas's full-view callback for an added card,
// and closes it with its own return button.
TEST (MidtineEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.midtine", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    // Every seventh pixel in each direction is enough to tell a drawn window from a blank one,
    // which would give a single colour.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    // The click handler is called directly, and posted calls are run before the check, so a close
    // that is put off to the message loop has happened by then.
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (MidtineEditor, LayoutAxisAndSpreadBinding)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_midtine::MidtineAudioProcessor processor;
    brvl_midtine::MidtineAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.displayBox(), juce::Rectangle<float> (20.0f, 20.0f, 560.0f, 180.0f));
    EXPECT_FLOAT_EQ (editor.frequencyToX (10.0f), 20.0f);
    EXPECT_NEAR (editor.frequencyToX (20000.0f), 580.0f, 1e-3f);
    auto* linear = processor.parameters.getParameter ("linear");
    linear->setValueNotifyingHost (1.0f);
    // On the linear axis 10 Hz sits at 20 and 20000 Hz at 580, so 10000 Hz lands at 20 + 560 x
    // 9990 / 19990, about 299.9.
    EXPECT_NEAR (editor.frequencyToX (10000.0f), 299.9f, 0.5f);

    auto* mode = processor.parameters.getParameter ("spreadMode");
    mode->setValueNotifyingHost (1.0f);
    // The timer callback is called by hand, so the knob's new binding shows without running the
    // message loop.
    editor.timerCallback();
    EXPECT_EQ (editor.spreadKnob().getTextValueSuffix(), " x");
    EXPECT_NEAR (editor.spreadKnob().getValue(), 1.05, 1e-4) << "bound to the ratio";

    // Drawing with a box narrower than two pixels leaves out the curve.
    editor.setSize (41, 41);
    // The image starts out transparent, so an opaque or tinted pixel at its centre shows that
    // painting went through.
    juce::Image image (juce::Image::ARGB, 41, 41, true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    EXPECT_FALSE (image.getPixelAt (20, 20).isTransparent());
}
