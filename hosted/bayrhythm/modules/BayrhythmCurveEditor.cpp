/*
 * Draws a volume curve over a sample's waveform and turns mouse input into edits of that curve. A
 * press selects a handle or inserts a point, and a drag moves the point that selectedPoint names
 * until the release clears it. A right click, a double click or a long still press removes a point
 * between the two ends. Edits change the curve first and then report it through onChange. The
 * waveform columns are built while painting and dropped when the sample or the size changes.
 */
#include "hosted/bayrhythm/modules/BayrhythmCurveEditor.h"

#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
const juce::Colour handleColour (0xffeadcc0);

// Lighter shrinks the distance to 255 by 1.4, darker divides by 1.3, so neither can leave 0..255.
// A channel of 100 becomes 144 or 76; alpha stays as it is.
juce::Colour scaled (juce::Colour c, bool lighter)
{
    auto channel = [lighter] (juce::uint8 v) {
        return (juce::uint8) (lighter ? (int) (255.0f - (255.0f - (float) v) * 0.71428573f) : (int) ((float) v * 0.7692308f));
    };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

CurveEditor::CurveEditor() = default;
CurveEditor::~CurveEditor() { stopTimer(); }

void CurveEditor::setSample (SamplePtr newSample)
{
    if (newSample == sample)
        return;
    sample = std::move (newSample);
    // Empty peaks are the sign for paint() to rebuild them; leaving the old ones would show the
    // previous waveform.
    peaks.clear();
    repaint();
}

float CurveEditor::margin() const noexcept
{
    // At height 100 this gives 6 + 3 = 9 pixels, while half a handle is 5.4: a handle at 0 or 1
    // and its dark border stay inside the component.
    return juce::jlimit (4.0f, 7.0f, 0.06f * (float) getHeight()) + 3.0f;
}

float CurveEditor::handleSize() const noexcept
{
    return juce::jlimit (4.0f, 7.0f, 0.06f * (float) getHeight()) * 1.8f;
}

// Curve y grows upwards and pixels downwards. In 218 by 100 pixels the margin is 9 and the area
// 200 by 82, so (0.5, 1) lands at (109, 9).
juce::Point<float> CurveEditor::pointPosition (float x, float y) const noexcept
{
    const float m = margin();
    const float w = juce::jmax ((float) getWidth() - 2.0f * m, 0.0f), h = juce::jmax ((float) getHeight() - 2.0f * m, 0.0f);
    return { m + w * x, m + h - h * y };
}

juce::Point<float> CurveEditor::curveValueAt (juce::Point<float> pixel) const noexcept
{
    const float m = margin();
    const float w = juce::jmax ((float) getWidth() - 2.0f * m, 0.0f), h = juce::jmax ((float) getHeight() - 2.0f * m, 0.0f);
    // Clamping lets a drag go past the edge and stick at 0 or 1; the divisor of at least 1 covers
    // a view no larger than its margins.
    return { juce::jlimit (0.0f, 1.0f, (pixel.x - m) / juce::jmax (w, 1.0f)),
             juce::jlimit (0.0f, 1.0f, (m + h - pixel.y) / juce::jmax (h, 1.0f)) };
}

int CurveEditor::pointAt (juce::Point<float> pixel) const noexcept
{
    int best = -1;
    float bestDistance = 14.0f;
    for (int k = 0; k < curve.count; ++k)
    {
        const float d = pointPosition (curve.x[k], curve.y[k]).getDistanceFrom (pixel);
        if (d < bestDistance)
        {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

float CurveEditor::xBetween (float x, int below, int above) const noexcept
{
    const float lo = curve.x[below], hi = curve.x[above];
    // Neighbours closer than two steps: the middle keeps x strictly ascending,
    // so normalising never reorders the points' x without their y.
    if (hi - lo < 0.002f)
        return 0.5f * (lo + hi);
    return x < lo + 0.001f ? lo + 0.001f : juce::jmin (x, hi - 0.001f);
}

void CurveEditor::buildPeaks (int columns)
{
    const int n = sample->frames();
    const bool stereo = (int) sample->right.size() >= n && ! sample->right.empty();
    peaks.assign ((size_t) columns, 0.0f);
    float largest = 1.0e-6f;
    for (int j = 0; j < columns; ++j)
    {
        // 10 frames over 4 columns give column 1 the frames 2 to 4. The product is 64-bit because
        // a long sample times the column number can pass 32 bits. With more columns than frames, a
        // + 1 still gives a column one frame.
        const int a = (int) ((juce::int64) j * n / columns);
        const int b = juce::jmin (n, juce::jmax (a + 1, (int) ((juce::int64) (j + 1) * n / columns)));
        float v = 0.0f;
        for (int i = a; i < b; ++i)
        {
            v = juce::jmax (v, std::abs (sample->left[(size_t) i]));
            if (stereo)
                v = juce::jmax (v, std::abs (sample->right[(size_t) i]));
        }
        // One infinite frame would make largest infinite and flatten the other columns to zero.
        if (! std::isfinite (v))
            v = 0.0f;
        peaks[(size_t) j] = v;
        largest = juce::jmax (largest, v);
    }
    // The square root lifts quiet parts: a quarter of the loudest peak is drawn at 0.48, the
    // loudest at 0.96. largest starts above zero, so silence does not divide by zero.
    for (auto& v : peaks)
        v = std::sqrt (v / largest) * 0.96f;
}

void CurveEditor::paint (juce::Graphics& g)
{
    const float m = margin(), hs = handleSize();
    const float w = juce::jmax ((float) getWidth() - 2.0f * m, 0.0f), h = juce::jmax ((float) getHeight() - 2.0f * m, 0.0f);

    g.fillAll (backgroundColour);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
    for (int i = 1; i <= 3; ++i)
    {
        g.fillRect (m, m + (float) i * h / 4.0f, w, 1.0f);
        g.fillRect (m + (float) i * w / 4.0f, m, 1.0f, h);
    }

    if (sample != nullptr && sample->frames() > 1)
    {
        const int columns = (int) w;
        if (peaks.empty() && columns > 1)
            buildPeaks (columns);
        const int c = (int) peaks.size();
        if (c > 0)
        {
            const float yc = m + h / 2.0f, r = h / 2.0f;
            juce::Path plain, shaped;
            // Pass 0 is the raw envelope, drawn faint; pass 1 scales it by the curve. The outline
            // runs along the top from left to right and back along the mirrored bottom.
            for (int pass = 0; pass < 2; ++pass)
            {
                auto& shape = pass == 0 ? plain : shaped;
                auto gain = [&] (int l) {
                    return pass == 0 ? 1.0f : curve.evaluate ((float) l / (float) juce::jmax (c - 1, 1));
                };
                for (int l = 0; l < c; ++l)
                {
                    const float y = yc - gain (l) * peaks[(size_t) l] * r;
                    if (l == 0)
                        shape.startNewSubPath (m, y);
                    else
                        shape.lineTo (m + (float) l, y);
                }
                for (int l = c - 1; l >= 0; --l)
                    shape.lineTo (m + (float) l, yc + gain (l) * peaks[(size_t) l] * r);
                shape.closeSubPath();
            }
            g.setColour (waveformColour.withAlpha ((juce::uint8) 56));
            g.fillPath (plain);
            g.setColour (accentColour.withAlpha ((juce::uint8) 217));
            g.fillPath (shaped);
        }
    }
    else
    {
        g.setColour (waveformColour);
        g.setFont (12.0f);
        g.drawText (emptyMessage, getLocalBounds(), juce::Justification::centred, true);
    }

    juce::Path line;
    for (int k = 0; k < curve.count; ++k)
    {
        const auto p = pointPosition (curve.x[k], curve.y[k]);
        if (k == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    g.strokePath (line, juce::PathStrokeType (3.5f));
    g.setColour (handleColour);
    g.strokePath (line, juce::PathStrokeType (1.6f));

    for (int k = 0; k < curve.count; ++k)
    {
        const auto p = pointPosition (curve.x[k], curve.y[k]);
        const juce::Rectangle<float> box (p.x - hs / 2.0f, p.y - hs / 2.0f, hs, hs);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.fillRect (box.getX() - 1.0f, box.getY(), hs + 2.0f, hs + 2.0f);
        g.setColour (k == selectedPoint ? scaled (accentColour, true) : handleColour);
        g.fillRect (box);
        g.setColour (scaled (accentColour, false));
        g.drawRect (box, 1.2f);
    }
}

void CurveEditor::resized()
{
    peaks.clear();
}

void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    selectedPoint = -1;
    const int k = pointAt (e.position);
    if (e.mods.isPopupMenu())
    {
        if (isInner (k))
            removePoint (k);
        return;
    }

    if (k >= 0)
        selectedPoint = k;
    else if (curve.count < Curve::maxPoints)
    {
        const auto v = curveValueAt (e.position);
        const int n = curve.count;
        // Searching between the ends keeps the first and last point outermost. With x at 0, 0.4
        // and 1, a press at 0.6 gives i = 2, and the old last point moves to 3.
        int i = 1;
        while (i < n - 1 && v.x > curve.x[i])
            ++i;
        for (int j = n; j > i; --j)
        {
            curve.x[j] = curve.x[j - 1];
            curve.y[j] = curve.y[j - 1];
        }
        curve.count = n + 1;
        curve.x[i] = xBetween (v.x, i - 1, i + 1);
        curve.y[i] = v.y;
        selectedPoint = i;
        if (onChange)
            onChange (curve);
    }

    downAt = e.position;
    downTime = juce::Time::getMillisecondCounter();
    moved = false;
    // k is still -1 for a point just added, so holding the button after adding does not remove it.
    holdPending = isInner (k);
    if (holdPending)
        startTimer (60);
    repaint();
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    const int s = selectedPoint;
    if (s < 0 || s >= curve.count)
        return;
    // Within 5 pixels it counts as a still press, which spares a click from shifting the point and
    // lets the hold run on.
    if (e.position.getDistanceFrom (downAt) > 5.0f)
        moved = true;
    if (! moved)
        return;
    const auto v = curveValueAt (e.position);
    if (isInner (s))
        curve.x[s] = xBetween (v.x, s - 1, s + 1);
    curve.y[s] = v.y;
    if (onChange)
        onChange (curve);
    repaint();
}

void CurveEditor::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
    holdPending = false;
    selectedPoint = -1;
    repaint();
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int k = pointAt (e.position);
    if (isInner (k))
        removePoint (k);
}

void CurveEditor::timerCallback()
{
    holdCheck (juce::Time::getMillisecondCounter());
}

void CurveEditor::holdCheck (juce::uint32 nowMs)
{
    if (! holdPending || moved)
    {
        stopTimer();
        return;
    }
    // Unsigned subtraction stays right when the counter wraps. With ticks of 60 ms, the removal
    // comes at the first tick past 480.
    if (nowMs - downTime <= 480)
        return;
    stopTimer();
    holdPending = false;
    if (isInner (selectedPoint))
        removePoint (selectedPoint);
    selectedPoint = -1;
}

// Needs an inner k, which the callers check. That takes three points, so at least two remain.
void CurveEditor::removePoint (int k)
{
    for (int j = k; j < curve.count - 1; ++j)
    {
        curve.x[j] = curve.x[j + 1];
        curve.y[j] = curve.y[j + 1];
    }
    --curve.count;
    selectedPoint = -1;
    if (onChange)
        onChange (curve);
    repaint();
}
} // namespace brvl_bayrhythm
