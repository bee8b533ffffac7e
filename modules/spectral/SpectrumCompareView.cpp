/*
 * Turns the module's newest results into one level per pixel column and paints them. Each timer
 * tick runs refresh, which takes a fresh result per input, has takeColumns map it onto the
 * columns, and blends those into the input's trace and envelope; paint and readoutText then only
 * read these. Traces are indexed by pixel column, not by frequency, so they hold only for the axis
 * and width they were built with and are emptied when either changes. Knob values are read from
 * the module at each use, and the drawing does without them once the module is gone.
 */
#include "modules/spectral/SpectrumCompareView.h"
#include "modules/spectral/SpectrogramView.h"

#include <cmath>

namespace brimvale::spectral
{
namespace
{
using P = SpectrumCompareModule;

// Marks a column without a level. It lies far below any floor the knobs can set, and tests compare
// with -399 so that they need not match it exactly.
constexpr float nothing = -400.0f;
const juce::Colour background (0xff0b0d10);
const juce::Colour inputColours[3] = { juce::Colour (0xff3fe6f2), juce::Colour (0xffff6fbe), juce::Colour (0xffffd23f) };
constexpr float smoothing[4] = { 0.0f, 0.55f, 0.8f, 0.94f };

bool present (float v) noexcept { return v > -399.0f; }
} // namespace

// Opaque, so paint must cover every pixel itself. 33 ms gives about 30 ticks a second.
SpectrumCompareView::SpectrumCompareView (SpectrumCompareModule& m) : module (&m)
{
    setOpaque (true);
    startTimer (33);
}

SpectrumCompareView::~SpectrumCompareView() { stopTimer(); }

// Null once the module has been deleted, since the reference is weak; callers have to check.
SpectrumCompareModule* SpectrumCompareView::getModule() const noexcept
{
    return dynamic_cast<SpectrumCompareModule*> (module.get());
}

// Gives 0 without a module or for an index out of range; a negative index becomes huge in the cast
// and fails the same test.
float SpectrumCompareView::knobValue (int index) const noexcept
{
    auto* m = getModule();
    return m != nullptr && (size_t) index < m->knobs.size() ? m->knobs[(size_t) index] : 0.0f;
}

// Low and High may be crossed: 5000 and 200 give 200 to 5000. Equal knobs at 1000 give 1000 to
// 1001, so fraction never divides by zero, and lo stays at 1 or above for the logarithm.
void SpectrumCompareView::frequencyRange (float& lo, float& hi, bool& logAxis) const noexcept
{
    const float low = knobValue (P::pLow), high = knobValue (P::pHigh);
    lo = std::max (std::min (low, high), 1.0f);
    hi = std::max (std::max (low, high), lo + 1.0f);
    logAxis = knobValue (P::pScale) < 0.5f;
}

// Place of a frequency on the axis, 0 at the left end and 1 at the right. On a log axis from 20 to
// 20000 Hz, 632 Hz lands at 0.5. Frequencies off the axis give values outside 0 to 1, which
// callers must drop.
float SpectrumCompareView::fraction (float f) const noexcept
{
    float lo, hi;
    bool logAxis;
    frequencyRange (lo, hi, logAxis);
    return logAxis ? std::log (std::max (f, 1.0f) / lo) / std::log (hi / lo) : (f - lo) / (hi - lo);
}

// Inverse of fraction; it also accepts values slightly outside 0 to 1, which takeColumns needs for
// the outer edges of the end columns.
float SpectrumCompareView::frequencyAt (float t) const noexcept
{
    float lo, hi;
    bool logAxis;
    frequencyRange (lo, hi, logAxis);
    return logAxis ? lo * std::pow (hi / lo, t) : lo + (hi - lo) * t;
}

// Counted from the plot's left edge: the caller adds the 2 pixel margin, whereas levelToY already
// includes its 16 pixel offset.
float SpectrumCompareView::frequencyToX (float f) const noexcept { return (float) (plotWidth() - 1) * fraction (f); }

// Levels off the scale are held at the edge. With Top 0, Range 90 and a plot 262 high, -45 dB
// gives 261 * 0.5 + 16 = 146.5.
float SpectrumCompareView::levelToY (float v) const noexcept
{
    const float top = knobValue (P::pTop), range = std::max (knobValue (P::pRange), 1.0f);
    return (float) (plotHeight() - 1) * juce::jlimit (0.0f, 1.0f, (top - v) / range) + 16.0f;
}

void SpectrumCompareView::emptyTraces()
{
    // Pointers, because a list of the arrays themselves would clear copies.
    for (auto* list : { &traces, &envelopes })
        for (auto& v : *list)
            v.clear();
}

// Keeps the lengths, so the next result starts the envelopes again from the traces.
void SpectrumCompareView::clearEnvelopes()
{
    for (auto& v : envelopes)
        std::fill (v.begin(), v.end(), nothing);
    repaint();
}

//==============================================================================
void SpectrumCompareView::takeColumns (int, int W, bool reassign)
{
    columns.assign ((size_t) W, nothing);
    if (reassign)
    {
        // points is longer than the frame's own count, so pointCount sets the end. Each point goes
        // to its nearest column, the strongest wins where several meet, and columns without a
        // point stay empty.
        for (int i = 0; i < taken.pointCount && i < (int) taken.points.size(); ++i)
        {
            const auto& p = taken.points[(size_t) i];
            const int c = (int) std::lround ((float) (W - 1) * fraction (p.frequencyHz));
            if (c >= 0 && c < W)
                columns[(size_t) c] = std::max (columns[(size_t) c], p.levelDb);
        }
        return;
    }
    const int bins = std::min (taken.binCount, (int) taken.spectrumDb.size());
    if (bins < 2)
        return;
    const auto& s = taken.spectrumDb;
    const double binHz = taken.binHz > 0.0 ? taken.binHz : 1.0;
    const float u = (float) std::max (W - 1, 1);
    for (int c = 0; c < W; ++c)
    {
        // The frequencies half a pixel to either side of the column's centre, so neighbouring
        // columns meet without a gap.
        const double fLo = frequencyAt (((float) c - 0.5f) / u), fHi = frequencyAt (((float) c + 0.5f) / u);
        const double fC = frequencyAt ((float) c / u);
        const int lo = (int) std::floor (fLo / binHz), hi = (int) std::ceil (fHi / binHz);
        // A column over several bins takes their maximum, so a narrow peak is not lost between
        // centres. On a 556 pixel log plot from 20 to 20000 Hz with bins 5.86 Hz apart, a column
        // at 10 kHz spans about 124 Hz, some 21 bins, and comes here; one at 100 Hz spans 1.2 Hz
        // and is interpolated below.
        if (hi - lo > 2)
        {
            float best = nothing;
            for (int k = std::max (lo, 0); k <= std::min (hi, bins - 1); ++k)
                best = std::max (best, s[(size_t) k]);
            columns[(size_t) c] = best;
            continue;
        }
        // 100 Hz over bins of 5.86 Hz is 17.07: bin 17 plus 7 % of the step to bin 18. At the last
        // bin both neighbours are the same, so its level is held.
        const double p = fC / binHz;
        const int j = (int) std::floor (p);
        int a, b;
        if (j < 0)
        {
            a = 0;
            b = std::min (bins - 1, 1);
        }
        else
        {
            a = std::min (bins - 1, j);
            b = juce::jlimit (0, bins - 1, a + 1);
        }
        columns[(size_t) c] = s[(size_t) a] + (s[(size_t) b] - s[(size_t) a]) * (float) (p - std::floor (p));
    }
}

void SpectrumCompareView::refresh()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    // The hide time is 0 while the button is down, so a held read-out does not expire.
    if (readoutVisible && readoutHideAt != 0 && juce::Time::getMillisecondCounter() > readoutHideAt)
        readoutVisible = false;

