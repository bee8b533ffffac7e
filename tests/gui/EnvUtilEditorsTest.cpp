// The envelope and LFO cards' own drawing and mouse editing: the curve
// envelope's shape and live level, the curve CV editor's hint, the drawn LFO's
// pen and the inspector's instructions, each painted or pressed as the card
// does it.

#include "engine/ModuleRegistry.h"
#include "modules/envutil/CurveCVPoints.h"
#include "modules/envutil/CurveEnvModule.h"
#include "modules/envutil/DrawLFOTable.h"
#include "modules/envutil/InspectorModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace envutil_editors
{
namespace
{
std::unique_ptr<brimvale::SynthModule> preparedModule (const char* type)
{
    auto m = createModule (getModuleRegistry(), type);
    m->prepare (48000.0);
    return m;
}

juce::Image paintView (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

juce::MouseEvent pressAt (juce::Component& view, juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &view, &view, now, at, now, clicks, false);
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

// The curve envelope's stroke colour, #7DD3FC, where it is drawn near opaque.
bool isStrokeInk (juce::Colour c) { return c.getBlue() > 200 && c.getGreen() > 160 && c.getRed() > 90 && c.getAlpha() > 200; }

double meanRowWhere (const juce::Image& image, int x, const std::function<bool (juce::Colour)>& is)
{
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        if (is (image.getPixelAt (x, y)))
        {
            sum += y;
            ++count;
        }
    return count > 0 ? sum / count : -1.0;
}
} // namespace
} // namespace envutil_editors

// A 240 x 58 view with the default knobs: W 228, H 46, base line 52; the
// stages take k = 228 / (sqrt 5 + sqrt 400 + 8 + sqrt 300) pixels per unit, so
// the attack tops out at x = 6 + k sqrt 5 and the sustain stretch runs at
// 52 - 0.7 x 46 from 6 + k (sqrt 5 + 20) for 8 k.
TEST (CurveEnvCard, DrawsTheStagesInProportionAndTheLiveLevelAsABar)
{
    using namespace envutil_editors;
    auto module = preparedModule ("util.curveenv");
    auto view = module->createExtraContentComponent();
    view->setSize (240, module->getExtraContentHeight());
    ASSERT_EQ (view->getHeight(), 58);

    const double k = 228.0 / (std::sqrt (5.0) + 20.0 + 8.0 + std::sqrt (300.0));
    const double attackEnd = 6.0 + k * std::sqrt (5.0), sustainStart = attackEnd + k * 20.0;
    const double sustainY = 52.0 - 0.7 * 46.0;
    auto image = paintView (*view);

    // Half way up the straight attack, and along the flat sustain stretch.
    const int midAttack = (int) (6.0 + k * std::sqrt (5.0) / 2.0);
    EXPECT_NEAR (meanRowWhere (image, midAttack, isStrokeInk), 52.0 - (midAttack + 0.5 - 6.0) / (attackEnd - 6.0) * 46.0,
                 1.5);
    for (double x = sustainStart + 2.0; x < sustainStart + 8.0 * k - 2.0; x += 4.0)
        EXPECT_NEAR (meanRowWhere (image, (int) x, isStrokeInk), sustainY, 1.0) << "column " << x;

    // Under the curve the fill tints the ground blue; above it the ground stays dark.
    const auto above = image.getPixelAt ((int) (sustainStart + 10.0), 10);
    const auto below = image.getPixelAt ((int) (sustainStart + 10.0), 40);
    EXPECT_GT (below.getBlue() - above.getBlue(), 20);

    // No level yet: no bar. At level 0.5 a white bar lies at 52 - 23 - 0.5 across the width.
    const int barRow = (int) std::floor (52.0 - 23.0 - 0.5);
    auto whiteness = [] (const juce::Image& im, int x, int y) {
        const auto c = im.getPixelAt (x, y);
        return std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
    };
    const int plateauX = (int) (sustainStart + 4.0 * k);
    const int before = whiteness (image, plateauX, barRow) + whiteness (image, plateauX, barRow + 1);
    dynamic_cast<CurveEnvModule&> (*module).lastLevel.store (0.5f);
    image = paintView (*view);
    const int after = whiteness (image, plateauX, barRow) + whiteness (image, plateauX, barRow + 1);
    EXPECT_GT (after - before, 120);
    EXPECT_GT (whiteness (image, 10, barRow) + whiteness (image, 10, barRow + 1), 120);
}

// The hint shows on a fresh two-point curve and goes with the first press,
// even a press that edits nothing; it does not come back in that editor.
TEST (CurveCvEditor, TheHintGoesWithTheFirstPressAndStaysAway)
{
    using namespace envutil_editors;
    auto module = preparedModule ("util.curvecv");
    auto view = module->createExtraContentComponent();
    view->setSize (324, module->getExtraContentHeight());
    ASSERT_EQ (view->getHeight(), 150);

    // The hint's two lines sit at the top centre; the rising default line
    // crosses that band only at its right end, the grid lines are faint.
    auto hintInk = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 9; y < 36; ++y)
            for (int x = 40; x < 250; ++x)
                count += image.getPixelAt (x, y).getRed() > 60 ? 1 : 0;
        return count;
    };
    EXPECT_GT (hintInk (paintView (*view)), 80);

    // A right press on the first point deletes nothing (an end point stays),
    // but it is a press.
    const auto firstPoint = juce::Point<float> (8.0f, 142.0f);
    view->mouseDown (pressAt (*view, firstPoint, rightButton));
    view->mouseUp (pressAt (*view, firstPoint, rightButton));
    auto& curve = dynamic_cast<brimvale::envutil::CurveCVSource&> (*module);
    EXPECT_EQ (curve.getCurvePoints().size(), 2u);
    EXPECT_EQ (hintInk (paintView (*view)), 0);

    // A curve of three points shows no hint, even in a new editor.
    curve.setCurvePoints ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.2f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    auto again = module->createExtraContentComponent();
    again->setSize (324, 150);
    EXPECT_EQ (hintInk (paintView (*again)), 0);
    curve.setCurvePoints (brimvale::envutil::getDefaultCurvePoints());
    EXPECT_GT (hintInk (paintView (*again)), 80) << "a rebuilt card shows it again for two points";
}

