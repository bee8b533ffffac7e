#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/midi/DiscardMidiModule.h"
#include "modules/midi/EuclidModule.h"
#include "modules/midi/MidiLearnModule.h"
#include "modules/midi/StepSeqModule.h"

#include <gtest/gtest.h>

using brimvale::test::mouseEvent;

namespace
{
template <typename Module>
std::unique_ptr<Module> make (const char* typeId)
{
    auto m = createModule (getModuleRegistry(), typeId);
    return std::unique_ptr<Module> (dynamic_cast<Module*> (m.release()));
}

juce::MouseEvent at (juce::Component& c, float x, float y, int clicks = 1,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, { x, y }, now, clicks, false);
}

void paintOnce (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
}
} // namespace

TEST (StepSeqDisplay, MouseEditsPitchesAndGates)
{
    auto m = make<StepSeqModule> ("util.stepseq");
    auto view = m->createExtraContentComponent();
    view->setSize (320, 96); // columns of 20 px; pitch area above y = 78, centre line at 38
    paintOnce (*view);

    view->mouseDown (at (*view, 25.0f, 38.0f)); // column 1 on the centre line
    EXPECT_FLOAT_EQ (m->getKnobValue ("s1"), 0.0f);
    view->mouseDrag (at (*view, 25.0f, 0.0f)); // to the top
    EXPECT_FLOAT_EQ (m->getKnobValue ("s1"), 12.0f);
    view->mouseDrag (at (*view, 65.0f, 77.0f)); // across to column 3, bottom of the pitch area
    EXPECT_FLOAT_EQ (m->getKnobValue ("s3"), -12.0f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("s1"), 12.0f);

    view->mouseDoubleClick (at (*view, 25.0f, 10.0f, 2));
    EXPECT_FLOAT_EQ (m->getKnobValue ("s1"), 0.0f);

    view->mouseDown (at (*view, 315.0f, 90.0f)); // gate row, column 15
    EXPECT_FLOAT_EQ (m->getKnobValue ("g15"), 0.0f);
    view->mouseDrag (at (*view, 25.0f, 0.0f)); // a drag after a gate click does nothing
    EXPECT_FLOAT_EQ (m->getKnobValue ("s1"), 0.0f);
    view->mouseDown (at (*view, 315.0f, 90.0f));
    EXPECT_FLOAT_EQ (m->getKnobValue ("g15"), 1.0f);
    paintOnce (*view);

    // Once the module is gone the display paints nothing and ignores the mouse.
    m.reset();
    paintOnce (*view);
    view->mouseDown (at (*view, 25.0f, 0.0f));
    view->mouseDrag (at (*view, 25.0f, 0.0f));
}

// The pattern on the card: the playing step's bar at full strength, the
// other active steps dimmer, steps past "Steps" grey; gate cells green when on.
TEST (StepSeqDisplay, BarsAndGateCellsShowTheStepsInPlay)
{
    auto m = make<StepSeqModule> ("util.stepseq");
    m->setParameter ("steps", 4.0f);
    for (auto* id : { "s0", "s1", "s5" })
        m->setParameter (id, 12.0f); // bars from y = 3 to the centre line at 38
    m->setParameter ("g1", 0.0f);
    auto view = m->createExtraContentComponent();
    view->setSize (320, 96); // columns of 20 px; gate cells from y = 78 to 94

    juce::Image image (juce::Image::ARGB, 320, 96, true);
    {
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }
    const auto bar = [&image] (int column) { return image.getPixelAt (20 * column + 10, 20); };
    const auto cell = [&image] (int column) { return image.getPixelAt (20 * column + 10, 86); };
    const auto hueIsPink = [] (juce::Colour c) {
        return c.getRed() > c.getGreen() + 40 && c.getBlue() > c.getGreen() + 20;
    };
    const auto isGrey = [] (juce::Colour c) {
        return std::abs (c.getRed() - c.getGreen()) < 4 && std::abs (c.getGreen() - c.getBlue()) < 4;
    };

    EXPECT_EQ (bar (0), juce::Colour (0xffd970b0)) << "the step playing (0) is drawn opaque";
    EXPECT_TRUE (hueIsPink (bar (1)));
    EXPECT_LT (bar (1).getFloatAlpha(), 0.99f) << "an active step that is not playing is dimmer";
    EXPECT_TRUE (isGrey (bar (5))) << "a step past Steps is grey";
    EXPECT_GT (bar (5).getAlpha(), 0);
    EXPECT_GT (bar (1).getAlpha(), bar (5).getAlpha());

    const auto isGreen = [] (juce::Colour c) {
        return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 20;
    };
    EXPECT_TRUE (isGreen (cell (0)));
    EXPECT_FALSE (isGreen (cell (1))) << "a gate switched off";
    EXPECT_TRUE (isGreen (cell (5)));
    EXPECT_GT (cell (0).getGreen(), cell (5).getGreen()) << "an inactive step's gate is fainter";
}

