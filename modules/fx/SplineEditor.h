#pragma once

#include "modules/fx/SplineFolderModule.h"

namespace brimvale
{
// The spline folder's curve editor: drag points, double-click to add or
// remove, hold (or right-click) for the point menu, "Shapes" for ready
// curves. Message thread only; every change is committed to the module.
class SplineEditor : public juce::Component, private juce::Timer
{
public:
    explicit SplineEditor (SplineFolderModule& module);
    ~SplineEditor() override;

    struct Hit
    {
        int index = -1;
        bool right = false;
    };

    juce::Rectangle<float> getPlotArea() const noexcept;
    float xToScreen (float x) const noexcept;
    float yToScreen (float y) const noexcept;
    float screenToX (float sx) const noexcept;
    float screenToY (float sy) const noexcept;
    using juce::Component::hitTest;
    Hit hitTest (juce::Point<float> position) const noexcept;

    // Edits as the mouse makes them; each commits and redraws.
    void addOrRemoveAt (juce::Point<float> position);
    void toggleJump (int index);
    void removePoint (int index);
    void applyShape (int menuId);
    // A press held still for 500 ms with a button down opens its point's menu;
    // the timer asks every 66 ms with the time and the button state as they are.
    void openMenuOfHeldPoint (juce::uint32 now, bool buttonDown);
    // The timer's other duty: a Tension or Curve change redraws the curve,
    // with or without any mouse action.
    void followTension();
    juce::uint32 getPressTime() const noexcept { return pressTime; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void changed();
    void rebuildCurve();
    float currentTension() const noexcept;
    void showPointMenu (int index);
    void showShapesMenu();

    SplineFolderModule* getModule() const noexcept { return dynamic_cast<SplineFolderModule*> (module.get()); }

    juce::WeakReference<SynthModule> module;
    juce::TextButton shapesButton { "Shapes" };
    SplineCurve drawingCurve;
    juce::Random random;
    float builtTension = -1.0f;
    int pressedIndex = -1;
    bool pressedRight = false;
    bool moved = false;
    juce::uint32 pressTime = 0;
    juce::Point<float> pressPosition;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SplineEditor)
};
} // namespace brimvale
