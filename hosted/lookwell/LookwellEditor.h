#pragma once

// Lookwell's editor: a scrolling sidebar of the analyser's settings on the
// left and the view area on the right, split into four panels (or one panel
// filling it in the single-panel modes). A timer at the "Target FPS" rate
// copies the newest frames, smooths what the views show and turns the 3D
// plots; the next paint renders every view into an offscreen image whose
// earlier pictures fade into trails.

#include "hosted/lookwell/LookwellProcessor.h"
#include "hosted/lookwell/LookwellSidebar.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace brvl_lookwell
{
class LookwellAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int sidebarWidth = ControlSidebar::width;
    static constexpr int frameCount = LookwellAudioProcessor::historySize;

    explicit LookwellAudioProcessorEditor (LookwellAudioProcessor&);
    ~LookwellAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // One animation tick of the given length in steps of 1/60 s: copies the
    // newest frames, smooths, turns and asks for a render. The timer calls it
    // with the measured time; tests and benches call it directly.
    void advance (float steps);
    void refreshFrames() { advance (1.0f); }

    // Panel bounds A to D of the last render, in editor coordinates; empty
    // when a panel is not shown.
    const std::array<juce::Rectangle<float>, 4>& getPanelBounds() const noexcept { return panelBounds; }
    // The view area split as the "View Mode" asks.
    static std::array<juce::Rectangle<float>, 4> layoutPanels (juce::Rectangle<float> viewArea, int viewMode);

    // Screen point of a 3D point: a turn about the vertical axis by yaw, a
    // tilt by pitch, then perspective (the near side is negative depth).
    static juce::Point<float> projectPoint (float x, float y, float z, float yaw, float pitch,
                                            juce::Point<float> centre, float size);
    static juce::String formatValue (float v);
    // A glowing dot of the views: circles of the colour's RGB centred on the
    // point, a core and its halos, with the settings of the last render.
    void drawDot (juce::Graphics&, juce::Point<float>, float radius, juce::Colour) const;

    ControlSidebar& getSidebar() noexcept { return sidebar; }
    ColourSwatchButton* findSwatch (const juce::String& parameterId) const { return sidebar.findSwatch (parameterId); }
    const juce::Image& getTrailImage() const noexcept { return trailImage; }
    // What a render draws into the trail image, drawn into `g` instead: the
    // fade of the trails, the sidebar strip and the panels.
    void renderViewsInto (juce::Graphics& g, float steps);
    juce::Colour backgroundColour() const;

    // What the views read, for tests.
    float getNewestFlash() const noexcept { return newestFlash; }
    float getAutoAngleA() const noexcept { return autoAngleA; }
    float getAutoAngleB() const noexcept { return autoAngleB; }
    const std::array<float, 5>& getRadarValues() const noexcept { return radarValues; }
    const float* getSmoothedCepstrum() const noexcept { return smoothedCepstrum.data(); }
    int getSmoothedCepstrumCount() const noexcept { return smoothedCepstrumCount; }
    juce::Point<float> getPanelARotation() const noexcept { return panelARotation; }
    juce::Point<float> getPanelCRotation() const noexcept { return panelCRotation; }
    float getPanelZoom (int panel) const noexcept { return panelZoom[(size_t) panel]; }
    juce::Point<float> getPanelPan (int panel) const noexcept { return panelPan[(size_t) panel]; }
    int getDragMode() const noexcept { return dragMode; }

    // A run of consecutive shown frames of one scatter plot.
    struct PointRun
    {
        std::vector<juce::Point<float>> points;
        std::vector<juce::Colour> colours;
        std::vector<float> radii;
        void add (juce::Point<float> p, juce::Colour c, float r)
        {
            points.push_back (p);
            colours.push_back (c);
            radii.push_back (r);
        }
        void clear()
        {
            points.clear();
            colours.clear();
            radii.clear();
        }
        size_t size() const noexcept { return points.size(); }
    };

private:
    void timerCallback() override;
    void renderViews (float steps);
    void drawOnePanel (juce::Graphics&, int panel, juce::Rectangle<float> r, const juce::String& title,
                       void (LookwellAudioProcessorEditor::*draw) (juce::Graphics&, juce::Rectangle<float>));
    void drawBottomRightPanel (juce::Graphics&, juce::Rectangle<float>);
    int panelAt (juce::Point<float>) const;

    // The views.
    void drawSpreadEntropyPanel (juce::Graphics&, juce::Rectangle<float>);
    void drawToneMapPanel (juce::Graphics&, juce::Rectangle<float>);
    void drawCubePanel (juce::Graphics&, juce::Rectangle<float>);
    void drawCepstrogramPanel (juce::Graphics&, juce::Rectangle<float>);
    void drawRadarPanel (juce::Graphics&, juce::Rectangle<float>);
    void drawCustomGridPanel (juce::Graphics&, juce::Rectangle<float>);
    void drawPanelFrame (juce::Graphics&, juce::Rectangle<float>, const juce::String& title);

    // The plot primitives.
    using Range = std::pair<float, float>;
    struct FieldInfo
    {
        juce::String label;
        Range range;
    };
    juce::Colour ink (int alpha) const;
    juce::Colour textInk (int alpha) const;
    juce::Colour schemeColour (float v) const;
    juce::Colour brightSchemeColour (float v) const;
    juce::Colour freshened (juce::Colour, int frameIndex) const;
    bool isFrameShown (const SpectralFrame&) const;
    int firstShownFrame() const;
    Range axisRange (const std::function<float (const SpectralFrame&, int)>& selector, float low, float high) const;
    FieldInfo gridFieldInfo (int field) const;
    static float gridFieldValue (int field, const SpectralFrame&, int index);
    void drawAxes3D (juce::Graphics&, juce::Point<float> c, float s, float yaw, float pitch,
                     const std::array<juce::String, 3>& labels, const std::array<Range, 3>& ranges, bool zTicks) const;
    void drawGlowSegment (juce::Graphics&, juce::Point<float>, juce::Point<float>, juce::Colour, float factor) const;
    void drawConnector (juce::Graphics&, juce::Point<float>, juce::Point<float>) const;
    void drawSplineTrail (juce::Graphics&, const PointRun&, bool glow, float thickness, float tail, float head) const;
    void drawPointRun (juce::Graphics&, PointRun&, bool spline, bool glow, float thickness) const;
    // A flat plot's vertical grid with values under it, 0.00..1.00 on the
    // left (with horizontal lines when asked) and a bold title below.
    void drawFlatAxes (juce::Graphics&, juce::Rectangle<float> plot, int divisions, float halfBox, bool horizontalLines,
                       const juce::String& title, float halfTitle,
                       const std::function<juce::String (float)>& bottomText) const;
    void drawPointLabel (juce::Graphics&, juce::Point<float>, float a, float b, float c, int index,
                         bool everySixth) const;

    // Every parameter the views read, taken once per render.
    struct Settings
    {
        bool white = false, showAxes = true, spline = false, normalise = false, labels = false, hideQuiet = true;
        int pointCount = 96, panelD = 0, viewMode = 0, gridX = 0, gridY = 4, gridZ = 8;
        float freqMin = 0, freqMax = 10000, spreadMax = 4000, amModScale = 6, scale = 1.15f;
        float glowSize = 1, glowIntensity = 1, pointSize = 1, lineThick = 1.2f, tail = 0.12f, head = 1;
        float macroZoom = 1.6f, trail = 0.16f;
        juce::Colour low, mid, high;
    };
    float param (const char* id) const;
    void readSettings();

    bool needsRender = false;
    float pendingSteps = 0.0f;
    double lastTickMs = 0.0;
    LookwellAudioProcessor& processor;
    LookwellAudioProcessor::HistoryReader reader;
    std::unique_ptr<std::array<SpectralFrame, LookwellAudioProcessor::historySize>> frames;
    std::array<float, SpectralFrame::maxCepstrum> smoothedCepstrum {};
    int smoothedCepstrumCount = 0;
    juce::Image trailImage;
    std::unique_ptr<SpectralFrame> lastDistinctFrame;
    float newestFlash = 0.0f;
    std::array<float, 5> radarValues { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    float autoAngleA = 0.0f, autoAngleB = 0.0f;
    int currentFps = -1;
    float zoomFactor = 1.0f;
    bool gridSectionShown = false;
    std::array<juce::Rectangle<float>, 4> panelBounds {};
    juce::Point<float> panelARotation, panelCRotation;
    std::array<float, 4> panelZoom { 1.0f, 0.8f, 1.0f, 1.0f };
    std::array<juce::Point<float>, 4> panelPan {};
    int activePanel = -1;
    juce::Point<float> lastMousePosition;
    bool holdPanelA = false, holdPanelC = false;
    int dragMode = 0;
    Settings settings;
    // The pixels of the dot being drawn, reused from dot to dot (message thread).
    mutable juce::Image dotPixels;
    // The zoom, pan and centre of the panel being drawn.
    float panelZoomNow = 1.0f;
    juce::Point<float> panelPanNow, panelCentreNow;
    juce::Viewport sidebarViewport;
    ControlSidebar sidebar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookwellAudioProcessorEditor)
};
} // namespace brvl_lookwell
