/*
 * Draws the sampler's waveform and turns mouse gestures into view and section changes. A timer
 * polls the module for a new sample, for turned view knobs and for moved section markers, so no
 * callback from the module is needed. The view is held as viewStart and viewLength in samples:
 * gestures change these, then call clampView and pushView, while pullView goes the other way, from
 * knobs to view. lastZoom and lastPos record what was last written or read, so the timer can tell
 * a knob move from the display's own write.
 */
#include "modules/physical/SamplerWaveformDisplay.h"

namespace brimvale::physical
{
SamplerWaveformDisplay::SamplerWaveformDisplay (SamplerModule& m) : module (&m)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    startTimer (33);
}

SamplerWaveformDisplay::~SamplerWaveformDisplay() { stopTimer(); }

juce::String SamplerWaveformDisplay::timeText (double t)
{
    const int m = (int) (t / 60.0);
    return juce::String (m) + ":" + juce::String (t - 60.0 * m, 1).paddedLeft ('0', 4);
}

juce::String SamplerWaveformDisplay::viewText() const
{
    // The floor of 1 avoids a division by zero when no valid rate is known.
    const double r = juce::jmax (rate, 1.0);
    auto text = timeText (viewStart / r) + " - " + timeText ((viewStart + viewLength) / r);
    if (viewLength >= length() - 1.0)
        text << "  (wheel / Zoom knob: zoom, drag: slide)";
    return text;
}

void SamplerWaveformDisplay::timerCallback()
{
    auto* m = get();
    // The weak reference does not come back once the module is gone, so polling ends here.
    if (m == nullptr)
        return stopTimer();
    m->collectRetired();

    const int version = m->sampleVersion.load();
    if (version != seenVersion)
    {
        // The first sample seen takes its view from the knobs, which restores a saved view. A
        // later one is shown whole, since the old position means nothing in a different file.
        const bool first = seenVersion == -1;
        seenVersion = version;
        sample = m->getEmbeddedSample (&rate);
        buildPeaks();
        if (first)
            pullView();
        else
        {
            viewStart = 0.0;
            viewLength = length();
            pushView();
        }
        repaint();
    }
    if (m->getKnobValue ("viewZoom") != lastZoom || m->getKnobValue ("viewPos") != lastPos)
    {
        pullView();
        repaint();
    }
    const float s = m->getKnobValue ("start"), e = m->getKnobValue ("end");
    if (s != lastStart || e != lastEnd)
    {
        lastStart = s;
        lastEnd = e;
        repaint();
    }
}

void SamplerWaveformDisplay::mouseMove (const juce::MouseEvent& e)
{
    if (hasSample())
        setMouseCursor (markerAt (e.x) != 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::DraggingHandCursor);
}

void SamplerWaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (! hasSample())
        return;
    dragMode = markerAt (e.x);
    if (dragMode == 0)
    {
        dragMode = 3;
        anchor = viewStart;
    }
}

void SamplerWaveformDisplay::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = get();
    if (m == nullptr || ! hasSample())
        return;
    // Measured from the anchor and not from the previous event, so rounding does not add up over a
    // drag. With 48000 samples across 400 pixels, 10 pixels to the right moves the view 1200
    // samples earlier.
    if (dragMode == 3)
    {
        viewStart = anchor - std::round ((double) e.getDistanceFromDragStartX()) * viewLength / juce::jmax (getWidth(), 1);
        clampView();
        pushView();
    }
    else if (dragMode == 1 || dragMode == 2)
    {
        const double n = length();
        // Divided by n - 1, the same scale that paint, markerAt and SamplerModule::sectionBounds
        // use, so the marker sits on the frame that plays. Start may be dragged past End; both
        // readers sort the pair.
        const double p = juce::jlimit (0.0, n - 1.0, sampleAt (e.x));
        m->setParameter (dragMode == 1 ? "start" : "end", (float) (p / juce::jmax (n - 1.0, 1.0)));
    }
    repaint();
}

void SamplerWaveformDisplay::mouseUp (const juce::MouseEvent&) { dragMode = 0; }

void SamplerWaveformDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! hasSample())
        return;
    viewStart = 0.0;
    viewLength = length();
    pushView();
    repaint();
}

// Zooming scales exponentially, so equal steps feel equal at any zoom: an amount of 0.5 halves the
// view length and -0.5 doubles it. zoomAround can leave the start outside the sample, so clampView
// has to run before the view is pushed.
void SamplerWaveformDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    if (! hasSample())
        return;
    const float amount = w.deltaY != 0.0f ? w.deltaY : w.deltaX;
    if (e.mods.isShiftDown() || std::abs (w.deltaX) > std::abs (w.deltaY))
        viewStart -= amount * viewLength * 0.5;
    else
        zoomAround (e.x, viewLength * std::pow (0.5, 2.0 * amount));
    clampView();
    pushView();
    repaint();
}

