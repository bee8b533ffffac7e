// A random LFO's panel: the rate controls its sync mode shows and the plot
// of the source's output that scrolls while the source runs.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/sections/RandomSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;

namespace
{
struct RandomBench : brimvale::test::LumaroTestHost
{
    RandomBench() : LumaroTestHost (400, 300), panel ("RANDOM 1", "random_1")
    {
        addAndMakeVisible (panel);
        panel.setSkinValues (skin, true);
        panel.setBounds (getLocalBounds());
    }

    void renderViewer (bool animate = true)
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        panel.getViewer().render (wrapper, animate);
        wrapper.restoreViewPort();
    }

    RandomSection panel;
};
} // namespace

TEST (LumaroRandomPanel, TheSyncModeShowsItsRateControlsAndTheDivider)
{
    RandomBench bench;
    auto& panel = bench.panel;
    SynthSlider* frequency = panel.getControl ("_frequency");
    SynthSlider* tempo = panel.getControl ("_tempo");
    SynthSlider* transpose = panel.getControl ("_keytrack_transpose");
    SynthSlider* tune = panel.getControl ("_keytrack_tune");
    SynthSlider* sync = panel.getControl ("_sync");
    ASSERT_TRUE (frequency && tempo && transpose && tune && sync && panel.getControl ("_style"));
    struct Case
    {
        int mode;
        bool frequency, tempo, keytrack;
    };
    for (const Case c : { Case { 0, true, false, false }, Case { 1, false, true, false }, Case { 2, false, true, false },
                          Case { 3, false, true, false }, Case { 4, false, false, true } })
    {
        sync->setValue (c.mode, juce::sendNotificationSync);
        EXPECT_EQ (frequency->isVisible(), c.frequency) << c.mode;
        EXPECT_EQ (tempo->isVisible(), c.tempo) << c.mode;
        EXPECT_EQ (transpose->isVisible(), c.keytrack) << c.mode;
        EXPECT_EQ (tune->isVisible(), c.keytrack) << c.mode;
        EXPECT_EQ (panel.getKeytrackDivider().isVisible(), c.keytrack) << c.mode;
        EXPECT_FLOAT_EQ (bench.plugin.getControls().at ("random_1_sync")->getValue()[0], (float) c.mode);
    }
    // A preset that leaves keytrack brings the divider down with it.
    bench.plugin.getControls().at ("random_1_sync")->set (1.0f);
    panel.setAllValues (bench.plugin.getControls());
    EXPECT_FALSE (panel.getKeytrackDivider().isVisible());
    // A host's change reaches the panel without a notification: the mode's
    // controls and the divider follow it all the same.
    for (const Case c : { Case { 4, false, false, true }, Case { 0, true, false, false } })
    {
        panel.setValue ("random_1_sync", (float) c.mode, juce::dontSendNotification);
        EXPECT_EQ (frequency->isVisible(), c.frequency) << c.mode;
        EXPECT_EQ (transpose->isVisible(), c.keytrack) << c.mode;
        EXPECT_EQ (panel.getKeytrackDivider().isVisible(), c.keytrack) << c.mode;
    }

    // The layout: the switches over the plot, the style and rate under it.
    const auto& viewer = panel.getViewer();
    EXPECT_GT (viewer.getHeight(), 0);
    EXPECT_LT (panel.getSyncTypeButton().getBottom(), viewer.getY() + 1);
    EXPECT_EQ (panel.getSyncTypeButton().getY(), panel.getStereoButton().getY());
    EXPECT_LT (panel.getSyncTypeButton().getRight(), panel.getStereoButton().getX());
    EXPECT_LE (viewer.getBottom(), panel.getControl ("_style")->getY());
    EXPECT_EQ (tempo->getBounds(), frequency->getBounds());
    EXPECT_EQ (transpose->getWidth(), frequency->getWidth() / 2);
    EXPECT_EQ (tune->getRight(), frequency->getRight());
    EXPECT_EQ (panel.getStereoButton().getName(), "random_1_stereo");
    EXPECT_EQ (panel.getSyncTypeButton().getName(), "random_1_sync_type");
}

