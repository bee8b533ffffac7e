/*
 * Lets the user draw bar heights with the mouse or change many at once from a popup menu, and
 * reports each edited range to the listeners. While the mouse is dragged, strokes are reported as
 * unfinished; the release and the menu commands report a finished edit. strokePoint is shared by
 * both paths: it is where the next stroke begins, and also the bar that the clear-left and
 * clear-right commands work from. A highlight column over the bar under the pointer is drawn after
 * the bars.
 */
#include "hosted/lumaro/interface/wavetable/BarEditor.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/EditorMenu.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
// At least one bar is created, which keeps the 0 to n - 1 range used by barIndexAt valid.
BarEditor::BarEditor (int numBars) : BarRenderer (juce::jmax (1, numBars), true)
{
    hoverColumn.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hoverColumn);
    setInterceptsMouseClicks (true, false);
}

// With 64 bars, a width of 320 and a scale of 2, x = 100 gives bar 10. Positions outside the
// editor are clamped to the first or last bar, so a drag may leave the component.
int BarEditor::barIndexAt (int x) const
{
    const int n = getNumPoints();
    return juce::jlimit (0, n - 1, (int) std::floor ((float) n * (float) x / width() / getScale()));
}

void BarEditor::setBarValue (int bar, float value)
{
    // A loud high harmonic under the power scale stands above the top: kept
    // as it is, so that rebuilding the spectrum from the bars gives it back.
    const float v = std::isfinite (value) ? value : -1.0f;
    setY (bar, 0, v);
    setY (bar, 1, v);
}

void BarEditor::setZoom (float z)
{
    // The zoom divides every mouse position into a bar index.
    if (! std::isfinite (z) || z <= 0.0f)
        return;
    setScale (z);
}

// Fills the bars between the previous and current mouse points so that a fast drag leaves no gaps.
// It walks from the current point back to the previous one, following the straight line between
// them.
void BarEditor::applyStroke (const juce::MouseEvent& e)
{
    const int n = getNumPoints();
    const float x0 = (float) strokePoint.x, y0 = (float) strokePoint.y;
    const float x1 = (float) e.x, y1 = (float) e.y;
    const int i0 = barIndexAt (strokePoint.x), i1 = barIndexAt (e.x);
    const float h = (float) juce::jmax (1, getHeight());

    // A vertical move within one bar has no slope to walk.
    const float slope = (y0 != y1 && x0 != x1) ? (y0 - y1) / (x0 - x1) : 0.0f;
    const int dir = i1 < i0 ? 1 : -1;
    const float column = barWidthInPixels();
    // The first step goes only to the edge of the current bar, later ones cross a whole column.
    // With 10-pixel columns and a drag from (5, 70) to (35, 10), the slope is -2 and the first
    // step -5, so bars 3, 2, 1 and 0 take y = 10, 20, 40 and 60.
    const float firstStep = (dir == 1 ? (float) (i1 + 1) * column : (float) i1 * column) - x1;
    float y = y1;
    for (int i = i1, moves = 0;; i += dir, ++moves)
    {
        // The top edge maps to 1 and the bottom to -1, so y = 25 in a height of 100 gives 0.5.
        // Drawn values are clamped, unlike those passed straight to setBarValue.
        if (i >= 0 && i < n)
            setBarValue (i, juce::jlimit (-1.0f, 1.0f, 1.0f - 2.0f * y / h));
        if (i == i0)
            break;
        y += (moves == 0 ? firstStep : (float) dir * column) * slope;
    }
    tellListeners (std::min (i0, i1), std::max (i0, i1), false);
}

void BarEditor::clearAllBars()
{
    for (int i = 0; i < getNumPoints(); ++i)
        setBarValue (i, clearValue);
    tellListeners (0, getNumPoints() - 1, true);
}

void BarEditor::clearBarsLeft()
{
    // strokePoint still holds the click that opened the menu. The clicked bar itself is kept: a
    // click on bar 5 clears 0 to 4. A click on bar 0 clears nothing and reports the empty range 0
    // to -1.
    const int k = barIndexAt (strokePoint.x);
    for (int i = 0; i < k; ++i)
        setBarValue (i, clearValue);
    tellListeners (0, k - 1, true);
}

void BarEditor::clearBarsRight()
{
    const int n = getNumPoints();
    // Starts just after the clicked bar; on the last bar nothing is cleared and the reported range
    // is empty, with its first index above its last.
    const int k = barIndexAt (strokePoint.x) + 1;
    for (int i = k; i < n; ++i)
        setBarValue (i, clearValue);
    tellListeners (k, n - 1, true);
}