    const bool reassign = knobValue (P::pPrecision) > 0.5f;
    const float k = smoothing[juce::jlimit (0, 3, (int) std::lround (knobValue (P::pSpeed)))];
    const int hold = juce::jlimit (0, 2, (int) std::lround (knobValue (P::pHold)));
    float lo, hi;
    bool logAxis;
    frequencyRange (lo, hi, logAxis);
    const int W = plotWidth();
    // After any of these changes a column stands for another frequency or another kind of level,
    // and blending old with new would mix the two.
    if (lo != lastMinFrequency || hi != lastMaxFrequency || logAxis != lastLogAxis || reassign != lastReassign
        || W != lastPlotWidth)
    {
        lastMinFrequency = lo;
        lastMaxFrequency = hi;
        lastLogAxis = logAxis;
        lastReassign = reassign;
        lastPlotWidth = W;
        emptyTraces();
    }

    bool tookAny = false;
    // 12 dB below the picture's bottom edge; with Top 0 and Range 90 it is -102 dB.
    const float floorLevel = knobValue (P::pTop) - knobValue (P::pRange) - 12.0f;
    for (int i = 0; i < 3; ++i)
    {
        // An input with nothing new keeps its trace, so the fall goes by results, not by ticks.
        if (! m->takeResult (i, taken))
            continue;
        tookAny = true;
        takeColumns (i, W, reassign);
        auto& trace = traces[(size_t) i];
        auto& envelope = envelopes[(size_t) i];
        trace.resize ((size_t) W, nothing);
        envelope.resize ((size_t) W, nothing);
        for (int c = 0; c < W; ++c)
        {
            const float n = columns[(size_t) c], o = trace[(size_t) c];
            // Rises are taken at once, falls are blended. At 0.8, a fall from -20 to -60 dB gives
            // -28. An empty column counts as the floor: from -20 with the floor at -102 that gives
            // -36.4, where the raw -400 would pull it down to -96 in one step.
            float t = (n >= o || o <= -399.0f) ? n : o * k + std::max (floorLevel, n) * (1.0f - k);
            if (t < floorLevel)
                t = nothing;
            trace[(size_t) c] = t;
            float& e = envelope[(size_t) c];
            // Slow loses 0.3 dB per result, so 3 dB takes ten. Off and Hold both skip this: the
            // peaks are gathered even while Off hides them, and show up when Hold is chosen.
            if (hold == 1 && e > -399.0f)
            {
                e -= 0.3f;
                if (e < floorLevel)
                    e = nothing;
            }
            // Comes after the fall, so the envelope never lies below the trace.
            e = std::max (t, e);
        }
    }
    if (tookAny || readoutVisible)
        repaint();
}

