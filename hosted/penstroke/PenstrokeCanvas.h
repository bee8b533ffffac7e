#pragma once

// The drawing surface: time runs left to right over 30 s, pitch up the side
// on a logarithmic axis from 20 Hz to 20 kHz. Draw mode turns every pointer
// position into a column of harmonic dots and grains, Interp mode records a
// stroke, Playhead mode moves the playhead. Message thread only.

#include "hosted/penstroke/PenstrokeModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_penstroke
{
class PenstrokeAudioProcessor;

class DrawingCanvas : public juce::Component
{
public:
    static constexpr int leftMargin = 54;
    static constexpr int topMargin = 6;
    static constexpr int bottomMargin = 24;
    // A corner the editor lays over the canvas (its resize handle), which the
    // time labels keep clear of; empty when there is none.
    juce::Rectangle<int> keepClear;

    explicit DrawingCanvas (PenstrokeAudioProcessor& p);
    ~DrawingCanvas() override;

    std::function<void (std::vector<DrawnEvent>)> onEventsDrawn;
    std::function<void (DrawnPath)> onPathDrawn;
    std::function<void()> onStrokeFinished;
    std::function<void (double)> onPlayheadDragged;

    bool drawMode = true;
    bool playheadMode = false;
    bool interpMode = false;
    bool blurOn = false;
    float blurSecs = 0.0f;
    int scaleIndex = 0;

    void setDrawing (const std::vector<DrawnEvent>& events, const std::vector<DrawnPath>& paths);
    void clearCanvas();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    TimeFrequency pixelToTimeFreq (int x, int y) const;
    juce::Point<float> timeFreqToPixel (double t, double f) const;
    double snapToScale (double f) const;
    juce::String modeText() const;

    // What is drawn since the last commit, and whether a commit has kept
    // pixels, for tests.
    size_t recentDotCount() const { return recentDots.size(); }
    size_t recentPathCount() const { return recentPaths.size(); }
    bool hasCommittedImage() const { return committedImage.isValid(); }

private:
    struct CanvasDot
    {
        double time, frequency;
        bool blur;
        float blurSecs;
    };
    struct CanvasPath
    {
        std::vector<TimeFrequency> points;
        int harmonics;
        bool blur;
        float blurSecs;
    };

    bool hasPlotArea() const { return getWidth() > leftMargin && getHeight() > topMargin + bottomMargin; }
    // True when the gesture is not for drawing: the playhead took it (and
    // was moved), no mode is active, or there is no plot area.
    bool gestureTakenElsewhere (juce::Point<int> pos);
    void addPoint (int x, int y);
    void drawDot (juce::Graphics& g, double t, double f, bool blur, float seconds) const;
    void drawPathLine (juce::Graphics& g, const std::vector<TimeFrequency>& points, int harmonicCount, bool underWay) const;
    void rebuildImage();
    void commitImage();
    void drawGrid (juce::Graphics& g) const;

    PenstrokeAudioProcessor& processor;
    bool imageDirty = true;
    juce::Image liveImage, committedImage;
    bool hasLastPoint = false;
    int lastX = 0, lastY = 0;
    std::vector<CanvasDot> recentDots;
    std::vector<CanvasPath> recentPaths;
    std::vector<TimeFrequency> strokePoints;
    std::vector<DrawnEvent> strokeEvents;
    double lastEmitTime = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawingCanvas)
};
} // namespace brvl_penstroke
