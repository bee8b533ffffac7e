#pragma once

// A bar graph painted with the mouse: the wave source overlay's harmonic
// amplitudes and phases. A drag sets the bars along the straight line from
// the previous mouse point, so fast strokes leave no gaps; the right-click
// menu clears parts of the graph or randomises it. Each bar's value is the
// y of its top edge in the widget's -1..1 space (-1 empty, 1 full). Every
// edit goes to the listeners as a range of bars.
//
// Message thread only.

#include "hosted/lumaro/engine/Processor.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"

#include <vector>

namespace brvl_lumaro
{
class BarEditor : public BarRenderer
{
public:
    static constexpr int kDefaultBars = 1025;

    enum MenuId
    {
        kClear = 1,
        kClearRight = 2,
        kClearLeft = 3,
        kClearEven = 4,
        kClearOdd = 5,
        kRandomize = 6
    };

    struct Listener
    {
        virtual ~Listener() = default;
        // Bars first..last (inclusive) changed; finished at release and for
        // menu actions.
        virtual void barRangeEdited (int first, int last, bool finished) = 0;
    };

    explicit BarEditor (int numBars = kDefaultBars);

    void addListener (Listener* listener) { listeners.push_back (listener); }

    int barIndexAt (int x) const;
    float getBarValue (int bar) const { return getY (bar, 0); }
    // Writes both top corners (a value that is not finite gives an empty bar).
    void setBarValue (int bar, float value);
    void setClearValue (float value) { clearValue = value; }
    float getClearValue() const { return clearValue; }
    float getZoom() const { return getScale(); }
    void setZoom (float z);

    void applyStroke (const juce::MouseEvent& e);
    void clearAllBars();
    void clearBarsLeft();
    void clearBarsRight();
    void clearEvenBars();
    void clearOddBars();
    void randomizeBars();
    PopupItems createMenu() const;
    // Runs a menu item by its id; other ids do nothing.
    void handleMenuChoice (int id);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;

    bool isEditing() const { return editing; }
    juce::Point<int> getLastMousePoint() const { return lastMouse; }
    const OpenGlQuad& getHoverColumn() const { return hoverColumn; }

private:
    void tellListeners (int first, int last, bool finished);
    // Puts the hover column over the bar under the last mouse point.
    void placeHoverColumn();
    float width() const { return (float) juce::jmax (1, getWidth()); }
    float barWidthInPixels() const { return width() * getScale() / (float) juce::jmax (1, getNumPoints()); }

    OpenGlQuad hoverColumn { Shaders::kColor };
    rozoz::RandomGenerator random { -1.0f, 1.0f };
    std::vector<Listener*> listeners;
    juce::Point<int> lastMouse { -10, -10 };
    juce::Point<int> strokePoint { 0, 0 };
    bool editing = false;
    float clearValue = -1.0f;
};
} // namespace brvl_lumaro
