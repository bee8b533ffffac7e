// The windows of Loomtine and Midtine: each opens in the full-size view at
// the size of its record, lays out its controls and follows settings changed
// from outside.

#include "GuiTestSupport.h"
#include "hosted/loomtine/LoomtineEditor.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosted/midtine/MidtineEditor.h"
#include "hosted/midtine/MidtineProcessor.h"

#include <set>

using namespace brimvale::test;

TEST (LoomtineEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.loomtine");
}

TEST (MidtineEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.midtine");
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
    EXPECT_NEAR (editor.frequencyToX (10000.0f), 299.9f, 0.5f);

    auto* mode = processor.parameters.getParameter ("spreadMode");
    mode->setValueNotifyingHost (1.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.spreadKnob().getTextValueSuffix(), " x");
    EXPECT_NEAR (editor.spreadKnob().getValue(), 1.05, 1e-4) << "bound to the ratio";

    // Drawing with a box narrower than two pixels leaves out the curve.
    editor.setSize (41, 41);
    juce::Image image (juce::Image::ARGB, 41, 41, true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    EXPECT_FALSE (image.getPixelAt (20, 20).isTransparent());
}

TEST (LoomtineEditor, TogglesLightUpAndTheDisplayDrawsBothBanksOfTheLastNote)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_loomtine::LoomtineAudioProcessor processor;
    brvl_loomtine::LoomtineAudioProcessorEditor editor (processor);
    auto& one = editor.block (0);

    // The direction and Note Lock buttons are navy while off and mint while
    // on; clicking one sets its parameter.
    // A click shows a button pressed until it has been painted so: its face
    // is read once it is up again.
    const auto face = [] (juce::Button& b) {
        const auto snapshot = [&b] { return b.createComponentSnapshot (b.getLocalBounds()); };
        snapshot();
        EXPECT_TRUE (brimvale::test::runMessagesUntil ([&b] { return b.getState() == juce::Button::buttonNormal; }));
        return snapshot().getPixelAt (6, b.getHeight() / 2);
    };
    for (auto* button : { &one.direction, &one.noteLock })
    {
        const auto off = face (*button);
        EXPECT_LT (off.getGreen(), 0x40) << off.toDisplayString (true);
        EXPECT_LT (off.getRed(), 0x40);
        button->triggerClick();
        drainMessages();
        const auto on = face (*button);
        EXPECT_GT (on.getGreen(), 0xc0) << on.toDisplayString (true);
        EXPECT_LT (on.getRed(), 0x40);
    }
    EXPECT_EQ (one.direction.getButtonText(), "Bidirectional");
    EXPECT_GT (processor.parameters.getRawParameterValue ("bidirectional")->load(), 0.5f);
    EXPECT_GT (processor.parameters.getRawParameterValue ("noteLock")->load(), 0.5f);
    one.direction.triggerClick();
    one.noteLock.triggerClick();
    drainMessages();
    EXPECT_EQ (one.direction.getButtonText(), "Onedirectional");

    // Before any note the display shows A4: OSC 1's fundamental in mint at
    // x(440) = 315, its 550 Hz partial in teal at 336, and OSC 2's partial
    // 10 cents higher in white one pixel to the right of it, at 337. The
    // bars reach 2.5 / sqrt(8) of the 185-pixel display, above y 94.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto fundamental = image.getPixelAt (315, 250);
    EXPECT_GT (fundamental.getGreen(), 0xe0) << fundamental.toDisplayString (true);
    EXPECT_LT (fundamental.getRed(), 0x40);
    const auto teal = image.getPixelAt (336, 250), white = image.getPixelAt (337, 250);
    EXPECT_LT (teal.getRed(), 0x50) << teal.toDisplayString (true);
    EXPECT_GT (teal.getGreen(), 0x80);
    EXPECT_GT (white.getRed(), 0x90) << white.toDisplayString (true);
    EXPECT_EQ (image.getPixelAt (336, 90), image.getPixelAt (330, 90)) << "above its height the bar leaves the display";
}