void BarEditor::clearEvenBars()
{
    // Even and odd count from index 0, so the first bar is an even one. The report spans all bars,
    // although only every second one changed.
    for (int i = 0; i < getNumPoints(); i += 2)
        setBarValue (i, clearValue);
    tellListeners (0, getNumPoints() - 1, true);
}

void BarEditor::clearOddBars()
{
    for (int i = 1; i < getNumPoints(); i += 2)
        setBarValue (i, clearValue);
    tellListeners (0, getNumPoints() - 1, true);
}

void BarEditor::randomizeBars()
{
    // Bar 0 is not randomized but set to the bottom.
    setBarValue (0, -1.0f);
    for (int i = 1; i < getNumPoints(); ++i)
        setBarValue (i, random.next());
    tellListeners (0, getNumPoints() - 1, true);
}

PopupItems BarEditor::createMenu() const
{
    PopupItems items;
    items.addItem (kClear, "Clear");
    items.addItem (kClearLeft, "Clear Left");
    items.addItem (kClearRight, "Clear Right");
    items.addItem (kClearOdd, "Clear Odd");
    items.addItem (kClearEven, "Clear Even");
    items.addItem (kRandomize, "Randomize");
    return items;
}

void BarEditor::handleMenuChoice (int id)
{
    switch (id)
    {
        case kClear: clearAllBars(); break;
        case kClearLeft: clearBarsLeft(); break;
        case kClearRight: clearBarsRight(); break;
        case kClearOdd: clearOddBars(); break;
        case kClearEven: clearEvenBars(); break;
        case kRandomize: randomizeBars(); break;
        default: break;
    }
}

void BarEditor::mouseMove (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
}

void BarEditor::mouseExit (const juce::MouseEvent&)
{
    // A negative x tells placeHoverColumn to move the highlight out of view.
    lastMouse = { -10, -10 };
}

void BarEditor::mouseDown (const juce::MouseEvent& e)
{
    // The stroke point is set before the menu check because the clear-left and clear-right
    // commands need it. It also makes the first stroke start and end at the same point, so a plain
    // click sets one bar.
    lastMouse = strokePoint = e.getPosition();
    if (e.mods.isPopupMenu())
    {
        showEditorMenu (*this, e.getPosition());
        return;
    }
    applyStroke (e);
    editing = true;
}

void BarEditor::mouseDrag (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
    if (e.mods.isPopupMenu())
        return;
    applyStroke (e);
    // Moved on only after the stroke, which needs the previous point as its other end.
    strokePoint = lastMouse;
}

void BarEditor::mouseUp (const juce::MouseEvent& e)
{
    editing = false;
    lastMouse = e.getPosition();
    if (e.mods.isPopupMenu())
        return;
    const int i = barIndexAt (e.x);
    // The finishing report names just the bar under the pointer; the rest of the drag was already
    // reported as unfinished ranges.
    tellListeners (i, i, true);
}

void BarEditor::placeHoverColumn()
{
    const float n = (float) juce::jmax (1, getNumPoints());
    // Coordinates run from -1 to 1 across the editor. With 64 bars and a scale of 2 a bar spans
    // 0.0625, so bar 10 starts at -0.375. Without a pointer the column ends exactly at -1, just
    // outside the left edge.
    const float span = 2.0f * getScale() / n;
    const float left = lastMouse.x < 0 ? -1.0f - span : (float) barIndexAt (lastMouse.x) * span - 1.0f;
    hoverColumn.setQuad (0, left, -1.0f, span, 2.0f);
}

void BarEditor::resized()
{
    BarRenderer::resized();
    setBackgroundColor (findColour (Skin::kBody, true));
    hoverColumn.setBounds (getLocalBounds());
    hoverColumn.setColor (findColour (Skin::kLightenScreen, true));
}

void BarEditor::init (OpenGlWrapper& wrapper)
{
    BarRenderer::init (wrapper);
    // The highlight is set up, drawn and released by hand alongside the bars, so init, render and
    // destroy must each pass the call on to it.
    hoverColumn.init (wrapper);
}

void BarEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    BarRenderer::render (wrapper, animate);
    // Placed as each frame is drawn, so it follows the bars' scale and
    // width whatever changed them.
    placeHoverColumn();
    hoverColumn.render (wrapper, animate);
}

void BarEditor::destroy (OpenGlWrapper& wrapper)
{
    BarRenderer::destroy (wrapper);
    hoverColumn.destroy (wrapper);
}

// Both ends of the range are inclusive.
void BarEditor::tellListeners (int first, int last, bool finished)
{
    for (auto* listener : listeners)
        listener->barRangeEdited (first, last, finished);
}
} // namespace brvl_lumaro