// The dots follow the pulse pattern after rotation; the step playing is ringed.
TEST (EuclidDisplay, DotsShowThePulsesAfterRotationAndRingTheStepPlaying)
{
    auto m = make<EuclidModule> ("util.euclid");
    m->setParameter ("steps", 8.0f);
    m->setParameter ("fills", 3.0f);
    m->setParameter ("rotate", 1.0f); // pulses 0, 3, 6 moved one step later: 1, 4, 7
    auto view = m->createExtraContentComponent();
    view->setSize (240, 20); // cells of 30 px, dots of radius 6.4 at (15 + 30 i, 10)

    juce::Image image (juce::Image::ARGB, 240, 20, true);
    {
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }
    const juce::Colour pulse (0xff53b06a);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (image.getPixelAt (15 + 30 * i, 10) == pulse, i == 1 || i == 4 || i == 7);
    }
    // The ring (radius about 7.9) lies right of the dot of step 0 only.
    const auto ringSpot = [&image] (int step) { return image.getPixelAt (15 + 30 * step + 7, 10).getBrightness(); };
    EXPECT_GT (ringSpot (0), ringSpot (2) + 0.3f);
    EXPECT_GT (ringSpot (0), ringSpot (3) + 0.3f);
}

// Each box shows what the module hears: coral when it discards, dark when it
// passes, and a pink dot where a modulation link has flipped the box away
// from its own knob.
TEST (DiscardMidiDisplay, BoxesShowTheirStateAndALinkThatFlipsThem)
{
    auto m = make<DiscardMidiModule> ("util.discardmidi");
    auto view = m->createExtraContentComponent();
    view->setSize (200, 100);      // cells of 50 x 25: box i at (50 (i % 4) + 2, 25 (i / 4) + 2), 46 x 21
    m->setParameter ("nc1", 1.0f); // on by its knob
    m->modulation[2] = 1.0f;       // off by its knob, on by a link
    m->setParameter ("nc3", 1.0f);
    m->modulation[3] = -1.0f; // on by its knob, off by a link

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }
    const juce::Colour on (0xffd9705a), off (0xff262626), dot (0xffd970b0);
    // A point inside box i clear of its label and outline, and the centre of its dot.
    const auto body = [&image] (int box) { return image.getPixelAt (50 * (box % 4) + 6, 25 * (box / 4) + 20); };
    const auto dotOf = [&image] (int box) { return image.getPixelAt (50 * (box % 4) + 44, 25 * (box / 4) + 6); };
    struct Case
    {
        int box;
        juce::Colour fill;
        bool flipped;
    };
    for (const auto& c : { Case { 0, off, false }, Case { 1, on, false }, Case { 2, on, true }, Case { 3, off, true },
                           Case { 11, off, false } })
    {
        SCOPED_TRACE (c.box);
        EXPECT_EQ (body (c.box), c.fill);
        EXPECT_EQ (dotOf (c.box) == dot, c.flipped);
        EXPECT_EQ (dotOf (c.box), c.flipped ? dot : c.fill);
    }
    // The ALL box spans the bottom row.
    EXPECT_EQ (image.getPixelAt (180, 95), off);
    m->setParameter ("all", 1.0f);
    {
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (180, 95), on);
}

TEST (CardDisplays, ClicksToggleAndViewsOutliveTheirModules)
{
    {
        auto m = make<DiscardMidiModule> ("util.discardmidi");
        auto view = m->createExtraContentComponent();
        view->setSize (200, 100);
        view->mouseDown (at (*view, 60.0f, 10.0f)); // box 1 (C#) in row 0
        EXPECT_FLOAT_EQ (m->getKnobValue ("nc1"), 1.0f);
        view->mouseDown (at (*view, 60.0f, 10.0f, 1, juce::ModifierKeys::rightButtonModifier));
        EXPECT_FLOAT_EQ (m->getKnobValue ("nc1"), 1.0f) << "the right button is left to the card";
        view->mouseDown (at (*view, 60.0f, 10.0f));
        EXPECT_FLOAT_EQ (m->getKnobValue ("nc1"), 0.0f);
        view->mouseDown (at (*view, 150.0f, 90.0f));
        EXPECT_FLOAT_EQ (m->getKnobValue ("all"), 1.0f);
        m->modulation[0] = 1.0f;
        paintOnce (*view);
        m.reset();
        paintOnce (*view);
        view->mouseDown (at (*view, 60.0f, 10.0f));
    }
    {
        auto m = make<MidiLearnModule> ("io.midilearn");
        auto view = m->createExtraContentComponent();
        view->setSize (240, 40);
        paintOnce (*view);
        view->mouseUp (at (*view, 20.0f, 20.0f));
        EXPECT_EQ (m->learnState.load(), MidiLearnModule::requested);
        paintOnce (*view);
        view->mouseUp (at (*view, 20.0f, 20.0f));
        EXPECT_EQ (m->learnState.load(), MidiLearnModule::idle);
        m->setParameter ("source", 75.0f);
        paintOnce (*view);
        m.reset();
        paintOnce (*view);
        view->mouseUp (at (*view, 20.0f, 20.0f));
    }
    for (auto* id : { "util.euclid", "util.graphicmidiadd" })
    {
        auto m = createModule (getModuleRegistry(), id);
        auto view = m->createExtraContentComponent();
        ASSERT_NE (view, nullptr) << id;
        view->setSize (240, m->getExtraContentHeight());
        paintOnce (*view);
        m.reset();
        paintOnce (*view);
    }
}
