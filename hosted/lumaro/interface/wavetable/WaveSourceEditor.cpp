/*
 * Draws one cycle of values as a line and lets the mouse redraw it, with optional snapping to a
 * grid. The values are the master copy, from -1 to 1 when drawn by hand; the line's pixel
 * positions are derived from them by refreshLineFromValues, which must follow any change of values
 * or height. During a stroke, strokePoint holds the last accepted position, and applyStroke fills
 * the values between it and the new one. Listeners get index ranges, unfinished while drawing and
 * finished on release or after a menu command. Loading values tells no one.
 */
#include "hosted/lumaro/interface/wavetable/WaveSourceEditor.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/EditorMenu.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
WaveSourceEditor::WaveSourceEditor (int numValues)
    : OpenGlLineRenderer (juce::jmax (1, numValues), true), values ((size_t) juce::jmax (1, numValues), 0.0f)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &gridLines, &gridPoints, &cursorDot, &strokeLine })
    {
        c->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (c);
    }
    gridLines.setNumQuads (0);
    gridPoints.setNumQuads (0);
    // Kept outside the visible -1 to 1 range, with no size, until the mouse or a grid refresh
    // places it.
    cursorDot.setQuad (0, -2.0f, -2.0f, 0.0f, 0.0f);
    // The mouse is ignored until enableEditing turns it on.
    setInterceptsMouseClicks (false, false);
}

// The source must hold at least getNumValues() floats; null leaves the current values in place.
void WaveSourceEditor::loadValues (const float* source)
{
    if (source == nullptr)
        return;
    // Whatever a frame holds, the line is drawn from finite values.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::isfinite (source[i]) ? source[i] : 0.0f;
    refreshLineFromValues();
}

void WaveSourceEditor::refreshLineFromValues()
{
    const float half = (float) getHeight() * 0.5f;
    // Pixels count downwards: at a height of 100, value 1 is drawn at y = 0, value 0 at 50 and
    // value -1 at 100.
    for (int i = 0; i < getNumValues(); ++i)
        setYAt (i, half * (1.0f - values[(size_t) i]));
    markChanged();
}

void WaveSourceEditor::setGridDivisions (int horizontal, int vertical)
{
    gridX = juce::jlimit (0, kMaxGridDivisions, horizontal);
    gridY = juce::jlimit (0, kMaxGridDivisions, vertical);
    refreshGrid();
}

void WaveSourceEditor::enableEditing (bool shouldEdit)
{
    editable = shouldEdit;
    setInterceptsMouseClicks (shouldEdit, shouldEdit);
}

float WaveSourceEditor::snapRadius() const
{
    if (gridX <= 0 || gridY <= 0)
        return 0.0f;
    // Based on the smaller side of a grid cell: 300 by 100 pixels with a 6 by 4 grid has cells of
    // 50 by 25, so the radius is a fraction of 25.
    return kSnapFraction * std::min ((float) getWidth() / (float) gridX, (float) getHeight() / (float) gridY);
}

int WaveSourceEditor::indexAt (int x) const
{
    const int n = getNumValues();
    // The limit covers drags beyond the edges: x left of the editor gives index 0, and x at or
    // past the right edge gives n - 1.
    return juce::jlimit (0, n - 1, (int) std::floor ((float) x * (float) n / width()));
}

juce::Point<int> WaveSourceEditor::nearestGridPoint (juce::Point<int> p) const
{
    if (gridX <= 0 || gridY <= 0)
        return p;
    const float w = (float) getWidth(), h = (float) getHeight();
    // Without a limit here, a point outside the editor yields a grid point outside it. At a width
    // of 300 with 6 divisions, x = 70 gives 1.4, rounds to column 1 and returns 50.
    const float column = std::round ((float) p.x * (float) gridX / width());
    const float row = std::round ((float) p.y * (float) gridY / height());
    return { (int) (column * w / (float) gridX), (int) (row * h / (float) gridY) };
}

juce::Point<int> WaveSourceEditor::snapPoint (juce::Point<int> p) const
{
    const auto q = nearestGridPoint (p);
    // Between grid points the stroke waits at its last position. With the grid off, q is p itself
    // at distance 0, so each position is accepted and drawing is free.
    if ((float) (int) p.getDistanceFrom (q) > snapRadius())
        return strokePoint;
    return q;
}

