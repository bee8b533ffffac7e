/*
 * Turns mouse strokes on a time and frequency plot into grains or paths for its listeners, and
 * paints them. Freehand points pass through addPoint, which draws dots into liveImage at once and
 * collects grains; in interpolation mode points gather in strokePoints and become one path on
 * release. mouseUp hands the result to the callbacks, then commitImage freezes the picture into
 * committedImage. Until then recentDots and recentPaths hold what rebuildImage needs to redraw
 * after a resize or a restored drawing. Mouse handling and painting share these members without a
 * lock, so they belong on the message thread.
 */
#include "hosted/penstroke/PenstrokeCanvas.h"

#include "hosted/penstroke/PenstrokeProcessor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_penstroke
{
namespace
{
// Pitch is laid out logarithmically, so an octave takes the same height anywhere in the plot.
const double logLow = std::log (lowestHz);
const double logSpan = std::log (highestHz) - std::log (lowestHz);

// Rounds to the nearest step, halves upwards: 0.5 gives 127.5 and so 128. Zero and negative values
// give 0, and values above 1 give 255.
juce::uint8 alphaByte (double a)
{
    return a <= 0.0 ? (juce::uint8) 0 : (juce::uint8) juce::jlimit (0, 255, (int) std::lround (a * 255.0));
}

// Semitones above C, in ascending order; snapToScale relies on that order for how it settles ties.
const int majorScale[] = { 0, 2, 4, 5, 7, 9, 11 };
const int minorScale[] = { 0, 2, 3, 5, 7, 8, 10 };
const int pentatonicScale[] = { 0, 2, 4, 7, 9 };
constexpr double noteC0 = 16.3516;
} // namespace

DrawingCanvas::DrawingCanvas (PenstrokeAudioProcessor& p) : processor (p) {}
DrawingCanvas::~DrawingCanvas() = default;

// Positions in the margins or off the canvas are held to the nearest edge of the plot, so a drag
// that leaves it stays usable. Halfway up, g is 0.5 and the result is the geometric mean of
// lowestHz and highestHz, not their average. The divisions need a plot with width and height,
// which gestureTakenElsewhere checks before a stroke gets here.
TimeFrequency DrawingCanvas::pixelToTimeFreq (int x, int y) const
{
    const double w = getWidth(), h = getHeight();
    const double t = juce::jlimit (0.0, drawingSeconds, (x - (double) leftMargin) / (w - leftMargin) * drawingSeconds);
    const double g = juce::jlimit (0.0, 1.0, 1.0 - (y - (double) topMargin) / (h - (topMargin + bottomMargin)));
    return { t, std::exp (logLow + g * logSpan) };
}

// Nothing is clamped here, so times and frequencies outside the plot land outside it, and a
// negative frequency gives NaN; drawPathLine deals with both. The 30 has to equal topMargin +
// bottomMargin for this to undo pixelToTimeFreq.
juce::Point<float> DrawingCanvas::timeFreqToPixel (double t, double f) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const double n = (std::log (f) - logLow) / logSpan;
    return { (w - leftMargin) * (float) (t / drawingSeconds) + leftMargin, (1.0f - (float) n) * (h - 30.0f) + topMargin };
}

// Tries each scale note in octaves 0 to 10 and returns the one nearest in pitch. Scale index 1 is
// major, 2 minor and 3 pentatonic; other values leave the frequency as it is.
double DrawingCanvas::snapToScale (double f) const
{
    const int* table = nullptr;
    int size = 0;
    switch (scaleIndex)
    {
        case 1: table = majorScale; size = (int) std::size (majorScale); break;
        case 2: table = minorScale; size = (int) std::size (minorScale); break;
        case 3: table = pentatonicScale; size = (int) std::size (pentatonicScale); break;
        default: return f;
    }
    double best = f, bestDistance = 1.0e18;
    const double target = std::log2 (f);
    for (int octave = 0; octave <= 10; ++octave)
        for (int i = 0; i < size; ++i)
        {
            // For A in octave 4 the exponent is (9 + 48) / 12 = 4.75, which gives about 440 Hz.
            const double c = std::pow (2.0, (table[i] + 12.0 * octave) / 12.0) * noteC0;
            if (c < lowestHz || c > highestHz)
                continue;
            // Distance is measured in octaves, not hertz. Between G at 392 and A at 440, 415.6 Hz
            // goes to A, although G is nearer in hertz.
            const double distance = std::abs (std::log2 (c) - target);
            // The strict comparison keeps the earlier, lower note on a tie. If no note lies in
            // range, `best` is still the input.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = c;
            }
        }
    return best;
}

