/*
 * Draws the module's fold curve and turns mouse gestures into edits of its editPoints. Edits end
 * in changed(), which commits the points for the audio side and then rebuilds drawingCurve, the
 * editor's own curve for painting. Hit testing, dragging and painting share one set of conversions
 * between curve units and pixels. A timer opens the menu of a point held still and follows tension
 * changes. The module is held weakly, so code that edits it asks getModule() first and does
 * nothing on null.
 */
#include "modules/fx/SplineEditor.h"

namespace brimvale
{
namespace
{
constexpr float plotLeft = 14.0f, plotTop = 30.0f;
const juce::Colour pointColour (0xffffb04f);
} // namespace

SplineEditor::SplineEditor (SplineFolderModule& m) : module (&m)
{
    addAndMakeVisible (shapesButton);
    shapesButton.onClick = [this] { showShapesMenu(); };
    startTimer (66);
    rebuildCurve();
}

SplineEditor::~SplineEditor() = default;

juce::Rectangle<float> SplineEditor::getPlotArea() const noexcept
{
    // The inner max keeps a component smaller than its margins at a plot size of 0 instead of a
    // negative one. At 228 by 246 pixels the plot is 200 wide and 200 high.
    const float pw = (float) std::max (getWidth() - 28, 0);
    const float ph = (float) std::max (std::max (std::max (getHeight() - 28, 0) - 14, 0) - 4, 0);
    return { plotLeft, plotTop, pw, ph };
}

float SplineEditor::xToScreen (float x) const noexcept
{
    // Maps -1..1 across the plot width: with a plot 200 wide, x = 0 lands at 14 + 100 = 114.
    return plotLeft + (x + 1.0f) / 2.0f * getPlotArea().getWidth();
}

float SplineEditor::yToScreen (float y) const noexcept
{
    const float ph = getPlotArea().getHeight();
    // The plot height spans 1.5 down to -1.5, and screen y grows downwards, hence the minus. A
    // value of 1.5 lands on plotTop.
    return plotTop + ph / 2.0f - (y / 1.5f) * ph / 2.0f;
}

float SplineEditor::screenToX (float sx) const noexcept
{
    const float pw = getPlotArea().getWidth();
    // The inverse of xToScreen, without clamping: a position outside the plot gives a value beyond
    // -1..1, so callers limit it themselves. A plot of zero width has no inverse and reads as 0.
    return pw > 0.0f ? (sx - plotLeft) / pw * 2.0f - 1.0f : 0.0f;
}

float SplineEditor::screenToY (float sy) const noexcept
{
    const float ph = getPlotArea().getHeight();
    return ph > 0.0f ? (plotTop + ph / 2.0f - sy) / (ph / 2.0f) * 1.5f : 0.0f;
}

SplineEditor::Hit SplineEditor::hitTest (juce::Point<float> position) const noexcept
{
    Hit hit;
    auto* m = getModule();
    if (m == nullptr)
        return hit;
    // A handle must be closer than 16 pixels to count. The comparison is strict, so of two handles
    // at the same distance the one tested first wins: the lower index, and the left value before
    // the right one.
    float best = 16.0f;
    const auto& pts = m->editPoints;
    for (int i = 0; i < pts.count; ++i)
    {
        const auto& p = pts.points[i];
        const float d = position.getDistanceFrom ({ xToScreen (p.x), yToScreen (p.y) });
        if (d < best)
        {
            best = d;
            hit = { i, false };
        }
        if (p.jump)
        {
            const float dr = position.getDistanceFrom ({ xToScreen (p.x), yToScreen (p.yRight) });
            if (dr < best)
            {
                best = dr;
                hit = { i, true };
            }
        }
    }
    return hit;
}

float SplineEditor::currentTension() const noexcept
{
    auto* m = getModule();
    return m != nullptr ? SplineFolderModule::effectiveTension (m->getKnobValue ("tension"), m->getKnobValue ("curve"))
                        : 0.0f;
}

void SplineEditor::rebuildCurve()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    // Remembered so that followTension can tell when the drawn curve is out of date.
    builtTension = currentTension();
    drawingCurve.build (m->editPoints, builtTension);
    repaint();
}

