// Grovelet's editor: its tempo lock buttons' texts, off and at every step,
// lie inside the pill and clear of its rounded ends; each knob's value text
// sits inside its pale box, clear of the box's borders.

#include "hosted/grovelet/GroveletEditor.h"
#include "DrawnMarks.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/grovelet/GroveletProcessor.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

TEST (GroveletEditor, TheTempoLockTextsLieClearOfTheirPill)
{
    for (int steps = 0; steps <= 8; ++steps)
    {
        brvl_grovelet::TempoLockButton button;
        button.setBounds (0, 0, 78, 20);
        button.setSteps (steps);
        const auto found = ownMarksOnOwnTexts (button);
        EXPECT_TRUE (found.isEmpty()) << steps << ": " << found.joinIntoString ("; ");
    }
}

TEST (GroveletEditor, EveryValueTextSitsInsideItsBoxClearOfItsBorders)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_grovelet::GroveletAudioProcessor p;
    brvl_grovelet::GroveletAudioProcessorEditor editor (p);
    ASSERT_EQ (editor.knobs.size(), 11u);
    for (auto& knob : editor.knobs)
    {
        const auto box = knob->value.getBounds().toFloat();
        juce::Rectangle<float> ink;
        for (const auto& glyph : glyphAreas (paintMarks (*knob)))
            if (box.intersects (glyph))
                ink = ink.isEmpty() ? glyph : ink.getUnion (glyph);
        ASSERT_FALSE (ink.isEmpty()) << knob->parameterId;
        // The box's 0.8 px outline lies on its edges: a pixel clear of it on
        // either side, and the text in its middle.
        EXPECT_GE (ink.getY(), box.getY() + 1.5f)
            << knob->parameterId << " " << ink.toString() << " in " << box.toString();
        EXPECT_LE (ink.getBottom(), box.getBottom() - 1.5f)
            << knob->parameterId << " " << ink.toString() << " in " << box.toString();
        EXPECT_NEAR (ink.getCentreY(), box.getCentreY(), 1.0f) << knob->parameterId;
    }
}
