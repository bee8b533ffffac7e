/*
 * Draws and edits a curve made of points joined by segments, each bendable by a power value. Mouse
 * and menu actions write to the LineGenerator model and raise resetPositionsFlag; the next render
 * call then rebuilds the drawn line, grid and handles through updatePositions. Model coordinates
 * run from 0 to 1 with y growing downwards. LfoEditor adds voice highlights and phase markers to
 * this base, and LineMapEditor does so for a map's input; both read engine status outputs found by
 * component name.
 */
#include "hosted/lumaro/interface/widgets/LineEditor.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/Pages.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Marks a status value with nothing to show. It is a power of two, so a float holds it exactly and
// comparing with == is reliable.
constexpr float kNoValue = -2147483648.0f;

SynthSection* sectionAbove (const juce::Component* c)
{
    for (auto* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* section = dynamic_cast<SynthSection*> (p))
            return section;
    return nullptr;
}
} // namespace

LineEditor::LineEditor (LineGenerator* m) : OpenGlLineRenderer (kDrawPoints, false), model (m)
{
    setWantsKeyboardFocus (true);
    setFill (true);
    setFillCenter (-1.0f);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dragCircle, &hoverCircle, &grid, &positionCircle, &pointCircles, &powerCircles })
    {
        // The overlay quads cover the whole editor, so they must let clicks through for the
        // editor's own mouse handlers to see them.
        c->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (c);
    }
    hoverCircle.setThickness (1.0f, true);
    valueEntry.setMultiLine (false);
    valueEntry.setJustification (juce::Justification::centred);
    valueEntry.setSelectAllWhenFocused (true);
    valueEntry.setAlwaysOnTop (true);
    valueEntry.addListener (this);
    addChildComponent (valueEntry);
}

LineEditor::~LineEditor() { valueEntry.removeListener (this); }

void LineEditor::setModel (LineGenerator* m)
{
    model = m;
    // The flag is needed besides the render count, since the new model may happen to have the same
    // count as the old one.
    resetPositionsFlag = true;
}

juce::Point<float> LineEditor::pixelOf (float x, float y) const
{
    // A margin is kept at the top and bottom, none at the sides. With a scaled margin of 5 and a
    // height of 110, y 0 lands on pixel 5, y 0.5 on 55 and y 1 on 105.
    const float r = sizeRatio, h = (float) getHeight();
    return { x * (float) getWidth(), kMarginY * r + y * (h - 2.0f * kMarginY * r) };
}

float LineEditor::segmentValue (int from, float x) const
{
    // The curve wraps: before the first point the last one, shifted back.
    const int n = model->getNumPoints();
    LineGenerator::Point a = model->getPoint (from), b;
    if (from + 1 < n)
        b = model->getPoint (from + 1);
    else
        b = { model->getPoint (0).x + 1.0f, model->getPoint (0).y };
    if (from < 0)
        return model->getPoint (0).y;
    // Two points at the same x make a vertical step; t is then 0, which avoids dividing by zero.
    float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0.0f;
    t = juce::jlimit (0.0f, 1.0f, t);
    // Smoothing eases t with a sine before the bend is applied and leaves 0, 0.5 and 1 where they
    // are.
    if (model->isSmooth())
        t = std::sin ((t - 0.5f) * juce::MathConstants<float>::pi) / 2.0f + 0.5f;
    // The bend is (e^(pt) - 1) / (e^p - 1): it keeps 0 and 1 fixed, and a positive power holds the
    // curve back early on. At p 2 and t 0.5 it gives 1.718 / 6.389, about 0.27. At p 0 the
    // fraction would be 0 / 0, so small powers use t itself.
    const float p = model->getPower (from);
    const float f = std::abs (p) < 0.01f ? t : (std::exp (p * t) - 1.0f) / (std::exp (p) - 1.0f);
    return a.y + (b.y - a.y) * f;
}

juce::Point<float> LineEditor::getPowerPosition (int i) const
{
    const int n = model->getNumPoints();
    const auto a = model->getPoint (i);
    LineGenerator::Point b = i + 1 < n ? model->getPoint (i + 1)
                                       : LineGenerator::Point { model->getPoint (0).x + 1.0f, model->getPoint (0).y };
    // The handle sits halfway along the segment. In the wrapping one the middle may pass 1: points
    // at 0.8 and 0.4 give (0.8 + 1.4) / 2 = 1.1, shown at 0.1.
    float x = (a.x + b.x) / 2.0f;
    if (x >= 1.0f)
        x -= 1.0f;
    const float p = model->getPower (i);
    // This is segmentValue's bend at t 0.5. Smoothing leaves 0.5 unchanged, so the handle lies on
    // the curve in both modes.
    const float g = std::abs (p) < 0.01f ? 0.5f : (std::exp (p / 2.0f) - 1.0f) / (std::exp (p) - 1.0f);
    return { x, a.y + (b.y - a.y) * g };
}

bool LineEditor::powerActive (int i) const
{
    const int n = model->getNumPoints();
    if (i < 0 || i >= n)
        return false;
    const auto a = model->getPoint (i);
    const auto b = i + 1 < n ? model->getPoint (i + 1)
                             : LineGenerator::Point { model->getPoint (0).x + 1.0f, model->getPoint (0).y };
    // A flat segment cannot show a bend, and one under 3 pixels wide has no room for a handle.
    // When the end points lie at 0 and 1 the wrapping segment has no width and so gets none.
    return (float) getWidth() * (b.x - a.x) >= 3.0f && b.y != a.y;
}

int LineEditor::getHoverPoint (juce::Point<float> position) const
{
    const float r = sizeRatio, h = (float) std::max (1, getHeight()), w = (float) getWidth();
    // Undoes the margin of pixelOf, stretching the mouse's y to the full height so that it
    // compares with p.y * h. The lower limits of 1 keep a tiny editor from dividing by zero.
    const float y = (position.y - kMarginY * r) * h / std::max (1.0f, h - 2.0f * kMarginY * r);
    // Squared distances are compared, so no root is needed. Starting from the grab radius makes
    // farther points miss, and the strict test leaves a tie with the lower index.
    float best = (kGrabRadius * r) * (kGrabRadius * r);
    int found = -1;
    for (int i = 0; i < model->getNumPoints(); ++i)
    {
        const auto p = model->getPoint (i);
        const float dx = p.x * w - position.x, dy = p.y * h - y;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            found = i;
        }
    }
    return found;
}

int LineEditor::getHoverPower (juce::Point<float> position) const
{
    const float r = sizeRatio, h = (float) std::max (1, getHeight()), w = (float) getWidth();
    const float y = (position.y - kMarginY * r) * h / std::max (1.0f, h - 2.0f * kMarginY * r);
    float best = (kGrabRadius * r) * (kGrabRadius * r);
    int found = -1;
    for (int i = 0; i < model->getNumPoints(); ++i)
    {
        if (! powerActive (i))
            continue;
        const auto p = getPowerPosition (i);
        const float dx = p.x * w - position.x, dy = p.y * h - y;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            found = i;
        }
    }
    return found;
}

