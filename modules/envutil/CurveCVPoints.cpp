/*
 * Holds the curve's point rules, its evaluation, and the mouse gestures and drawing of its editor.
 * Normalising gives a sorted list that spans 0 to 1, which curveValueAt relies on for both
 * playback and drawing. The gesture changes nothing itself: press, drag and release fill an edited
 * copy and return true when it should be published. The editor fetches the current points for each
 * mouse event and passes such a copy to the source, whose setter normalises it again.
 */
#include "modules/envutil/CurveCVPoints.h"

#include <algorithm>
#include <cmath>

namespace brimvale::envutil
{
CurvePointList getDefaultCurvePoints() { return { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }; }

void keepEarliestCurvePoints (CurvePointList& points)
{
    // NaN has to go before the sort, because it compares false with everything and would break the
    // ordering that the sort requires.
    points.erase (std::remove_if (
                      points.begin(), points.end(),
                      [] (const CurvePoint& p) { return std::isnan (p.x) || std::isnan (p.y) || std::isnan (p.bend); }),
                  points.end());
    for (auto& p : points)
    {
        p.x = juce::jlimit (0.0f, 1.0f, p.x);
        p.y = juce::jlimit (0.0f, 1.0f, p.y);
        p.bend = juce::jlimit (-1.0f, 1.0f, p.bend);
    }
    // Clamping came first, so points at -3 and 0 are now equal in x; the stable sort leaves them
    // in their given order.
    std::stable_sort (points.begin(), points.end(), [] (const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    if (points.size() > (size_t) maxCurvePoints)
        points.resize ((size_t) maxCurvePoints);
}

// Returns at least two points, the first at x = 0 and the last at x = 1. No points give the
// default ramp, and a single point becomes a flat line at its height.
CurvePointList normaliseCurvePoints (CurvePointList points)
{
    keepEarliestCurvePoints (points);
    if (points.empty())
        return getDefaultCurvePoints();
    if (points.size() == 1)
        points.push_back ({ 1.0f, points.front().y, 0.0f });
    // Moves the outer points to the edges instead of adding new ones: a curve drawn from 0.2 to
    // 0.9 has its ends pulled out to 0 and 1.
    points.front().x = 0.0f;
    points.back().x = 1.0f;
    return points;
}

float curveValueAt (const CurvePointList& points, float x, int interpolation) noexcept
{
    if (points.empty())
        return 0.0f;
    // Written as a negation so that a NaN position also returns the first value.
    if (! (x > points.front().x))
        return points.front().y;
    if (x >= points.back().x)
        return points.back().y;

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        // The half-open test skips a segment of zero width, so where two points share an x the
        // curve jumps to the later one's height.
        if (a.x <= x && x < b.x)
        {
            const float width = b.x - a.x;
            // A sliver of a segment counts as already complete, which avoids dividing by almost
            // nothing.
            float t = width > 0.000001f ? (x - a.x) / width : 1.0f;
            // Smooth eases both ends: t = 0.25 becomes 0.15625. Step holds the left point. Any
            // other mode uses the left point's bend as an exponent from 1/8 to 8: halfway along,
            // bend 1 gives 0.5^8, about 0.004, and bend -1 about 0.917.
            if (interpolation == 1)
                t = t * t * (3.0f - 2.0f * t);
            else if (interpolation == 2)
                return a.y;
            else if (std::abs (a.bend) > 0.0001f)
                t = std::pow (t, std::exp2 (3.0f * a.bend));
            return a.y + t * (b.y - a.y);
        }
    }
    return points.back().y;
}

//==============================================================================
juce::Point<float> CurveEditGesture::toPixels (const CurvePoint& p, float w, float h) noexcept
{
    // A margin of 8 pixels surrounds the plot, and y runs downwards: in a height of 150, value 1
    // lies at 8 and value 0 at 142.
    const float pw = std::max (w - 16.0f, 0.0f), ph = std::max (h - 16.0f, 0.0f);
    return { pw * p.x + 8.0f, ph + 8.0f - ph * p.y };
}

juce::Point<float> CurveEditGesture::toCurve (float mx, float my, float w, float h) noexcept
{
    const float pw = std::max (w - 16.0f, 0.0f), ph = std::max (h - 16.0f, 0.0f);
    // A collapsed plot maps everything to its origin rather than dividing by zero.
    const float x = pw > 0.0f ? (mx - 8.0f) / pw : 0.0f;
    const float y = ph > 0.0f ? (ph + 8.0f - my) / ph : 0.0f;
    return { juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y) };
}

// Starts a gesture, and returns true only when a point was deleted. Pressing a point selects it
// for moving; pressing elsewhere waits for drag or release to decide between bending and adding.
bool CurveEditGesture::press (const CurvePointList& points, float mx, float my, bool rightButton, int clickCount,
                              float w, float h, CurvePointList& edited)
{
    ++pressCount;

    int hit = -1;
    // Searches from the last point back, because later points are painted on top. The 9 pixel
    // reach is wider than the drawn dot, whose radius is 4.
    for (int i = (int) points.size() - 1; i >= 0; --i)
    {
        if (toPixels (points[(size_t) i], w, h).getDistanceFrom ({ mx, my }) < 9.0f)
        {
            hit = i;
            break;
        }
    }

    if (hit >= 0 && (rightButton || clickCount >= 2))
    {
        // Clearing the gesture keeps the drag and release after a deletion from having any effect.
        // The two end points can't be deleted.
        selected = -1;
        dragMode = Drag::none;
        if (hit == 0 || hit == (int) points.size() - 1)
            return false;
        edited = points;
        edited.erase (edited.begin() + hit);
        return true;
    }

    pressPosition = { mx, my };
    if (hit < 0)
    {
        dragMode = Drag::pressedEmpty;
        const float x = toCurve (mx, my, w, h).x;
        bendSegment = -1;
        bendAtPress = 0.0f;
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            if (points[i].x <= x && x <= points[i + 1].x)
            {
                // The bend at the time of the press is remembered, so that drag can work from the
                // total distance instead of adding up small steps.
                bendSegment = (int) i;
                bendAtPress = points[i].bend;
                break;
            }
        }
    }
    else
    {
        selected = hit;
        dragMode = Drag::movingPoint;
    }
    return false;
}

