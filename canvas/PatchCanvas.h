#pragma once

// The patch area: one card per module, the cables and modulation links drawn
// over them, zoom and getPan(), the selection, the two drag modes and the drop
// proposals made while a card is dragged.
//
// Coordinates: module positions, sockets and cable ends are patch points; the
// canvas shows them as canvas = patch x zoom + getPan(), and every card carries that
// transform, so a card's bounds are its patch rectangle.
//
// Threads: message thread only. The patch is read directly and changed only
// through the processor's edit operations, which recompile it; the audio thread
// only ever sees the graphs they publish.

#include "canvas/LinkKey.h"
#include "canvas/ModuleComponent.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What dropping the dragged card here would wire (drawn live, applied on release).
struct DropPlan
{
    int draggedModule = -1;
    int highlightCable = -1;
    int highlightLink = -1;
    int targetModule = -1;
    juce::String targetParam;
    int removeCable = -1;
    int removeLink = -1;
    std::vector<Cable> cablesToAdd;
    std::vector<ParamCable> linksToAdd;
    std::vector<int> highlightModules;

    bool hasWork() const noexcept { return ! cablesToAdd.empty() || ! linksToAdd.empty(); }
};

// A cable, as the key the selection holds it by.
struct CableKey
{
    Cable cable;

    static CableKey of (const Cable& c) { return { c }; }
    bool matches (const Cable& c) const { return c == cable; }
};

// The selected cable or modulation link: read and written as an index into
// the processor's current list (-1 for none), held by what it connects, so a
// changed list never makes it name another one.
template <typename Item, typename Key>
class SelectedInList
{
public:
    explicit SelectedInList (const std::vector<Item>& items) : list (items) {}
    SelectedInList& operator= (int index)
    {
        if (index >= 0 && index < (int) list.size())
            key = Key::of (list[(size_t) index]);
        else
            key.reset();
        return *this;
    }
    operator int() const
    {
        if (key)
            for (size_t i = 0; i < list.size(); ++i)
                if (key->matches (list[i]))
                    return (int) i;
        return -1;
    }

private:
    const std::vector<Item>& list;
    std::optional<Key> key;
};

using SelectedCable = SelectedInList<Cable, CableKey>;
using SelectedLink = SelectedInList<ParamCable, LinkKey>;

class PatchCanvas : public juce::Component, private juce::AsyncUpdater
{
public:
    explicit PatchCanvas (BrimvaleZuzaderAudioProcessor& processor);
    ~PatchCanvas() override;

    // Keys pressed while the canvas has the focus; true when the key was used.
    std::function<bool (const juce::KeyPress&)> onKey;
    // A card asks for its hosted editor at full size.
    std::function<void (int moduleId)> onOpenFullView;

    BrimvaleZuzaderAudioProcessor& getProcessor() const noexcept { return processor; }

    //==========================================================================
    // View.
    // Clamps to 0.1 .. 2.0 and keeps `anchor` (canvas pixels) in place.
    void setZoom (float newZoom, juce::Point<float> anchor);
    void zoomBy (float factor);
    // Zoom 1, pan (0, 0).
    void resetView();
    // Zoom 0.2 .. 1.0 and pan so that every card is visible; no cards: resetView.
    void zoomToFit();
    void applyViewTransform();
    juce::Point<float> viewToPatch (juce::Point<float> canvasPoint) const noexcept;
    juce::Point<float> patchToView (juce::Point<float> patchPoint) const noexcept;
    juce::AffineTransform getViewTransform() const noexcept;

    // The pixel p of the canvas shows the patch point (p - pan) / zoom.
    float zoom = 1.0f;
    int panX = 0, panY = 0;
    juce::Point<int> getPan() const noexcept { return { panX, panY }; }
    void setPan (juce::Point<int> p) noexcept
    {
        panX = p.x;
        panY = p.y;
    }

