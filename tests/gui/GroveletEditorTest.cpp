// Grovelet's tempo lock buttons: their texts, off and at every step, lie
// inside the pill and clear of its rounded ends.

#include "hosted/grovelet/GroveletEditor.h"
#include "DrawnMarks.h"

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