// A left press writes the cell under the pen; a right press or drag leaves
// the shape alone.
TEST (DrawLfoCard, TheLeftButtonDrawsAndTheRightButtonDoesNot)
{
    using namespace envutil_editors;
    auto module = preparedModule ("util.drawlfo");
    auto view = module->createExtraContentComponent();
    view->setSize (256, module->getExtraContentHeight());
    ASSERT_EQ (view->getHeight(), 96);
    auto& table = dynamic_cast<brimvale::envutil::DrawLFOTableSource&> (*module).getDrawTable();

    // x 64 of 256 is cell 256, y 24 of 96 the value 0.5; the sine there is 1.
    const auto at = juce::Point<float> (64.0f, 24.0f);
    view->mouseDown (pressAt (*view, at, rightButton));
    view->mouseDrag (pressAt (*view, { 128.0f, 90.0f }, rightButton));
    EXPECT_FLOAT_EQ (table.get (256), 1.0f);
    EXPECT_NEAR (table.get (400), (float) std::sin (juce::MathConstants<double>::twoPi * 400.0 / 1024.0), 1.0e-6f);

    view->mouseDown (pressAt (*view, at, leftButton));
    EXPECT_FLOAT_EQ (table.get (256), 0.5f);
    // A left drag draws the straight run from there to cell 512 at -1.
    view->mouseDrag (pressAt (*view, { 128.0f, 96.0f }, leftButton));
    EXPECT_FLOAT_EQ (table.get (512), -1.0f);
    EXPECT_NEAR (table.get (384), 0.5f + 0.5f * (-1.0f - 0.5f), 1.0e-6f);
}

// What the inspector's card says when it has no curve to draw.
TEST (InspectorCard, InstructionsForAGeneratorAndForAnAnalyzerWithoutOne)
{
    using namespace envutil_editors;
    struct Case
    {
        float mode, link, size;
        juce::uint8 alpha;
        int lines;
        const char* text;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, 204, 6,
          "Generator on Link B: a flat-spectrum chirp repeating every 16384 samples.\n\nPatch it into the module you want "
          "to measure, and that module into an Inspector set to Analyzer on the same Link." },
        { 1.0f, 3.0f, 2.0f, 191, 4, "Analyzer on Link D: waiting for a Generator on the same Link." },
    };
    for (const auto& c : cases)
    {
        auto module = preparedModule ("util.inspector");
        module->setParameter ("mode", c.mode);
        module->setParameter ("link", c.link);
        module->setParameter ("size", c.size);
        auto view = module->createExtraContentComponent();
        view->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
        ASSERT_EQ (view->getWidth(), 460);
        ASSERT_EQ (view->getHeight(), 250);
        const auto image = paintView (*view);

        juce::Image expected (juce::Image::ARGB, 460, 250, true);
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (0xff101418));
            g.fillRoundedRectangle (0.0f, 0.0f, 460.0f, 250.0f, 4.0f);
            g.setColour (juce::Colours::white.withAlpha (c.alpha));
            g.setFont (12.0f);
            g.drawFittedText (c.text, { 14, 14, 432, 222 }, juce::Justification::centred, c.lines);
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 460; ++x)
            {
                const auto a = image.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                differing += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                         + std::abs (a.getBlue() - b.getBlue()) > 6
                                 ? 1
                                 : 0;
                inked += b.getRed() > 60 ? 1 : 0;
            }
        EXPECT_GT (inked, 200) << c.text;
        EXPECT_EQ (differing, 0) << c.text;
    }
}