// Takes one pointer position, snapped to the scale, and adds it to the stroke in the current mode.
// While the processor renders, points are dropped.
void DrawingCanvas::addPoint (int x, int y)
{
    if (processor.isRendering())
        return;
    auto [t, f] = pixelToTimeFreq (x, y);
    f = snapToScale (f);

    if (interpMode)
    {
        if (! strokePoints.empty())
        {
            // Measured after snapping, so a pen wobbling around one scale note adds no pile of
            // near-identical points.
            const auto last = timeFreqToPixel (strokePoints.back().first, strokePoints.back().second);
            if (last.getDistanceFrom (timeFreqToPixel (t, f)) < 2.0f)
                return;
        }
        strokePoints.emplace_back (t, f);
        return;
    }

    // Harmonic k weighs 1 / k, and those above highestHz are left out of the sum. The grains of
    // one column therefore add up to 0.25 however many fit: with three, the sum is 1.833 and the
    // levels are about 0.136, 0.068 and 0.045.
    const int n = processor.getHarmonics();
    double weights = 0.0;
    for (int k = 1; k <= n && k * f <= highestHz; ++k)
        weights += 1.0 / k;
    // The sum stays 0 when no harmonic is admitted, for instance with a count below 1; returning
    // here avoids dividing by it.
    if (weights < 1.0e-10)
        return;

    const int w = getWidth(), h = getHeight();
    if (w >= 1 && h >= 1)
    {
        if (! liveImage.isValid() || liveImage.getWidth() != w || liveImage.getHeight() != h)
            liveImage = juce::Image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (liveImage);
        for (int k = 1; k <= n && k * f <= highestHz; ++k)
        {
            // The dot goes straight into the cached image, so a paint during the stroke need not
            // rebuild it. The copy in recentDots lets rebuildImage draw it again until the stroke
            // is committed.
            drawDot (g, t, k * f, blurOn, blurSecs);
            recentDots.push_back ({ t, k * f, blurOn, blurSecs });
        }
    }

    // One column of grains per pixel column of time at most.
    const double step = drawingSeconds / std::max (w - leftMargin, 1);
    // A negative lastEmitTime means nothing has been emitted in this stroke. After that, time must
    // advance by a full step, so a pen moving straight up or to the left leaves dots but adds no
    // grains.
    if (! (lastEmitTime < 0.0 || t >= lastEmitTime + step))
        return;
    for (int k = 1; k <= n && k * f <= highestHz; ++k)
        strokeEvents.push_back ({ t, k * f, 0.25 / k / weights, blurOn, blurSecs });
    lastEmitTime = t;
}

// Returns true when the stroke code must leave this position alone. It also acts: in playhead mode
// it reports the new time, and that mode wins over drawing when both are on.
bool DrawingCanvas::gestureTakenElsewhere (juce::Point<int> pos)
{
    // Without a plot area the mappings have nothing to map to.
    if (! hasPlotArea())
        return true;
    if (playheadMode)
    {
        if (onPlayheadDragged)
            onPlayheadDragged (pixelToTimeFreq (pos.x, pos.y).first);
        repaint();
        return true;
    }
    return ! drawMode;
}

void DrawingCanvas::mouseDown (const juce::MouseEvent& e)
{
    // The stroke state is reset before the early return, so leftovers from an earlier gesture
    // cannot join this one even if this press draws nothing.
    hasLastPoint = false;
    lastEmitTime = -1.0;
    strokeEvents.clear();
    strokePoints.clear();
    const auto pos = e.getPosition();
    if (gestureTakenElsewhere (pos))
        return;
    addPoint (pos.x, pos.y);
    if (! interpMode)
    {
        lastX = pos.x;
        lastY = pos.y;
        hasLastPoint = true;
    }
    repaint();
}

// Fills the gap between two mouse events with points, so a fast freehand stroke leaves no holes.
void DrawingCanvas::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    if (gestureTakenElsewhere (pos))
        return;
    if (interpMode)
    {
        addPoint (pos.x, pos.y);
    }
    else
    {
        if (hasLastPoint)
        {
            const int dx = pos.x - lastX, dy = pos.y - lastY;
            // One step per pixel along the longer axis, 48 at most: dx = 10 and dy = -4 give 10
            // steps, and a jump of 480 pixels gets a point every 10. The minimum of 1 avoids
            // dividing by zero when the mouse has not moved.
            const int steps = juce::jlimit (1, 48, std::max (std::abs (dx), std::abs (dy)));
            for (int i = 1; i <= steps; ++i)
            {
                // At the last step the share is exactly 1, so the run ends on the mouse position
                // itself.
                const float share = (float) i / (float) steps;
                addPoint (lastX + (int) ((float) dx * share), lastY + (int) ((float) dy * share));
            }
        }
        else
        {
            // Reached when the press was not a freehand one, for instance because the mode changed
            // during the drag; there is no earlier point to join to.
            addPoint (pos.x, pos.y);
        }
        lastX = pos.x;
        lastY = pos.y;
        hasLastPoint = true;
    }
    repaint();
}

