#pragma once

// The patch area: one card per module, the cables and modulation links
// between them, zoom and pan, the selection and the two drag modes.
//
// View: the pixel p of the canvas shows the patch point (p - pan) / zoom.
// Threads: message thread only; the patch is changed only through the
// processor's edit operations.

#include "canvas/ModuleComponent.h"

#include <functional>
#include <memory>
#include <vector>

class PatchCanvas : public juce::Component
{
public:
    explicit PatchCanvas (BrimvaleZuzaderAudioProcessor& processor);
    ~PatchCanvas() override;

    // Keys pressed while the canvas has the focus; true when the key was used.
    std::function<bool (const juce::KeyPress&)> onKey;
    // A card asks for its hosted editor at full size.
    std::function<void (int moduleId)> onOpenFullView;

    // Clamps to 0.1 .. 2.0 and keeps `fixedPoint` (canvas pixels) in place.
    void setZoom (float newZoom, juce::Point<float> fixedPoint);
    // Zoom 1, pan (0, 0).
    void resetView();
    void setRegionSelect (bool on);
    void setMoveOnly (bool on);
    bool isRegionSelect() const noexcept { return regionSelectMode; }
    bool isMoveOnly() const noexcept { return moveOnlyMode; }

    // One card per module of the processor; clears the selection.
    void rebuildCards();
    // Zoom 0.2 .. 1.0 and pan so that every card is visible; no cards: resetView.
    void zoomToFit();
    // -1 selects nothing; also clears the cable, link and region selection.
    void selectModule (int moduleId);

    ModuleComponent* findCard (int moduleId) const;
    juce::Point<float> viewToPatch (juce::Point<float> p) const;
    juce::Point<float> patchToView (juce::Point<float> p) const;

    // View state.
    float zoom = 1.0f;
    int panX = 0, panY = 0;

    // Selection state.
    int selectedModule = -1;
    std::vector<int> regionSelection;
    int selectedCable = -1;
    int selectedParamCable = -1;

    // The cards, in patch order.
    std::vector<std::unique_ptr<ModuleComponent>> cards;

    // Space the toolbar covers at the top; zoomToFit keeps cards below it.
    static constexpr int topMargin = 48;

    //==========================================================================
    // Called by the cards.
    void cardPressed (ModuleComponent& card, const juce::MouseEvent& e);
    void cardDragged (ModuleComponent& card, juce::Point<int> offsetInPatch);
    void cardReleased (ModuleComponent& card);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void updateCardTransforms();
    void askParentToLayOut();
    void paintCables (juce::Graphics&);
    std::vector<int> modulesTouching (juce::Rectangle<float> viewArea) const;

    BrimvaleZuzaderAudioProcessor& processor;
    bool regionSelectMode = false, moveOnlyMode = false;

    enum class Drag
    {
        none,
        pan,
        region
    };
    Drag drag = Drag::none;
    juce::Point<int> panAtDragStart;
    juce::Rectangle<float> regionBox;
    std::vector<std::pair<int, juce::Point<int>>> movingStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchCanvas)
};