//==============================================================================
juce::String SpectrumCompareView::readoutText() const
{
    auto* m = getModule();
    if (m == nullptr)
        return {};
    const int W = plotWidth();
    float p;
    // Position within the plot, held to 0 to W - 1. With W = 556, a pointer at 600 gives 557 - 2 =
    // 555, the last column.
    if (mouseX < 2.0f)
        p = 0.0f;
    else
        p = std::min ((float) W + 1.0f, mouseX) - 2.0f;
    const auto& cyan = traces[0];
    const int j = juce::jlimit (0, std::max (0, (int) cyan.size() - 1), (int) p);
    const float f = frequencyAt (p / (float) std::max (W - 1, 1));
    auto at = [j] (const std::vector<float>& v) { return j >= 0 && j < (int) v.size() ? v[(size_t) j] : nothing; };

    // Bit 0 is Cyan, bit 1 Pink and bit 2 Yellow, so 3 means that Cyan and Pink are both
    // connected.
    const int connected = m->connectedMask();
    const bool delta = knobValue (P::pDelta) > 0.5f;
    juce::String text = formatFrequency (f) + "  " + noteNameOf (f);
    if ((connected & 1) != 0)
        text << "   C: " << formatLevel (at (traces[0]));
    if ((connected & 2) != 0)
        text << "   P: " << formatLevel (at (traces[1]));
    if (delta)
    {
        // The difference needs a level on both sides: -20 and -26 dB read as 6.0 dB, but against
        // an empty column it would be hundreds of dB.
        const float c = at (traces[0]), pk = at (traces[1]);
        if ((connected & 3) == 3 && c > nothing && pk > nothing)
            text << "   C-P: " << juce::String (c - pk, 1) << " dB";
    }
    else if ((connected & 4) != 0)
        text << "   Y: " << formatLevel (at (traces[2]));
    return text;
}