void SplineEditor::changed()
{
    // The commit comes first because it normalizes editPoints (sorts and clamps them), and the
    // drawn curve must be built from the result.
    if (auto* m = getModule())
        m->commitPoints();
    rebuildCurve();
}

void SplineEditor::addOrRemoveAt (juce::Point<float> position)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    auto& pts = m->editPoints;
    const auto hit = hitTest (position);
    if (hit.index >= 0)
    {
        // The two end points cannot be removed, since the curve has to span -1..1.
        if (hit.index > 0 && hit.index < pts.count - 1)
            pts.remove (hit.index);
    }
    else if (getPlotArea().contains (position) && pts.count < SplinePointSet::capacity)
    {
        // New points stay inside the ends. Together with the spacing test below, a click that
        // lands on the 0.995 limit adds nothing, because the end at 1 is only 0.005 away.
        const float x = juce::jlimit (-0.995f, 0.995f, screenToX (position.x));
        const float y = juce::jlimit (-1.5f, 1.5f, screenToY (position.y));
        for (int i = 0; i < pts.count; ++i)
            if (std::abs (pts.points[i].x - x) < 0.01f)
                return;
        // Appended out of order; the commit in changed() sorts it into place. Both sides get the
        // same y as there is no jump yet.
        pts.add ({ x, y, y, false });
    }
    // Adding or removing shifts the indices, so a remembered press could now name a different
    // point.
    pressedIndex = -1;
    changed();
}

void SplineEditor::toggleJump (int index)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    auto& pts = m->editPoints;
    if (index <= 0 || index >= pts.count - 1)
        return;
    auto& p = pts.points[index];
    p.jump = ! p.jump;
    // The new right value starts one unit away towards the other sign, so the two handles can be
    // told apart: 0.8 gives -0.2, and -1.2 gives -0.2. Joining drops the right value and keeps the
    // left one.
    p.yRight = p.jump ? juce::jlimit (-1.5f, 1.5f, p.y >= 0.0f ? p.y - 1.0f : p.y + 1.0f) : p.y;
    changed();
}

void SplineEditor::removePoint (int index)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    auto& pts = m->editPoints;
    if (index <= 0 || index >= pts.count - 1)
        return;
    pts.remove (index);
    changed();
}

void SplineEditor::applyShape (int menuId)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    // Menu ids 1 to 10 are shape index plus one, and 100 mirrors the present curve. A dismissed
    // menu reports 0 and falls through to the return, leaving the points alone.
    if (menuId == 100)
        m->editPoints = makeOddShape (m->editPoints);
    else if (menuId >= 1 && menuId <= 10)
        m->editPoints = makeFoldShape (menuId - 1, random);
    else
        return;
    changed();
}

void SplineEditor::showPointMenu (int index)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const auto& pts = m->editPoints;
    if (index < 0 || index >= pts.count)
        return;
    const bool end = index == 0 || index == pts.count - 1;
    juce::PopupMenu menu;
    menu.addItem (1, pts.points[index].jump ? "Join the jump (one value)" : "Jump here (two values)", ! end);
    menu.addItem (2, "Remove point", ! end);
    // The menu answers later, when the editor or the module may be gone and the points may have
    // changed. Hence the weak reference and the second index check; toggleJump and removePoint
    // test for the ends again.
    juce::WeakReference<SplineEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [safe, index] (int result) {
        auto* target = safe != nullptr ? safe->getModule() : nullptr;
        if (target == nullptr || index >= target->editPoints.count)
            return;
        if (result == 1)
            safe->toggleJump (index);
        else if (result == 2)
            safe->removePoint (index);
    });
}