void LineEditor::resetWavePath()
{
    if (model == nullptr || model->getNumPoints() < 1)
        return;
    const int n = model->getNumPoints();
    // The line has kResolution slots, shared between the model's points and evenly spaced samples.
    // At least two samples are kept, as the spacing divides by samples - 1.
    const int samples = std::max (2, kResolution - n);
    int emitted = 0, next = 0, last = -1;
    auto put = [&] (float x, float y) {
        if (emitted >= kResolution)
            return;
        const auto p = pixelOf (x, y);
        setXAt (kWrapPoints + emitted, p.x);
        setYAt (kWrapPoints + emitted, p.y);
        ++emitted;
    };
    for (int k = 0; k < samples; ++k)
    {
        const float x = (float) k / (float) (samples - 1);
        // Model points at or before this sample go in first, so a peak between two samples keeps
        // its exact corner. linePositionOf counts on this layout.
        while (next < n && model->getPoint (next).x <= x)
        {
            put (model->getPoint (next).x, model->getPoint (next).y);
            last = next++;
        }
        // Left of the first point the curve belongs to the wrapping segment, which segmentValue
        // measures from the last point, hence x + 1.
        put (x, last < 0 ? segmentValue (n - 1, x + 1.0f) : segmentValue (last, x));
    }
    while (next < n)
    {
        put (model->getPoint (next).x, model->getPoint (next).y);
        ++next;
    }
    const float lastY = pixelOf (0.0f, model->getPoint (n - 1).y).y;
    for (int i = kWrapPoints + emitted; i < kWrapPoints + kResolution; ++i)
    {
        setXAt (i, (float) getWidth());
        setYAt (i, lastY);
    }
    // Wrap points copy a drawn point, its boosts included.
    auto copyPoint = [this] (int to, int from, float dx) {
        setXAt (to, getXAt (from) + dx);
        setYAt (to, getYAt (from));
        setBoostLeft (to, getBoostLeft (from));
        setBoostRight (to, getBoostRight (from));
    };
    const float w = (float) getWidth();
    for (int i = 0; i < kWrapPoints; ++i)
    {
        // A looping curve carries on past each edge: the extra points on the left repeat the end
        // of the line one width back, those on the right its start one width on. Otherwise the
        // first and last drawn points are repeated.
        if (loopOn)
        {
            copyPoint (i, kResolution + i, -w);
            copyPoint (kWrapPoints + kResolution + i, kWrapPoints + i, w);
        }
        else
        {
            copyPoint (i, kWrapPoints, 0.0f);
            copyPoint (kWrapPoints + kResolution + i, kWrapPoints + kResolution - 1, 0.0f);
        }
    }
    markChanged();
}

void LineEditor::resized()
{
    OpenGlLineRenderer::resized();
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dragCircle, &hoverCircle, &grid, &positionCircle, &pointCircles, &powerCircles })
        c->setBounds (getLocalBounds());
    resetPositionsFlag = true;
}

// A quad `side` pixels square centred on a pixel of the editor.
void LineEditor::quadAround (OpenGlMultiQuad& set, int i, juce::Point<float> pixel, float side)
{
    // Converts to OpenGL's range of -1 to 1 with y upwards. In an editor 200 pixels wide, pixel 50
    // becomes -0.5, and a side of 10 pixels spans 0.1.
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    const float cx = 2.0f * pixel.x / w - 1.0f, cy = 1.0f - 2.0f * pixel.y / h;
    set.setQuad (i, cx - side / w, cy - side / h, 2.0f * side / w, 2.0f * side / h);
}

void LineEditor::resetGridPositions()
{
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight()), r = sizeRatio;
    int q = 0;
    // One-pixel lines across the whole editor; the rows keep the curve's
    // top and bottom margins.
    for (int i = 1; i < gridSizeX && q < kMaxGridQuads - 1; ++i, ++q)
    {
        // Lines fall between cells, not on the outer edges: with 4 columns, i = 1 gives -0.5. The
        // loops stop one quad early, which leaves room for the column highlight.
        const float x = 2.0f * (float) i / (float) gridSizeX - 1.0f;
        grid.setQuad (q, x - 1.0f / w, -1.0f, 2.0f / w, 2.0f);
    }
    for (int j = 1; j < gridSizeY && q < kMaxGridQuads - 1; ++j, ++q)
    {
        const float y = (2.0f * (float) j / (float) gridSizeY - 1.0f) * (1.0f - 2.0f * kMarginY * r / h);
        grid.setQuad (q, -1.0f, y - 1.0f / h, 2.0f, 2.0f / h);
    }
    // In paint mode the column the mouse is over lights up.
    const int s = activeGridSection;
    if (isPaintMode() && s >= 0 && s < gridSizeX)
    {
        // The highlight starts one pixel in, clear of the grid line. With 8 columns over 200
        // pixels, column 1 runs from pixel 26 to 50.
        const float left = std::floor ((float) s * w / (float) gridSizeX) + 1.0f;
        const float right = std::floor ((float) (s + 1) * w / (float) gridSizeX);
        grid.setQuad (q, 2.0f * left / w - 1.0f, -1.0f, 2.0f * (right - left) / w, 2.0f);
    }
    else
        grid.setQuad (q, -2.0f, -2.0f, 0.0f, 0.0f);
    // The highlight's quad is counted even when unused; it is then parked off screen with no size.
    grid.setNumQuads (q + 1);
}

void LineEditor::setHoverPosition()
{
    const int n = model->getNumPoints();
    const bool hasPoint = activePoint >= 0 && activePoint < n;
    const bool hasPower = ! hasPoint && activePower >= 0 && activePower < n;
    // The hover ring marks what a drag would move, so it is gone while a
    // drag paints instead.
    hoverCircle.setVisible ((hasPoint || hasPower) && ! isPaintMode());
    dragCircle.setVisible ((hasPoint || hasPower) && dragging);
    if (! hasPoint && ! hasPower)
        return;
    const auto c = hasPoint ? model->getPoint (activePoint) : LineGenerator::Point {};
    const auto q = hasPoint ? juce::Point<float> (c.x, c.y) : getPowerPosition (activePower);
    quadAround (hoverCircle, 0, pixelOf (q.x, q.y), 4.0f * kGrabRadius * sizeRatio);
    quadAround (dragCircle, 0, pixelOf (q.x, q.y), 4.0f * kDragRadius * sizeRatio);
}

