/*
 * Turns the stored analysis frames into pictures in two separate steps. A timer tick runs advance,
 * which copies the frame history, eases the shown values towards the newest frame, turns the
 * automatic angles and marks the picture as stale. The next paint then renders into trailImage
 * once and copies that image to the screen. Elapsed time passes between the two as pendingSteps,
 * counted in sixtieths of a second, so a fade also covers ticks that had no paint of their own.
 * The mouse handlers change each panel's rotation, zoom and pan, and find the panel through the
 * bounds stored by the last render.
 */
#include "hosted/lookwell/LookwellEditor.h"

#include <cmath>

namespace brvl_lookwell
{
namespace
{
// The colour arrives as a float holding 0xRRGGBB. A float holds each whole number up to 2^24
// exactly, so 24 bits fit: 0x1e6fff is 1994751. A negative value becomes 0 before the cast, and
// the mask keeps stray high bits out of the opaque alpha byte.
juce::Colour packedColour (float value)
{
    return juce::Colour ((juce::uint32) (0xff000000u | ((juce::uint32) juce::jmax (0.0f, value) & 0xffffffu)));
}

juce::uint8 opacityByte (float opacity)
{
    return opacity <= 0.0f ? 0 : opacity >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (255.0f * opacity);
}
} // namespace

LookwellAudioProcessorEditor::LookwellAudioProcessorEditor (LookwellAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p),
      frames (std::make_unique<std::array<SpectralFrame, LookwellAudioProcessor::historySize>>()),
      lastDistinctFrame (std::make_unique<SpectralFrame>()), sidebar (p.parameters)
{
    // Must come before setSize, which leads to resized, where the new trail image is filled with
    // the background colour from these settings.
    readSettings();
    setResizable (true, true);
    setOpaque (true);
    setSize (1200, 700);
    sidebarViewport.setViewedComponent (&sidebar, false);
    sidebarViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (sidebarViewport);
    if (sidebar.dragButton != nullptr)
        sidebar.dragButton->onClick = [this] {
            dragMode = dragMode == 0 ? 1 : 0;
            sidebar.dragButton->setButtonText (dragMode == 0 ? "Drag: Rotate" : "Drag: Move");
        };
    resized();
    // A provisional rate: currentFps starts at -1, so the first tick replaces it with the chosen
    // one.
    startTimer (16);
}

LookwellAudioProcessorEditor::~LookwellAudioProcessorEditor()
{
    stopTimer();
    // sidebar is declared after the viewport and so destroyed before it; detaching it here leaves
    // the viewport no pointer to a dead component.
    sidebarViewport.setViewedComponent (nullptr, false);
}

// Reads the plain value, not the 0..1 one. An unknown id reads as 0.
float LookwellAudioProcessorEditor::param (const char* id) const
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

void LookwellAudioProcessorEditor::readSettings()
{
    auto& s = settings;
    s.white = param ("VS_WHITE_BG") > 0.5f;
    s.showAxes = param ("VS_SHOW_AXES") > 0.5f;
    s.spline = param ("VS_SNAKE_MODE") > 0.5f;
    s.normalise = param ("VS_NORMALIZE") > 0.5f;
    s.labels = param ("VS_LABEL_POINTS") > 0.5f;
    s.hideQuiet = param ("VS_HIDE_QUIET") > 0.5f;
    s.pointCount = (int) param ("VS_POINT_COUNT");
    s.panelD = (int) param ("VS_PANEL_D_MODE");
    s.viewMode = (int) param ("VS_VIEW_MODE");
    s.gridX = (int) param ("VS_GRID_X");
    s.gridY = (int) param ("VS_GRID_Y");
    s.gridZ = (int) param ("VS_GRID_Z");
    s.freqMin = param ("RG_FREQ_MIN");
    s.freqMax = param ("RG_FREQ_MAX");
    s.spreadMax = param ("RG_SPREAD_MAX");
    s.amModScale = param ("RG_AMMOD_SCALE");
    s.scale = param ("VS_SCALE");
    s.glowSize = param ("VS_GLOW_SIZE");
    s.glowIntensity = param ("VS_GLOW_INTENSITY");
    s.pointSize = param ("VS_POINT_SIZE");
    s.lineThick = param ("VS_LINE_THICK");
    s.tail = param ("VS_SNAKE_TAIL_BRIGHT");
    s.head = param ("VS_SNAKE_HEAD_BRIGHT");
    s.macroZoom = param ("VS_MACRO_ZOOM");
    s.trail = param ("MO_TRAIL");
    s.low = packedColour (param ("CS_LOW_RGB"));
    s.mid = packedColour (param ("CS_MID_RGB"));
    s.high = packedColour (param ("CS_HIGH_RGB"));
}

juce::Colour LookwellAudioProcessorEditor::backgroundColour() const
{
    return settings.white ? juce::Colours::white : juce::Colours::black;
}

// With both angles 0, the point (1, 0, -1) gets t = 1 / 1.6 = 0.625 and lands 0.625 * size right
// of the centre, while (1, 0, 1) gets 1 / 2.8, about 0.357.
juce::Point<float> LookwellAudioProcessorEditor::projectPoint (float x, float y, float z, float yaw, float pitch,
                                                               juce::Point<float> centre, float size)
{
    const float turnedX = x * std::cos (yaw) - z * std::sin (yaw);
    const float l = x * std::sin (yaw) + z * std::cos (yaw);
    const float tiltedY = y * std::cos (pitch) - l * std::sin (pitch);
    const float depth = y * std::sin (pitch) + l * std::cos (pitch);
    // The divisor stays positive for depths above about -3.67. The corners of a cube of half side
    // 1 lie 1.73 from its centre, so no turn brings them near that.
    const float t = 1.0f / (0.6f * depth + 2.2f);
    return { centre.x + turnedX * size * t, centre.y - tiltedY * size * t };
}

std::array<juce::Rectangle<float>, 4> LookwellAudioProcessorEditor::layoutPanels (juce::Rectangle<float> area,
                                                                                 int viewMode)
{
    std::array<juce::Rectangle<float>, 4> bounds {};
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (viewMode == 0)
    {
        // An area narrower than the gaps gives empty panels, never negative ones.
        const float th = juce::jmax (0.0f, std::min (h, (h - 10.0f) / 2.0f)), g = std::min (h - th, 10.0f);
        // The second row and column take what is left, so the parts add up to the whole area: a
        // height of 680 gives 335, 10 and 335, a height of 6 gives 0, 6 and 0.
        const float bh = h - th - g;
        const float lw = juce::jmax (0.0f, std::min (w, (w - 10.0f) / 2.0f)), gw = std::min (w - lw, 10.0f);
        const float rw = w - lw - gw;
        bounds[0] = { x, y, lw, th };
        bounds[1] = { x + lw + gw, y, rw, th };
        bounds[2] = { x, y + th + g, lw, bh };
        bounds[3] = { x + lw + gw, y + th + g, rw, bh };
        return bounds;
    }
    // A single panel keeps the slot it has in the split view, so zoom, pan and hit tests stay with
    // the same index. Mode 1, the custom grid and unknown values use slot 0.
    const int panel = viewMode == 2 ? 1 : viewMode == 3 ? 2 : viewMode == 4 ? 3 : 0;
    bounds[(size_t) panel] = area;
    return bounds;
}

void LookwellAudioProcessorEditor::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The gap is measured because timers run late. The first tick has no predecessor and counts as
    // 1/60 s; the limit of 100 ms keeps a stalled message thread from making the plots leap.
    const double dt = lastTickMs > 0.0 ? juce::jlimit (0.004, 0.1, (now - lastTickMs) / 1000.0) : 1.0 / 60.0;
    lastTickMs = now;