bool CurveEditGesture::drag (const CurvePointList& points, float mx, float my, float w, float h, CurvePointList& edited)
{
    if (dragMode == Drag::movingPoint)
    {
        if (selected < 0 || selected >= (int) points.size())
            return false;
        const auto target = toCurve (mx, my, w, h);
        edited = points;
        auto& p = edited[(size_t) selected];
        p.y = target.y;
        const int last = (int) edited.size() - 1;
        // End points move up and down only. With neighbours at 0.2 and 0.6, an inner point is held
        // between 0.201 and 0.599.
        if (selected > 0 && selected < last)
        {
            // An inner point stays 0.001 inside its neighbours, so it can never pass them.
            const float lowest = edited[(size_t) selected - 1].x + 0.001f;
            p.x = lowest > target.x ? lowest : std::min (edited[(size_t) selected + 1].x - 0.001f, target.x);
        }
        return true;
    }

    if (dragMode == Drag::pressedEmpty)
    {
        // Up to 4 pixels of movement still count as a click. Beyond that the gesture becomes a
        // bend for good, even if the mouse comes back, and release no longer adds a point.
        if (pressPosition.getDistanceFrom ({ mx, my }) <= 4.0f)
            return false;
        dragMode = Drag::bending;
    }

    if (dragMode == Drag::bending && bendSegment >= 0 && bendSegment + 1 < (int) points.size())
    {
        const float ph = std::max (h - 16.0f, 0.0f);
        // The sign makes an upward drag raise the curve on rising and falling segments alike,
        // since a negative bend lifts the one and a positive bend the other.
        const float direction = points[(size_t) bendSegment + 1].y >= points[(size_t) bendSegment].y ? -1.0f : 1.0f;
        // With a plot 134 high, dragging up 33.5 pixels on a rising segment changes the bend by
        // -0.5. The minimum of 20 limits the sensitivity of a tiny plot and avoids a division by
        // zero.
        const float bend = juce::jlimit (-1.0f, 1.0f,
                                         (pressPosition.y - my) / std::max (ph, 20.0f) * direction * 2.0f + bendAtPress);
        edited = points;
        edited[(size_t) bendSegment].bend = bend;
        return true;
    }
    return false;
}

bool CurveEditGesture::release (const CurvePointList& points, float mx, float my, float w, float h, CurvePointList& edited)
{
    bool changed = false;
    if (dragMode == Drag::pressedEmpty)
    {
        const auto p = toCurve (mx, my, w, h);
        // A click in the side margins clamps to 0 or 1 and adds nothing. In a full list an extra
        // point would push out the last one when the list is cut.
        if (p.x > 0.0f && p.x < 1.0f && (int) points.size() < maxCurvePoints)
        {
            edited = points;
            // Appended out of order; normalising in the source's setter sorts it into place.
            edited.push_back ({ p.x, p.y, 0.0f });
            changed = true;
        }
    }
    selected = -1;
    dragMode = Drag::none;
    return changed;
}

