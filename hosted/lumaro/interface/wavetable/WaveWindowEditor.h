#pragma once

// The window of a wave window keyframe drawn over the waveform display: the
// envelope rises from zero at the frame's left end to full level at the left
// edge, stays full to the right edge and falls back to zero at the right end,
// mirrored around the centre line. The two edges are dragged with the mouse;
// the editor keeps 0 <= left <= right <= 1 and tells its listeners.

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

#include <vector>

namespace brvl_lumaro
{
class WaveWindowEditor : public OpenGlLineRenderer
{
public:
    static constexpr int kNumPoints = 200;
    static constexpr int kPointsPerSide = 50;
    // An edge is grabbed within this fraction of the width.
    static constexpr float kGrabRadius = 0.05f;
    static constexpr float kEdgeWidth = 0.1f;

    enum Edge
    {
        kNone = 0,
        kLeft,
        kRight
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void windowEdgeEdited (bool leftEdge, bool finished) = 0;
    };

    WaveWindowEditor();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    // The edge under pixel column x (none beyond the grab radius); where the
    // edges are close the nearer wins, at a tie the left one when x is left
    // of it.
    int edgeNear (int x) const;
    void refreshShape();
    void refreshEdgeHighlights();
    void announceEdgeEdit (bool finished);

    void setWindowShape (int shape) { windowShape = shape; }
    int getWindowShape() const { return windowShape; }
    void setLeftEdge (float left) { leftEdge = left; }
    void setRightEdge (float right) { rightEdge = right; }
    float getLeftEdge() const { return leftEdge; }
    float getRightEdge() const { return rightEdge; }
    int getHoveredEdge() const { return hoveredEdge; }
    int getDraggedEdge() const { return draggedEdge; }
    const OpenGlMultiQuad& getEdgeQuads() const { return edgeQuads; }

private:
    void dragEdgeTo (const juce::MouseEvent& e);
    void tellListeners (bool finished);

    OpenGlMultiQuad edgeQuads { 4, Shaders::kColor };
    std::vector<Listener*> listeners;
    int hoveredEdge = kNone, draggedEdge = kNone;
    float leftEdge = 0.0f, rightEdge = 1.0f;
    int windowShape = 0;
};
} // namespace brvl_lumaro