    //==========================================================================
    // Cards.
    void rebuildCards();
    // Every card re-reads its controls from its module.
    void refreshAllCards();
    ModuleComponent* findCard (int moduleId) const;
    // The card colour of an instance: its own, else its type's.
    static juce::Colour cardColour (const ModuleInstance& instance);

    // The cards in patch order; the last one is on top.
    std::vector<std::unique_ptr<ModuleComponent>> cards;

    //==========================================================================
    // Cables and links (points in patch coordinates, tolerances in canvas pixels).
    static juce::Path makeCablePath (juce::Point<float> from, juce::Point<float> to);
    int cableAt (juce::Point<float> patchPoint, float tolerance) const;
    int linkAt (juce::Point<float> patchPoint, float tolerance) const;
    bool cableEndpoints (const Cable& cable, juce::Point<float>& from, juce::Point<float>& to) const;
    bool linkEndpoints (const ParamCable& link, juce::Point<float>& from, juce::Point<float>& to) const;

    //==========================================================================
    // Modes (the editor keeps both flags in the processor).
    void setRegionSelect (bool on);
    void setMoveOnly (bool on);
    bool isRegionSelect() const noexcept { return regionSelect; }
    bool isMoveOnly() const noexcept { return moveShield != nullptr; }

    //==========================================================================
    // Selection.
    // Makes the module the only selection (-1: none) and clears the cable and link.
    void selectModule (int moduleId);
    // A press on a card: keeps a region selection that holds the card while
    // Region Select is on, otherwise selects the card alone.
    void selectFromCardPress (int moduleId);
    void selectOnly (int moduleId);
    bool isSelected (int moduleId) const;
    void setSelection (const std::vector<int>& moduleIds);
    std::vector<int> getSelection() const;
    void moveSelectionBy (int draggedId, juce::Point<int> delta);
    void selectInMarquee();

    // The selected cable and link as indices into the processor's current lists
    // (-1 for none); both are held by what they connect.
    int getSelectedCable() const;
    int getSelectedLink() const;
    void setSelectedCable (int index);
    void setSelectedLink (int index);

    int selectedModule = -1;
    std::vector<int> regionSelection;
    SelectedCable selectedCable;
    SelectedLink selectedParamCable;

    //==========================================================================
    // The rubber-band cable a card drags from one of its sockets.
    struct CableDrag
    {
        bool active = false;
        int fromModule = -1;
        juce::String fromSocket;
        bool fromIsInput = false;
        int kind = 0;
        juce::Point<int> end; // patch coordinates
    };

    void beginCableDrag (int moduleId, const juce::String& socketId, bool fromIsInput, int kind,
                         juce::Point<int> patchEnd);
    void updateCableDrag (juce::Point<float> canvasPoint);
    void endCableDrag (juce::Point<float> canvasPoint);

    CableDrag cableDrag;

    //==========================================================================
    // Drop auto-connect.
    DropPlan computeDropPlan (int draggedId, juce::Point<float> patchPoint) const;
    void updateDropPreview (int draggedId, juce::Point<int> canvasPoint);
    // Adds what the plan proposes, and only when that worked removes what it
    // replaces; one recompile for the whole step.
    void applyDropPlan (int draggedId);

    DropPlan dropPlan;

    //==========================================================================
    // Structural steps asked for from inside a card's own event handling run
    // after it has returned (never while the card is on the stack).
    void explodeToPatchLater (int moduleId);
    void replaceWithPluginCardLater (int moduleId);
    void rebuildCardsLater();
    void post (std::function<void()> step);
    // Runs what was posted now (the message loop does it otherwise).
    void runPostedSteps();

    void explodeToPatchNow (int moduleId);
    void replaceWithPluginCardNow (int moduleId);

    //==========================================================================
    // Touch: true when the event belongs to a pinch and must go no further.
    bool handleTouch (const juce::MouseEvent& e, bool isDown, bool isUp);
    // The same for one finger given by its index and canvas position (JUCE's
    // Linux peer reports no touches, so this is also how tests drive it).
    bool handleTouchPoint (int fingerIndex, juce::Point<float> canvasPosition, bool isDown, bool isUp);

