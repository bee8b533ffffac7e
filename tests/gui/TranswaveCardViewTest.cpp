// The transwave oscillator's card view: its caption line names what the
// shown table was built from (archetype, frame count) and the seed it came
// from, in the text box above the wave.

#include "DrawnTexts.h"
#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale;
using namespace brimvale::test;

namespace
{
const DrawnText* textJustified (const std::vector<DrawnText>& texts, juce::Justification j)
{
    for (const auto& t : texts)
        if (t.justification == j)
            return &t;
    return nullptr;
}
} // namespace

TEST (TranswaveCardView, TheCaptionNamesArchetypeFramesAndTheSeedInUpperCaseHex)
{
    struct Case
    {
        const char* state;
        float archetype, frames; // choice indexes: 0 is "Auto" in both
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        { "TW1 3000000000", 3.0f, 3.0f, "Bell Stack  64 frames", "seed B2D05E00" },
        { "TW1 31", 12.0f, 1.0f, "Vocal Morph  16 frames", "seed 1F" },
        { "TW1 4294967295", 1.0f, 5.0f, "Resonant Sweep  256 frames", "seed FFFFFFFF" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        auto m = createModule (getModuleRegistry(), "osc.transwave");
        ASSERT_NE (m, nullptr);
        m->prepare (48000.0);
        m->setParameter ("archetype", c.archetype);
        m->setParameter ("frames", c.frames);
        m->restoreExtraState (c.state);

        auto view = m->createExtraContentComponent();
        ASSERT_NE (view, nullptr);
        view->setSize (300, 84);
        DrawnTextLog log;
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        {
            juce::Graphics g (image);
            view->paint (g);
        }

        // One line: x 6, y 4, the width less 12, 13 high.
        const juce::Rectangle<float> box (6.0f, 4.0f, 288.0f, 13.0f);
        const auto* left = textJustified (log.texts, juce::Justification::centredLeft);
        const auto* right = textJustified (log.texts, juce::Justification::centredRight);
        ASSERT_NE (left, nullptr);
        ASSERT_NE (right, nullptr);
        EXPECT_EQ (left->text, c.left);
        EXPECT_EQ (right->text, c.right);
        for (const auto* t : { left, right })
        {
            EXPECT_EQ (t->area, box) << t->text;
            EXPECT_FLOAT_EQ (t->font.getHeight(), 11.0f) << t->text;
            EXPECT_FALSE (cutShort (*t)) << t->text;
        }
    }
}