void SplineEditor::showShapesMenu()
{
    juce::PopupMenu menu;
    const auto& names = getFoldShapeNames();
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i]);
    menu.addSeparator();
    menu.addItem (100, "Make Odd (mirror the right half)");
    juce::WeakReference<SplineEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&shapesButton), [safe] (int result) {
        if (safe != nullptr)
            safe->applyShape (result);
    });
}

void SplineEditor::resized() { shapesButton.setBounds (6, 5, 64, 20); }

void SplineEditor::openMenuOfHeldPoint (juce::uint32 now, bool buttonDown)
{
    // The unsigned subtraction stays right when the millisecond counter wraps: pressed at
    // 4294967200 and asked at 404, it gives 500.
    if (pressedIndex >= 0 && ! moved && now - pressTime >= 500 && buttonDown)
    {
        const int index = pressedIndex;
        // Cleared before the menu opens, so the next tick does not open it again and further
        // dragging does not move the point.
        pressedIndex = -1;
        showPointMenu (index);
    }
}

void SplineEditor::timerCallback()
{
    openMenuOfHeldPoint (juce::Time::getMillisecondCounter(),
                         juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown());
    followTension();
}

void SplineEditor::followTension()
{
    // An exact comparison is enough, as both sides come from currentTension() and unchanged knobs
    // give the same float.
    if (currentTension() != builtTension)
        rebuildCurve();
}

void SplineEditor::mouseDown (const juce::MouseEvent& e)
{
    if (getModule() == nullptr)
        return;
    const auto hit = hitTest (e.position);
    pressedIndex = hit.index;
    pressedRight = hit.right;
    moved = false;
    pressTime = juce::Time::getMillisecondCounter();
    pressPosition = e.position;
    // A right click opens the menu at once; forgetting the press keeps the timer from opening a
    // second one.
    if (e.mods.isRightButtonDown() && hit.index >= 0)
    {
        pressedIndex = -1;
        showPointMenu (hit.index);
    }
    repaint();
}

void SplineEditor::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    auto& pts = m->editPoints;
    if (pressedIndex < 0 || pressedIndex >= pts.count)
        return;
    if (! moved)
    {
        // Small tremors do not count as a drag, which would cancel the hold menu: 3.4 pixels
        // rounds to 3 and is ignored, 3.6 rounds to 4 and starts the move. Once moved is set the
        // threshold no longer applies, so the point can be brought back to where it began.
        if (juce::roundToInt (e.position.getDistanceFrom (pressPosition)) <= 3)
            return;
        moved = true;
    }

    auto& p = pts.points[pressedIndex];
    const float y = juce::jlimit (-1.5f, 1.5f, screenToY (e.position.y));
    if (pressedRight && p.jump)
        p.yRight = y;
    else
    {
        p.y = y;
        // Without a jump both sides must stay equal, so the right value follows the left.
        if (! p.jump)
            p.yRight = y;
    }
    // End points move only vertically. An inner point keeps 0.01 from its neighbours, so between
    // points at 0 and 0.5 it stops at 0.01 and 0.49; the sort in the commit then leaves
    // pressedIndex pointing at the same point.
    if (pressedIndex > 0 && pressedIndex < pts.count - 1)
    {
        float x = screenToX (e.position.x);
        x = std::max (x, pts.points[pressedIndex - 1].x + 0.01f);
        x = std::min (x, pts.points[pressedIndex + 1].x - 0.01f);
        p.x = x;
    }
    changed();
}

void SplineEditor::mouseUp (const juce::MouseEvent&)
{
    pressedIndex = -1;
    repaint();
}

void SplineEditor::mouseDoubleClick (const juce::MouseEvent& e) { addOrRemoveAt (e.position); }