    const int rates[] = { 30, 45, 60 };
    const int fps = rates[juce::jlimit (0, 2, (int) param ("MO_FPS"))];
    if (fps != currentFps)
    {
        currentFps = fps;
        startTimer (1000 / fps);
    }
    advance ((float) (dt * 60.0));
}

void LookwellAudioProcessorEditor::advance (float steps)
{
    // Added up, not set: several ticks can pass before a paint, and the fade must cover them all.
    pendingSteps += steps;
    sidebar.applyTheme();

    // The result of update is not needed, since easing and turning go on without a new frame.
    // copyTo puts the oldest frame first, so the newest is the last element.
    reader.update (processor);
    reader.copyTo (frames->data());
    const auto& newest = (*frames)[(size_t) frameCount - 1];

    const float s = juce::jlimit (0.0f, 1.0f, param ("VS_CEPSTRUM_SMOOTH"));
    const float a = juce::jlimit (0.02f, 1.0f, 1.0f - s);
    // a is the share of the gap closed in one step, and the power makes the motion the same at
    // each tick rate. With smoothing 0.75, a is 0.25, and two steps close 1 - 0.75^2 = 0.4375 of
    // the gap. The floor of 0.02 above keeps full smoothing from freezing the picture.
    const float u = 1.0f - std::pow (1.0f - a, steps);

    const int count = juce::jlimit (0, SpectralFrame::maxCepstrum, newest.cepstrumCount);
    if (count != smoothedCepstrumCount)
    {
        // A new analysis size jumps to its values: blending bins of different
        // quefrencies would draw nothing meaningful.
        smoothedCepstrumCount = count;
        // Entries past count keep old values, so readers must stop at smoothedCepstrumCount.
        std::copy (newest.cepstrum, newest.cepstrum + count, smoothedCepstrum.begin());
    }
    else
        for (int i = 0; i < count; ++i)
            smoothedCepstrum[(size_t) i] += (newest.cepstrum[i] - smoothedCepstrum[(size_t) i]) * u;

    const float targets[] = { newest.skewness, newest.entropy, newest.crest, newest.slope, newest.flatness };
    for (size_t i = 0; i < radarValues.size(); ++i)
        radarValues[i] += (targets[i] - radarValues[i]) * u;

    // An unchanged centroid and amplitude count as no new frame. The flash then fades from 1 to 0
    // in about 15 steps, a quarter of a second.
    if (juce::approximatelyEqual (newest.centroidHz, lastDistinctFrame->centroidHz)
        && juce::approximatelyEqual (newest.amplitude, lastDistinctFrame->amplitude))
        newestFlash = juce::jmax (0.0f, newestFlash - 0.07f * steps);
    else
    {
        newestFlash = 1.0f;
        *lastDistinctFrame = newest;
    }

    if (param ("MO_AUTO_ROTATE") > 0.5f)
    {
        // A panel held by the mouse stops its own turn, so the animation does not pull against the
        // drag.
        if (! holdPanelA)
            autoAngleA += param ("MO_ROT_A") * steps;
        if (! holdPanelC)
            autoAngleB += param ("MO_ROT_B") * steps;
    }
    else
    {
        // Degrees to radians. The angles are overwritten, so automatic turning later starts from
        // the manual position.
        autoAngleA = param ("MO_ANGLE_A") * 0.017453292f;
        autoAngleB = param ("MO_ANGLE_B") * 0.017453292f;
    }

    // A repaint with another cause finds this false and reuses the image, so trails fade with time
    // and not with the number of paints.
    needsRender = true;
    repaint (sidebarWidth, 0, std::max (0, getWidth() - sidebarWidth), getHeight());
}