void SamplerWaveformDisplay::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    // Written as a negated test so that a NaN scale is refused along with zero and negative ones.
    if (! hasSample() || ! (scale > 0.0f))
        return;
    zoomAround (e.x, viewLength / scale);
    clampView();
    pushView();
    repaint();
}

void SamplerWaveformDisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    auto* m = get();
    if (m == nullptr)
        return;
    if (! hasSample())
    {
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.setFont (11.0f);
        g.drawText ("no sample loaded", getLocalBounds(), juce::Justification::centred);
        return;
    }

    const int w = getWidth(), h = getHeight();
    const int waveH = h - 4;
    const float mid = waveH / 2.0f, amp = mid - 2.0f;
    const int columns = juce::jmax (w, 1);
    const int n = sample->getNumSamples();
    const float* x0 = sample->getReadPointer (0);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    for (int x = 0; x < columns; ++x)
    {
        const juce::int64 first = (juce::int64) (viewLength * x / columns + viewStart);
        // At least one sample per column, so a view with fewer samples than pixels still draws
        // without gaps.
        const juce::int64 last = juce::jmax (first + 1, (juce::int64) ((x + 1) * viewLength / columns + viewStart));
        float lo = 0.0f, hi = 0.0f;
        // Short spans read the samples themselves; longer ones read the 256-sample peaks, which
        // keeps a long file cheap to draw. Whole blocks are used, so samples 1000 to 2000 read
        // blocks 3 to 7, that is samples 768 to 2047.
        if (last - first < 512 || peaks.empty())
        {
            for (juce::int64 i = juce::jmax<juce::int64> (first, 0); i < juce::jmin<juce::int64> (last, n); ++i)
                lo = juce::jmin (lo, x0[i]), hi = juce::jmax (hi, x0[i]);
        }
        else
        {
            const auto end = juce::jmin<juce::int64> (last / 256 + 1, (juce::int64) peaks.size());
            for (juce::int64 k = first / 256; k < end; ++k)
                lo = juce::jmin (lo, peaks[(size_t) k].first), hi = juce::jmax (hi, peaks[(size_t) k].second);
        }
        // The extra pixel keeps silence visible as a thin centre line.
        const float top = mid - amp * hi, bottom = mid - amp * lo + 1.0f;
        if (bottom > top)
            g.fillRect ((float) x, top, 1.0f, bottom - top);
    }

    const double s = juce::jlimit (0.0f, 1.0f, m->getKnobValue ("start")) * (n - 1.0);
    const double e = juce::jlimit (0.0f, 1.0f, m->getKnobValue ("end")) * (n - 1.0);
    const float xa = screenX (juce::jmin (s, e)), xb = screenX (juce::jmax (s, e));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0.0f, 0.0f, juce::jlimit (0.0f, (float) w, xa), (float) waveH);
    if (xb < w)
        g.fillRect (juce::jmax (xb, 0.0f), 0.0f, w - juce::jmax (xb, 0.0f), (float) waveH);
    g.setColour (juce::Colour (0, 255, 255).withAlpha (0.9f));
    if (xa >= 0.0f && xa <= w)
        g.fillRect (xa - 1.0f, 0.0f, 2.0f, (float) waveH);
    // Pulled in from the right edge, so the marker keeps its full two pixels when End is 1 and the
    // whole sample is in view.
    if (xb >= 0.0f && xb <= w)
        g.fillRect (juce::jmin (xb - 1.0f, w - 2.0f), 0.0f, 2.0f, (float) waveH);

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (0, waveH, columns, 4);
    g.setColour (juce::Colour (0, 255, 255).withAlpha (0.55f));
    // At least 3 pixels wide: at zoom 1000 a 400 pixel card would otherwise get a bar of 0.4.
    g.fillRect ((float) (viewStart / n * w), (float) waveH, (float) juce::jmax (viewLength / n * w, 3.0), 4.0f);

    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.setFont (10.0f);
    g.drawText (viewText(), juce::Rectangle<int> (4, 2, juce::jmax (w - 8, 0), waveH < 1 ? 0 : juce::jmax (h - 8, 0)),
                juce::Justification::topLeft, true);
}

SamplerModule* SamplerWaveformDisplay::get() const { return dynamic_cast<SamplerModule*> (module.get()); }

bool SamplerWaveformDisplay::hasSample() const
{
    return get() != nullptr && sample != nullptr && sample->getNumSamples() > 0 && sample->getNumChannels() > 0;
}

