#pragma once

// The free-hand waveform editor of the wavetable editor: one cycle's
// samples as a looping line that the mouse draws over. With a grid set,
// the drawing point snaps to the grid's intersections and holds there
// until the mouse comes near another one, so strokes run as straight
// segments between intersections. The right-click menu clears or flips
// the cycle. Every edit goes to the listeners as a range of sample
// indexes; a dropped audio file goes to the drop listeners, which load it.
//
// Message thread only.

#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"

#include <vector>

namespace brvl_lumaro
{
class WaveSourceEditor : public OpenGlLineRenderer, public AudioFileDropSource
{
public:
    // The quad sets hold 32 grid lines and 289 points: 16 by 16 at most.
    static constexpr int kMaxGridDivisions = 16;
    static constexpr int kMaxGridLines = 32;
    static constexpr int kMaxGridPoints = 289;
    static constexpr float kSnapFraction = 0.2f;

    enum MenuId
    {
        kFlipHorizontal = 1,
        kFlipVertical = 2,
        kClear = 3
    };

    struct Listener
    {
        virtual ~Listener() = default;
        // Values first..last changed; finished at release and for menu actions.
        virtual void sampleRangeEdited (int first, int last, bool finished) = 0;
    };

    explicit WaveSourceEditor (int numValues);

    using AudioFileDropSource::addListener;
    void addListener (Listener* listener) { listeners.push_back (listener); }

    // Copies getNumValues() values and redraws; tells nobody.
    void loadValues (const float* values);
    void refreshLineFromValues();
    // Both counts are kept within 0..16; 0 in either means no snapping.
    void setGridDivisions (int horizontal, int vertical);
    void enableEditing (bool editable);

    float snapRadius() const;
    int indexAt (int x) const;
    juce::Point<int> nearestGridPoint (juce::Point<int> p) const;
    juce::Point<int> snapPoint (juce::Point<int> p) const;
    void applyStroke (const juce::MouseEvent& e);
    void refreshCursorDot();
    void refreshGrid();

    void zeroValues();
    void negateValues();
    void reverseValues();
    PopupItems createMenu() const;
    // Runs a menu item by its id; other ids do nothing.
    void handleMenuChoice (int id);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;

    // The drop listeners do the loading.
    void audioFileLoaded (const juce::File&) override {}

    int getNumValues() const { return (int) values.size(); }
    float getValue (int i) const { return values[(size_t) i]; }
    const float* getValues() const { return values.data(); }
    int getGridX() const { return gridX; }
    int getGridY() const { return gridY; }
    bool isEditing() const { return editing; }
    bool isEditable() const { return editable; }
    juce::Point<int> getStrokePoint() const { return strokePoint; }
    const OpenGlMultiQuad& getGridLines() const { return gridLines; }
    const OpenGlMultiQuad& getGridPoints() const { return gridPoints; }
    const OpenGlQuad& getCursorDot() const { return cursorDot; }
    const OpenGlLineRenderer& getStrokeLine() const { return strokeLine; }

private:
    void tellListeners (int first, int last, bool finished);
    void refreshStrokeLine();
    float width() const { return (float) juce::jmax (1, getWidth()); }
    float height() const { return (float) juce::jmax (1, getHeight()); }

    std::vector<float> values;
    int gridX = 0, gridY = 0;
    OpenGlMultiQuad gridLines { kMaxGridLines, Shaders::kColor };
    OpenGlMultiQuad gridPoints { kMaxGridPoints, Shaders::kCircle };
    OpenGlQuad cursorDot { Shaders::kCircle };
    OpenGlLineRenderer strokeLine { 2, false };
    std::vector<Listener*> listeners;
    juce::Point<int> strokePoint { 0, 0 };
    juce::Point<int> mousePoint { 1073741823, 1073741823 };
    bool editing = false;
    bool editable = false;
};
} // namespace brvl_lumaro
