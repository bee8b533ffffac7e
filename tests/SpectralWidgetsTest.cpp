// The range bar and amount slider of the spectral cards.

#include "modules/spectral/RangeBar.h"

#include <gtest/gtest.h>

using brimvale::spectral::AmountSlider;
using brimvale::spectral::RangeBar;

// The cases cover a width below the minimum of 0.01, which grows upwards from lo, and ranges that
// stick out, which are shifted back with their width kept: 0.995 to 1.2 is 0.205 wide and becomes
// 0.795 to 1. A width above 1 is cut to the whole bar.
TEST (SpectralRangeBar, SetRangeKeepsTheWidthInsideZeroToOne)
{
    struct Case
    {
        float lo, hi, expectLo, expectHi;
    };
    const Case cases[] = { { 0.5f, 0.5f, 0.5f, 0.51f }, { 0.995f, 1.2f, 0.795f, 1.0f }, { -0.2f, 0.3f, 0.0f, 0.5f },
                           { 0.2f, 0.1f, 0.2f, 0.21f }, { -1.0f, 3.0f, 0.0f, 1.0f } };
    RangeBar bar;
    int reports = 0;
    bar.onRangeChanged = [&] (float, float) { ++reports; };
    for (const auto& c : cases)
    {
        bar.setRange (c.lo, c.hi);
        EXPECT_NEAR (bar.getLo(), c.expectLo, 1e-6f) << c.lo << " " << c.hi;
        EXPECT_NEAR (bar.getHi(), c.expectHi, 1e-6f) << c.lo << " " << c.hi;
    }
    // One report for each setRange call; the silent setter below must leave the count alone.
    EXPECT_EQ (reports, 5);
    bar.setRangeSilently (0.3f, 0.4f);
    EXPECT_EQ (reports, 5);
    EXPECT_FLOAT_EQ (bar.getLo(), 0.3f);
}

TEST (SpectralRangeBar, DraggingEndsMiddleAndOutside)
{
    RangeBar bar;
    bar.setSize (200, 20);
    bar.setRange (0.25f, 0.75f); // pixels 50..150
    EXPECT_FLOAT_EQ (bar.getRangeBounds().getX(), 50.0f);

    // The press is 2 pixels inside the end and that offset is kept: 20 pixels of 200 move lo by
    // 0.1 to 0.35, not to the pointer's own 0.36.
    bar.pressAt (52.0f); // lo end
    bar.dragTo (72.0f);
    bar.release();
    EXPECT_NEAR (bar.getLo(), 0.35f, 1e-6f);
    EXPECT_NEAR (bar.getHi(), 0.75f, 1e-6f);

    bar.pressAt (110.0f); // middle: moves the whole range
    bar.dragTo (130.0f);
    EXPECT_TRUE (bar.isPressed());
    bar.release();
    EXPECT_NEAR (bar.getLo(), 0.45f, 1e-6f);
    EXPECT_NEAR (bar.getHi(), 0.85f, 1e-6f);

    // The pointer is at 0.1 and the width is 0.4, so centring would give -0.1 to 0.3, which is
    // shifted to 0 to 0.4. The 40 pixel drag then adds 0.2 to that shifted range.
    bar.pressAt (20.0f); // outside: recentred under the pointer, then dragged from there
    EXPECT_NEAR (bar.getLo(), 0.0f, 1e-6f);
    EXPECT_NEAR (bar.getHi(), 0.4f, 1e-6f);
    bar.dragTo (60.0f);
    bar.release();
    EXPECT_NEAR (bar.getLo(), 0.2f, 1e-6f);

    // A narrow range: both grab zones shrink, so the middle moves it.
    bar.setRange (0.5f, 0.52f); // 4 pixels
    // The range is drawn at least 6 pixels wide, but its values keep the true width of 0.02, as
    // the drag below shows.
    EXPECT_FLOAT_EQ (bar.getRangeBounds().getWidth(), 6.0f);
    bar.pressAt (102.0f);
    bar.dragTo (112.0f);
    bar.release();
    EXPECT_NEAR (bar.getLo(), 0.55f, 1e-5f);
    EXPECT_NEAR (bar.getHi(), 0.57f, 1e-5f);
}

// The axis is flipped, so a value v lies at pixel (1 - v) * 100 and dragging up raises it: 20
// pixels up take hi from 0.6 to 0.8 while lo stays.
TEST (SpectralRangeBar, VerticalBarHasOneAtTheTop)
{
    RangeBar bar (true);
    bar.setSize (20, 100);
    bar.setRange (0.2f, 0.6f); // hi at pixel 40, lo at 80
    bar.pressAt (41.0f);
    bar.dragTo (21.0f); // up
    bar.release();
    EXPECT_NEAR (bar.getHi(), 0.8f, 1e-5f);
    EXPECT_NEAR (bar.getLo(), 0.2f, 1e-5f);
    // The upper edge of the drawn range belongs to hi: (1 - 0.8) * 100 = 20.
    EXPECT_FLOAT_EQ (bar.getRangeBounds().getY(), 20.0f);
}

TEST (SpectralAmountSlider, RangeStepSuffixAndQuietStart)
{
    AmountSlider slider (-24.0, 24.0, 0.5, 3.0, " dB");
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_DOUBLE_EQ (slider.getValue(), 3.0);
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.5);
    EXPECT_EQ (slider.getTextValueSuffix(), " dB");
    EXPECT_EQ (slider.getTextBoxWidth(), 44);
    // A value beyond the maximum is held at 24 rather than refused.
    slider.setValue (100.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 24.0);
}

// A double click restores the whole range and reports it; the range is drawn
// lighter while it is pressed, over the bar's dark ground.
TEST (SpectralRangeBar, DoubleClickRestoresTheRangeAndThePressLightensIt)
{
    RangeBar bar;
    bar.setSize (200, 20);
    bar.setRange (0.25f, 0.75f);
    // Starts outside 0 to 1, so the comparison below fails if the callback never runs.
    std::pair<float, float> reported { -1.0f, -1.0f };
    bar.onRangeChanged = [&] (float lo, float hi) { reported = { lo, hi }; };
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 10.0f }, {}, 1.0f, 0, 0,
                                  0, 0, &bar, &bar, juce::Time::getCurrentTime(), { 100.0f, 10.0f },
                                  juce::Time::getCurrentTime(), 2, false);
    bar.mouseDoubleClick (click);
    EXPECT_EQ (bar.getLo(), 0.0f);
    EXPECT_EQ (bar.getHi(), 1.0f);
    EXPECT_EQ (reported, std::make_pair (0.0f, 1.0f));

    // The double click left the range full, which would put pixel 20 inside it; this makes that
    // pixel ground again for the comparison.
    bar.setRange (0.25f, 0.75f); // pixels 50..150
    // Each call paints into a new image, so the idle shot is not overwritten by the pressed one.
    const auto shot = [&bar] {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        bar.paint (g);
        return image;
    };
    const auto idle = shot();
    // Pixel 100 is the middle of the range, and without a drag the press moves nothing, so both
    // shots compare the same spot.
    bar.pressAt (100.0f);
    const auto pressed = shot();
    bar.release();
    EXPECT_GT (idle.getPixelAt (100, 10).getBrightness(), idle.getPixelAt (20, 10).getBrightness() + 0.2f)
        << "the range is lighter than the bar around it";
    EXPECT_GT (pressed.getPixelAt (100, 10).getBrightness(), idle.getPixelAt (100, 10).getBrightness() + 0.05f)
        << "and lighter still while pressed";
}
