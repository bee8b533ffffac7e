/*
 * Draws up to three recorded signals as oscilloscope traces. A timer calls refresh(), which copies
 * recent samples out of the module's rings, picks one start position for the window and asks for a
 * repaint; paint() then draws from those copies. Timer callbacks and painting both run on the
 * message thread, so the snapshots and window fields need no lock. The module is held by weak
 * reference and looked up on each pass, so the view can outlive it.
 */
#include "modules/envutil/WaveformViewerModule.h"

#include "engine/ScopeDrawing.h"

#include <cmath>

namespace
{
// Indexed by input number, so the order must stay that of the ports.
const juce::Colour traceColours[] = { juce::Colour (63, 230, 242), juce::Colour (255, 111, 190), juce::Colour (255, 210, 63) };

} // namespace

WaveformView::WaveformView (WaveformViewerModule& m) : module (&m)
{
    // An opaque component has to cover its whole area, which is why paint() fills the background
    // before it can return early.
    setOpaque (true);
    // In milliseconds, so about 30 refreshes a second.
    startTimer (33);
}

WaveformView::~WaveformView() { stopTimer(); }

double WaveformView::findTriggerStart (const float* x, int n, double window, int mode, float level, int span) noexcept
{
    // The last start at which a whole window still fits. A window longer than the snapshot makes
    // this negative, and the start becomes 0.
    const double latest = (double) n - window;
    if (latest < 1.0)
        return std::max (latest, 0.0);
    if (mode == 0)
        return latest;
    const int top = (int) std::floor (latest);
    // Searching backwards finds the newest crossing first. Index 0 is excluded because each test
    // also reads x[i - 1].
    for (int i = top; i >= std::max (top - span, 1); --i)
    {
        const float a = x[i - 1], b = x[i];
        // One side is strict, so a and b differ on a hit and the division below cannot be by zero.
        // With a = -0.5, b = 0.5, level 0 and i = 100, the start is 99.5.
        const bool crossing = mode == 1 ? (a < level && level <= b) : (a > level && level >= b);
        if (crossing)
            return (double) (i - 1) + (double) (level - a) / (double) (b - a);
    }
    return latest;
}

void WaveformView::refresh()
{
    auto* m = dynamic_cast<WaveformViewerModule*> (module.get());
    if (m == nullptr)
        return;
    using WV = WaveformViewerModule;
    // Leaving here keeps the last snapshots and window, so a new Time has no effect while frozen;
    // paint() still reads Zoom and Level directly.
    if (m->knobs[WV::freeze] > 0.5f)
        return;

    const double rate = m->sampleRate > 0.0 ? m->sampleRate : 48000.0;
    windowMs = juce::jlimit (0.5, 2000.0, (double) m->knobs[WV::time]);
    windowLength = windowMs * 0.001 * rate;
    // Search at least 50 ms back, or one full window if that is longer, up to the cap.
    const int span = (int) std::min (std::max (rate * 0.05, windowLength), 131072.0);
    // Room for the search plus one window after it. At 48 kHz and 20 ms: span 2400, window 960, n
    // = 3364. The cap leaves eight ring slots between the write position and the oldest sample
    // copied.
    const int n = std::min (span + (int) std::ceil (windowLength) + 4, WV::ringSize - 8);
    difference = m->knobs[WV::delta] > 0.5f;

    int source = -1;
    for (int k = 0; k < 3; ++k)
    {
        const bool connected = m->inputConnected[k];
        shown[(size_t) k] = connected || (k == 2 && difference && (m->inputConnected[0] || m->inputConnected[1]));
        // Zero-filled first, so an unpatched input counts as silence in the difference: with only
        // Pink patched, Yellow is Pink inverted.
        snapshots[(size_t) k].assign ((size_t) n, 0.0f);
        if (connected)
        {
            m->copyLatest (k, snapshots[(size_t) k].data(), n);
            if (source < 0)
                source = k;
        }
    }
    // Overwrites whatever was copied from the third input.
    if (difference)
        for (int i = 0; i < n; ++i)
            snapshots[2][(size_t) i] = snapshots[0][(size_t) i] - snapshots[1][(size_t) i];

    // One start serves all traces, taken from the first patched input, so their timing relative to
    // each other is kept.
    windowStart = source < 0 ? 0.0
                             : findTriggerStart (snapshots[(size_t) source].data(), n, windowLength,
                                                 (int) m->knobs[WV::trigger], m->knobs[WV::level], span);
    repaint();
}