void LineEditor::resetPointPositions()
{
    const float r = sizeRatio;
    const int n = model->getNumPoints();
    for (int i = 0; i < n; ++i)
    {
        const auto p = model->getPoint (i);
        quadAround (pointCircles, i, pixelOf (p.x, p.y), 2.0f * kPointRadius * r);
        // Quad i stands for point or segment i in both sets, so a missing handle is moved out of
        // view instead of being left out.
        if (powerActive (i))
        {
            const auto q = getPowerPosition (i);
            quadAround (powerCircles, i, pixelOf (q.x, q.y), 2.0f * kPowerRadius * r);
        }
        else
            powerCircles.setQuad (i, -2.0f, -2.0f, 0.0f, 0.0f);
    }
    pointCircles.setNumQuads (n);
    powerCircles.setNumQuads (n);
    pointCircles.setThickness (0.45f * kPointRadius * 0.5f * r, true);
}

void LineEditor::updatePositions()
{
    if (model == nullptr)
        return;
    // A model rendered by code outside this editor is noticed through its render count, without a
    // call to the editor.
    if (model->getRenderCount() != lastModelRender)
    {
        lastModelRender = model->getRenderCount();
        resetPositionsFlag = true;
    }
    if (! resetPositionsFlag)
        return;
    resetPositionsFlag = false;
    resetWavePath();
    setHoverPosition();
    resetGridPositions();
    resetPointPositions();
}

void LineEditor::drawGrid (OpenGlWrapper& wrapper, bool animate)
{
    grid.setColor (findColour (Skin::kLightenScreen, true));
    grid.render (wrapper, animate);
}

void LineEditor::drawPoints (OpenGlWrapper& wrapper, bool animate)
{
    const juce::Colour point = findColour (active ? Skin::kWidgetCenterLine : Skin::kWidgetPrimaryDisabled, true);
    pointCircles.setColor (point);
    pointCircles.setAltColor (findColour (Skin::kWidgetBackground, true));
    powerCircles.setColor (point);
    dragCircle.setColor (findColour (Skin::kWidgetAccent2, true));
    hoverCircle.setColor (findColour (Skin::kWidgetAccent1, true));
    for (OpenGlMultiQuad* q : std::initializer_list<OpenGlMultiQuad*> { &pointCircles, &powerCircles, &dragCircle, &hoverCircle })
        if (q->isVisible())
            q->render (wrapper, animate);
}

void LineEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    if (model == nullptr)
        return;
    updatePositions();
    if (! setViewPort (wrapper))
        return;
    drawGrid (wrapper, animate);
    drawCurve (wrapper);
    drawPoints (wrapper, animate);
    renderCorners (wrapper, animate);
}

void LineEditor::drawCurve (OpenGlWrapper& wrapper)
{
    // The line's and the fill's colours and widths are the owner's.
    drawLines (wrapper, true);
}

std::optional<juce::Point<float>> LineEditor::positionAt (float phase) const
{
    // A phase of exactly 0 counts as no position, like a cleared or non-finite one.
    if (model == nullptr || ! std::isfinite (phase) || phase == 0.0f || phase == kNoValue)
        return std::nullopt;
    const float v = model->valueAtPhase (phase);
    if (! std::isfinite (v))
        return std::nullopt;
    const float h = (float) std::max (1, getHeight());
    const float p = juce::jlimit (0.0f, 1.0f, phase);
    // Gives OpenGL coordinates, with y drawn in from the top and bottom. Phase 0.25 and value 0.75
    // at height 120 and size ratio 1 give x -0.5 and y 0.5 * (1 - 12 / 120) = 0.45.
    return juce::Point<float> (2.0f * p - 1.0f, (2.0f * v - 1.0f) * (1.0f - 12.0f * sizeRatio / h));
}

void LineEditor::drawPosition (OpenGlWrapper& wrapper, juce::Colour colour, float phase)
{
    const auto at = positionAt (phase);
    if (! at.has_value())
        return;
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    const float side = 2.0f * kPointRadius * sizeRatio;
    positionCircle.setQuad (0, at->x - side / w, at->y - side / h, 2.0f * side / w, 2.0f * side / h);
    positionCircle.setThickness (0.45f * kPointRadius * 0.5f * sizeRatio, true);
    positionCircle.setColor (colour);
    positionCircle.setAltColor (colour.interpolatedWith (findColour (Skin::kWidgetBackground, true), 0.2f));
    positionCircle.render (wrapper, true);
}

//==============================================================================
void LineEditor::setTemporaryPaintToggle (bool toggle)
{
    // The mouse handlers pass the Ctrl state here again and again; listeners hear about it just
    // when it changes.
    if (toggle == temporaryPaintToggle)
        return;
    temporaryPaintToggle = toggle;
    for (auto* listener : listeners)
        listener->togglePaintMode (paintOn, toggle);
    resetPositionsFlag = true;
}

