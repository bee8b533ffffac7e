#pragma once

// The editor of a drawn curve (an LFO shape, a remap, a warp): the curve as
// a thick filled line, a ring per point and a disc per bend. Points are
// dragged, bends pulled up and down, points added and removed by double
// click; the right-click menu enters exact values, flips, copies, pastes
// and resets the shape. Every edit goes straight into the curve, which
// renders again at once; the owner hears of it through the listener.

#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace brvl_lumaro
{
class LineGenerator;
class SynthGuiInterface;

class LineEditor : public OpenGlLineRenderer, public juce::TextEditor::Listener
{
public:
    static constexpr int kResolution = 164;
    static constexpr int kWrapPoints = 8;
    static constexpr int kDrawPoints = kResolution + 2 * kWrapPoints;
    static constexpr float kMarginY = 6.0f;
    static constexpr float kPointRadius = 9.0f;
    static constexpr float kPowerRadius = 7.0f;
    static constexpr float kGrabRadius = 12.0f;
    static constexpr float kDragRadius = 20.0f;
    // Grid lines (at most 31 columns and 23 rows) and the painted column.
    static constexpr int kMaxGridQuads = 57;
    // Clipboard text longer than this is never parsed.
    static constexpr size_t kMaxClipboardBytes = 64 * 1024;

    enum MenuId
    {
        kCopy = 1,
        kPaste,
        kSave,
        kEnterPhase,
        kEnterValue,
        kResetPower,
        kRemovePoint,
        kInit,
        kFlipHorizontal,
        kFlipVertical,
        kSetStart,
        kSetStartAtBend,
        kSetStartAtColumn,
        kImport,
        kExport
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void setPhase (float) {}
        virtual void lineEditorScrolled (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
        virtual void togglePaintMode (bool, bool) {}
        virtual void fileLoaded() {}
        virtual void importLfo() {}
        virtual void exportLfo() {}
        virtual void pointChanged (int, juce::Point<float>, bool) {}
        virtual void powersChanged (bool) {}
        virtual void pointAdded (int, juce::Point<float>) {}
        virtual void pointRemoved (int) {}
        // A run of points came or went at once (a painted grid column).
        virtual void pointsAdded (int, int) {}
        virtual void pointsRemoved (int, int) {}
    };

    explicit LineEditor (LineGenerator* model);
    ~LineEditor() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override { applyTextEntry(); }
    void textEditorFocusLost (juce::TextEditor&) override { applyTextEntry(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    virtual PopupItems createMenu (int point, int power) const;
    virtual void respondToMenuCallback (int point, int power, int option);
    void applyTextEntry();
    OpenGlTextEditor& getValueEntry() { return valueEntry; }

    // Where a model point or a bend handle lies, in the editor's pixels.
    juce::Point<float> pixelOf (float x, float y) const;
    juce::Point<float> getPowerPosition (int segment) const;
    bool powerActive (int segment) const;
    int getHoverPoint (juce::Point<float> position) const;
    int getHoverPower (juce::Point<float> position) const;
    void addPointAt (float x, float y);
    void removePointAt (int index);
    void movePoint (int index, juce::Point<float> position, bool snap);
    void movePower (int segment, juce::Point<float> position, bool all, bool alt);

    // The play marker at a phase (nothing at 0); the point it is drawn at
    // in normalised coordinates, or nothing for a still curve.
    std::optional<juce::Point<float>> positionAt (float phase) const;
    // Where a phase lies along the drawn line (0 to 1 over its points).
    float linePositionOf (float phase) const;
    void drawPosition (OpenGlWrapper& wrapper, juce::Colour colour, float phase);

    void resetWavePath();
    // The grid's one-pixel lines and, in paint mode, the column under the
    // mouse; the quads the grid draws.
    void resetGridPositions();
    const OpenGlMultiQuad& getGrid() const { return grid; }
    const OpenGlMultiQuad& getHoverCircle() const { return hoverCircle; }
    void setModel (LineGenerator* m);
    LineGenerator* getModel() const { return model; }
    void setActive (bool a) { active = a; }
    void setAllowFileLoading (bool allow) { allowFileLoading = allow; }
    void setLoop (bool l) { loopOn = l; }
    void setGridSizeX (int size)
    {
        gridSizeX = std::max (1, size);
        resetGridPositions();
    }
    void setGridSizeY (int size)
    {
        gridSizeY = std::max (1, size);
        resetGridPositions();
    }
    void setSizeRatio (float r) { sizeRatio = r > 0.0f ? r : 1.0f; }
    int getGridSizeX() const { return gridSizeX; }
    int getGridSizeY() const { return gridSizeY; }
    // Paint mode: a drag writes the paint pattern into the grid columns it
    // crosses instead of moving points.
    // Ctrl held inverts it for as long as it is held.
    void setPaint (bool on)
    {
        paintOn = on;
        activePoint = -1;
        resetPositionsFlag = true;
    }
    bool isPainting() const { return paintOn; }
    bool isPaintMode() const { return paintOn != temporaryPaintToggle; }
    virtual void setTemporaryPaintToggle (bool toggle);
    // Writes the paint pattern into the grid column under a position, scaled
    // by the height there; false (curve untouched) when it would pass the
    // point limit or the editor has no size.
    bool paintLine (juce::Point<float> position, bool alt);
    int getActiveGridSection() const { return activeGridSection; }
    void setPaintPattern (std::vector<std::pair<float, float>> pattern) { paintPattern = std::move (pattern); }
    const std::vector<std::pair<float, float>>& getPaintPattern() const { return paintPattern; }
    void clearActiveMouseActions()
    {
        activePoint = -1;
        activePower = -1;
    }
    void clearActiveGridSection() { activeGridSection = -1; }
    void setDragging (bool d) { dragging = d; }
    void addListener (Listener* listener) { listeners.push_back (listener); }
    void resetPositions() { resetPositionsFlag = true; }
    int getActivePoint() const { return activePoint; }
    int getActivePower() const { return activePower; }
    bool isDragging() const { return dragging; }

    // The clipboard as a curve, when it holds one (bounded and checked);
    // `parsed` tells whether its text was JSON at all.
    static std::optional<nlohmann::json> lineFromClipboard (bool* parsed = nullptr);

protected:
    void notifyShapeLoaded();
    // Menu parts: a point's entries (and a separator); the shape's copy,
    // paste, save (and initialise) entries, then the flips.
    void addPointItems (PopupItems& options, int point) const;
    void addShapeItems (PopupItems& options, bool withFiles, bool withInitialize) const;
    // Draws the curve itself, between the grid and the point handles.
    virtual void drawCurve (OpenGlWrapper& wrapper);
    // Rebuilds the curve, the markers and the grid when something changed.
    void updatePositions();
    void drawGrid (OpenGlWrapper& wrapper, bool animate);
    void drawPoints (OpenGlWrapper& wrapper, bool animate);
    bool isActive() const { return active; }

    std::vector<Listener*> listeners;
    LineGenerator* model;

private:
    float segmentValue (int from, float x) const;
    void setHoverPosition();
    void resetPointPositions();
    void quadAround (OpenGlMultiQuad& set, int i, juce::Point<float> pixel, float side);

    bool active = true;
    int activePoint = -1, activePower = -1;
    bool dragging = false;
    bool resetPositionsFlag = true;
    bool allowFileLoading = true;
    juce::Point<float> lastMouse;
    int lastModelRender = -1;
    bool loopOn = true;
    int gridSizeX = 1, gridSizeY = 1;
    bool paintOn = false;
    bool temporaryPaintToggle = false;
    int activeGridSection = -1;
    std::vector<std::pair<float, float>> paintPattern { { 0.0f, 1.0f }, { 1.0f, 0.0f } };
    float sizeRatio = 1.0f;
    OpenGlQuad dragCircle { Shaders::kCircle }, hoverCircle { Shaders::kRing };
    OpenGlMultiQuad grid { kMaxGridQuads, Shaders::kColor };
    OpenGlQuad positionCircle { Shaders::kRing };
    OpenGlMultiQuad pointCircles { 100, Shaders::kRing }, powerCircles { 100, Shaders::kCircle };
    OpenGlTextEditor valueEntry { "text_entry" };
    bool enteringPhase = false;
    int enteringIndex = -1;
};

// The editor of one LFO's shape: its name is the LFO's ("lfo_1"), and while
// the synth plays it marks the LFO's phase on the curve.
class LfoEditor : public LineEditor
{
public:
    LfoEditor (const juce::String& name, LineGenerator* model);

    // The engine's phase readout holds the voice number in its integer part
    // and 0.9 times the phase in its fraction.
    static constexpr float kPhaseScale = 0.9f;
    struct DecodedPhase
    {
        float voice = 0.0f, phase = 0.0f;
    };
    static DecodedPhase decodePhase (float value);

    void parentHierarchyChanged() override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    PopupItems createMenu (int point, int power) const override;
    void respondToMenuCallback (int point, int power, int option) override;

protected:
    void drawCurve (OpenGlWrapper& wrapper) override;

public:
    // What the last render drew: the play marker of each of the two shown
    // lanes (in normalised coordinates), nothing while no voice plays.
    const std::optional<juce::Point<float>>& getDrawnMarker (int lane) const { return drawnMarkers[(size_t) (lane & 1)]; }
    bool isAnimating() const { return animating; }

private:
    SynthGuiInterface* parent = nullptr;
    const rozoz::StatusProbe* phaseOutput = nullptr;
    const rozoz::StatusProbe* frequencyOutput = nullptr;
    float lastPhase[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    float lastVoice[4] { -1.0f, -1.0f, -1.0f, -1.0f };
    std::array<std::optional<juce::Point<float>>, 2> drawnMarkers;
    float markerPhases[2] { 0.0f, 0.0f };
    bool showMarkers = false;
    bool animating = false;
    // The grid column under the mouse when the menu opened (the menu's
    // window takes the mouse off the editor, which forgets the column).
    int menuGridSection = -1;
};

// The editor of a value map (a connection's remap curve): not looped, and
// marks where the map's live input lies, read from the engine's status
// output named like the editor.
class LineMapEditor : public LineEditor
{
public:
    LineMapEditor (const juce::String& inputName, LineGenerator* model);

    void parentHierarchyChanged() override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    bool hasInput() const { return input != nullptr; }
    void setAnimate (bool a) { animateOn = a; }

protected:
    void drawCurve (OpenGlWrapper& wrapper) override;

private:
    const rozoz::StatusProbe* input = nullptr;
    bool animateOn = true;
    bool frameAnimates = false;
    float lastPositions[2] { 0.0f, 0.0f };
};
} // namespace brvl_lumaro