void WaveformView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (11, 13, 16));
    auto* m = dynamic_cast<WaveformViewerModule*> (module.get());
    if (m == nullptr)
        return;
    using WV = WaveformViewerModule;

    const juce::Colour ink = juce::Colours::white;
    const float w = (float) getWidth(), h = (float) getHeight();
    // The lower 12 pixels are kept for the time caption. At height 250, H is 222 and the zero line
    // sits at y = 119; with zoom 1, +1 lands on 8 and -1 on 230.
    const float A = std::max (w - 16.0f, 0.0f), H = std::max (std::max (h - 16.0f, 0.0f) - 12.0f, 0.0f);
    const juce::Rectangle<float> plot (8.0f, 8.0f, A, H);
    const float y0 = 8.0f + H / 2.0f, zoom = m->knobs[WV::zoom];
    auto yOf = [&] (float v) { return y0 - v * zoom * H / 2.0f; };
    auto inPlot = [&] (float y) { return y >= 8.0f && y <= 8.0f + H; };

    for (int i = 1; i <= 9; ++i)
    {
        g.setColour (ink.withAlpha (i == 5 ? 0.12f : 0.06f));
        g.fillRect (8.0f + (float) i * A / 10.0f, 8.0f, 1.0f, H);
    }
    g.setColour (ink.withAlpha ((juce::uint8) 41));
    g.fillRect (8.0f, y0, A, 1.0f);

    g.setFont (9.0f);
    for (float v : { 1.0f, -1.0f, 0.5f, -0.5f })
    {
        const float y = yOf (v);
        if (! inPlot (y))
            continue;
        g.setColour (ink.withAlpha (std::abs (v) == 1.0f ? 0.28f : 0.08f));
        g.fillRect (8.0f, y, A, 1.0f);
        if (std::abs (v) == 1.0f)
        {
            g.setColour (ink.withAlpha ((juce::uint8) 115));
            // Each label sits on the zero side of its line, which keeps it inside the plot at zoom
            // 1.
            g.drawText (v > 0 ? "+1" : "-1", juce::Rectangle<float> (10.0f, v > 0 ? y + 1.0f : y - 11.0f, 20.0f, 10.0f),
                        juce::Justification::topLeft);
        }
    }

    if ((int) m->knobs[WV::trigger] != 0 && inPlot (yOf (m->knobs[WV::level])))
    {
        const float dashes[] = { 3.0f, 3.0f };
        const float y = yOf (m->knobs[WV::level]);
        g.setColour (ink.withAlpha ((juce::uint8) 89));
        g.drawDashedLine ({ 8.0f + std::max (A - 24.0f, 0.0f), y, 8.0f + A, y }, dashes, 2, 1.0f);
    }

    g.setColour (ink.withAlpha ((juce::uint8) 115));
    // A tenth of the window matches the ten columns of the grid above.
    g.drawText (brimvale::timeText (windowMs) + " across, " + brimvale::timeText (windowMs / 10.0) + " / div",
                juce::Rectangle<float> (8.0f, H + 9.0f, A, 11.0f), juce::Justification::centredLeft);

    bool any = false;
    {
        juce::Graphics::ScopedSaveState clip (g);
        // Samples beyond full scale or a high zoom would otherwise run over the caption; the saved
        // state lifts the clip at the end of this block.
        g.reduceClipRegion (plot.toNearestInt());
        for (int k = 0; k < 3; ++k)
        {
            if (! shown[(size_t) k])
                continue;
            any = true;
            const float alpha = k == 2 && difference ? 0.95f : 0.9f;
            brimvale::drawTrace (g, plot, snapshots[(size_t) k], windowStart, windowLength, zoom, traceColours[k].withAlpha (alpha), 1.5f);
        }
    }
    if (! any)
    {
        g.setColour (ink.withAlpha ((juce::uint8) 102));
        g.setFont (11.0f);
        g.drawText ("Waiting for sound (Cyan, Pink, Yellow)", plot, juce::Justification::centred);
    }
    if (difference)
    {
        g.setColour (traceColours[2]);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText ("Yellow = Cyan - Pink", juce::Rectangle<float> (8.0f + A - 120.0f, 9.0f, 118.0f, 11.0f),
                    juce::Justification::topRight);
    }
}
