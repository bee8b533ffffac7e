/*
 * Turns two edge fractions into a closed outline and four translucent quads, and lets the mouse
 * drag the edges. Quads 0 and 1 are the edges themselves; 2 and 3 are copies laid over the dragged
 * and the hovered edge to brighten it. A press picks the edge, each drag step stores it, tells the
 * listeners and redraws, and the release sends the finished call.
 */
#include "hosted/lumaro/interface/wavetable/WaveWindowEditor.h"

#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
WaveWindowEditor::WaveWindowEditor() : OpenGlLineRenderer (kNumPoints, false)
{
    // The quads cover the whole editor, so they must let the mouse through to it.
    edgeQuads.setInterceptsMouseClicks (false, false);
    edgeQuads.setTargetComponent (this);
    addAndMakeVisible (edgeQuads);
    // An empty quad outside the -1..1 view shows nothing; this is how a highlight is switched off.
    edgeQuads.setQuad (2, -2.0f, -2.0f, 0.0f, 0.0f);
    edgeQuads.setQuad (3, -2.0f, -2.0f, 0.0f, 0.0f);
}

int WaveWindowEditor::edgeNear (int x) const
{
    const float w = (float) getWidth();
    const float leftX = w * leftEdge, rightX = w * rightEdge;
    const float dl = std::abs (leftX - (float) x), dr = std::abs (rightX - (float) x);
    const float grab = kGrabRadius * w;
    // With both edges at pixel 200, x = 195 takes the left one and x = 205 the right one, so edges
    // that meet can be pulled apart again.
    if (dl < grab && (dr > dl || (dr == dl && leftX > (float) x)))
        return kLeft;
    if (dr < grab)
        return kRight;
    return kNone;
}

// The setters for the edges and the shape only store their values, so this has to be called after
// them.
void WaveWindowEditor::refreshShape()
{
    // An edge at 0.25 lies at -0.5 in the view, and its quad runs from -0.55 to -0.45.
    edgeQuads.setQuad (0, 2.0f * leftEdge - 1.0f - kEdgeWidth * 0.5f, -1.0f, kEdgeWidth, 2.0f);
    edgeQuads.setQuad (1, 2.0f * rightEdge - 1.0f - kEdgeWidth * 0.5f, -1.0f, kEdgeWidth, 2.0f);
    // The highlights copy quads 0 and 1, so these must be in place first.
    refreshEdgeHighlights();

    // From the middle of the left end along the lower half to the right end
    // and back along the upper half.
    const float w = (float) getWidth(), c = (float) getHeight() * 0.5f;
    // Points 0 to 49 make the lower left curve and 199 down to 150 its mirror image; the next loop
    // fills 50 to 99 and 149 down to 100. The full-level stretch is simply the line from point 49
    // to 50 and from 149 to 150.
    for (int i = 0; i < kPointsPerSide; ++i)
    {
        const float t = (float) i / (float) (kPointsPerSide - 1);
        const float x = w * leftEdge * t;
        const float v = WaveWindowModifier::windowValue (windowShape, t);
        setXAt (i, x);
        setYAt (i, c + v * c);
        setXAt (kNumPoints - 1 - i, x);
        setYAt (kNumPoints - 1 - i, c - v * c);
    }
    for (int i = 0; i < kPointsPerSide; ++i)
    {
        const float t = (float) i / (float) (kPointsPerSide - 1);
        const float x = w * rightEdge + (w - w * rightEdge) * t;
        // The falling side is the rising one read backwards.
        const float v = WaveWindowModifier::windowValue (windowShape, 1.0f - t);
        setXAt (kPointsPerSide + i, x);
        setYAt (kPointsPerSide + i, c + v * c);
        setXAt (kNumPoints - 1 - kPointsPerSide - i, x);
        setYAt (kNumPoints - 1 - kPointsPerSide - i, c - v * c);
    }
    markChanged();
}

void WaveWindowEditor::refreshEdgeHighlights()
{
    auto copyEdge = [this] (int quad, int edge) {
        if (edge == kLeft || edge == kRight)
        {
            const int from = edge == kLeft ? 0 : 1;
            edgeQuads.setQuad (quad, edgeQuads.getQuadX (from), edgeQuads.getQuadY (from),
                               edgeQuads.getQuadWidth (from), edgeQuads.getQuadHeight (from));
        }
        else
            edgeQuads.setQuad (quad, -2.0f, -2.0f, 0.0f, 0.0f);
    };
    copyEdge (2, draggedEdge);
    copyEdge (3, hoveredEdge);
    edgeQuads.markDirty();
}

void WaveWindowEditor::tellListeners (bool finished)
{
    for (auto* listener : listeners)
        listener->windowEdgeEdited (draggedEdge == kLeft, finished);
}

void WaveWindowEditor::dragEdgeTo (const juce::MouseEvent& e)
{
    if (draggedEdge == kNone)
        return;
    const float t = (float) e.x / (float) std::max (1, getWidth());
    // An edge stops at the other one: with the right edge at 0.6, a drag of the left to 0.9 leaves
    // it at 0.6.
    if (draggedEdge == kLeft)
        leftEdge = std::min (rightEdge, std::max (t, 0.0f));
    else
        rightEdge = std::min (1.0f, std::max (t, leftEdge));
    tellListeners (false);
    refreshShape();
}

void WaveWindowEditor::announceEdgeEdit (bool finished) { tellListeners (finished); }

void WaveWindowEditor::mouseMove (const juce::MouseEvent& e)
{
    const int edge = edgeNear (e.x);
    if (edge != hoveredEdge)
    {
        hoveredEdge = edge;
        refreshEdgeHighlights();
    }
}

void WaveWindowEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredEdge = kNone;
    refreshEdgeHighlights();
}

void WaveWindowEditor::mouseDown (const juce::MouseEvent& e)
{
    draggedEdge = edgeNear (e.x);
    // The edge jumps to the mouse on the press itself, before any drag.
    dragEdgeTo (e);
}

void WaveWindowEditor::mouseDrag (const juce::MouseEvent& e) { dragEdgeTo (e); }

void WaveWindowEditor::mouseUp (const juce::MouseEvent&)
{
    // The call tells the edge from draggedEdge, so it has to come before the reset.
    if (draggedEdge != kNone)
        tellListeners (true);
    draggedEdge = kNone;
    refreshEdgeHighlights();
}

void WaveWindowEditor::resized()
{
    OpenGlLineRenderer::resized();
    edgeQuads.setBounds (getLocalBounds());
    setBackgroundColor (findColour (Skin::kBody, true));
    setLineWidth (findValue (Skin::kWidgetLineWidth));
    // The outline is stored in pixels and must be rebuilt for each new size.
    refreshShape();
    const juce::Colour light = findColour (Skin::kLightenScreen, true);
    // The cast picks the 0..255 overload of withAlpha; the float one expects 0..1.
    edgeQuads.setColor (light.withAlpha ((juce::uint8) std::min (255, (int) std::lround (light.getAlpha() * 0.5f))));
}

void WaveWindowEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! setViewPort (wrapper))
        return;
    drawLines (wrapper, true);
    edgeQuads.render (wrapper, animate);
}
} // namespace brvl_lumaro