void LookwellAudioProcessorEditor::resized()
{
    sidebarViewport.setBounds (0, 0, sidebarWidth, std::max (1, getHeight()));
    sidebar.setSize (sidebarWidth, sidebar.getContentHeight());
    const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
    // Only a real change of size makes a new image, because that drops the trails. The minimum of
    // 1 pixel keeps the image valid.
    if (! trailImage.isValid() || trailImage.getWidth() != w || trailImage.getHeight() != h)
    {
        trailImage = juce::Image (juce::Image::RGB, w, h, false);
        juce::Graphics g (trailImage);
        g.fillAll (backgroundColour());
    }
}

void LookwellAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! trailImage.isValid())
        resized();
    if (needsRender)
    {
        needsRender = false;
        renderViews (std::max (pendingSteps, 0.1f));
        pendingSteps = 0.0f;
    }
    if (trailImage.isValid())
        g.drawImageAt (trailImage, 0, 0);
    else
        g.fillAll (backgroundColour());
}

void LookwellAudioProcessorEditor::renderViews (float steps)
{
    juce::Graphics g (trailImage);
    renderViewsInto (g, steps);
}

void LookwellAudioProcessorEditor::renderViewsInto (juce::Graphics& g, float steps)
{
    readSettings();
    const float width = (float) getWidth(), height = (float) getHeight();
    if (settings.white)
        g.fillAll (juce::Colours::white);
    else
    {
        // Trail Fade is the share of brightness old drawings lose per 1/60 s,
        // whatever the tick rate.
        const float t = juce::jlimit (0.0f, 1.0f, settings.trail);
        // The black wash has alpha 1 - (1 - t)^steps: t = 0.16 gives 41 of 255 for one step and 75
        // for two.
        g.fillAll (juce::Colours::black.withAlpha (opacityByte (1.0f - std::pow (1.0f - t, steps))));
    }
    g.setColour (backgroundColour());
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) sidebarWidth, height));

    const juce::Rectangle<float> area (280.0f, 10.0f, std::max (0.0f, std::max (0.0f, width - sidebarWidth) - 20.0f),
                                       std::max (0.0f, height - 20.0f));
    const int mode = settings.viewMode;
    if ((mode == 5) != gridSectionShown)
    {
        gridSectionShown = mode == 5;
        sidebar.setSectionVisible (ControlSidebar::gridSection, gridSectionShown);
    }
    zoomFactor = mode == 0 ? 1.0f : settings.macroZoom;
    const juce::String titleD = settings.panelD == 0 ? "Cepstrogram" : "Vocal Signature";
    using Editor = LookwellAudioProcessorEditor;

    // Kept for panelAt, so the mouse is tested against what was last drawn.
    panelBounds = layoutPanels (area, mode);
    if (mode == 0)
    {
        drawOnePanel (g, 0, panelBounds[0], "Spread / Entropy", &Editor::drawSpreadEntropyPanel);
        drawOnePanel (g, 1, panelBounds[1], "Tone Map", &Editor::drawToneMapPanel);
        drawOnePanel (g, 2, panelBounds[2], "FM / AM Cube", &Editor::drawCubePanel);
        drawOnePanel (g, 3, panelBounds[3], titleD, &Editor::drawBottomRightPanel);
    }
    else if (mode == 1)
        drawOnePanel (g, 0, area, "Spread / Entropy", &Editor::drawSpreadEntropyPanel);
    else if (mode == 2)
        drawOnePanel (g, 1, area, "Tone Map", &Editor::drawToneMapPanel);
    else if (mode == 3)
        drawOnePanel (g, 2, area, "FM / AM Cube", &Editor::drawCubePanel);
    else if (mode == 4)
        drawOnePanel (g, 3, area, titleD, &Editor::drawBottomRightPanel);
    else
        drawOnePanel (g, 0, area, "Custom 3D Grid", &Editor::drawCustomGridPanel);
}