bool LineEditor::paintLine (juce::Point<float> position, bool alt)
{
    // Replaces whatever the curve does inside one grid column with the paint pattern, scaled to
    // the mouse's height. Returns false, with the points untouched, when there is no pattern or
    // area or the result would not fit.
    if (model == nullptr || getWidth() <= 0 || getHeight() <= 0 || paintPattern.empty())
        return false;
    float v = juce::jlimit (0.0f, 1.0f, position.y / (float) getHeight());
    const int section = juce::jlimit (0, gridSizeX - 1, (int) ((float) gridSizeX * position.x / (float) getWidth()));
    activeGridSection = section;
    if (! alt && gridSizeY > 1)
    {
        // Snaps to a row within 0.04: with 8 rows, 0.4 rounds to 3 / 8 = 0.375 and is taken, as it
        // is 0.025 away. Alt paints freely.
        const float snapped = std::round ((float) gridSizeY * v) / (float) gridSizeY;
        if (std::abs (snapped - v) < 0.04f)
            v = snapped;
    }
    const float a = (float) section / (float) gridSizeX, b = (float) (section + 1) / (float) gridSizeX;

    // The column's points give way to the pattern between two edge points
    // that keep the curve's value at the column's edges.
    int n = model->getNumPoints();
    // After both loops h is the last point left of the column, or -1, and o the first one right of
    // it.
    int h = -1;
    while (h + 1 < n && model->getPoint (h + 1).x < a)
        ++h;
    int o = h + 1;
    while (o < n && model->getPoint (o).x <= b)
        ++o;
    // Read before any edit, while the curve still has its old shape.
    const float yA = model->getValueAtX (a), yB = model->getValueAtX (b);
    // An edge point is planned just where none sits exactly on the edge. Exact comparison suits a
    // repeated stroke, since a and b come from the same sums each time.
    const bool startEdge = h + 1 >= n || model->getPoint (h + 1).x != a;
    const bool endEdge = o - 1 <= h || model->getPoint (o - 1).x != b;
    // Indices from here on count the planned edge points.
    if (startEdge)
    {
        ++o;
        ++n;
    }
    int endIndex = o - 1;
    if (endEdge)
    {
        endIndex = o;
        ++n;
    }
    const int k = (int) paintPattern.size();
    // Counts the points between the two edge points. For a line with points at 0 and 1, column 1
    // of 4 and a pattern of 3: h is 0, both edges are planned, n is 4, endIndex 2 and m 0, so
    // total is 4 + 3 - 0 = 7.
    const int m = std::max (0, endIndex - h - 2);
    const int total = n + k - m;
    // The edge points must fit before the column is emptied.
    if (total >= LineGenerator::kMaxPoints || n > LineGenerator::kMaxPoints)
        return false;

    if (startEdge)
        addPointAt (a, yA);
    if (endEdge)
        addPointAt (b, yB);
    const int shift = k - m;
    if (shift > 0)
    {
        // The count grows first so that the new slots exist, and the copy runs from the back so no
        // point is overwritten before it is read.
        model->setNumPoints (total);
        for (int i = n - 1; i >= endIndex; --i)
        {
            model->setPoint (i + shift, model->getPoint (i));
            model->setPower (i + shift, model->getPower (i));
        }
        for (auto* listener : listeners)
            listener->pointsAdded (h + 2, shift);
    }
    else if (shift < 0)
    {
        // Moving down runs from the front for the same reason, and the count shrinks after the
        // copy, while the tail is still there to read.
        for (int i = endIndex; i < n; ++i)
        {
            model->setPoint (i + shift, model->getPoint (i));
            model->setPower (i + shift, model->getPower (i));
        }
        model->setNumPoints (total);
        for (auto* listener : listeners)
            listener->pointsRemoved (h + 2, -shift);
    }
    for (int j = 0; j < k; ++j)
    {
        // The pattern's x runs across the column and its y up from the bottom of the curve: 0
        // gives 1, the bottom, and 1 gives v. With v 0.25, a py of 0.5 gives 1 - 0.75 * 0.5 =
        // 0.625.
        const auto [px, py] = paintPattern[(size_t) j];
        model->setPoint (h + 2 + j, { (1.0f - px) * a + px * b, 1.0f - (1.0f - v) * py });
        model->setPower (h + 2 + j, 0.0f);
    }
    model->checkLineIsLinear();
    model->render();
    resetPositionsFlag = true;
    return true;
}

void LineEditor::mouseMove (const juce::MouseEvent& e)
{
    if (model == nullptr)
        return;
    setTemporaryPaintToggle (e.mods.isCtrlDown());
    if (isPaintMode())
    {
        const int section = getWidth() > 0 ? juce::jlimit (0, gridSizeX - 1,
                                                            (int) ((float) gridSizeX * e.position.x / (float) getWidth()))
                                            : -1;
        if (section != activeGridSection)
        {
            activeGridSection = section;
            resetPositionsFlag = true;
        }
        return;
    }
    const int point = getHoverPoint (e.position);
    // Handles are tried when no point is in reach, so a point wins where the two overlap.
    const int power = point < 0 ? getHoverPower (e.position) : -1;
    if (point != activePoint || power != activePower)
    {
        activePoint = point;
        activePower = power;
        resetPositionsFlag = true;
    }
}

void LineEditor::mouseExit (const juce::MouseEvent&)
{
    setTemporaryPaintToggle (false);
    dragging = false;
    resetPositionsFlag = true;
    activePoint = activePower = activeGridSection = -1;
}

void LineEditor::mouseDown (const juce::MouseEvent& e)
{
    if (model == nullptr)
        return;
    setTemporaryPaintToggle (e.mods.isCtrlDown());
    // Comes before paint mode, so on macOS, where JUCE treats a Ctrl click as a popup click, the
    // menu opens instead of a stroke.
    if (e.mods.isPopupMenu())
    {
        // Copied for the callback, as the hovered items can change while the menu is open.
        const int point = activePoint, power = activePower;
        if (SynthSection* section = sectionAbove (this))
        {
            juce::Component::SafePointer<LineEditor> self (this);
            section->showPopupSelector (this, e.getPosition(), createMenu (point, power), [self, point, power] (int id) {
                if (self != nullptr)
                    self->respondToMenuCallback (point, power, id);
            });
        }
        return;
    }
    if (isPaintMode())
    {
        paintLine (e.position, e.mods.isAltDown());
        return;
    }
    lastMouse = e.position;
    activePoint = getHoverPoint (e.position);
    activePower = activePoint < 0 ? getHoverPower (e.position) : -1;
    if (activePoint < 0 && activePower < 0)
        return;
    dragging = true;
    resetPositionsFlag = true;
}

void LineEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (model != nullptr && isPaintMode() && ! e.mods.isPopupMenu())
        paintLine (e.position, e.mods.isAltDown());
    else if (model != nullptr && dragging)
    {
        // Points follow the mouse's position, with Alt turning snapping off. Handles follow its
        // movement, with Shift bending the other segments too.
        if (activePoint >= 0)
            movePoint (activePoint, e.position, ! e.mods.isAltDown());
        else if (activePower >= 0)
            movePower (activePower, e.position, e.mods.isShiftDown(), e.mods.isAltDown());
    }
    // Updated last, since movePower needs the previous position to find how far the mouse went.
    lastMouse = e.position;
}

void LineEditor::mouseUp (const juce::MouseEvent& e)
{
    if (model == nullptr)
        return;
    if (isPaintMode())
    {
        setTemporaryPaintToggle (e.mods.isCtrlDown());
        return;
    }
    dragging = false;
    resetPositionsFlag = true;
    if (activePoint >= 0 && activePoint < model->getNumPoints())
    {
        // The final true tells listeners the drag has ended; during the drag movePoint and
        // movePower pass false.
        const auto p = model->getPoint (activePoint);
        for (auto* listener : listeners)
            listener->pointChanged (activePoint, { p.x, p.y }, true);
    }
    else if (activePower >= 0)
        for (auto* listener : listeners)
            listener->powersChanged (true);
    setTemporaryPaintToggle (e.mods.isCtrlDown());
}

void LineEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (model == nullptr || isPaintMode())
        return;
    const int n = model->getNumPoints();
    const int point = getHoverPoint (e.position);
    const int power = point < 0 ? getHoverPower (e.position) : -1;
    if (point >= 0)
    {
        if (point > 0 && point < n - 1 && n > 2)
            removePointAt (point);
    }
    else if (power >= 0)
    {
        // Shift straightens segments 0 to n - 2. The wrapping segment, n - 1, is outside this loop
        // and is reset below when its own handle is double-clicked without Shift.
        for (int i = 0; i < n - 1; ++i)
            if (e.mods.isShiftDown() || i == power)
                model->setPower (i, 0.0f);
        if (! e.mods.isShiftDown() && power == n - 1)
            model->setPower (power, 0.0f);
        model->checkLineIsLinear();
        model->render();
        resetPositionsFlag = true;
    }
    else if (n < LineGenerator::kMaxPoints && getWidth() > 0 && getHeight() > 0)
        addPointAt (e.position.x / (float) getWidth(), e.position.y / (float) getHeight());
    activePoint = getHoverPoint (e.position);
    activePower = -1;
}

void LineEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    for (auto* listener : listeners)
        listener->lineEditorScrolled (e, wheel);
}

void LineEditor::addPointAt (float x, float y)
{
    const int n = model->getNumPoints();
    // NaN is turned away here because clamping would not remove it.
    if (n >= LineGenerator::kMaxPoints || ! std::isfinite (x) || ! std::isfinite (y))
        return;
    x = juce::jlimit (0.0f, 1.0f, x);
    y = juce::jlimit (0.0f, 1.0f, y);
    // The point goes before the first one with a greater x, which keeps the points ordered. Adding
    // 0.5 to points at 0, 0.5 and 1 gives index 2, after its equal.
    int index = n;
    for (int i = 0; i < n; ++i)
        if (model->getPoint (i).x > x)
        {
            index = i;
            break;
        }
    model->addPoint (index, { x, y });
    model->render();
    resetPositionsFlag = true;
    for (auto* listener : listeners)
        listener->pointAdded (index, { x, y });
}

void LineEditor::removePointAt (int index)
{
    // Callers must pass an inner point that exists; the index is not checked here.
    model->removePoint (index);
    model->render();
    resetPositionsFlag = true;
    for (auto* listener : listeners)
        listener->pointRemoved (index);
}

void LineEditor::movePoint (int index, juce::Point<float> position, bool snap)
{
    const int n = model->getNumPoints();
    if (index < 0 || index >= n || getWidth() <= 0 || getHeight() <= 0)
        return;
    // The end points are held at x 0 and 1, and inner ones between their neighbours, so a move
    // cannot change the points' order.
    const float low = index == 0 ? 0.0f : (index == n - 1 ? 1.0f : model->getPoint (index - 1).x);
    const float high = index == 0 ? 0.0f : (index == n - 1 ? 1.0f : model->getPoint (index + 1).x);
    float x = juce::jlimit (low, high, position.x / (float) getWidth());
    float y = juce::jlimit (0.0f, 1.0f, position.y / (float) getHeight());
    if (! std::isfinite (x) || ! std::isfinite (y))
        return;
    if (snap)
    {
        // The grid position is clamped too, or snapping could carry the point past a neighbour.
        // With 8 columns, x 0.26 is 0.01 from 0.25 and snaps.
        const float sx = juce::jlimit (low, high, std::round ((float) gridSizeX * x) / (float) gridSizeX);
        if (gridSizeX > 1 && std::abs (sx - x) < 0.02f)
            x = sx;
        const float sy = std::round ((float) gridSizeY * y) / (float) gridSizeY;
        if (gridSizeY > 1 && std::abs (sy - y) < 0.04f)
            y = sy;
    }
    // Read before the move, which would itself make the ends differ. In a looping curve, ends at
    // equal heights then move together and keep the loop free of a step.
    const bool endsTied = model->getPoint (0).y == model->getPoint (n - 1).y;
    model->setPoint (index, { x, y });
    if (loopOn && endsTied && index == 0)
        model->setPoint (n - 1, { 1.0f, y });
    else if (loopOn && endsTied && index == n - 1)
        model->setPoint (0, { 0.0f, y });
    model->checkLineIsLinear();
    model->render();
    resetPositionsFlag = true;
    for (auto* listener : listeners)
        listener->pointChanged (index, position, false);
}

void LineEditor::movePower (int segment, juce::Point<float> position, bool all, bool alt)
{
    const int n = model->getNumPoints();
    if (segment < 0 || segment >= n || getHeight() <= 0)
        return;
    auto next = [&] (int i) { return i + 1 < n ? model->getPoint (i + 1) : model->getPoint (0); };
    // The sign makes the handle follow the mouse. y grows downwards, so on a segment that falls on
    // screen a downward drag must lower the power, and on a rising one raise it. With Alt the sign
    // is chosen for each segment in the loop instead.
    const float sign = (! alt && next (segment).y > model->getPoint (segment).y) ? -1.0f : 1.0f;
    const float delta = sign * (position.y - lastMouse.y) / (float) getHeight();
    if (! std::isfinite (delta))
        return;
    // With all set, segments 0 to n - 2 get the change; the wrapping one is left alone.
    for (int i = all ? 0 : segment; i <= (all ? n - 2 : segment); ++i)
    {
        const auto a = model->getPoint (i), b = next (i);
        if (a.y == b.y)
            continue;
        float d = delta;
        if (alt && a.y < b.y)
            d = -d;
        // A drag over the full height changes the power by 9, so 20 pixels of 200 change it by
        // 0.9. The limits also keep the exponentials in segmentValue well within a float's range.
        model->setPower (i, juce::jlimit (-20.0f, 20.0f, model->getPower (i) + 9.0f * d));
        model->checkLineIsLinear();
    }
    model->render();
    resetPositionsFlag = true;
    for (auto* listener : listeners)
        listener->powersChanged (false);
}

//==============================================================================
std::optional<nlohmann::json> LineEditor::lineFromClipboard (bool* parsed)
{
    // Reports two things: the result holds data if the clipboard has a line, while parsed tells
    // whether the text was JSON at all. The text's size is checked before parsing.
    if (parsed != nullptr)
        *parsed = false;
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (text.isEmpty() || (size_t) text.getNumBytesAsUTF8() > kMaxClipboardBytes)
        return std::nullopt;
    bool ok = false;
    nlohmann::json data = tryParseJson (text.toStdString(), ok);
    if (parsed != nullptr)
        *parsed = ok;
    // A throwaway model tries the data, so bad input cannot disturb the one being edited.
    LineGenerator probe;
    if (! ok || ! probe.jsonToState (data))
        return std::nullopt;
    return data;
}

void LineEditor::addPointItems (PopupItems& options, int point) const
{
    const int n = model != nullptr ? model->getNumPoints() : 0;
    // An end point has a fixed phase and cannot be removed, so it gets just the value item.
    if (point > 0 && point < n - 1)
    {
        options.addItem (kRemovePoint, "Remove Point");
        options.addItem (kEnterPhase, "Enter Point Phase");
    }
    options.addItem (kEnterValue, "Enter Point Value");
    options.addItem (-1, "");
}

