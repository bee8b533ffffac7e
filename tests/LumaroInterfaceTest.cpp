// Lumaro's icon paths and the hand-over of pictures to the drawn image.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/Paths.h"

#include <gtest/gtest.h>

using namespace brvl_lumaro;

TEST (LumaroPaths, SnappedMenuLinesSitOnPixels)
{
    const struct
    {
        int width;
        float inset, thickness, lines[3];
    } cases[] = { { 20, 4.0f, 1.0f, { 6.5f, 10.5f, 14.5f } }, { 50, 10.0f, 2.0f, { 15.0f, 25.0f, 35.0f } } };
    for (const auto& c : cases)
    {
        const juce::Path p = Paths::menuSnapped (c.width);
        EXPECT_EQ (p.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, (float) c.width, (float) c.width)) << c.width;
        for (float y : c.lines)
        {
            EXPECT_TRUE (p.contains (c.inset + 0.25f, y)) << c.width << " " << y;
            EXPECT_TRUE (p.contains ((float) c.width - c.inset - 0.25f, y)) << c.width << " " << y;
            EXPECT_FALSE (p.contains (c.inset - 0.25f, y)) << c.width << " " << y;
            EXPECT_FALSE (p.contains ((float) c.width * 0.5f, y + 0.5f * c.thickness + 0.25f)) << c.width << " " << y;
        }
    }
}

TEST (LumaroPaths, MarksSpanTheUnitBoxExceptWhereLeftOut)
{
    for (auto make : { Paths::prev, Paths::next, Paths::exitX, Paths::save, Paths::loop, Paths::pencil, Paths::menu })
        EXPECT_EQ (make().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
    // The arrows have no marks: their bounds are their own strokes.
    const auto arrow = Paths::leftArrow().getBounds();
    EXPECT_LT (arrow.getX(), 0.0f);
    EXPECT_GT (arrow.getRight(), 1.0f);
    EXPECT_GT (arrow.getY(), 0.1f);
    EXPECT_TRUE (Paths::next().contains (0.65f, 0.5f));
    EXPECT_FALSE (Paths::next().contains (0.2f, 0.5f));
    EXPECT_EQ (Paths::logo().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1701.0f, 1701.0f));
    for (auto make : { Paths::keyboard, Paths::bounce, Paths::stereo, Paths::randomPhase, Paths::halfSinCurve, Paths::paintBrush,
                       Paths::highPass, Paths::midBand, Paths::bandPeak, Paths::comb, Paths::notch, Paths::peak, Paths::wideBand,
                       Paths::rightArrow, Paths::dragArrows })
        EXPECT_FALSE (make().isEmpty());
    EXPECT_FALSE (Paths::lowPass (0.05f).isEmpty());
}

// The drag-drop arrows in their drawing's 640-unit box: a disc of radius 80
// at the centre and four heads 160 wide, each with its base 148 and its tip
// 40 from the edge it points to; lines of no width hold the box.
TEST (LumaroPaths, TheDragArrowsAreFourHeadsRoundADisc)
{
    juce::Path arrows = Paths::dragArrows();
    arrows.applyTransform (juce::AffineTransform::scale (640.0f / arrows.getBounds().getWidth()));
    EXPECT_NEAR (arrows.getBounds().getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (arrows.getBounds().getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (arrows.getBounds().getBottom(), 641.0f, 1.0e-3f);

    // The outline's extremes inside a window round each part.
    auto extent = [&arrows] (juce::Rectangle<float> window) {
        float left = 1.0e9f, top = 1.0e9f, right = -1.0e9f, bottom = -1.0e9f;
        for (juce::PathFlatteningIterator i (arrows, {}, 0.01f); i.next();)
            for (const juce::Point<float> p : { juce::Point<float> (i.x1, i.y1), juce::Point<float> (i.x2, i.y2) })
                if (window.contains (p))
                {
                    left = std::min (left, p.x), right = std::max (right, p.x);
                    top = std::min (top, p.y), bottom = std::max (bottom, p.y);
                }
        return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
    };
    using R = juce::Rectangle<float>;
    const struct
    {
        const char* part;
        R window, expected;
    } parts[] = {
        { "disc", { 200, 200, 240, 240 }, R::leftTopRightBottom (240, 240, 400, 400) },
        { "up", { 200, 20, 240, 180 }, R::leftTopRightBottom (240, 40, 400, 148) },
        { "right", { 460, 200, 170, 240 }, R::leftTopRightBottom (492, 240, 600, 400) },
        { "down", { 200, 460, 240, 170 }, R::leftTopRightBottom (240, 492, 400, 600) },
        { "left", { 20, 200, 160, 240 }, R::leftTopRightBottom (40, 240, 148, 400) },
    };
    for (const auto& p : parts)
    {
        const R found = extent (p.window);
        EXPECT_NEAR (found.getX(), p.expected.getX(), 0.5f) << p.part;
        EXPECT_NEAR (found.getY(), p.expected.getY(), 0.5f) << p.part;
        EXPECT_NEAR (found.getRight(), p.expected.getRight(), 0.5f) << p.part;
        EXPECT_NEAR (found.getBottom(), p.expected.getBottom(), 0.5f) << p.part;
    }
    // Filled inside a head and the disc, open between them.
    EXPECT_TRUE (arrows.contains (320.0f, 100.0f));
    EXPECT_TRUE (arrows.contains (320.0f, 320.0f));
    EXPECT_FALSE (arrows.contains (320.0f, 160.0f));
    EXPECT_FALSE (arrows.contains (480.0f, 320.0f));
}

TEST (LumaroImageHandover, SharesThePixelsAndTheDrawTakesThemOver)
{
    OpenGlImage drawn;
    juce::Image picture (juce::Image::ARGB, 4, 3, true);
    picture.setPixelAt (1, 1, juce::Colours::red);
    drawn.setOwnImage (picture);
    EXPECT_EQ (drawn.getImageWidth(), 4);
    EXPECT_EQ (drawn.getImageHeight(), 3);
    EXPECT_TRUE (drawn.hasPendingImage());

    // No pixels are copied: the kept image is the caller's pixel data.
    picture.setPixelAt (1, 1, juce::Colours::blue);
    juce::Image target (juce::Image::ARGB, 4, 3, true);
    {
        juce::Graphics g (target);
        drawn.draw (g, target.getBounds().toFloat());
    }
    EXPECT_FALSE (drawn.hasPendingImage());
    EXPECT_EQ (drawn.getDrawnImage().getPixelData(), picture.getPixelData());
    EXPECT_EQ (target.getPixelAt (1, 1), juce::Colours::blue);

    // The same pixels handed over again: the draw only takes them over.
    drawn.setOwnImage (picture);
    EXPECT_TRUE (drawn.hasPendingImage());
    {
        juce::Graphics g (target);
        drawn.draw (g, target.getBounds().toFloat());
    }
    EXPECT_FALSE (drawn.hasPendingImage());
    EXPECT_EQ (drawn.getDrawnImage().getPixelData(), picture.getPixelData());

    // A null picture clears the size and still replaces the kept one.
    drawn.setOwnImage (juce::Image());
    EXPECT_EQ (drawn.getImageWidth(), 0);
    EXPECT_EQ (drawn.getImageHeight(), 0);
    EXPECT_TRUE (drawn.hasPendingImage());
}