void SplineEditor::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea();
    g.fillAll (juce::Colour (0xff0b0d10));
    auto* m = getModule();
    if (m == nullptr)
        return;

    auto white = [] (float alpha) { return juce::Colours::white.withAlpha (alpha); };
    g.setColour (white (0.07f));
    for (float v : { -0.5f, 0.5f })
    {
        g.fillRect (xToScreen (v), plot.getY(), 1.0f, plot.getHeight());
        g.fillRect (plot.getX(), yToScreen (v), plot.getWidth(), 1.0f);
    }
    g.setColour (white (0.16f));
    g.fillRect (xToScreen (0.0f), plot.getY(), 1.0f, plot.getHeight());
    g.fillRect (plot.getX(), yToScreen (0.0f), plot.getWidth(), 1.0f);
    g.setColour (white (0.12f));
    g.drawRect (
        juce::Rectangle<float>::leftTopRightBottom (plot.getX(), yToScreen (1.0f), plot.getRight(), yToScreen (-1.0f)),
        1.0f);
    const float dashes[] = { 3.0f, 4.0f };
    // The dashed diagonal is the line where output equals input, for comparison with the curve.
    g.drawDashedLine ({ xToScreen (-1.0f), yToScreen (-1.0f), xToScreen (1.0f), yToScreen (1.0f) }, dashes, 2, 1.0f);

    const auto& pts = m->editPoints;
    juce::Path path;
    for (int i = 0; i + 1 < pts.count; ++i)
    {
        const float x0 = pts.points[i].x, x1 = pts.points[i + 1].x;
        // Roughly one step for two pixels, and at least two so that a very narrow segment is still
        // sampled in its middle.
        const int steps = std::max (2, (int) ((xToScreen (x1) - xToScreen (x0)) / 2.0f));
        for (int k = 0; k <= steps; ++k)
        {
            double x = x0 + (x1 - x0) * (double) k / steps;
            // Samples at the joints are nudged into their own segment. Exactly on a joint
            // evaluate() answers with the segment to the right, so without the nudge the left part
            // would end at the value after the jump.
            if (k == 0)
                x += 0.0000001;
            if (k == steps)
                x -= 0.0000001;
            const juce::Point<float> p (xToScreen ((float) x), yToScreen ((float) drawingCurve.evaluate (x)));
            // A jump starts a new sub-path and leaves a gap, which the dashed vertical below
            // fills; other joints continue the line.
            if (k == 0 && (i == 0 || pts.points[i].jump))
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
    }
    g.setColour (white (0.95f));
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float jumpDashes[] = { 2.0f, 3.0f };
    for (int i = 0; i < pts.count; ++i)
    {
        const auto& p = pts.points[i];
        const float sx = xToScreen (p.x);
        if (p.jump)
        {
            g.setColour (juce::Colour (0x73ffb04f));
            g.drawDashedLine ({ sx, yToScreen (p.y), sx, yToScreen (p.yRight) }, jumpDashes, 2, 1.0f);
            g.setColour (pointColour);
            g.drawEllipse (sx - 5.5f, yToScreen (p.yRight) - 5.5f, 11.0f, 11.0f, 2.0f);
        }
        // The filled dot is the left value and the ring the right one. The held point turns white,
        // which is why mouseDown and mouseUp repaint.
        g.setColour (i == pressedIndex ? juce::Colours::white : pointColour);
        g.fillEllipse (sx - 5.0f, yToScreen (p.y) - 5.0f, 10.0f, 10.0f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 97));
    g.setFont (9.0f);
    g.drawText ("drag  -  double-tap: add / remove  -  hold: jump", 6, getHeight() - 13, getWidth() - 12, 13,
                juce::Justification::centredRight, false);
    g.drawText ("in", juce::Rectangle<float> (plot.getRight() - 16.0f, yToScreen (0.0f) + 1.0f, 16.0f, 10.0f),
                juce::Justification::centredRight, false);
    g.drawText ("out", juce::Rectangle<float> (xToScreen (0.0f) + 3.0f, plot.getY(), 24.0f, 10.0f),
                juce::Justification::centredLeft, false);
}

std::unique_ptr<juce::Component> createSplineEditor (SplineFolderModule& module)
{
    return std::make_unique<SplineEditor> (module);
}
} // namespace brimvale