void LineEditor::addShapeItems (PopupItems& options, bool withFiles, bool withInitialize) const
{
    if (withFiles)
    {
        options.addItem (kCopy, "Copy");
        if (lineFromClipboard().has_value())
            options.addItem (kPaste, "Paste");
        options.addItem (kSave, "Save to LFOs");
        if (withInitialize)
            options.addItem (kInit, "Initialize");
    }
    options.addItem (kFlipHorizontal, "Flip Horizontal");
    options.addItem (kFlipVertical, "Flip Vertical");
}

PopupItems LineEditor::createMenu (int point, int power) const
{
    PopupItems options;
    const int n = model != nullptr ? model->getNumPoints() : 0;
    if (point >= 0 && point < n)
        addPointItems (options, point);
    if (power >= 0)
        options.addItem (kResetPower, "Reset Power");
    addShapeItems (options, allowFileLoading, true);
    return options;
}

void LineEditor::notifyShapeLoaded()
{
    for (auto* listener : listeners)
        listener->fileLoaded();
    resetPositionsFlag = true;
}

void LineEditor::respondToMenuCallback (int point, int power, int option)
{
    if (model == nullptr)
        return;
    // The indices date from when the menu opened, so each case that uses one checks it against the
    // current count.
    const int n = model->getNumPoints();
    switch (option)
    {
        case kFlipHorizontal:
        case kFlipVertical:
        {
            if (option == kFlipHorizontal)
                model->flipHorizontal();
            else
                model->flipVertical();
            resetPositionsFlag = true;
            // A flip moves many points; it is reported as one finished change of point 0.
            const auto p = model->getPoint (0);
            for (auto* listener : listeners)
                listener->pointChanged (0, { p.x, p.y }, true);
            break;
        }
        case kRemovePoint:
            if (point > 0 && point < n - 1)
                removePointAt (point);
            break;
        case kResetPower:
            if (power >= 0 && power < n - 1)
            {
                model->setPower (power, 0.0f);
                model->checkLineIsLinear();
                model->render();
                resetPositionsFlag = true;
            }
            break;
        case kEnterPhase:
        case kEnterValue:
        {
            enteringPhase = option == kEnterPhase;
            enteringIndex = point;
            if (point < 0 || point >= n)
                break;
            const auto p = model->getPoint (point);
            const int ew = (int) (50.0f * sizeRatio), eh = (int) (30.0f * sizeRatio);
            // The box opens at the point but is pushed back inside the right and bottom edges: 50
            // wide in an editor 300 wide, it starts at 250 for a point at x 1.
            valueEntry.setBounds (std::min (getWidth() - ew, (int) ((float) getWidth() * p.x)),
                                  std::min (getHeight() - eh, (int) ((float) getHeight() * p.y)), ew, eh);
            // Users see the value growing upwards, so y 0.25 is shown as 0.75; applyTextEntry
            // turns it back.
            valueEntry.setText (juce::String (enteringPhase ? p.x : 1.0f - p.y), false);
            valueEntry.setVisible (true);
            valueEntry.grabKeyboardFocus();
            break;
        }
        case kCopy:
            juce::SystemClipboard::copyTextToClipboard (model->stateToJson().dump());
            break;
        case kPaste:
        {
            // Text that is JSON tells the listeners a shape was loaded even
            // when it holds no line to take.
            bool parsed = false;
            if (auto data = lineFromClipboard (&parsed))
                model->jsonToState (*data);
            if (parsed)
                notifyShapeLoaded();
            break;
        }
        case kSave:
            if (FullInterface* frame = findParentFullInterface (this))
                if (SaveSection* save = frame->getSaveSection())
                {
                    save->setSavePresetMode (false);
                    save->setFileExtension (lfoFileKind);
                    save->setFileTypeText ("LFO");
                    save->setFileData (model->stateToJson());
                    save->setVisible (true);
                }
            break;
        case kInit:
            model->initLinear();
            notifyShapeLoaded();
            break;
        default:
            break;
    }
}

void LineEditor::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    enteringIndex = -1;
    valueEntry.setVisible (false);
}

void LineEditor::applyTextEntry()
{
    const juce::String text = valueEntry.getText();
    const int index = enteringIndex;
    // Cleared before the box is hidden, so a further call made during or after the hiding finds no
    // index and does nothing.
    enteringIndex = -1;
    valueEntry.setVisible (false);
    if (model == nullptr || text.isEmpty() || index < 0 || index >= model->getNumPoints())
        return;
    // The text's number as JUCE reads it: a word is 0 and an infinity is
    // held at the point's bounds. Only "nan" changes nothing, as it would
    // put no number into the curve.
    const float a = text.getFloatValue();
    if (std::isnan (a))
        return;
    const int n = model->getNumPoints();
    auto p = model->getPoint (index);
    if (enteringPhase)
    {
        // The same limits as in movePoint, so typing cannot reorder the points either.
        const float low = index == 0 ? 0.0f : (index == n - 1 ? 1.0f : model->getPoint (index - 1).x);
        const float high = index == 0 ? 0.0f : (index == n - 1 ? 1.0f : model->getPoint (index + 1).x);
        p.x = std::max (low, std::min (a, high));
        model->setPoint (index, p);
    }
    else
    {
        const float y = 1.0f - juce::jlimit (0.0f, 1.0f, a);
        // Ends at equal heights move together here whether or not the curve loops.
        const bool endsTied = model->getPoint (0).y == model->getPoint (n - 1).y;
        model->setPoint (index, { p.x, y });
        if (endsTied && index == 0)
            model->setPoint (n - 1, { 1.0f, y });
        else if (endsTied && index == n - 1)
            model->setPoint (0, { 0.0f, y });
    }
    model->checkLineIsLinear();
    model->render();
    resetPositionsFlag = true;
}

//==============================================================================
LfoEditor::LfoEditor (const juce::String& name, LineGenerator* m) : LineEditor (m)
{
    // The name is part of the status output names, so it must be set before the editor gets a
    // parent.
    setName (name);
    setLoop (true);
}

LfoEditor::DecodedPhase LfoEditor::decodePhase (float value)
{
    if (! std::isfinite (value) || value == kNoValue)
        return {};
    // A value packs a voice number in its whole part and the phase, scaled by kPhaseScale, in the
    // fraction: voice 3 at phase 0.5 arrives as 3 + 0.5 * kPhaseScale.
    const float voice = std::floor (value);
    return { voice, juce::jlimit (0.0f, 1.0f, (value - voice) / kPhaseScale) };
}