void WaveSourceEditor::applyStroke (const juce::MouseEvent& e)
{
    const auto current = snapPoint (e.getPosition());
    const auto previous = strokePoint;
    const float x1 = (float) current.x, y1 = (float) current.y;
    const float x0 = (float) previous.x, y0 = (float) previous.y;
    const int i1 = indexAt (current.x), i0 = indexAt (previous.x);
    const int n = getNumValues();
    const float w = width(), h = height();

    // A vertical move within one column has no slope to walk.
    const float slope = (y0 != y1 && x0 != x1) ? (y0 - y1) / (x0 - x1) : 0.0f;
    // The walk goes backwards, from the new position i1 to the previous one i0. Both come from
    // indexAt, so i always reaches i0 and the loop ends.
    const int dir = i1 < i0 ? 1 : -1;
    const float column = w / (float) n;
    // The first step only reaches the edge of the starting column. With w = 100, h = 100 and n =
    // 10, a stroke from (65, 70) to (35, 40) has slope 1 and a first step of 5, so y runs 40, 45,
    // 55, 65 and values 3 to 6 become 0.2, 0.1, -0.1, -0.3.
    const float firstStep = (dir == 1 ? (float) (i1 + 1) * column : (float) i1 * column) - x1;
    float y = y1;
    for (int i = i1, moves = 0;; i += dir, ++moves)
    {
        if (i >= 0 && i < n)
            values[(size_t) i] = juce::jlimit (-1.0f, 1.0f, 1.0f - 2.0f * y / h);
        if (i == i0)
            break;
        y += (moves == 0 ? firstStep : (float) dir * column) * slope;
    }
    refreshLineFromValues();
    // Strokes run either way, so the ends are sorted; both are included in the range.
    tellListeners (std::min (i0, i1), std::max (i0, i1), false);
}

void WaveSourceEditor::refreshCursorDot()
{
    const auto c = editing ? strokePoint : nearestGridPoint (mousePoint);
    const float d = snapRadius(), w = width(), h = height();
    const float x = 2.0f * (float) c.x / w - 1.0f, y = 1.0f - 2.0f * (float) c.y / h;
    // The dot is 2d pixels across, which is 4d / w here, as the full width counts as 2.
    cursorDot.setQuad (0, x - 2.0f * d / w, y - 2.0f * d / h, 4.0f * d / w, 4.0f * d / h);
}

void WaveSourceEditor::refreshGrid()
{
    const float w = width(), h = height(), d = snapRadius();
    int line = 0;
    // Only inner lines are drawn, while the points below include the borders: a 6 by 4 grid has 5
    // + 3 lines and 7 * 5 points.
    for (int j = 1; j < gridX && line < kMaxGridLines; ++j)
        gridLines.setQuad (line++, 2.0f * (float) j / (float) gridX - 1.0f, -1.0f, 2.0f / w, 2.0f);
    for (int j = 1; j < gridY && line < kMaxGridLines; ++j)
        gridLines.setQuad (line++, -1.0f, 2.0f * (float) j / (float) gridY - 1.0f, 2.0f, 2.0f / h);
    gridLines.setNumQuads (line);

    int point = 0;
    for (int j = 0; j <= gridX; ++j)
        for (int k = 0; k <= gridY && point < kMaxGridPoints; ++k)
        {
            // A count of 0 has no spacing; its points have no size anyway.
            const float cx = gridX > 0 ? 2.0f * (float) j / (float) gridX - 1.0f : -1.0f;
            const float cy = gridY > 0 ? 2.0f * (float) k / (float) gridY - 1.0f : -1.0f;
            gridPoints.setQuad (point++, cx - 2.0f * d / w, cy - 2.0f * d / h, 4.0f * d / w, 4.0f * d / h);
        }
    gridPoints.setNumQuads (point);
    // The dot's size and snapped position depend on the grid too.
    refreshCursorDot();
}

// Like the two methods below, changes only the values; handleMenuChoice redraws the line and tells
// the listeners.
void WaveSourceEditor::zeroValues() { std::fill (values.begin(), values.end(), 0.0f); }

void WaveSourceEditor::negateValues()
{
    for (auto& v : values)
        v = -v;
}

void WaveSourceEditor::reverseValues() { std::reverse (values.begin(), values.end()); }

PopupItems WaveSourceEditor::createMenu() const
{
    PopupItems items;
    items.addItem (kClear, "Clear");
    items.addItem (kFlipVertical, "Flip Vertical");
    items.addItem (kFlipHorizontal, "Flip Horizontal");
    return items;
}

void WaveSourceEditor::handleMenuChoice (int id)
{
    if (id == kClear)
        zeroValues();
    else if (id == kFlipVertical)
        negateValues();
    else if (id == kFlipHorizontal)
        reverseValues();
    else
        return;
    refreshLineFromValues();
    // The commands touch the whole cycle and are complete at once; an unknown id has already
    // returned without a report.
    tellListeners (0, getNumValues() - 1, true);
}

void WaveSourceEditor::mouseMove (const juce::MouseEvent& e)
{
    mousePoint = e.getPosition();
    refreshCursorDot();
}

void WaveSourceEditor::mouseExit (const juce::MouseEvent&)
{
    // One full width to the left, which stays out of view after rounding to the grid, so the dot
    // disappears unless a stroke is holding it.
    mousePoint = { -getWidth(), 0 };
    refreshCursorDot();
}