    struct CanvasTouch
    {
        int index = 0;
        float x = 0.0f, y = 0.0f;
    };

    //==========================================================================
    // Background.
    void rebuildGridCache();
    float gridStep() const noexcept;
    float gridArm() const noexcept;
    juce::Colour gridColour() const;

    class GlassLeaves;
    GlassLeaves* getLeaves() const noexcept { return leaves.get(); }

    //==========================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    bool keyPressed (const juce::KeyPress&) override;

    // Pointer and touch state.
    bool regionSelect = false;
    bool marqueeActive = false;
    juce::Point<float> marqueeStart, marqueeEnd; // canvas coordinates
    bool panning = false;
    juce::Point<int> panAtPress, pointerAtPress;
    std::vector<CanvasTouch> touches;
    bool pinching = false;
    float pinchStartZoom = 1.0f;
    float pinchStartDistance = 1.0f;
    juce::Point<float> pinchStartCentre;
    juce::Point<int> pinchStartPan;

    class MoveShield;
    MoveShield* getMoveShield() const noexcept { return moveShield.get(); }

private:
    friend class ModuleComponent;

    struct DashCacheEntry
    {
        juce::Point<float> from, to;
        juce::Path path;
    };

    const juce::Path& dashedCablePath (std::vector<DashCacheEntry>& cache, int index, juce::Point<float> from,
                                       juce::Point<float> to, float dash, float gap) const;
    bool isCableOnScreen (juce::Rectangle<float> visible, juce::Point<float> from, juce::Point<float> to) const;
    void zoomChanged();
    void paintLinks (juce::Graphics&, juce::Rectangle<float> visible);
    void paintCables (juce::Graphics&, juce::Rectangle<float> visible);
    void paintDropPreview (juce::Graphics&);
    void paintRubberBand (juce::Graphics&);
    void paintMarquee (juce::Graphics&);
    void paintGrid (juce::Graphics&);
    void paintLeaves (juce::Graphics&, juce::Rectangle<int> editorArea);
    juce::Rectangle<int> editorAreaInCanvas() const;
    bool deleteSelection();
    void handleAsyncUpdate() override;

    std::unique_ptr<GlassLeaves> leaves;
    BrimvaleZuzaderAudioProcessor& processor;
    juce::Path gridCache;
    mutable std::vector<DashCacheEntry> cableDashCache, linkDashCache;
    std::unique_ptr<MoveShield> moveShield;
    std::vector<std::function<void()>> postedSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchCanvas)
};

// Covers the canvas above every card while Move Only is on: any press pans.
class PatchCanvas::MoveShield : public juce::Component
{
public:
    explicit MoveShield (PatchCanvas& owner);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

private:
    PatchCanvas& canvas;
};

// Leaves drifting down the glass backdrop.
class PatchCanvas::GlassLeaves : public juce::Timer
{
public:
    struct Leaf
    {
        float x = 0, y = 0, angle = 0, spin = 0, fallSpeed = 0, size = 0, alpha = 0, phase = 0;
    };

    explicit GlassLeaves (PatchCanvas& owner);

    void timerCallback() override;
    // Moves the leaves on to `now` (seconds) and repaints where they were and are.
    void step (double now);
    void spawnLeaf (Leaf& leaf, float y);
    // The leaf's drawn box at time t (seconds x 0.35).
    static juce::Rectangle<int> boxAt (const Leaf& leaf, float t);
    // Fits the particles to the editor area (count by area, kept leaves rescaled).
    void fitTo (juce::Rectangle<float> editorArea);

    std::vector<Leaf> particles;
    juce::Rectangle<float> area;
    juce::Random random { 0x1eaf };
    juce::Component::SafePointer<PatchCanvas> canvas;
    double lastTime = 0.0;
};

double secondsNow();