float LineEditor::linePositionOf (float phase) const
{
    if (model == nullptr || ! std::isfinite (phase))
        return 0.0f;
    phase = juce::jlimit (0.0f, 1.0f, phase);
    // The drawn line holds evenly spaced samples with every model point
    // inserted at its own x (see resetWavePath).
    const int n = model->getNumPoints();
    // Turns a phase into a fraction of the drawn line's slots, which are denser around model
    // points. If kResolution were 103, points at 0, 0.5 and 1 would leave 100 samples, and phase
    // 0.5 would give (0.5 * 99 + 1) / 102, about 0.495.
    const int samples = std::max (2, kResolution - n);
    int below = 0;
    for (int i = 0; i < n; ++i)
        below += model->getPoint (i).x < phase ? 1 : 0;
    return juce::jlimit (0.0f, 1.0f, (phase * (float) (samples - 1) + (float) below) / (float) (kResolution - 1));
}

void LfoEditor::parentHierarchyChanged()
{
    parent = findParentSynthGuiInterface (this);
    // Looked up once: the engine keeps its outputs for its whole life.
    if (parent != nullptr && phaseOutput == nullptr)
        phaseOutput = findStatusOutput (getName().toStdString() + "_phase");
    if (parent != nullptr && frequencyOutput == nullptr)
        frequencyOutput = findStatusOutput (getName().toStdString() + "_frequency");
    LineEditor::parentHierarchyChanged();
}

void LfoEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    bool cleared = phaseOutput == nullptr;
    float raw[4] { kNoValue, kNoValue, kNoValue, kNoValue };
    if (phaseOutput != nullptr)
    {
        const auto lanes = phaseOutput->value();
        for (int i = 0; i < 4; ++i)
        {
            raw[i] = lanes[i];
            // One lane without a reading makes the whole frame count as cleared.
            cleared = cleared || ! std::isfinite (raw[i]) || raw[i] == kNoValue;
        }
    }
    // One frequency per element: each may be another voice's.
    float frequency[4] {};
    if (frequencyOutput != nullptr)
    {
        const auto lanes = frequencyOutput->value();
        bool frequencyCleared = false;
        for (int i = 0; i < 4; ++i)
            frequencyCleared = frequencyCleared || ! std::isfinite (lanes[i]) || lanes[i] == kNoValue;
        for (int i = 0; i < 4 && ! frequencyCleared; ++i)
            frequency[i] = lanes[i];
    }

    float voice[4], phase[4], decay[4];
    bool anyChanged = cleared;
    for (int i = 0; i < 4; ++i)
    {
        const DecodedPhase d = cleared ? DecodedPhase {} : decodePhase (raw[i]);
        voice[i] = d.voice;
        phase[i] = d.phase;
        // The faster the phase moves, the sooner the highlight fades: no movement keeps 1, a step
        // of 0.01 gives 0.95, and steps of 0.02 or more are held at 0.9.
        decay[i] = cleared ? 0.9f : juce::jlimit (0.9f, 1.0f, 1.0f - 5.0f * std::abs (phase[i] - lastPhase[i]));
    }
    // The old highlight fades before boostRange adds the new stretch. The line has two boosts, fed
    // from lanes 0 and 1.
    decayBoosts (decay[0], decay[1]);
    for (int i = 0; i < 4; ++i)
    {
        // Without this test the highlight would sweep from one voice's phase to another's. At
        // frequency 2 the new start lies 0.04 behind.
        const bool changed = cleared || voice[i] != lastVoice[i];
        anyChanged = anyChanged || changed;
        // A new voice starts its highlight just behind where it is now.
        if (changed)
            lastPhase[i] = std::max (0.0f, phase[i] - 0.02f * frequency[i]);
    }

    animating = animate;
    if (parent != nullptr)
        if (SynthBase* synth = parent->getSynth())
            animating = animate && synth->isModSourceEnabled (getName().toStdString());

    if (animating)
    {
        const float starts[2] { linePositionOf (lastPhase[0]), linePositionOf (lastPhase[1]) };
        const float ends[2] { linePositionOf (phase[0]), linePositionOf (phase[1]) };
        boostRange (starts, ends, kWrapPoints, decay);
    }
    else
        decayBoosts (0.0f, 0.0f);

    for (int i = 0; i < 4; ++i)
    {
        // Stored after boostRange has used the previous values.
        lastPhase[i] = phase[i];
        lastVoice[i] = voice[i];
    }

    // The markers show only while a voice plays, and not on the frame its
    // voice changed.
    markerPhases[0] = phase[0];
    markerPhases[1] = phase[1];
    showMarkers = animating && ! cleared && ! anyChanged;
    drawnMarkers = {};
    LineEditor::render (wrapper, animate);
}

void LfoEditor::drawCurve (OpenGlWrapper& wrapper)
{
    const float fade = findValue (Skin::kWidgetFillFade);
    const juce::Colour fill1 = findColour (Skin::kWidgetSecondary1, true);
    const juce::Colour fill2 = findColour (Skin::kWidgetSecondary2, true);
    setLineWidth (findValue (Skin::kWidgetLineWidth));
    setFillCenter (findValue (Skin::kWidgetFillCenter));
    setFill (true);
    setBoostAmount (animating ? findValue (Skin::kWidgetLineBoost) : 0.0f);
    setFillBoostAmount (animating ? findValue (Skin::kWidgetFillBoost) : 0.0f);

    // Two passes go over the same line: the false pass in the second colours, then the true pass
    // over it in the first. The markers below pair lanes 1 and 0 with the same colours.
    setColor (findColour (Skin::kWidgetPrimary2, true));
    setFillColors (fadedFillColour (fill2, fade), fill2);
    drawLines (wrapper, false);
    setColor (findColour (Skin::kWidgetPrimary1, true));
    setFillColors (fadedFillColour (fill1, fade), fill1);
    drawLines (wrapper, true);

    // A third pass draws the centre line alone, without fill or highlight; the fill is then
    // switched back on.
    setBoostAmount (0.0f);
    setFill (false);
    setColor (findColour (Skin::kWidgetCenterLine, true));
    drawLines (wrapper, true);
    setFill (true);

    if (! showMarkers)
        return;
    const juce::Colour colours[2] { findColour (Skin::kWidgetPrimary1, true), findColour (Skin::kWidgetPrimary2, true) };
    // Lane 0 is drawn last so that its marker lies on top.
    for (const int lane : { 1, 0 })
    {
        drawnMarkers[(size_t) lane] = positionAt (markerPhases[lane]);
        drawPosition (wrapper, colours[lane], markerPhases[lane]);
    }
}

void LfoEditor::mouseDown (const juce::MouseEvent& e)
{
    // The column is noted now, because the mouse can move on while the menu is open.
    if (e.mods.isPopupMenu())
        menuGridSection = getActiveGridSection();
    LineEditor::mouseDown (e);
}

void LfoEditor::mouseUp (const juce::MouseEvent& e)
{
    // A right click only opens the menu: it never commits a point.
    if (! e.mods.isPopupMenu())
        LineEditor::mouseUp (e);
}

void LfoEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu() && ! isPaintMode())
        LineEditor::mouseDoubleClick (e);
}