void LookwellAudioProcessorEditor::drawBottomRightPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (settings.panelD == 0)
        drawCepstrogramPanel (g, r);
    else
        drawRadarPanel (g, r);
}

void LookwellAudioProcessorEditor::drawOnePanel (juce::Graphics& g, int panel, juce::Rectangle<float> r,
                                                 const juce::String& title,
                                                 void (LookwellAudioProcessorEditor::*draw) (juce::Graphics&,
                                                                                            juce::Rectangle<float>))
{
    {
        juce::Graphics::ScopedSaveState save (g);
        // Clipping comes before the transform, so the clip stays on the panel's screen bounds
        // however far the content is zoomed or moved.
        g.reduceClipRegion (r.getSmallestIntegerContainer());
        const float z = panelZoom[(size_t) panel];
        const auto pan = panelPan[(size_t) panel];
        if (std::abs (z - 1.0f) > 0.001f || ! pan.isOrigin())
        {
            // q maps to c + z (q + pan - c).
            const auto c = r.getCentre();
            g.addTransform (juce::AffineTransform::translation (pan.x - c.x, pan.y - c.y)
                                .scaled (z)
                                .translated (c.x, c.y));
        }
        const bool transformed = std::abs (z - 1.0f) > 0.001f || ! pan.isOrigin();
        // Neutral values stand here whenever no transform was added, so these members always match
        // the one in force while the panel draws.
        panelZoomNow = transformed ? z : 1.0f;
        panelPanNow = transformed ? pan : juce::Point<float>();
        panelCentreNow = r.getCentre();
        (this->*draw) (g, r);
        panelZoomNow = 1.0f;
        panelPanNow = {};
    }
    // Drawn after the saved state is restored, so zoom, pan and clip do not touch the frame and
    // title.
    drawPanelFrame (g, r, title);
}

// Right and bottom edges are excluded, so an empty, hidden panel is never hit. The gaps and the
// sidebar give -1.
int LookwellAudioProcessorEditor::panelAt (juce::Point<float> p) const
{
    for (int i = 0; i < 4; ++i)
    {
        const auto& r = panelBounds[(size_t) i];
        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom())
            return i;
    }
    return -1;
}

void LookwellAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    activePanel = panelAt (e.position);
    if (dragMode == 0)
    {
        holdPanelA = activePanel == 0;
        holdPanelC = activePanel == 2;
    }
}

void LookwellAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (activePanel < 0)
        return;
    const auto delta = e.position - lastMousePosition;
    lastMousePosition = e.position;
    // Rotation applies to panels 0 and 2 only, 1.2 for a drag of 100 pixels. A pan is divided by
    // the zoom because drawOnePanel adds it before scaling: at zoom 2, 10 pixels store 5 and show
    // as 10.
    if (dragMode == 0)
    {
        if (activePanel == 0)
            panelARotation += delta * 0.012f;
        else if (activePanel == 2)
            panelCRotation += delta * 0.012f;
    }
    else
        panelPan[(size_t) activePanel] += delta / std::max (panelZoom[(size_t) activePanel], 0.01f);
}

void LookwellAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    activePanel = -1;
    holdPanelA = holdPanelC = false;
}

// The zoom changes by a sum, not a factor: a wheel delta of 0.1 adds 0.14 at each zoom level,
// within 0.4 to 4.
void LookwellAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int panel = panelAt (e.position);
    if (panel >= 0)
        panelZoom[(size_t) panel] = juce::jlimit (0.4f, 4.0f, panelZoom[(size_t) panel] + wheel.deltaY * 1.4f);
}
} // namespace brvl_lookwell