//==============================================================================
CurveCVEditor::CurveCVEditor (brimvale::SynthModule& m) : module (&m) { startTimer (33); }

CurveCVEditor::~CurveCVEditor() { stopTimer(); }

// Yields null if the module is gone or isn't a curve source, so callers check it each time.
CurveCVSource* CurveCVEditor::source() const { return dynamic_cast<CurveCVSource*> (module.get()); }

void CurveCVEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff141414));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    auto* s = source();
    if (s == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const float pw = std::max (w - 16.0f, 0.0f), ph = std::max (h - 16.0f, 0.0f);
    g.setColour (juce::Colour (0x12ffffff));
    if (ph > 0.0f)
        for (int i = 1; i <= 3; ++i)
            g.fillRect ((float) (int) ((float) i * pw * 0.25f + 8.0f), 8.0f, 1.0f, ph);
    if (pw > 0.0f)
        g.fillRect (8.0f, (float) (int) (ph * 0.5f + 8.0f), pw, 1.0f);

    const auto points = s->getCurvePoints();
    const int interpolation = (int) std::round (module->getKnobValue ("interp"));
    // About one sample per pixel, with at least 64 so that a narrow plot still shows its bends.
    const int n = std::max (64, (int) pw);
    juce::Path curve;
    for (int j = 0; j <= n; ++j)
    {
        const float x = (float) j / (float) n;
        const auto p = CurveEditGesture::toPixels ({ x, curveValueAt (points, x, interpolation), 0.0f }, w, h);
        if (j == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    // The copy is closed along the bottom edge for the fill, while the stroke uses the open curve
    // and so draws no baseline.
    auto filled = curve;
    filled.lineTo (pw + 8.0f, ph + 8.0f);
    filled.lineTo (8.0f, ph + 8.0f);
    filled.closeSubPath();
    g.setColour (juce::Colour (0x2ed970b0));
    g.fillPath (filled);
    g.setColour (juce::Colour (0xffd970b0));
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    for (int i = 0; i < (int) points.size(); ++i)
    {
        g.setColour (i == gesture.getSelected() ? juce::Colours::white : juce::Colour (0xfff2c4e3));
        const auto c = CurveEditGesture::toPixels (points[(size_t) i], w, h);
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
    }

    // Two separate atomics, so the pair may come from different samples.
    const float t = s->getPlayPosition(), u = s->getCurrentCurveValue();
    g.setColour (juce::Colour (0xcc00ffff));
    if (ph > 0.0f)
        g.fillRect ((float) (int) (t * pw + 8.0f), 8.0f, 1.0f, ph);
    g.fillEllipse (pw * t + 8.0f - 3.0f, ph + 8.0f - ph * u - 3.0f, 6.0f, 6.0f);

    // The hint goes away at the first press in this editor, or once the curve has more than its
    // two end points.
    if (points.size() <= 2 && gesture.getPressCount() == 0)
    {
        g.setColour (juce::Colour (0x59ffffff));
        g.setFont (11.0f);
        g.drawFittedText ("tap to add points - drag to move\ntap twice to delete - drag empty space to bend",
                          juce::Rectangle<int> (8, 8, std::max (getWidth() - 16, 0), std::max (getHeight() - 16, 0)),
                          juce::Justification::centredTop, 2);
    }
}

void CurveCVEditor::mouseDown (const juce::MouseEvent& e)
{
    if (auto* s = source())
    {
        CurvePointList edited;
        if (gesture.press (s->getCurvePoints(), e.position.x, e.position.y, e.mods.isPopupMenu(), e.getNumberOfClicks(),
                           (float) getWidth(), (float) getHeight(), edited))
            s->setCurvePoints (edited);
        repaint();
    }
}

void CurveCVEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* s = source())
    {
        CurvePointList edited;
        if (gesture.drag (s->getCurvePoints(), e.position.x, e.position.y, (float) getWidth(), (float) getHeight(), edited))
            s->setCurvePoints (edited);
    }
}

void CurveCVEditor::mouseUp (const juce::MouseEvent& e)
{
    if (auto* s = source())
    {
        CurvePointList edited;
        if (gesture.release (s->getCurvePoints(), e.position.x, e.position.y, (float) getWidth(), (float) getHeight(), edited))
            s->setCurvePoints (edited);
        repaint();
    }
}
} // namespace brimvale::envutil