PopupItems LfoEditor::createMenu (int point, int power) const
{
    // The LFO's own menu: always the file actions, never "Initialize".
    PopupItems options;
    const int n = model != nullptr ? model->getNumPoints() : 0;
    if (point >= 0 && point < n)
    {
        // Point, bend and column each have their own id for the same text, so the answer knows
        // which position to use.
        options.addItem (kSetStart, "Set Start Point");
        addPointItems (options, point);
    }
    else if (power >= 0 && power < n)
    {
        options.addItem (kSetStartAtBend, "Set Start Point");
        options.addItem (kResetPower, "Reset Power");
        options.addItem (-1, "");
    }
    else if (getActiveGridSection() >= 0)
        options.addItem (kSetStartAtColumn, "Set Start Point");
    addShapeItems (options, true, false);
    options.addItem (kImport, "Import LFO");
    options.addItem (kExport, "Export LFO");
    return options;
}

void LfoEditor::respondToMenuCallback (int point, int power, int option)
{
    const int n = model != nullptr ? model->getNumPoints() : 0;
    auto startAt = [this] (float phase) {
        for (auto* listener : listeners)
            listener->setPhase (phase);
    };
    if (option == kSetStart)
    {
        if (point >= 0 && point < n)
            startAt (model->getPoint (point).x);
    }
    else if (option == kSetStartAtBend)
    {
        // The start is the middle of the segment: points at 0.2 and 0.6 give 0.4. The test keeps
        // power + 1 a valid point.
        if (power >= 0 && power < n - 1)
            startAt ((model->getPoint (power).x + model->getPoint (power + 1).x) / 2.0f);
    }
    else if (option == kSetStartAtColumn)
    {
        const int section = menuGridSection >= 0 ? menuGridSection : getActiveGridSection();
        if (section >= 0 && getGridSizeX() >= 1)
            startAt ((float) section / (float) getGridSizeX());
    }
    else if (option == kImport || option == kExport)
    {
        for (auto* listener : listeners)
            option == kImport ? listener->importLfo() : listener->exportLfo();
    }
    else
        LineEditor::respondToMenuCallback (point, power, option);
    // Whatever was chosen, the press that opened the menu is over, so drag, hover and column are
    // cleared.
    setDragging (false);
    resetPositions();
    clearActiveMouseActions();
    clearActiveGridSection();
    menuGridSection = -1;
}

//==============================================================================
LineMapEditor::LineMapEditor (const juce::String& inputName, LineGenerator* m) : LineEditor (m)
{
    setName (inputName);
    setLoop (false);
    setBoostAmount (0.0f);
    setFillBoostAmount (0.0f);
}

void LineMapEditor::parentHierarchyChanged()
{
    // Looked up once: the engine keeps its outputs for its whole life.
    if (input == nullptr)
        input = findStatusOutput (getName().toStdString());
    LineEditor::parentHierarchyChanged();
}

void LineMapEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    // Kept for drawCurve, which is not passed the animate argument.
    frameAnimates = animate;
    LineEditor::render (wrapper, animate);
}

void LineMapEditor::drawCurve (OpenGlWrapper& wrapper)
{
    setLineWidth (findValue (Skin::kWidgetLineWidth));
    const bool on = isActive();
    const juce::Colour fill1 = findColour (on ? Skin::kWidgetSecondary1 : Skin::kWidgetSecondaryDisabled, true);
    const juce::Colour fill2 = findColour (on ? Skin::kWidgetSecondary2 : Skin::kWidgetSecondaryDisabled, true);
    const float fade = findValue (Skin::kWidgetFillFade);
    const juce::Colour line1 = findColour (on ? Skin::kWidgetPrimary1 : Skin::kWidgetPrimaryDisabled, true);
    const juce::Colour line2 = findColour (on ? Skin::kWidgetPrimary2 : Skin::kWidgetPrimaryDisabled, true);
    const juce::Colour centre = findColour (on ? Skin::kWidgetCenterLine : Skin::kWidgetPrimaryDisabled, true);
    // Leaves the fill and the boosts off and the centre colour set, so the next drawLines call
    // after it draws the centre line.
    auto drawSides = [&] {
        setFill (true);
        setColor (line2);
        setFillColors (fadedFillColour (fill2, fade), fill2);
        drawLines (wrapper, false);
        setColor (line1);
        setFillColors (fadedFillColour (fill1, fade), fill1);
        drawLines (wrapper, true);
        setFill (false);
        setBoostAmount (0.0f);
        setFillBoostAmount (0.0f);
        setColor (centre);
    };

    if (! frameAnimates || ! animateOn)
    {
        setBoostAmount (0.0f);
        setFillBoostAmount (0.0f);
        decayBoosts (0.0f, 0.0f);
        drawSides();
        drawLines (wrapper, true);
        return;
    }
    // Fades by 7 percent a frame, so after ten frames about 0.48 of a highlight is left.
    decayBoosts (0.93f, 0.93f);
    bool cleared = input == nullptr;
    rozoz::poly_float lanes (kNoValue);
    if (input != nullptr)
    {
        lanes = input->value();
        // The engine clears the input while nothing feeds the map.
        for (int lane = 0; lane < 4; ++lane)
            cleared = cleared || ! std::isfinite (lanes[lane]) || lanes[lane] == kNoValue;
    }
    if (! cleared)
    {
        // The highlight runs from the last valid position to the present one; while the input is
        // cleared lastPositions stays put.
        const float positions[2] { linePositionOf (lanes[0]), linePositionOf (lanes[1]) };
        const float decay[2] { 0.93f, 0.93f };
        boostRange (lastPositions, positions, kWrapPoints, decay);
        lastPositions[0] = positions[0];
        lastPositions[1] = positions[1];
    }
    // Set again on each animated frame, since drawSides ends by zeroing both.
    setBoostAmount (findValue (Skin::kWidgetLineBoost));
    setFillBoostAmount (findValue (Skin::kWidgetFillBoost));
    drawSides();
    // The grid, the centre line, the points and the corners over the
    // highlighted fill, then the markers; the points follow once more.
    updatePositions();
    drawGrid (wrapper, true);
    drawLines (wrapper, true);
    drawPoints (wrapper, true);
    renderCorners (wrapper, true);
    if (! cleared && setViewPort (wrapper))
    {
        // The markers show where the input is in the sides' own colours,
        // whether or not the map is active.
        drawPosition (wrapper, findColour (Skin::kWidgetPrimary2, true), lanes[1]);
        drawPosition (wrapper, findColour (Skin::kWidgetPrimary1, true), lanes[0]);
    }
    // LineEditor::render goes on to draw the points and corners after this, so the viewport is set
    // again for them.
    setViewPort (wrapper);
}
} // namespace brvl_lumaro