void WaveSourceEditor::mouseDown (const juce::MouseEvent& e)
{
    mousePoint = e.getPosition();
    if (e.mods.isPopupMenu())
    {
        showEditorMenu (*this, e.getPosition());
        return;
    }
    // Set before applyStroke, which then starts and ends at this point and writes a single value.
    // The press takes the nearest grid point however far away it is; only later movement has to
    // come within the snap radius.
    strokePoint = nearestGridPoint (e.getPosition());
    refreshCursorDot();
    applyStroke (e);
    refreshStrokeLine();
    editing = true;
}

void WaveSourceEditor::mouseDrag (const juce::MouseEvent& e)
{
    mousePoint = e.getPosition();
    if (e.mods.isPopupMenu())
        return;
    applyStroke (e);
    // Moves on only after applyStroke, which needs the old strokePoint as the start of its
    // segment.
    strokePoint = snapPoint (mousePoint);
    refreshCursorDot();
    refreshStrokeLine();
}

void WaveSourceEditor::mouseUp (const juce::MouseEvent& e)
{
    editing = false;
    mousePoint = e.getPosition();
    // Every release ends an edit for the listeners, also the right button's
    // (whose press opened the menu): the index under the release, unchanged.
    const int i = indexAt (snapPoint (e.getPosition()).x);
    tellListeners (i, i, true);
}

void WaveSourceEditor::refreshStrokeLine()
{
    // Runs from the last accepted point to the mouse, showing where the stroke continues while the
    // mouse is between grid points.
    strokeLine.setXAt (0, (float) strokePoint.x);
    strokeLine.setYAt (0, (float) strokePoint.y);
    strokeLine.setXAt (1, (float) mousePoint.x);
    strokeLine.setYAt (1, (float) mousePoint.y);
    strokeLine.markChanged();
}

void WaveSourceEditor::resized()
{
    OpenGlLineRenderer::resized();
    const float lineWidth = findValue (Skin::kWidgetLineWidth);
    setLineWidth (lineWidth);
    strokeLine.setLineWidth (lineWidth);
    const int n = getNumValues();
    const float w = (float) getWidth();
    // The first value sits on the left edge and the last on the right: 5 values across 200 pixels
    // are 50 apart. A single value would divide by zero, so it goes to 0.
    for (int i = 0; i < n; ++i)
        setXAt (i, n > 1 ? (float) i * w / (float) (n - 1) : 0.0f);
    refreshLineFromValues();
    setBackgroundColor (findColour (Skin::kBody, true));
    for (juce::Component* c : std::initializer_list<juce::Component*> { &gridLines, &gridPoints, &cursorDot, &strokeLine })
        c->setBounds (getLocalBounds());
    refreshGrid();
}

void WaveSourceEditor::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kWidgetBackground, true));
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    gridLines.setColor (lighten);
    cursorDot.setColor (lighten);
    strokeLine.setColor (lighten);
    // Grid points get half the opacity of the lines, for example 128 instead of 255.
    gridPoints.setColor (lighten.withAlpha ((juce::uint8) std::min (255, (int) std::lround (lighten.getAlpha() * 0.5f))));
}

void WaveSourceEditor::init (OpenGlWrapper& wrapper)
{
    // The four overlays are passed along by hand here, in render and in destroy; another one has
    // to be added to all three.
    gridLines.init (wrapper);
    gridPoints.init (wrapper);
    cursorDot.init (wrapper);
    strokeLine.init (wrapper);
    OpenGlLineRenderer::init (wrapper);
}

void WaveSourceEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    // The skin may arrive after the editor was sized; a line of width 0
    // would leave the cycle invisible until the next resize.
    if (getParentSection() != nullptr)
    {
        const float lineWidth = findValue (Skin::kWidgetLineWidth);
        setLineWidth (lineWidth);
        strokeLine.setLineWidth (lineWidth);
    }
    gridLines.render (wrapper, animate);
    gridPoints.render (wrapper, animate);
    cursorDot.render (wrapper, animate);
    if (editing)
        strokeLine.render (wrapper, animate);
    // Drawn after the grid, dot and stroke line so that the cycle lies on top of them; the corners
    // come last.
    drawLines (wrapper, true);
    renderCorners (wrapper, animate);
}

void WaveSourceEditor::destroy (OpenGlWrapper& wrapper)
{
    gridLines.destroy (wrapper);
    gridPoints.destroy (wrapper);
    cursorDot.destroy (wrapper);
    strokeLine.destroy (wrapper);
    OpenGlLineRenderer::destroy (wrapper);
}

void WaveSourceEditor::tellListeners (int first, int last, bool finished)
{
    for (auto* listener : listeners)
        listener->sampleRangeEdited (first, last, finished);
}
} // namespace brvl_lumaro