// Never below 1, even with no sample, so callers may divide by it and use length() - 1 as an upper
// limit.
double SamplerWaveformDisplay::length() const { return sample != nullptr ? juce::jmax (1, sample->getNumSamples()) : 1.0; }

float SamplerWaveformDisplay::screenX (double p) const
{
    return (float) ((p - viewStart) / juce::jmax (viewLength, 1.0) * getWidth());
}

// The inverse of screenX: with viewStart 1000, viewLength 4000 and a width of 400, pixel 200 is
// sample 3000.
double SamplerWaveformDisplay::sampleAt (int x) const { return x * viewLength / juce::jmax (getWidth(), 1) + viewStart; }

int SamplerWaveformDisplay::markerAt (int x) const
{
    auto* m = get();
    if (m == nullptr)
        return 0;
    const double n = length();
    // Start is tested first, so it is the one grabbed where the two markers overlap.
    if (std::abs (screenX (juce::jlimit (0.0f, 1.0f, m->getKnobValue ("start")) * (n - 1.0)) - x) <= 5.0f)
        return 1;
    if (std::abs (screenX (juce::jlimit (0.0f, 1.0f, m->getKnobValue ("end")) * (n - 1.0)) - x) <= 5.0f)
        return 2;
    return 0;
}

void SamplerWaveformDisplay::buildPeaks()
{
    peaks.clear();
    if (! hasSample())
        return;
    const int n = sample->getNumSamples();
    // The extra block holds the remainder: 1000 samples need 4 blocks, the last one starting at
    // 768. Pairs start at zero, as lo and hi do in paint, so both ways of drawing reach the centre
    // line.
    peaks.assign ((size_t) (n / 256 + 1), { 0.0f, 0.0f });
    const float* x = sample->getReadPointer (0);
    for (int i = 0; i < n; ++i)
    {
        auto& p = peaks[(size_t) (i / 256)];
        p.first = juce::jmin (p.first, x[i]);
        p.second = juce::jmax (p.second, x[i]);
    }
}

void SamplerWaveformDisplay::clampView()
{
    const double n = length();
    // Length before start, because the start's upper limit depends on it: with n = 1000 and a
    // length of 400, a start of 700 becomes 600.
    viewLength = viewLength < 1.0 ? 1.0 : juce::jmin (n, viewLength);
    viewStart = viewStart < 0.0 ? 0.0 : juce::jmin (juce::jmax (n - viewLength, 0.0), viewStart);
}

void SamplerWaveformDisplay::zoomAround (int x, double newLength)
{
    const double n = length();
    // Taken before the length changes, so the sample under the pointer stays there. Zooming from
    // 4000 to 2000 samples at pixel 100 of 400, with the view at 0, keeps sample 1000 in place and
    // moves the start to 500.
    const double a = sampleAt (x);
    viewLength = juce::jmax (juce::jmin (n, 64.0), juce::jmin (n, newLength));
    viewStart = a - (double) x / juce::jmax (getWidth(), 1) * viewLength;
}

void SamplerWaveformDisplay::pushView()
{
    auto* m = get();
    if (m == nullptr || ! hasSample())
        return;
    const double n = length();
    lastZoom = (float) juce::jlimit (1.0, 1000.0, n / juce::jmax (viewLength, 1.0));
    // The position is a fraction of the room left to slide: n = 100000, length 25000 and start
    // 37500 store zoom 4 and position 0.5. With no room left it is 0, which avoids dividing by
    // zero.
    lastPos = n - viewLength > 0.5 ? (float) juce::jlimit (0.0, 1.0, viewStart / (n - viewLength)) : 0.0f;
    m->setParameter ("viewZoom", lastZoom);
    m->setParameter ("viewPos", lastPos);
}

void SamplerWaveformDisplay::pullView()
{
    auto* m = get();
    if (m == nullptr)
        return;
    lastZoom = m->getKnobValue ("viewZoom");
    lastPos = m->getKnobValue ("viewPos");
    const double zoom = juce::jlimit (1.0f, 1000.0f, lastZoom), pos = juce::jlimit (0.0f, 1.0f, lastPos);
    const double n = length();
    // The same 64-sample minimum as zoomAround; a sample shorter than that is shown whole.
    const double len = juce::jmax (juce::jmin (n, 64.0), juce::jmin (n, n / zoom));
    viewStart = (n - len) * pos;
    viewLength = len;
    clampView();
}

// Defined here so that SamplerModule.cpp does not have to include the display.
std::unique_ptr<juce::Component> SamplerModule::createExtraContentComponent()
{
    return std::make_unique<SamplerWaveformDisplay> (*this);
}
} // namespace brimvale::physical
