#pragma once

// The keyframe timeline of the wavetable editor. Horizontally it spans the
// table's frames; vertically it has one row per component of the model,
// level with the component list's rows (a group's components, then one
// spare row for the group's "Add Modifier" button). Each keyframe shows as
// a diamond marker in its component's row. The user selects (click, rubber
// band), moves (drag), creates and deletes (double click, right-click menu)
// keyframes here; the organizer changes the model directly and tells its
// listeners, in the order they registered. It also draws the playhead
// frame as a vertical line.
//
// Markers are invisible DraggableFrame children that only carry a
// rectangle; what shows is painted by five quad sets (row stripes,
// unselected markers, selected markers, selection box, playhead line, drawn
// in that order) and by the section background.
//
// Message thread only. The creator and the listeners are not owned. The
// selection and the markers hold plain keyframe pointers: whoever replaces
// the model calls dropMarkers and clearSelection (or rebuildMarkers, which
// forgets keyframes the model no longer has) before the old model goes.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/DraggableFrame.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentList.h"
#include "hosted/lumaro/interface/wavetable/WavetablePlayhead.h"

#include <map>
#include <memory>
#include <vector>

namespace brvl_lumaro
{
class WavetableComponent;
class WavetableCreator;
class WavetableKeyframe;

class WavetableOrganizer : public SynthSection,
                           public WavetablePlayhead::Listener,
                           public WavetableComponentList::Listener
{
public:
    static constexpr int kMaxMarkers = 2048;
    static constexpr int kMaxRowStripes = 128;

    enum MouseMode
    {
        kIdle = 0,
        kRubberBand = 1,
        kDraggingKeyframes = 2
    };

    enum MenuId
    {
        kCreateKeyframe = 1,
        kRemoveKeyframes = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Keyframe positions or the set of keyframes changed.
        virtual void keyframesCommitted() {}
        // The keyframe to edit, or null.
        virtual void keyframeFocused (WavetableKeyframe* keyframe) = 0;
        // The pressed keyframe is being dragged over frame.
        virtual void keyframeDragging (WavetableKeyframe* keyframe, int frame) = 0;
        virtual void organizerWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
    };

    WavetableOrganizer (WavetableCreator* creator, int frameCount);
    ~WavetableOrganizer() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }

    void rebuildMarkers();
    void layoutMarkers();
    void refreshMarkerQuads();
    void refreshRowStripes();

    void selectKeyframes (std::vector<WavetableKeyframe*> keyframes);
    void selectSingleKeyframe (WavetableKeyframe* keyframe);
    void clearSelection();
    void selectFirstKeyframe();

    void createKeyframeAtPoint (int x, int y);
    void eraseKeyframe (WavetableKeyframe* keyframe);
    void eraseSelectedKeyframes();
    void createKeyframeAtMenuPoint() { createKeyframeAtPoint (menuPoint.x, menuPoint.y); }
    // The right-click menu for the current selection, and what its entries do.
    PopupItems keyframeMenuItems() const;
    void handleMenuChoice (int id);

    // The keyframe whose marker holds the point, or null.
    WavetableKeyframe* keyframeAtPoint (int x, int y) const;
    WavetableComponent* componentForRow (int row) const;
    bool inSelection (WavetableKeyframe* keyframe) const;
    int handleRadius() const { return (int) ((float) getHeight() * 0.125f * 0.5f); }
    int rowHeight() const { return 2 * handleRadius() + 1; }
    int rowForY (int y) const;
    int frameForX (int x) const;
    int clampedFrameForX (int x) const;
    // Where frame f's marker is centred.
    float frameCentre (int f) const { return (float) handleRadius() + (float) f * frameWidth(); }
    float frameWidth() const;
    void dropMarkers();

    const std::vector<WavetableKeyframe*>& getSelection() const { return selection; }
    DraggableFrame* getMarker (WavetableKeyframe* keyframe) const;
    int getNumMarkers() const { return (int) markers.size(); }
    int getMouseMode() const { return mouseMode; }
    int getRowOffset() const { return rowOffset; }
    int getPlayheadFrame() const { return playheadFrame; }
    int getFrameCount() const { return frameCount; }
    const OpenGlMultiQuad& getUnselectedQuads() const { return unselectedQuads; }
    const OpenGlMultiQuad& getSelectedQuads() const { return selectedQuads; }
    const OpenGlMultiQuad& getRowStripes() const { return rowStripes; }
    const OpenGlQuad& getSelectionBox() const { return selectionBox; }
    const OpenGlQuad& getPlayheadLine() const { return playheadLine; }

    // WavetablePlayhead::Listener
    void playheadFrameChanged (int frame) override;

    // WavetableComponentList::Listener
    void listComponentAdded (WavetableComponent* component) override;
    void listComponentRemoving (WavetableComponent* component) override;
    void listOrderChanged() override {}
    void listContentsChanged() override { rebuildMarkers(); }
    void listScrolled (int offset) override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    int rowStart (WavetableComponent* component) const;
    int frameCountLimit (int frame) const { return juce::jlimit (0, frameCount - 1, frame); }
    int frameOf (float x) const;
    void updateSelectionBox (int x, int y);
    void setQuadFromPixels (OpenGlMultiQuad& quads, int index, juce::Rectangle<int> pixels) const;
    DraggableFrame* addMarker (WavetableKeyframe* keyframe);

    WavetableCreator* creator;
    std::vector<Listener*> listeners;
    std::map<WavetableKeyframe*, std::unique_ptr<DraggableFrame>> markers;
    OpenGlMultiQuad unselectedQuads, selectedQuads, rowStripes;
    OpenGlQuad selectionBox, playheadLine;
    int mouseMode = kIdle;
    juce::Point<int> mouseDownPoint, menuPoint;
    std::vector<WavetableKeyframe*> selection;
    WavetableKeyframe* draggedKeyframe = nullptr;
    int dragStartX = 0;
    // Where the dragged keyframe and each selected one were at mouse-down.
    int rowOffset = 0;
    int playheadFrame = 0;
    int frameCount;
    float storedFrameWidth = 1.0f;
};
} // namespace brvl_lumaro