void SpectrumCompareView::showReadoutAt (juce::Point<float> position)
{
    readoutVisible = true;
    mouseX = position.x;
    mouseY = position.y;
    repaint();
}

void SpectrumCompareView::mouseDown (const juce::MouseEvent& e)
{
    showReadoutAt (e.position);
    // Cancels a hide time left from an earlier tap, which could otherwise end the read-out during
    // this press.
    readoutHideAt = 0;
}

void SpectrumCompareView::mouseDrag (const juce::MouseEvent& e) { showReadoutAt (e.position); }

void SpectrumCompareView::mouseUp (const juce::MouseEvent&) { readoutHideAt = juce::Time::getMillisecondCounter() + 2000; }

void SpectrumCompareView::mouseDoubleClick (const juce::MouseEvent&) { clearEnvelopes(); }

// Done at once and not left to refresh, because a paint may come first and would draw columns of
// the old width.
void SpectrumCompareView::resized() { emptyTraces(); }

//==============================================================================
void SpectrumCompareView::paint (juce::Graphics& g)
{
    // Before the module check, since an opaque component has to fill its area even when there is
    // nothing to show.
    g.fillAll (background);
    auto* m = getModule();
    if (m == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const int W = plotWidth(), H = plotHeight();
    const float B = (float) H + 16.0f;
    const int view = (int) knobValue (P::pView);
    const bool bars = knobValue (P::pStyle) > 0.5f;
    const bool reassign = knobValue (P::pPrecision) > 0.5f;
    const bool delta = knobValue (P::pDelta) > 0.5f;
    const bool labels = knobValue (P::pLabels) > 0.5f;
    // The difference takes Yellow's place, so it appears in the views that include Yellow, and
    // Yellow's own trace is left out there.
    const bool deltaMode = delta && (view == 0 || view == 2);
    const bool shown[3] = { view == 0 || view == 1 || view == 3, view == 0 || view == 1 || view == 4,
                            (view == 0 || view == 2) && ! delta };
    const int connected = m->connectedMask();
    g.setFont (juce::Font (9.5f));

    float lo, hi;
    bool logAxis;
    frequencyRange (lo, hi, logAxis);
    std::vector<float> grid;
    if (logAxis)
        grid = { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000 };
    else
    {
        // Aims at about six divisions and rounds the step to 1, 2 or 5 times a power of ten. For
        // 20 to 20000 Hz, rough is 3330, or 3.33 times 1000, so the step is 2000 and the first
        // line stands at 2000 Hz.
        const double rough = (hi - lo) / 6.0, p = std::pow (10.0, std::floor (std::log10 (rough)));
        const double step = rough / p < 2.0 ? p : rough / p < 5.0 ? 2.0 * p : 5.0 * p;
        for (double f = std::ceil (lo / step) * step; f <= hi && grid.size() < 64; f += step)
            grid.push_back ((float) f);
    }
    for (const float f : grid)
    {
        const float x = frequencyToX (f) + 2.0f;
        if (x < 4.0f || x > (float) W)
            continue;
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawVerticalLine ((int) x, 16.0f, B);
        if (labels)
        {
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.drawText (formatFrequency (f), (int) x + 2, (int) B - 12, 60, 11, juce::Justification::left, true);
        }
    }

    const float top = knobValue (P::pTop), range = knobValue (P::pRange);
    // Multiples of 12 dB from Top downwards: Top 5 starts at 0. With the difference alone on show
    // the height no longer stands for a level, so these lines are left out.
    if (! (view == 2 && delta))
        for (float L = std::floor (top / 12.0f) * 12.0f; L > top - range; L -= 12.0f)
        {
            const float y = levelToY (L);
            // The cast picks the overload counting 0 to 255, so 18 is about 7 % opaque; the float
            // overload used elsewhere takes 0 to 1.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 18));
            if (W > 0)
                g.fillRect (2, (int) y, W, 1);
            if (labels)
            {
                g.setColour (juce::Colours::white.withAlpha (0.4f));
                g.drawText (juce::String ((int) L) + " dB", (W + 2) - 46, (int) y, 44, 11, juce::Justification::right, true);
            }
        }
    if (deltaMode && W > 0)
    {
        g.setColour (inputColours[2].withAlpha (0.25f));
        g.fillRect (2, (int) ((float) H * 0.5f + 16.0f), W, 1);
    }

    for (int i = 0; i < 3; ++i)
    {
        // The trace of an unplugged input keeps its last levels, so the connection has to be
        // tested here.
        if (! shown[i] || (connected & (1 << i)) == 0)
            continue;
        const auto colour = inputColours[i];
        const auto& trace = traces[(size_t) i];
        const int n = (int) trace.size();
        if (bars)
        {
            // One bar for three columns, 2 pixels wide with a gap of 1, at the loudest of the
            // three so that no peak drops out; the last group may be shorter.
            for (int c = 0; c < n; c += 3)
            {
                float mx = nothing;
                for (int k = c; k < std::min (n, c + 3); ++k)
                    mx = std::max (mx, trace[(size_t) k]);
                if (mx <= -399.0f)
                    continue;
                const float y = levelToY (mx);
                g.setColour (colour.withAlpha ((juce::uint8) 140));
                g.fillRect ((float) c + 2.0f, y, 2.0f, B - y);
                g.setColour (colour);
                g.fillRect ((float) c + 2.0f, y, 2.0f, 1.5f);
            }
        }
        else if (reassign)
        {
            // Columns are drawn singly and not joined, because a line would suggest levels between
            // the partials.
            for (int c = 0; c < n; ++c)
            {
                if (! present (trace[(size_t) c]))
                    continue;
                const float y = levelToY (trace[(size_t) c]);
                g.setColour (colour.withAlpha (0.4f));
                g.fillRect ((float) c + 1.5f, y, 1.5f, B - y);
                g.setColour (colour);
                g.fillRect ((float) c + 1.0f, y - 0.5f, 2.5f, 2.0f);
            }
        }
        else
        {
            juce::Path line, area;
            bool inRun = false;
            float lastX = 0.0f;
            // Runs one step past the end, so a run reaching the last column is closed too. The
            // area goes down to the bottom at both ends of a run; the line does not, which keeps
            // the stroke free of vertical edges.
            for (int c = 0; c <= n; ++c)
            {
                const bool here = c < n && present (trace[(size_t) c]);
                if (here)
                {
                    const float x = (float) c + 2.0f, y = levelToY (trace[(size_t) c]);
                    if (! inRun)
                    {
                        line.startNewSubPath (x, y);
                        area.startNewSubPath (x, B);
                    }
                    else
                        line.lineTo (x, y);
                    area.lineTo (x, y);
                    lastX = x;
                    inRun = true;
                }
                else if (inRun)
                {
                    area.lineTo (lastX, B);
                    area.closeSubPath();
                    inRun = false;
                }
            }
            g.setColour (colour.withAlpha (0.16f));
            g.fillPath (area);
            g.setColour (colour.withAlpha (0.95f));
            g.strokePath (line, juce::PathStrokeType (1.4f));
        }
        if (knobValue (P::pHold) > 0.5f)
        {
            juce::Path path;
            bool inRun = false;
            const auto& envelope = envelopes[(size_t) i];
            for (int c = 0; c < (int) envelope.size(); ++c)
            {
                if (! present (envelope[(size_t) c]))
                {
                    inRun = false;
                    continue;
                }
                const float x = (float) c + 2.0f, y = levelToY (envelope[(size_t) c]);
                if (inRun)
                    path.lineTo (x, y);
                else
                    path.startNewSubPath (x, y);
                inRun = true;
            }
            g.setColour (colour.withAlpha ((juce::uint8) 115));
            g.strokePath (path, juce::PathStrokeType (0.8f));
        }
    }

    if (deltaMode && (connected & 3) == 3)
    {
        const float deltaRange = std::max (knobValue (P::pDeltaRange), 0.001f);
        // Cyan louder goes up, Pink louder goes down. With a range of 24 dB and a plot 262 high,
        // +12 dB gives 130.5 - 65.25 + 16 = 81.25.
        auto deltaToY = [&] (float d) {
            const float half = (float) (H - 1) / 2.0f;
            return juce::jlimit (0.0f, (float) std::max (H - 1, 0), half - d / deltaRange * half) + 16.0f;
        };
        const float centre = deltaToY (0.0f), floorLevel = top - range;
        const auto& cyan = traces[0];
        const auto& pink = traces[1];
        juce::Path path;
        bool inRun = false;
        for (int c = 0; c < (int) std::min (cyan.size(), pink.size()); ++c)
        {
            const float cv = cyan[(size_t) c], pv = pink[(size_t) c];
            // Where either level is at or under the bottom of the scale the curve breaks, as the
            // difference would only measure the distance to silence.
            if (! (cv > floorLevel && pv > floorLevel))
            {
                inRun = false;
                continue;
            }
            const float y = deltaToY (cv - pv);
            const auto louder = cv > pv ? inputColours[0] : inputColours[1];
            const float x = (float) c + 2.0f;
            if (bars)
            {
                g.setColour (louder.interpolatedWith (inputColours[2], 0.5f).withAlpha (0.22f));
                g.fillRect (x, std::min (centre, y), 1.0f, std::abs (y - centre));
                g.setColour (inputColours[2]);
                g.fillRect (x, y - 0.5f, 1.0f, 1.5f);
            }
            else
            {
                if (y != centre)
                {
                    g.setColour (louder.withAlpha (0.07f));
                    g.fillRect (x, std::min (centre, y), 1.0f, std::abs (y - centre));
                }
                if (inRun)
                    path.lineTo (x, y);
                else
                    path.startNewSubPath (x, y);
                inRun = true;
            }
        }
        if (! bars)
        {
            g.setColour (inputColours[2]);
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
    }

    const int lh = std::max (0, std::min (h, 14));
    int free = std::max (0, w - 12), x = 6;
    for (int i = 0; i < 3; ++i)
    {
        // Entries take their width from what is left, so a narrow card shortens the last ones
        // first. At 560 wide, 548 - 56 - 56 - 84 leaves 352 pixels for the frozen mark.
        const int s = std::min (free, i == 2 ? 84 : 56);
        free -= s;
        const bool lit = i == 2 && delta ? (connected & 3) == 3 : (connected & (1 << i)) != 0;
        g.setColour (lit ? inputColours[i] : inputColours[i].withAlpha (0.3f));
        const int swatch = std::min (s, 10);
        g.fillRect (x + (swatch - 8) / 2, (lh - 3) / 2, 8, 3);
        const char* name = i == 0 ? "Cyan" : i == 1 ? "Pink" : delta ? "Cyan - Pink" : "Yellow";
        g.drawText (name, x + swatch + 3, 0, std::max (0, s - swatch - 3), lh, juce::Justification::centredLeft, true);
        x += s;
    }
    if (knobValue (P::pFreeze) > 0.5f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 153));
        g.drawText ("FROZEN", x, 0, free, lh, juce::Justification::centredRight, true);
    }

    if (readoutVisible)
    {
        // The same limits as in readoutText, so the line stands at the frequency the text names.
        const float px = mouseX < 2.0f ? 2.0f : std::min ((float) W + 1.0f, mouseX);
        if (H > 0)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 140));
            g.fillRect ((int) px, 16, 1, H);
        }
        const auto text = readoutText();
        const juce::Font font (10.5f, juce::Font::bold);
        g.setFont (font);
        const int bw = std::min ((int) font.getStringWidthFloat (text) + 12, W - 4);
        // Centred on the line but pushed back inside the plot at either side; the inner maximum
        // keeps the upper limit from falling below the lower one.
        const int bx = juce::jlimit (2, 2 + std::max (0, W - bw), (int) px - bw / 2);
        // Normally 20; in a plot less than 21 high the 17 pixel box moves up to stay inside.
        const int by = std::min (20, 16 + std::max (0, H - 17));
        const juce::Rectangle<float> box ((float) bx, (float) by, (float) std::max (0, std::min (W, bw)),
                                          (float) std::min (17, H));
        g.setColour (juce::Colour (0xcc000000));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colours::white);
        g.drawText (text, box, juce::Justification::centred, true);
    }
}
} // namespace brimvale::spectral