// Ends the stroke in a fixed order: the result goes out first, onStrokeFinished follows, and the
// picture is committed last.
void DrawingCanvas::mouseUp (const juce::MouseEvent&)
{
    hasLastPoint = false;
    if (! drawMode)
        return;
    if (interpMode)
    {
        // A single point makes no line, so a click in this mode leaves nothing behind.
        if (strokePoints.size() >= 2)
        {
            const int n = processor.getHarmonics();
            recentPaths.push_back ({ strokePoints, n, blurOn, blurSecs });
            // Until now paint has drawn this line on top of the image, not into it. The rebuild
            // below puts it into liveImage before commitImage copies that and forgets the path.
            imageDirty = true;
            DrawnPath path { strokePoints, n, 0.25, blurOn, blurSecs };
            if (onPathDrawn)
                onPathDrawn (std::move (path));
        }
    }
    else if (! strokeEvents.empty() && onEventsDrawn)
    {
        onEventsDrawn (std::move (strokeEvents));
    }
    // Still needed after the move above, since a moved-from vector is valid but its contents are
    // unspecified.
    strokeEvents.clear();
    strokePoints.clear();
    lastEmitTime = -1.0;
    if (onStrokeFinished)
        onStrokeFinished();
    // commitImage discards the recent lists, so liveImage must hold them at the current size
    // before it runs.
    if (imageDirty || ! liveImage.isValid() || liveImage.getWidth() != getWidth() || liveImage.getHeight() != getHeight())
        rebuildImage();
    commitImage();
}

void DrawingCanvas::drawDot (juce::Graphics& g, double t, double f, bool blur, float seconds) const
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    // A restored grain may lie anywhere, or at no number at all: only one
    // inside the plot is drawn.
    const float x = (float) (t / drawingSeconds) * (float) (w - leftMargin) + leftMargin;
    // Written as a negated test on purpose: comparisons with NaN are false, so this form rejects
    // it where `x < leftMargin` would let it through.
    if (! (x >= (float) leftMargin && x < (float) w))
        return;
    const float n = (float) ((std::log (f) - logLow) / logSpan);
    const float y = (float) (h - 30) * (1.0f - n) + topMargin;
    if (! (y >= (float) topMargin && y < (float) (h - bottomMargin)))
        return;
    // Hue runs from red at the lowest frequency to blue-violet at the highest; it stops at 0.72
    // because hue 1 would be red again.
    const auto colour = juce::Colour::fromHSV (n * 0.72f, 0.9f, 0.85f, 1.0f);

    if (blur && seconds > 0.001f)
    {
        // The blur time turned into pixels, cut short at the right edge: at 20 pixels to the
        // second, 0.5 seconds give 10.
        const float length = std::min ((float) (w - 1) - x, (float) (w - leftMargin) / (float) drawingSeconds * seconds);
        if (length > 1.0f)
        {
            juce::ColourGradient tail (colour.withAlpha ((juce::uint8) 140), x, y, colour.withAlpha ((juce::uint8) 0), x + length, y, false);
            // The extra stops make the tail fade quickly at first, 140, 71, 31, 10 and 0 at the
            // quarters, where two stops alone would fade evenly.
            tail.addColour (0.25, colour.withAlpha ((juce::uint8) 71));
            tail.addColour (0.5, colour.withAlpha ((juce::uint8) 31));
            tail.addColour (0.75, colour.withAlpha ((juce::uint8) 10));
            g.setGradientFill (tail);
            g.fillRect (x + 1.0f, y - 1.5f, length, 3.0f);
        }
    }
    g.setColour (colour);
    g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
}

