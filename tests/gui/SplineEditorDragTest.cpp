// Dragging points on the spline folder's curve editor: the drag threshold,
// the neighbours an inner point cannot pass and the ends that only move up
// and down.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/fx/SplineEditor.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<::brimvale::SynthModule> makeSplineFolder()
{
    auto m = createModule (getModuleRegistry(), "fx.splinefold");
    if (m != nullptr)
        m->prepare (48000.0);
    return m;
}

// Presses at `from`, then drags to each point in turn.
void dragSplinePoint (::brimvale::SplineEditor& editor, juce::Point<float> from,
                      std::initializer_list<juce::Point<float>> path)
{
    editor.mouseDown (::brimvale::test::mouseEvent (editor, from, from));
    for (auto to : path)
        editor.mouseDrag (::brimvale::test::mouseEvent (editor, to, from, juce::ModifierKeys::leftButtonModifier,
                                                        juce::MouseInputSource::defaultPressure, true));
    editor.mouseUp (
        ::brimvale::test::mouseEvent (editor, path.size() > 0 ? *(path.end() - 1) : from, from, juce::ModifierKeys()));
}
} // namespace

TEST (SplineEditorDrag, PointsFollowTheMouseWithinTheirNeighboursAndTheEndsStayAtTheEdges)
{
    auto module = makeSplineFolder();
    auto* folder = dynamic_cast<::brimvale::SplineFolderModule*> (module.get());
    ASSERT_NE (folder, nullptr);
    ::brimvale::SplineEditor editor (*folder);
    editor.setSize (400, 236);
    auto& points = folder->editPoints; // Sine Fold: x -1, -0.5, 0, 0.5, 1
    ASSERT_EQ (points.count, 5);
    const auto screen = [&editor] (float x, float y) {
        return juce::Point<float> (editor.xToScreen (x), editor.yToScreen (y));
    };

    // Three pixels or less is still a press, not a drag.
    const auto second = screen (-0.5f, -1.0f);
    dragSplinePoint (editor, second, { second + juce::Point<float> (2.0f, 2.0f) });
    EXPECT_FLOAT_EQ (points.points[1].x, -0.5f);
    EXPECT_FLOAT_EQ (points.points[1].y, -1.0f);

    // Dragged past its right neighbour (x 0), an inner point stops 0.01 short
    // of it and takes the value under the mouse.
    dragSplinePoint (editor, second, { screen (-0.2f, -0.5f), screen (0.6f, 0.5f) });
    EXPECT_NEAR (points.points[1].x, -0.01f, 1e-6f);
    EXPECT_NEAR (points.points[1].y, 0.5f, 1e-4f);
    EXPECT_EQ (points.points[1].yRight, points.points[1].y);
    EXPECT_FLOAT_EQ (points.points[2].x, 0.0f);

    // The first point moves up and down only.
    dragSplinePoint (editor, screen (-1.0f, 0.0f), { screen (-0.6f, 0.8f) });
    EXPECT_FLOAT_EQ (points.points[0].x, -1.0f);
    EXPECT_NEAR (points.points[0].y, 0.8f, 1e-4f);

    // Values past the plot stop at +-1.5.
    dragSplinePoint (editor, screen (1.0f, 0.0f), { screen (1.0f, 0.0f) + juce::Point<float> (0.0f, 1000.0f) });
    EXPECT_FLOAT_EQ (points.points[4].x, 1.0f);
    EXPECT_FLOAT_EQ (points.points[4].y, -1.5f);
}

// The drawn curve follows the Tension knob and the Curve choice by itself:
// the editor's tick redraws it when either changed, with no mouse action.
TEST (SplineEditorDrag, TensionAndCurveChangesRedrawTheCurveOnTheTick)
{
    auto module = makeSplineFolder();
    auto* folder = dynamic_cast<::brimvale::SplineFolderModule*> (module.get());
    ASSERT_NE (folder, nullptr);
    ::brimvale::SplineEditor editor (*folder);
    editor.setSize (400, 236);
    auto picture = [&editor] { return editor.createComponentSnapshot (editor.getLocalBounds(), false); };
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto spline = picture();
    editor.followTension();
    EXPECT_TRUE (same (spline, picture())) << "nothing changed, nothing redrawn";

    folder->setParameter ("curve", 1.0f); // Linear: tension 0
    EXPECT_TRUE (same (spline, picture())) << "the change waits for the tick";
    editor.followTension();
    const auto linear = picture();
    EXPECT_FALSE (same (spline, linear));

    folder->setParameter ("curve", 0.0f);
    folder->setParameter ("tension", 0.0f); // the same tension as Linear
    editor.followTension();
    EXPECT_TRUE (same (linear, picture()));
    folder->setParameter ("tension", 100.0f);
    editor.followTension();
    EXPECT_TRUE (same (spline, picture()));
}
