// The grid under the cards and the glass leaves.

#include "CanvasTestSupport.h"

using namespace brimvale::test;

namespace
{
// The theme is one shared object that these tests write to. The reference reaches it, while saved
// is a copy taken before the test body runs, and the destructor puts it back so that later tests
// see the theme they expect.
struct Background : ::testing::Test
{
    CanvasRig rig;
    Theme& theme = Theme::get();
    Theme saved = Theme::get();

    ~Background() override { theme = saved; }
};

TEST_F (Background, GridStepStaysBetweenEighteenAndThirtySixPixels)
{
    struct Case
    {
        float zoom, step, arm;
    };
    // The figures fit a step of 24 times the zoom, doubled until it is at least 18: 0.3 gives 7.2,
    // then 14.4, then 28.8. Zoom 2 needs no doubling and stays at 48. The arm fits 3 times the
    // zoom, held within 2 and 3.
    for (auto c : { Case { 0.3f, 28.8f, 2.0f }, Case { 2.0f, 48.0f, 3.0f }, Case { 1.0f, 24.0f, 3.0f },
                    Case { 0.75f, 18.0f, 2.25f }, Case { 0.1f, 19.2f, 2.0f } })
    {
        rig.canvas.zoom = c.zoom;
        EXPECT_NEAR (rig.canvas.gridStep(), c.step, 1.0e-4f) << c.zoom;
        EXPECT_NEAR (rig.canvas.gridArm(), c.arm, 1.0e-4f) << c.zoom;
    }
}

TEST_F (Background, GridColourDarkensLightBackgroundsAndTintsDarkOnes)
{
    theme.glass = false;
    theme.colours[0] = juce::Colour (0xffe0e0e0);
    // Each channel is 0xe0, or 224, and scaled by the factor it comes to about 200, a darker grey.
    EXPECT_EQ (rig.canvas.gridColour(),
               juce::Colour ((juce::uint8) (0xe0 * 0.89285713f), (juce::uint8) (0xe0 * 0.89285713f),
                             (juce::uint8) (0xe0 * 0.89285713f), (juce::uint8) 255));
    theme.colours[0] = juce::Colour (0xff202020);
    // Nine percent of the way to the tint: red goes from 32 towards 176 and ends near 45.
    EXPECT_EQ (rig.canvas.gridColour(), juce::Colour (0xff202020).interpolatedWith (juce::Colour (0xffb0a080), 0.09f));
    theme.glass = true;
    // The dark background is still set here, so this also shows that glass takes precedence over
    // it.
    EXPECT_EQ (rig.canvas.gridColour(), juce::Colour (0x21ffffff));
}

TEST_F (Background, GridMovesWithThePanAndPartialRepaintsMatchFullOnes)
{
    theme.glass = false;
    theme.grid = true;
    theme.colours[0] = juce::Colour (0xff202020);
    // A pan that is no multiple of the step, so a grid that ignored it would be drawn in the wrong
    // place.
    rig.canvas.setPan ({ -10, 7 });
    rig.canvas.setSize (400, 300);

    juce::Image full (juce::Image::ARGB, 400, 300, true), partial (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (full);
        rig.canvas.paint (g);
    }
    {
        juce::Graphics g (partial);
        // The red covers the whole image before the clip is set. A pixel inside the clip that
        // paint left out would stay red and fail the comparison.
        g.fillAll (juce::Colours::red);
        g.reduceClipRegion (100, 80, 60, 50);
        rig.canvas.paint (g);
    }
    // A cross sits at pan + k x step: x = 14 + 24 k and y = 7 + 24 k.
    EXPECT_NE (full.getPixelAt (14 + 24 * 5, 7 + 24 * 4), juce::Colour (0xff202020));
    // Half a step from the cross on both axes, at (146, 115), where the plain background has to
    // show.
    EXPECT_EQ (full.getPixelAt (14 + 24 * 5 + 12, 7 + 24 * 4 + 12), juce::Colour (0xff202020));
    for (int y = 80; y < 130; ++y)
        for (int x = 100; x < 160; ++x)
        {
            const auto a = partial.getPixelAt (x, y), b = full.getPixelAt (x, y);
            ASSERT_NEAR (a.getRed(), b.getRed(), 2) << x << "," << y;
            ASSERT_NEAR (a.getGreen(), b.getGreen(), 2) << x << "," << y;
            ASSERT_NEAR (a.getBlue(), b.getBlue(), 2) << x << "," << y;
        }
}

TEST_F (Background, LeavesFitTheEditorAreaAndStopWithTheGlass)
{
    theme.glass = true;
    theme.leaves = true;
    auto image = rig.canvas.createComponentSnapshot (rig.canvas.getLocalBounds());
    auto* leaves = rig.canvas.getLeaves();
    ASSERT_NE (leaves, nullptr);
    EXPECT_EQ (leaves->particles.size(), 14u); // 1200 x 700 / 60000
    EXPECT_TRUE (leaves->isTimerRunning());
    for (auto& leaf : leaves->particles)
    {
        EXPECT_GE (leaf.size, 12.0f);
        EXPECT_LT (leaf.size, 28.0f);
        EXPECT_GE (leaf.alpha, 0.07f);
        EXPECT_LT (leaf.alpha, 0.16f);
    }

    // 100 x 100 / 60000 is below one leaf, so the lower limit of 6 applies. The next size would
    // give 200 and is held at 26.
    leaves->fitTo ({ 0, 0, 100, 100 });
    EXPECT_EQ (leaves->particles.size(), 6u);
    leaves->fitTo ({ 0, 0, 4000, 3000 });
    EXPECT_EQ (leaves->particles.size(), 26u);

    theme.leaves = false;
    // The callback is called by hand, so the test need not wait for the timer. It is the callback
    // that notices the changed theme and stops the timer.
    leaves->timerCallback();
    EXPECT_FALSE (leaves->isTimerRunning());
}

TEST_F (Background, FallenLeafComesBackAboveTheTop)
{
    PatchCanvas::GlassLeaves leaves (rig.canvas);
    leaves.fitTo ({ 0, 0, 600, 400 });
    auto& leaf = leaves.particles.front();
    // One pixel beyond the point where the leaf has wholly left the bottom edge. The size is noted
    // first because the leaf is changed in place, and its new y is measured from that size.
    leaf.y = 400.0f + leaf.size + 1.0f;
    const float sizeBefore = leaf.size;
    leaves.lastTime = 100.0;
    leaves.step (100.05);
    EXPECT_FLOAT_EQ (leaf.y, -sizeBefore);
    EXPECT_GE (leaf.x, 0.0f);
    EXPECT_LT (leaf.x, 600.0f);

    // A long stall moves a leaf by at most a quarter of a second's fall.
    const float y = leaves.particles.back().y;
    const float speed = leaves.particles.back().fallSpeed;
    // Nearly 100 seconds after the last step, of which 0.25 is counted. The area of 600 x 400
    // gives the minimum of 6 leaves, so back() is not the leaf moved by hand above.
    leaves.step (200.0);
    EXPECT_NEAR (leaves.particles.back().y, y + speed * 0.25f, 1.0e-3f);
}

} // namespace