// Draws a stroke's line once for each harmonic, at multiples of its frequency. A harmonic appears
// whole or not at all: if highestHz were 20000, a stroke reaching 6000 Hz would show three, as the
// fourth would peak at 24000.
void DrawingCanvas::drawPathLine (juce::Graphics& g, const std::vector<TimeFrequency>& points, int harmonicCount, bool underWay) const
{
    if (points.size() < 2)
        return;
    double highest = 0.0;
    for (const auto& p : points)
        highest = std::max (highest, p.second);
    // A restored stroke may hold points far outside the plot, or no number
    // at all: a point is held a million pixels out at most (where the line's
    // slope across the plot no longer changes), and one that is no number
    // breaks the line.
    constexpr float farthest = 1.0e6f;
    const auto pixel = [this] (double t, double f, juce::Point<float>& at) {
        at = timeFreqToPixel (t, f);
        if (std::isnan (at.x) || std::isnan (at.y))
            return false;
        at = { juce::jlimit (-farthest, farthest, at.x), juce::jlimit (-farthest, farthest, at.y) };
        return true;
    };
    for (int i = 1; i <= settledHarmonics (harmonicCount) && i * highest <= highestHz; ++i)
    {
        juce::Path line;
        bool open = false;
        for (const auto& [t, f] : points)
        {
            juce::Point<float> at;
            if (! pixel (t, f * i, at))
                open = false;
            else if (open)
                line.lineTo (at);
            else
            {
                line.startNewSubPath (at);
                open = true;
            }
        }
        // The fundamental is the strongest line and harmonics fade with their number: the third of
        // a finished stroke gets 0.6 / 3 = 0.2, an alpha byte of 51.
        const double alpha = i == 1 ? (underWay ? 0.9 : 0.85) : (underWay ? 0.55 : 0.6) / i;
        g.setColour (juce::Colours::white.withAlpha (alphaByte (alpha)));
        g.strokePath (line, juce::PathStrokeType (i == 1 ? 1.5f : 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

// Redraws liveImage from the committed picture, stretched to the current size, with the recent
// dots and then the recent paths on top. Repeated resizes each start from the same committedImage,
// so scaling blur does not build up between commits.
void DrawingCanvas::rebuildImage()
{
    // A JUCE image needs at least one pixel each way, and the canvas may be empty before its first
    // layout.
    const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
    liveImage = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (liveImage);
    if (committedImage.isValid())
        g.drawImage (committedImage, 0, 0, w, h, 0, 0, committedImage.getWidth(), committedImage.getHeight());
    for (const auto& d : recentDots)
        drawDot (g, d.time, d.frequency, d.blur, d.blurSecs);
    for (const auto& p : recentPaths)
        drawPathLine (g, p.points, p.harmonics, false);
    imageDirty = false;
}

void DrawingCanvas::commitImage()
{
    // juce::Image shares its pixels when assigned, so without createCopy later dots would be drawn
    // into the committed picture as well.
    committedImage = liveImage.isValid() ? liveImage.createCopy() : juce::Image();
    recentDots.clear();
    recentPaths.clear();
}

// Leaves the old liveImage in place; the dirty flag makes the next paint replace it with an empty
// one.
void DrawingCanvas::clearCanvas()
{
    recentDots.clear();
    recentPaths.clear();
    strokePoints.clear();
    strokeEvents.clear();
    committedImage = {};
    lastEmitTime = -1.0;
    imageDirty = true;
    repaint();
}

// Replaces the picture with a restored drawing. Clearing must come first, as it empties the lists
// filled here. No callback is called, and the items stay redrawable until the next finished stroke
// commits them.
void DrawingCanvas::setDrawing (const std::vector<DrawnEvent>& events, const std::vector<DrawnPath>& paths)
{
    clearCanvas();
    recentDots.reserve (events.size());
    for (const auto& e : events)
        recentDots.push_back ({ e.time, e.frequency, e.blur, e.blurSecs });
    for (const auto& p : paths)
        recentPaths.push_back ({ p.points, p.harmonics, p.blur, p.blurSecs });
    imageDirty = true;
    repaint();
}

// Just marks the image, so several resizes before a paint cost one rebuild.
void DrawingCanvas::resized() { imageDirty = true; }

juce::String DrawingCanvas::modeText() const
{
    if (playheadMode)
        return " [PLAYHEAD]";
    if (interpMode)
        return " [INTERP]";
    return drawMode ? " [DRAW]" : "";
}

// Painted after the image, so the margin strips cover the halves of dots that spill over the left
// or bottom edge of the plot.
void DrawingCanvas::drawGrid (juce::Graphics& g) const
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff2a2a2a));
    g.fillRect (0, 0, leftMargin, h);
    g.fillRect (0, h - bottomMargin, w, bottomMargin);
    g.setFont (juce::Font (9.5f));
    for (double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        const float y = timeFreqToPixel (0.0, f).y;
        g.setColour (juce::Colour (0x1affffff));
        if (w > leftMargin)
            g.fillRect (leftMargin, (int) y, w - leftMargin, 1);
        g.setColour (juce::Colour (0xffaaaaaa));
        const auto label = f >= 1000.0 ? juce::String ((int) (f / 1000.0)) + "k" : juce::String ((int) f);
        g.drawText (label, juce::Rectangle<float> (0.0f, (float) (int) (y - 6.0f), 50.0f, 12.0f), juce::Justification::centredRight, false);
    }
    // One line per second, brighter and labelled at every fifth. The 30 has to match
    // drawingSeconds for the last line to meet the right edge.
    for (int t = 0; t <= 30; ++t)
    {
        const float x = (float) (t / drawingSeconds) * (float) (w - leftMargin) + leftMargin;
        const bool major = t % 5 == 0;
        g.setColour (juce::Colour (major ? 0x28ffffffu : 0x10ffffffu));
        if (h - bottomMargin > topMargin)
            g.fillRect ((int) x, topMargin, 1, h - 30);
        if (major)
        {
            g.setColour (juce::Colour (0xffaaaaaa));
            const auto text = juce::String (t) + "s";
            auto box = juce::Rectangle<float> ((float) ((int) x - 12), (float) (h - 21), 24.0f, 14.0f);
            // The last label, centred on the canvas's right edge, would be cut
            // by it and lie under the editor's resize handle: its letters end
            // just left of both.
            const float half = std::ceil (g.getCurrentFont().getStringWidthFloat (text) / 2.0f);
            float right = (float) w - 1.0f;
            if (! keepClear.isEmpty() && box.intersects (keepClear.toFloat()))
                right = juce::jmin (right, (float) keepClear.getX() - 2.0f);
            // The centre moves left just far enough: on a canvas 800 wide, a "30s" label 16 pixels
            // wide has half = 8 and right = 799, so its centre goes from 800 to 791.
            if (box.getCentreX() + half > right)
                box.setCentre (right - half, box.getCentreY());
            g.drawText (text, box, juce::Justification::centred, false);
        }
    }
    // The unit's small letters in their own grey all but vanish on the
    // margin: the grey is taken as far lighter as they need.
    g.setColour (brimvale::readableTextOn (juce::Colour (0xff777777), juce::Colour (0xff2a2a2a)));
    g.setFont (juce::Font (8.5f));
    // The unit in its right-justified box of 10, but just under the top
    // label ("20k"), into which its own place at the margin's top would draw
    // it.
    const float hzTop = std::max (6.0f, (float) (int) (timeFreqToPixel (0.0, 20000.0).y - 6.0f) + 12.0f);
    g.drawText ("Hz", juce::Rectangle<float> (1.0f, hzTop, 50.0f, 10.0f), juce::Justification::right, false);
    g.setColour (juce::Colour (0xff555555));
    g.drawRect (juce::Rectangle<float> ((float) leftMargin, (float) topMargin, (float) (w - leftMargin), (float) (h - 30)), 1.0f);
}

// Layers from back to front: cached image, grid, playhead, mode text, the path being drawn, and
// the rendering notice.
void DrawingCanvas::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff000000));
    if (imageDirty || ! liveImage.isValid() || liveImage.getWidth() != w || liveImage.getHeight() != h)
        rebuildImage();
    g.drawImageAt (liveImage, 0, 0);
    drawGrid (g);

    const float x = (float) (processor.getPlayheadSeconds() / drawingSeconds) * (float) (w - leftMargin) + leftMargin;
    g.setColour (juce::Colour (0xffff3333));
    g.drawLine (x, (float) topMargin, x, (float) (h - bottomMargin), 1.5f);

    g.setFont (juce::Font (10.0f));
    g.setColour (juce::Colour (0x88ffffff));
    g.drawText (modeText(), juce::Rectangle<float> (58.0f, 8.0f, 120.0f, 14.0f), juce::Justification::left, false);

    // These points are not in liveImage yet, so the unfinished line is drawn afresh on each paint.
    if (interpMode && strokePoints.size() >= 2)
        drawPathLine (g, strokePoints, processor.getHarmonics(), true);

    if (processor.isRendering())
    {
        // A mostly opaque black veil, put on last so that it dims everything under the notice;
        // addPoint refuses input during the same state.
        g.fillAll (juce::Colour (0xd0000000));
        g.setFont (juce::Font (22.0f));
        g.setColour (juce::Colours::white);
        g.drawText ("Rendering...", juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), juce::Justification::centred, false);
    }
}
} // namespace brvl_penstroke