// A drag over 200 pixels sweeps a knob's range, divided by its drag
// sensitivity: 0.3 for the tempo and 0.2 for the keytrack transpose, so
// they need more than three and five times the distance. The keytrack tune
// shows its hundredths as a whole number of at most three digits.
TEST (LumaroRandomPanel, TheRateKnobsDragSensitivitiesAndTheKeytrackTunesText)
{
    RandomBench bench;
    auto& panel = bench.panel;
    struct Case
    {
        const char* suffix;
        double sensitivity;
        float pixels;
        int steps; // in the range, 0 for a continuous knob
    };
    for (const auto c : { Case { "_frequency", 1.0, 50.0f, 0 }, Case { "_tempo", 0.3, 167.0f, 12 },
                          Case { "_keytrack_transpose", 0.2, 125.0f, 96 } })
    {
        SynthSlider* knob = panel.getControl (c.suffix);
        ASSERT_NE (knob, nullptr) << c.suffix;
        const double share = c.pixels * c.sensitivity / 200.0;
        EXPECT_NEAR (brimvale::test::dragShare (*knob, c.pixels), share, c.steps > 0 ? 0.5 / c.steps : 0.005)
            << c.suffix;
    }

    SynthSlider* tune = panel.getControl ("_keytrack_tune");
    ASSERT_NE (tune, nullptr);
    for (const auto& [value, text] : std::initializer_list<std::pair<double, const char*>> {
             { 0.0567, "6" }, { 0.1234, "12" }, { -0.5, "-50" }, { 0.996, "100" }, { 1.0, "100" }, { -1.0, "-100" } })
        EXPECT_EQ (tune->getSliderTextFromValue (value), text) << value;
}

TEST (LumaroRandomPanel, ThePlotScrollsOnlyWhileTheSourceRuns)
{
    RandomBench bench;
    auto& viewer = bench.panel.getViewer();
    ASSERT_TRUE (viewer.hasOutput());
    rozoz::StatusProbe* output = bench.plugin.getEngine().getStatusOutput ("random_1");
    ASSERT_NE (output, nullptr);
    const float h = (float) viewer.getHeight();

    // Not running: nothing moves.
    bench.plugin.getEngine().disableSourceOwner ("random_1");
    output->store (rozoz::poly_float (0.75f));
    bench.renderViewer();
    EXPECT_FLOAT_EQ (viewer.getXAt (5), 10000.0f);

    bench.plugin.getEngine().enableSourceOwner ("random_1");
    output->store (rozoz::poly_float (0.75f, 0.25f, 0.0f, 0.0f));
    bench.renderViewer();
    EXPECT_FLOAT_EQ (viewer.getYAt (0), h * 0.25f);
    EXPECT_FLOAT_EQ (viewer.getYAt (1), h * 0.25f);
    EXPECT_FLOAT_EQ (viewer.getRightLine().getYAt (1), h * 0.75f);
    EXPECT_FLOAT_EQ (viewer.getBoostLeft (0), 0.0f);

    // Each frame shifts the history one point; a zero lies on the bottom
    // edge with no line width.
    output->store (rozoz::poly_float (0.0f));
    bench.renderViewer();
    EXPECT_FLOAT_EQ (viewer.getYAt (0), h);
    EXPECT_FLOAT_EQ (viewer.getYAt (2), h * 0.25f);
    EXPECT_FLOAT_EQ (viewer.getXAt (2), 2.0f * (float) viewer.getWidth() / 63.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (viewer.getBoostLeft (i), -1.0f) << i;

    // Animation off or the source stopped: the history is kept as it is.
    output->store (rozoz::poly_float (0.5f));
    bench.renderViewer (false);
    EXPECT_FLOAT_EQ (viewer.getYAt (0), h);
    bench.plugin.getEngine().disableSourceOwner ("random_1");
    bench.renderViewer();
    EXPECT_FLOAT_EQ (viewer.getYAt (0), h);
    EXPECT_FLOAT_EQ (viewer.getYAt (2), h * 0.25f);

    // A value that is no number plots as zero.
    bench.plugin.getEngine().enableSourceOwner ("random_1");
    output->store (rozoz::poly_float (std::nanf ("")));
    bench.renderViewer();
    EXPECT_FLOAT_EQ (viewer.getYAt (0), h);
}

TEST (LumaroRandomPanel, AViewerOutsideAnEditorNeverPlots)
{
    RandomViewer viewer ("random_1");
    viewer.setSize (200, 100);
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    viewer.render (wrapper, true);
    wrapper.restoreViewPort();
    EXPECT_FALSE (viewer.hasOutput());
    for (int i = 0; i < RandomViewer::kResolution; ++i)
        ASSERT_FLOAT_EQ (viewer.getXAt (i), 10000.0f);
}

// The style knob shows a short name for each style; its list the full ones.
TEST (LumaroRandomPanel, TheStyleShowsShortNamesAndListsTheFullOnes)
{
    RandomBench bench;
    auto* style = dynamic_cast<TextSelector*> (bench.panel.getControl ("_style"));
    ASSERT_NE (style, nullptr);
    brimvale::test::expectShownAndListedNames (*style, { "Perlin", "S & H", "Sine", "Lorenz" },
                                               { "Perlin", "Sample & Hold", "Sine Interpolate", "Lorenz Attractor" });
}
