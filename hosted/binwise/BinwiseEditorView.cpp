// The display half of Binwise's editor: mappings, the spectrum view with its
// grids, traces, legend and readout, the drawable curves and their strokes,
// and the waterfall strip with its divider.

#include "engine/ReadableColour.h"
#include "hosted/binwise/BinwiseEditor.h"
#include "hosted/binwise/BinwiseTrace.h"

#include <cmath>

namespace brvl_binwise
{
namespace
{
using Editor = BinwiseAudioProcessorEditor;
// This is -80 dB as a linear magnitude. Traces and partials below it are not drawn, and a delta
// needs both of its inputs at or above it, though the drawn scale itself runs down to -90 dB.
constexpr float quiet = 0.0001f;

// Rounds to the nearest whole number, with halves going to the even neighbour in the default
// rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN and infinities give 0, and the clamp keeps the
// cast to int within range, since converting a float too large for an int is undefined.
int nearestEven (float v) noexcept
{
    if (! std::isfinite (v))
        return 0;
    return (int) std::nearbyint (juce::jlimit (-1.0e9f, 1.0e9f, v));
}

// The cast picks the byte overload of withAlpha, where 255 is opaque. The float overload would
// read the number as a fraction instead.
juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }
juce::Colour withAlphaFraction (juce::Colour c, float a)
{
    // Replaces the colour's alpha rather than scaling it, so a caller that wants to keep the
    // role's own transparency must multiply it in first. A fraction of 0.35 becomes byte 89.
    return c.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f));
}

// The division is on whole numbers, so this suits only the round frequencies of the grids: 2000
// gives "2k", but 1500 would give "1k".
juce::String frequencyLabel (int f) { return f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f); }

// Indexed by layer number, so the order must stay that of the layer constants. The names in
// legendLabels follow the same order.
const int layerRoles[] = { BinwiseAudioProcessor::main, BinwiseAudioProcessor::sidechain, BinwiseAudioProcessor::delta,
                           BinwiseAudioProcessor::morph, BinwiseAudioProcessor::output };
} // namespace

//==============================================================================
int Editor::viewWidth() const noexcept
{
    // The sidebar takes its width from the right edge. In a window narrower than the sidebar the
    // view is 0 wide, which is why code that divides by this width or builds an image from it
    // checks for less than 1 first.
    return sidebarVisible ? juce::jmax (getWidth() - sidebarWidth(), 0) : getWidth();
}

float Editor::spectrumHeight() const noexcept
{
    return waterfallVisible ? (float) juce::jmax (splitY(), 0) : (float) getHeight();
}

// Places a frequency on a logarithmic axis across the view. With limits of 20 and 20000 Hz and a
// width of 900, 200 Hz is one decade of three, so x is 300. Frequencies outside the limits give an
// x outside the view, which callers must cull. A result that is not finite becomes -1, so the same
// test drops it.
float Editor::freqToX (float f) const noexcept
{
    const float L = std::log10 (juce::jmax (1.0f, viewLowHz));
    const float R = std::log10 (juce::jmax (viewLowHz + 1.0f, viewHighHz)) - L;
    const float x = (std::log10 (juce::jmax (1.0f, f)) - L) / R * (float) viewWidth();
    return std::isfinite (x) ? x : -1.0f;
}

// Bins are spaced evenly from 0 Hz to Nyquist, so bin i stands at nyquist * i / (n - 1). Bin 0 is
// 0 Hz, which freqToX raises to 1 Hz; with a low limit above 1 Hz it therefore falls left of the
// view and is culled.
float Editor::binToX (int bin) const noexcept
{
    const int n = processor.numBins;
    if (n <= 1)
        return 0.0f;
    return freqToX (nyquist() * (float) bin / (float) (n - 1));
}

// The inverse of binToX, rounded to the nearest bin. With limits of 20 and 20000 Hz, a width of
// 900, 1025 bins and a Nyquist of 24000, x = 300 is 200 Hz, or 8.53 bins, and gives bin 9. An x
// outside the view is still accepted, as the result is clamped to a valid bin, so a stroke may
// leave the view.
int Editor::xToBin (float x) const noexcept
{
    const int n = processor.numBins;
    const float nyq = nyquist();
    const int VW = viewWidth();
    if (VW < 1 || nyq < 1.0f || n < 2)
        return 0;
    const float L = std::log10 (juce::jmax (1.0f, viewLowHz));
    const float R = std::log10 (juce::jmax (viewLowHz + 1.0f, viewHighHz)) - L;
    const float f = std::pow (10.0f, L + R * x / (float) VW);
    return juce::jlimit (0, n - 1, nearestEven (f * (float) (n - 1) / nyq));
}

// Snaps a frequency to its nearest bin, clamped to the last one. With 1025 bins and a Nyquist of
// 24000, 100 Hz is 4.27 bins and gives bin 4, which really stands at 93.75 Hz.
int Editor::frequencyToBin (float f) const noexcept
{
    const int n = processor.numBins;
    const float nyq = nyquist();
    if (n < 2 || nyq < 1.0f)
        return 0;
    return juce::jlimit (0, n - 1, nearestEven ((float) (n - 1) * f / nyq));
}

// Takes a linear magnitude, not decibels: 1 and above lie at the top, -90 dB and below at the
// bottom. A magnitude of 0.5 is about -6 dB and lies 6.7% of the way down. Values already in dB
// must be turned into a magnitude before they come here.
float Editor::levelToY (float m) const noexcept
{
    // `! (m > 0)` also takes NaN to the floor.
    const float dB = ! (m > 0.0f) ? -90.0f : juce::jlimit (-90.0f, 0.0f, 20.0f * std::log10 (m));
    return spectrumTop() + (dB / -90.0f) * spectrumHeight();
}

// Takes decibels, with 0 at mid-height and +30 and -30 at the top and bottom edges. +6 dB lies at
// 0.4 of the height. NaN goes to the centre line, as no difference.
float Editor::deltaToY (float d) const noexcept
{
    const float clamped = std::isnan (d) ? 0.0f : juce::jlimit (-30.0f, 30.0f, d);
    return spectrumTop() + (0.5f - clamped / 60.0f) * spectrumHeight();
}

// The scale of the main and side curves: decibels again, but with 60 to each edge instead of the
// delta's 30. +30 therefore lies a quarter of the way down.
float Editor::offsetToY (float v) const noexcept
{
    const float c = spectrumTop() + 0.5f * spectrumHeight();
    const float clamped = std::isnan (v) ? 0.0f : juce::jlimit (-60.0f, 60.0f, v);
    return c - (clamped / 60.0f) * (0.5f * spectrumHeight());
}

// Turns a pointer height back into a curve value, and must stay the inverse of the scale
// paintCurves draws with. Curves before drawGate hold signed offsets from -60 to 60, the others
// levels from -90 to 0. With the top at 0 and a height of 400, y = 100 means +30 for an offset
// curve and -22.5 for a level curve. Without any height the answer is the neutral value, 0 or -90.
float Editor::curveValueForY (int curve, float y) const noexcept
{
    const float top = spectrumTop(), h = spectrumHeight();
    if (h < 1.0f)
        return curve < drawGate ? 0.0f : -90.0f;
    if (curve < drawGate)
        return juce::jlimit (-60.0f, 60.0f, (top + 0.5f * h - y) / (0.5f * h) * 60.0f);
    return juce::jlimit (-90.0f, 0.0f, -(y - top) / h * 90.0f);
}

std::vector<int> Editor::gridFrequencies() const
{
    // The candidates must stay in ascending order, because the loop stops at the first one above
    // Nyquist. A Nyquist of 8000 leaves 20 to 5000 Hz.
    std::vector<int> lines;
    for (int f : { 20, 30, 50, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000, 20000 })
    {
        if ((float) f > nyquist())
            break;
        lines.push_back (f);
    }
    return lines;
}

//==============================================================================
void Editor::paint (juce::Graphics& g)
{
    const float s = uiScale;
    g.fillAll (roleColour (BinwiseAudioProcessor::bg));
    g.setFont (juce::Font (10.0f * s, juce::Font::plain));
    // The calls run from back to front: grids, markers and curves lie beneath the spectra, the
    // legend and readout above them. The waterfall and the sidebar come last and cover whatever
    // strays into their areas.
    paintGrids (g);
    if (processor.numBins >= 2 && nyquist() >= 1.0f)
        paintMarkers (g);
    if (processor.numBins >= 2)
        paintCurves (g);
    // With this on, a spectrum is drawn as separate partials, but only once peaks for that input
    // exist; until then its ordinary trace stands in.
    const bool reassign = rawParameter ("reassign") >= 0.5f;
    if (layerVisible[sideLayer])
    {
        if (reassign && hasSidePeaks)
            paintPartials (g, true, 0.7f);
        else
            paintSpectrumTrace (g, sideLayer, 0.7f);
    }
    if (layerVisible[mainLayer])
    {
        if (reassign && hasMainPeaks)
            paintPartials (g, false, 0.85f);
        else
            paintSpectrumTrace (g, mainLayer, 0.85f);
    }
    if (layerVisible[deltaLayer])
        paintDelta (g);
    // At a morph amount of 0 the layer is left out even if visible. The legend, the readout and
    // the waterfall's bin mode apply the same condition, so change them together.
    if (layerVisible[morphLayer] && rawParameter ("morph") > 0.0f)
        paintLevelTrace (g, morphLayer);
    if (layerVisible[outputLayer])
        paintLevelTrace (g, outputLayer);
    paintLegend (g);
    paintHover (g);
    if (waterfallVisible)
        paintWaterfall (g);
    if (sidebarVisible)
    {
        const int W = getWidth(), H = getHeight();
        // Capped at the window width, matching viewWidth, which is 0 in that case.
        const int SWd = juce::jmin (W, sidebarWidth());
        const auto sidebar = roleColour (BinwiseAudioProcessor::sidebar);
        g.setColour (sidebar);
        g.fillRect (W - SWd, 0, SWd, H);
        // The one-pixel edge is the sidebar colour with each channel divided by 1.4, so it stays a
        // darker tone of whatever colour the role has.
        const float k = 1.0f / 1.4f;
        g.setColour (juce::Colour ((juce::uint8) (int) ((float) sidebar.getRed() * k),
                                   (juce::uint8) (int) ((float) sidebar.getGreen() * k),
                                   (juce::uint8) (int) ((float) sidebar.getBlue() * k), sidebar.getAlpha()));
        g.fillRect (W - SWd, 0, 1, H);
    }
}

// The level labels stand at the view's left edge, where the 20 Hz line may
// run; there they start just right of it rather than be cut by it, and the
// legend beside them moves with them.
int Editor::levelLabelX() const noexcept
{
    // Takes the same route through the nearest bin as paintGrids, so it tests where the line is
    // really drawn. A line at x = 10 moves the labels to 13; one left of the view, or at 44 and
    // beyond, leaves them at 4.
    const float x20 = binToX (frequencyToBin (20.0f));
    return x20 >= 0.0f && x20 < 44.0f ? juce::jmax (4, (int) x20 + 3) : 4;
}

void Editor::paintGrids (juce::Graphics& g)
{
    const int VW = viewWidth();
    const float top = spectrumTop(), bottom = spectrumBottom();
    const auto grid = roleColour (BinwiseAudioProcessor::grid), text = roleColour (BinwiseAudioProcessor::text);
    const int labelX = levelLabelX();
    for (int f : gridFrequencies())
    {
        // Lines stand at the nearest bin, not at the exact frequency, so they agree with the
        // traces, whose points also stand at bins. At low frequencies the shift can be several
        // hertz.
        const float x = binToX (frequencyToBin ((float) f));
        if (! (x >= 0.0f && x <= (float) VW))
            continue;
        // The decades and 20 Hz get a stronger line and a label; the rest stay faint and unnamed.
        const bool major = f == 20 || f == 100 || f == 1000 || f == 10000;
        g.setColour (withAlphaFraction (grid, major ? 0.5f : 0.2f));
        g.fillRect ((float) (int) x, top, 1.0f, bottom - top);
        if (major)
        {
            g.setColour (withAlphaByte (text, 0xCC));
            g.drawText (frequencyLabel (f), (int) x + 2, (int) bottom - 16, 40, 14, juce::Justification::centredLeft);
        }
    }
    for (int dB : { -6, -12, -24, -48, -72 })
    {
        // Converted to a magnitude so that the line passes through the same mapping as the traces:
        // -6 dB comes out at 6/90 of the height.
        const float y = levelToY (std::pow (10.0f, (float) dB / 20.0f));
        if (y < top || y > bottom)
            continue;
        g.setColour (withAlphaByte (grid, 0x40));
        g.fillRect (0.0f, (float) (int) y, (float) VW, 1.0f);
        g.setColour (withAlphaByte (text, 0xB2));
        g.drawText (juce::String (dB) + " dB", labelX, (int) y - 12, 50, 12, juce::Justification::centredLeft);
    }
    // What follows is the delta's own scale, centred on mid-height and unrelated to the level
    // lines above, so it is drawn only with that layer.
    if (! layerVisible[deltaLayer])
        return;
    const int centre = (int) (top + 0.5f * spectrumHeight());
    g.setColour (withAlphaByte (grid, 0x8C));
    g.fillRect (0, centre, VW, 1);
    g.setColour (withAlphaByte (text, 0xB2));
    g.drawText ("0 dB", labelX, centre - 12, 50, 12, juce::Justification::centredLeft);
    for (int value : { 6, 12, 24 })
        for (int sign : { -1, 1 })
        {
            // +24 dB lies at 0.1 of the height and -24 dB at 0.9.
            const float y = deltaToY ((float) (sign * value));
            if (y < top || y > bottom)
                continue;
            g.setColour (withAlphaByte (grid, 0x2E));
            g.fillRect (0, (int) y, VW, 1);
            g.setColour (withAlphaByte (text, 0x80));
            g.drawText ((sign < 0 ? "-" : "+") + juce::String (value) + " dB", labelX, (int) y - 12, 55, 12,
                        juce::Justification::centredLeft);
        }
}

// Builds one bar per bin in view, from its level down to the bottom. Each bar stops a pixel short
// of the next bin, so bins at x = 100 and 110 give a bar 9 wide; where bins crowd closer, the
// width stays at 1. The last bin has no neighbour and is also 1 wide. `values` must hold at least
// n entries.
juce::RectangleList<float> Editor::levelBars (const float* values, int n) const
{
    const float top = spectrumTop(), bottom = spectrumBottom(), VW = (float) viewWidth();
    juce::RectangleList<float> bars;
    for (int i = 0; i < n; ++i)
    {
        const float x = binToX (i);
        if (! (x >= 0.0f && x <= VW))
            continue;
        const float y = juce::jlimit (top, bottom, levelToY (values[i]));
        const float next = i + 1 < n ? binToX (i + 1) : x + 1.0f;
        // A level on the floor has no height and adds no bar.
        if (bottom - y > 0.0f)
            bars.addWithoutMerging ({ x, y, juce::jmax (next - x - 1.0f, 1.0f), bottom - y });
    }
    return bars;
}

// Joins neighbouring audible bins into runs. A bin that is out of view, below `quiet` or NaN ends
// the run, so silence leaves a gap instead of a line along the floor.
TraceBuilder Editor::levelTrace (const float* values, int n) const
{
    const float top = spectrumTop(), bottom = spectrumBottom(), VW = (float) viewWidth();
    TraceBuilder trace (bottom);
    for (int i = 0; i < n; ++i)
    {
        const float x = binToX (i);
        if (x >= 0.0f && x <= VW && values[i] >= quiet)
            trace.add (x, juce::jlimit (top, bottom, levelToY (values[i])));
        else
            trace.endRun();
    }
    // The last run has no quiet bin after it to end it, so it is ended here.
    trace.endRun();
    return trace;
}

void Editor::paintSpectrumTrace (juce::Graphics& g, int layer, float weight)
{
    const float* values = shown (layer);
    const auto colour = roleColour (layerRoles[layer]);
    // The role's own alpha is multiplied in here because withAlphaFraction replaces it. An opaque
    // colour at weight 0.7 gives a line at 0.7 and a fill at 0.245.
    const float a = colour.getFloatAlpha() * weight;
    // Reads stop at `bins` entries however many the processor reports.
    const int n = juce::jlimit (0, bins, processor.numBins);
    if (! interpolateTraces)
    {
        g.setColour (withAlphaFraction (colour, a * 0.35f));
        g.fillRectList (levelBars (values, n));
        return;
    }
    const auto trace = levelTrace (values, n);
    g.setColour (withAlphaFraction (colour, a * 0.35f));
    g.fillPath (trace.fill);
    g.setColour (withAlphaFraction (colour, a));
    g.strokePath (trace.stroke,
                  juce::PathStrokeType (1.5f * uiScale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Draws each peak as a stem at its own frequency, through freqToX rather than a bin, so partials
// can stand between bins. A faint body reaches to the bottom and a stronger cap marks the level.
void Editor::paintPartials (juce::Graphics& g, bool side, float weight)
{
    const auto& fs = side ? sidePeakFrequencies : mainPeakFrequencies;
    const auto& ms = side ? sidePeakMagnitudes : mainPeakMagnitudes;
    const auto colour = roleColour (side ? BinwiseAudioProcessor::sidechain : BinwiseAudioProcessor::main);
    const float a = colour.getFloatAlpha() * weight;
    const float top = spectrumTop(), bottom = spectrumBottom(), VW = (float) viewWidth();
    const float w = juce::jmax (1.5f * uiScale, 1.0f);
    juce::RectangleList<float> stems, caps;
    // Frequencies and magnitudes are paired by index; if the lists differ in length, the unpaired
    // tail is ignored.
    const size_t count = juce::jmin (fs.size(), ms.size());
    for (size_t i = 0; i < count; ++i)
    {
        const float x = freqToX (fs[i]);
        if (! (x >= 0.0f && x <= VW) || ! (ms[i] >= quiet))
            continue;
        const float y = juce::jlimit (top, bottom, levelToY (ms[i]));
        if (bottom - y <= 0.0f)
            continue;
        stems.addWithoutMerging ({ x - w / 2.0f, y, w, bottom - y });
        // The cap is cut to the stem's height, so a very short stem does not spill below the
        // bottom.
        caps.addWithoutMerging ({ x - w / 2.0f, y, w, juce::jmin (bottom - y, 2.0f * uiScale) });
    }
    g.setColour (withAlphaFraction (colour, a * 0.35f));
    g.fillRectList (stems);
    g.setColour (withAlphaFraction (colour, a));
    g.fillRectList (caps);
}

// A difference between two near-silent inputs says little, so both must reach `quiet`; NaN on
// either side fails as well. The bin must already be within range.
bool Editor::deltaDrawable (int bin) const noexcept
{
    return shown (mainLayer)[bin] >= quiet && shown (sideLayer)[bin] >= quiet;
}

Editor::DeltaBars Editor::deltaBars (int n) const
{
    const float* values = shown (deltaLayer);
    const float top = spectrumTop(), bottom = spectrumBottom(), VW = (float) viewWidth();
    const float c = top + 0.5f * spectrumHeight();
    DeltaBars bars;
    for (int i = 0; i < n; ++i)
    {
        const float x = binToX (i);
        if (! (x >= 0.0f && x <= VW) || ! deltaDrawable (i))
            continue;
        const float y = juce::jlimit (top, bottom, deltaToY (values[i]));
        // Bars under a pixel tall are skipped. At a height of 400 a pixel is 0.15 dB, so
        // near-equal inputs leave the centre line bare.
        if (std::abs (c - y) < 1.0f)
            continue;
        const float next = i + 1 < n ? binToX (i + 1) : x + 1.0f;
        const float width = juce::jmax (next - x - 1.0f, 1.0f);
        // The body spans from the centre to the value in either direction: the smaller y is its
        // top, so a positive delta rises from the centre and a negative one hangs from it.
        bars.bodies.addWithoutMerging ({ x, juce::jmin (c, y), width, std::abs (c - y) });
        bars.caps.addWithoutMerging ({ x, y, width, 1.5f * uiScale });
    }
    return bars;
}

// Like levelTrace, but based on the centre line, and broken wherever either input is too quiet for
// deltaDrawable.
TraceBuilder Editor::deltaTrace (int n) const
{
    const float* values = shown (deltaLayer);
    const float top = spectrumTop(), bottom = spectrumBottom(), VW = (float) viewWidth();
    TraceBuilder trace (top + 0.5f * spectrumHeight());
    for (int i = 0; i < n; ++i)
    {
        const float x = binToX (i);
        if (x >= 0.0f && x <= VW && deltaDrawable (i))
            trace.add (x, juce::jlimit (top, bottom, deltaToY (values[i])));
        else
            trace.endRun();
    }
    trace.endRun();
    return trace;
}

void Editor::paintDelta (juce::Graphics& g)
{
    const int n = juce::jlimit (0, bins, processor.numBins);
    if (n < 2)
        return;
    const auto colour = roleColour (BinwiseAudioProcessor::delta);
    if (! interpolateTraces)
    {
        const auto bars = deltaBars (n);
        // The delta uses fixed alphas, so unlike the other layers it ignores any transparency in
        // its role colour.
        g.setColour (withAlphaFraction (colour, 0.18f));
        g.fillRectList (bars.bodies);
        g.setColour (withAlphaFraction (colour, 0.9f));
        g.fillRectList (bars.caps);
        return;
    }
    const auto trace = deltaTrace (n);
    g.setColour (withAlphaFraction (colour, 0.9f));
    g.strokePath (trace.stroke,
                  juce::PathStrokeType (2.0f * uiScale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (withAlphaFraction (colour, 0.18f));
    g.fillPath (trace.fill);
}

// Serves the morph and output layers. It shares its bars and runs with paintSpectrumTrace but
// takes no weight, and its line is thicker, with rounded joins, to stand out from the inputs.
void Editor::paintLevelTrace (juce::Graphics& g, int layer)
{
    const int n = juce::jlimit (0, bins, processor.numBins);
    if (n < 2)
        return;
    const float* values = shown (layer);
    const auto colour = roleColour (layerRoles[layer]);
    const float a = colour.getFloatAlpha();
    if (! interpolateTraces)
    {
        g.setColour (withAlphaFraction (colour, a * 0.3f));
        g.fillRectList (levelBars (values, n));
        return;
    }
    const auto trace = levelTrace (values, n);
    g.setColour (withAlphaFraction (colour, a * 0.3f));
    g.fillPath (trace.fill);
    g.setColour (withAlphaFraction (colour, a * 0.95f));
    g.strokePath (trace.stroke,
                  juce::PathStrokeType (2.0f * uiScale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Lists the layers on show. If `layers` is given, it gets the layer number of each label at the
// same index; the caller needs it because hidden layers make a row's index differ from its layer
// number. A morph of 0.5 reads "Morph (50%)".
juce::StringArray Editor::legendLabels (juce::Array<int>* layers) const
{
    juce::StringArray labels;
    const float morph = rawParameter ("morph");
    const char* names[] = { "Main", "Sidechain", "Delta", "Morph", "Output" };
    for (int i = 0; i < numLayers; ++i)
    {
        if (! layerVisible[(size_t) i] || (i == morphLayer && ! (morph > 0.0f)))
            continue;
        juce::String label = i == morphLayer ? "Morph (" + juce::String (juce::roundToInt (morph * 100.0f)) + "%)"
                                             : juce::String (names[i]);
        if (layerFrozen[(size_t) i])
            label << " [frozen]";
        labels.add (label);
        if (layers != nullptr)
            layers->add (i);
    }
    return labels;
}

void Editor::paintLegend (juce::Graphics& g)
{
    const float s = uiScale;
    g.setFont (juce::Font (11.0f * s, juce::Font::plain));
    // Right of the level labels (50 wide) and below the range markers' two
    // labels (down to 28 s + 6 under the top), which the legend would
    // otherwise be drawn over.
    const float x = (float) (levelLabelX() + 50) + 4.0f * s;
    float y = spectrumTop() + 28.0f * s + 6.0f + 8.0f * s;
    juce::Array<int> layers;
    const auto labels = legendLabels (&layers);
    for (int k = 0; k < labels.size(); ++k)
    {
        g.setColour (roleColour (layerRoles[layers[k]]));
        g.fillRect (x, y + 2.0f * s, 12.0f * s, 8.0f * s);
        g.setColour (roleColour (BinwiseAudioProcessor::text));
        g.drawText (labels[k], (int) x + (int) (16.0f * s), (int) y, (int) (160.0f * s), (int) (12.0f * s),
                    juce::Justification::centredLeft);
        y += 16.0f * s;
    }
}

// Describes the bin under the pointer, or returns an empty string when there is nothing to show; a
// hoverX of -1 is how the mouse handlers ask for that. It reads liveSpectra directly, not through
// shown() as the traces do.
juce::String Editor::hoverReadout() const
{
    const int VW = viewWidth();
    const int n = processor.numBins;
    if (! (hoverX >= 0.0f && hoverX <= (float) VW) || n < 2 || nyquist() < 1.0f)
        return {};
    // xToBin is limited by the processor's bin count, so the index is also held below `bins`, the
    // limit used for reading spectra.
    const int bin = juce::jlimit (0, juce::jmin (n, bins) - 1, xToBin (hoverX));
    const float f = nyquist() * (float) bin / (float) (n - 1);
    // The readout is not bound to the drawn scale: a magnitude of 0.00001 reads -100.0 dB though
    // the trace stops at -90. Zero has no logarithm and reads -144.
    auto level = [] (float v) { return v > 0.0f ? 20.0f * std::log10 (v) : -144.0f; };
    auto live = [this, bin] (int layer) { return liveSpectra[(size_t) layer][(size_t) bin]; };
    juce::String text = f >= 1000.0f ? juce::String (f / 1000.0f, 2) + " kHz" : juce::String ((int) f) + " Hz";
    const float mainLevel = level (live (mainLayer)), sideLevel = level (live (sideLayer));
    text << "  Main: " << juce::String (mainLevel, 1) << " dB  Side: " << juce::String (sideLevel, 1) << " dB";
    if (layerVisible[deltaLayer] && live (mainLayer) > quiet && live (sideLayer) > quiet)
    {
        // Worked out from the two live levels rather than read from the delta layer: main at -12
        // dB and side at -18 dB give +6.0 dB.
        const float d = mainLevel - sideLevel;
        text << "  ?: " << (d >= 0.0f ? "+" : "") << juce::String (d, 1) << " dB";
    }
    if (layerVisible[morphLayer] && rawParameter ("morph") > 0.0f)
        text << "  Morph: " << juce::String (level (live (morphLayer)), 1) << " dB";
    if (layerVisible[outputLayer])
        text << "  Out: " << juce::String (level (live (outputLayer)), 1) << " dB";
    return text;
}

void Editor::paintHover (juce::Graphics& g)
{
    const auto text = hoverReadout();
    if (text.isEmpty())
        return;
    const int VW = viewWidth();
    const float s = uiScale, top = spectrumTop(), bottom = spectrumBottom();
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.fillRect ((float) (int) hoverX, top, 1.0f, bottom - top);
    g.setColour (roleColour (BinwiseAudioProcessor::text));
    g.setFont (juce::Font (11.0f * s, juce::Font::plain));
    g.drawText (text, (int) (8.0f * s), (int) bottom - (int) (4.0f * s) - (int) (18.0f * s), VW - (int) (16.0f * s),
                (int) (18.0f * s), juce::Justification::centred);
}

//==============================================================================
void Editor::paintMarkers (juce::Graphics& g)
{
    // Draws the start and end lines of the gate and enhance ranges. Whatever their ids suggest,
    // the parameter values pass through frequencyToBin, so they are taken as hertz here.
    const float top = spectrumTop(), bottom = spectrumBottom(), s = uiScale;
    const int VW = viewWidth();
    g.setFont (juce::Font (11.0f * s, juce::Font::plain));
    struct Marker
    {
        const char *start, *end, *enable, *label;
        juce::uint32 rgb;
        int labelY;
    };
    // The second label starts below the first, so two ranges starting at the same place keep both
    // names legible: at scale 1 the rows run from 4 to 18 and from 20 to 34. paintLegend counts on
    // this depth.
    const Marker markers[] = { { "gateBinStart", "gateBinEnd", "gateEnable", "Gate", 0xdd4444, 4 },
                               { "enhanceBinStart", "enhanceBinEnd", "enhanceEnable", "Enhance", 0x44aa66,
                                 (int) (14.0f * s) + 6 } };
    for (const auto& m : markers)
    {
        const bool on = rawParameter (m.enable) >= 0.5f;
        const auto colour = juce::Colour (0xff000000 | m.rgb).withAlpha (on ? 0.8f : 0.3f);
        // A marker's name in the line's colour is faint on the view, and off
        // at the line's alpha of 0.3 no colour reads: on, its hue as strong
        // and light as its small letters need; off, a lighter tone of its hue
        // kept see-through at 0.6, paler than on.
        const auto ground = roleColour (BinwiseAudioProcessor::bg);
        const auto ink = on ? ::brimvale::readableTextOn (colour, ground)
                            : ::brimvale::readableTextOn (
                                juce::Colour (0xff000000 | m.rgb).withLightness (0.7f).withAlpha (0.6f), ground, false);
        // When both ends of a range fall in one pixel column, the end line is skipped; drawn
        // twice, the see-through line would come out stronger and its name doubled.
        const int startColumn = (int) binToX (frequencyToBin (rawParameter (m.start)));
        for (const char* id : { m.start, m.end })
        {
            const float x = binToX (frequencyToBin (rawParameter (id)));
            if (! (x >= 0.0f && x <= (float) VW) || (id == m.end && (int) x == startColumn))
                continue;
            g.setColour (colour);
            g.fillRect ((float) (int) x, top, 1.0f, bottom - top);
            // A label with no room right of its line inside the view goes to
            // its left, instead of under the sidebar.
            g.setColour (ink);
            const int labelWidth = (int) (52.0f * s);
            // At scale 1 in a view 900 wide, a line at 846 still has its label on the right, as
            // 846 + 2 + 52 is 900; from 847 on it moves to the left.
            if ((int) x + 2 + labelWidth <= VW)
                g.drawText (m.label, (int) x + 2, (int) top + m.labelY, labelWidth, (int) (14.0f * s),
                            juce::Justification::centredLeft);
            else
                g.drawText (m.label, (int) x - 2 - labelWidth, (int) top + m.labelY, labelWidth, (int) (14.0f * s),
                            juce::Justification::centredRight);
        }
    }
}

void Editor::paintCurves (juce::Graphics& g)
{
    const float top = spectrumTop(), bottom = spectrumBottom(), VW = (float) viewWidth();
    const float c = top + 0.5f * spectrumHeight();
    // A faint line at mid-height, the zero of the two offset curves.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
    g.fillRect (0.0f, (float) (int) c, VW, 1.0f);
    const int n = juce::jlimit (0, bins, processor.numBins);
    const bool attenuate = rawParameter ("enhanceAttenuate") >= 0.5f;
    auto drawOne = [&] (int curve) {
        const bool selected = curve == currentDrawCurve;
        const bool offset = curve < drawGate;
        // The base is where a curve's fill closes: the centre for offsets, the bottom for levels.
        // With attenuation on, the enhance curve is filled from the top instead.
        const float base = offset ? c : (curve == drawEnhance && attenuate ? top : bottom);
        TraceBuilder trace (base);
        const auto& values = curveCopies[(size_t) curve];
        // Unlike levelTrace, no bin in view breaks the run, since a curve has a value everywhere,
        // even at its floor.
        for (int i = 0; i < n; ++i)
        {
            const float x = binToX (i);
            if (! (x >= 0.0f && x <= VW))
                continue;
            const float v = values[(size_t) i];
            // Level curves hold decibels, and levelToY wants a magnitude, so they are converted
            // first.
            const float y = offset ? offsetToY (v) : levelToY (std::pow (10.0f, v / 20.0f));
            trace.add (x, juce::jlimit (top, bottom, y));
        }
        trace.endRun();
        if (trace.points == 0)
            return;
        // The fill closes along the base under the first and the last bin,
        // wherever they lie, so the area reaches both ends of the axis.
        juce::Path fill (trace.stroke);
        fill.lineTo (binToX (n - 1), base);
        fill.lineTo (binToX (0), base);
        fill.closeSubPath();
        const juce::Colour colour = curve == drawMain   ? roleColour (BinwiseAudioProcessor::main)
                                    : curve == drawSide ? roleColour (BinwiseAudioProcessor::sidechain)
                                    : curve == drawGate ? juce::Colour (0xffdd4444)
                                                        : juce::Colour (0xff44aa66);
        const float fillAlpha = offset ? (selected ? 0.12f : 0.07f) : (selected ? 0.14f : 0.08f);
        const float strokeAlpha = offset ? (selected ? 0.85f : 0.45f) : (selected ? 0.9f : 0.5f);
        const float thickness = (selected ? 2.0f : (offset ? 1.2f : 1.4f)) * uiScale;
        g.setColour (withAlphaFraction (colour, fillAlpha));
        g.fillPath (fill);
        g.setColour (withAlphaFraction (colour, strokeAlpha));
        g.strokePath (trace.stroke,
                      juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    // The selected curve is left for last so that it lies over the others. currentDrawCurve must
    // be one of the four, because it also indexes curveCopies.
    for (int curve = 0; curve < 4; ++curve)
        if (curve != currentDrawCurve)
            drawOne (curve);
    drawOne (currentDrawCurve);
}

// Turns a pointer movement into a range of bins with a value at each end and hands it to the
// processor for the selected curve. When the pointer moves leftwards a is greater than b, and the
// pair is passed on in that order, so the setters must accept either.
void Editor::strokeTo (juce::Point<float> from, juce::Point<float> to)
{
    const int a = xToBin (from.x), b = xToBin (to.x);
    const float va = curveValueForY (currentDrawCurve, from.y), vb = curveValueForY (currentDrawCurve, to.y);
    switch (currentDrawCurve)
    {
        case drawMain: processor.setMainCurveRange (a, b, va, vb); break;
        case drawSide: processor.setSideCurveRange (a, b, va, vb); break;
        case drawGate: processor.setGateCurveRange (a, b, va, vb); break;
        default: processor.setEnhanceCurveRange (a, b, va, vb); break;
    }
}

//==============================================================================
bool Editor::onDivider (juce::Point<float> p) const noexcept
{
    // The grab band reaches 4 pixels to each side of the split, much wider than the drawn line,
    // and stops at the sidebar.
    return waterfallVisible && std::abs (p.y - (float) splitY()) <= 4.0f && p.x >= 0.0f && p.x <= (float) viewWidth();
}

void Editor::mouseMove (const juce::MouseEvent& e)
{
    if (onDivider (e.position))
    {
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        // Over the divider the readout gives way; -1 fails the range test in hoverReadout.
        hoverX = -1.0f;
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        hoverX = e.position.x;
    }
    repaint();
}

void Editor::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hoverX = -1.0f;
    repaint();
}

void Editor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Tested before drawing, because the grab band overlaps the lowest pixels of the spectrum and
    // a press there would otherwise change a curve.
    if (onDivider (p))
    {
        draggingDivider = true;
        return;
    }
    const float top = spectrumTop(), h = spectrumHeight();
    if (viewWidth() < 1 || nyquist() < 1.0f || h < 1.0f)
        return;
    if (p.x >= 0.0f && p.x < (float) viewWidth() && p.y >= top && p.y < top + h)
    {
        drawing = true;
        lastDrawPoint = p;
        // A stroke from a point to itself, so that a click without a drag already sets the curve
        // there.
        strokeTo (p, p);
    }
}

void Editor::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingDivider)
    {
        const float H = (float) getHeight();
        // The spectrum keeps between 20% and 85% of the height, so neither part can be dragged
        // away: at a height of 1000, a pointer at 900 gives 0.85.
        if (H > 0.0f)
            spectrumShare = juce::jlimit (0.2f, 0.85f, e.position.y / H);
        // The image no longer fits the strip's new height, so its history is dropped.
        // paintWaterfall fills the strip with the background until the next column creates a new
        // image.
        waterfallImage = {};
        repaint (0, 0, viewWidth(), getHeight());
        return;
    }
    if (! drawing || viewWidth() < 1 || nyquist() < 1.0f)
        return;
    // Each movement is joined to the last point, so a fast drag leaves no untouched bins between
    // events. The stored point must be updated only after the stroke.
    strokeTo (lastDrawPoint, e.position);
    lastDrawPoint = e.position;
}

void Editor::mouseUp (const juce::MouseEvent&)
{
    draggingDivider = false;
    drawing = false;
}

//==============================================================================
void Editor::pushWaterfallColumn()
{
    // Scrolls the picture one pixel left and writes the current spectra into the freed column at
    // the right edge. Older columns are never redrawn, so a change of layer, colour or view limits
    // shows only from the next column on.
    const int u = viewWidth(), v = juce::jmax (getHeight() - splitY(), 0);
    if (u < 1 || v < 1)
        return;
    // Any change of size starts a new, transparent image and loses the history.
    if (! waterfallImage.isValid() || waterfallImage.getWidth() != u || waterfallImage.getHeight() != v)
        waterfallImage = juce::Image (juce::Image::ARGB, u, v, true);
    // Moves everything but the oldest column one pixel left. It must come before the last column
    // is written, and an image one pixel wide has nothing to move.
    if (u > 1)
        waterfallImage.moveImageSection (0, 0, 1, 0, u - 1, v);

    std::array<juce::Colour, numLayers> colours;
    for (int i = 0; i < numLayers; ++i)
        colours[(size_t) i] = roleColour (layerRoles[i]);
    // Covers only the last column, so its x is always 0. Opened for writing only, it promises
    // nothing about the old pixels; both modes below therefore write every row, even the empty
    // ones.
    const juce::Image::BitmapData pixels (waterfallImage, u - 1, 0, 1, v, juce::Image::BitmapData::writeOnly);
    // Mixes the layers of one pixel by adding their colours, each scaled by its intensity. The
    // strongest single intensity is kept apart, to set the pixel's alpha.
    struct Sum
    {
        float r = 0, g = 0, b = 0, peak = 0;
        void add (juce::Colour c, float intensity)
        {
            r += c.getFloatRed() * intensity;
            g += c.getFloatGreen() * intensity;
            b += c.getFloatBlue() * intensity;
            peak = juce::jmax (peak, intensity);
        }
        void addLevel (juce::Colour c, float m)
        {
            // Maps -80 dB to 0 and 0 dB to 1, then squares it below to hold quiet sound back: -40
            // dB is 0.5 and ends at 0.25. Zero and NaN fail the comparison and count as silence.
            const float dB = m > 1.0e-9f ? 20.0f * std::log10 (m) : -90.0f;
            const float level = juce::jlimit (0.0f, 1.0f, (dB + 80.0f) / 80.0f);
            add (c, level * level * c.getFloatAlpha());
        }
    };
    auto write = [&] (int row, const Sum& sum) {
        auto byte = [] (float x) { return (juce::uint8) (int) (juce::jlimit (0.0f, 1.0f, x) * 255.0f); };
        auto* p = pixels.getPixelPointer (0, row);
        p[0] = byte (sum.b);
        p[1] = byte (sum.g);
        p[2] = byte (sum.r);
        // Alpha is twice the strongest intensity, so a pixel is opaque from 0.5 up; at 0.25 the
        // byte is 127.
        p[3] = byte (2.0f * sum.peak);
    };

    if (rawParameter ("reassign") < 0.5f)
    {
        const float L = std::log10 (juce::jmax (1.0f, viewLowHz));
        const float R = std::log10 (juce::jmax (viewLowHz + 1.0f, viewHighHz)) - L;
        const bool morphOn = rawParameter ("morph") > 0.0f;
        for (int r = 0; r < v; ++r)
        {
            // Row 0 is the top and holds the upper view limit. With 301 rows and limits of 20 and
            // 20000 Hz, row 100 is a third of the way down, or 2000 Hz. A single row takes the
            // upper limit and avoids dividing by zero.
            const float share = v > 1 ? (float) r / (float) (v - 1) : 0.0f;
            const float f = std::pow (10.0f, (1.0f - share) * R + L);
            const int bin = juce::jlimit (0, bins - 1, frequencyToBin (f));
            Sum sum;
            for (int layer : { (int) mainLayer, (int) sideLayer, (int) morphLayer, (int) outputLayer })
                if (layerVisible[(size_t) layer] && (layer != morphLayer || morphOn))
                    sum.addLevel (colours[(size_t) layer], shown (layer)[bin]);
            if (layerVisible[deltaLayer])
            {
                const float d = shown (deltaLayer)[bin];
                // Only the size of the difference counts here, not its sign: +15 and -15 dB both
                // give 0.5, and 30 or more gives full intensity.
                const float amount = std::isnan (d) ? 0.0f : juce::jlimit (0.0f, 1.0f, std::abs (d) / 30.0f);
                sum.add (colours[deltaLayer], amount * colours[deltaLayer].getFloatAlpha());
            }
            write (r, sum);
        }
        return;
    }

    // Partial mode: each row keeps the loudest partial that lands on it.
    // Equal or crossed view limits leave no span to place partials in.
    std::vector<float>* lists[2][2] = { { &mainPeakFrequencies, &mainPeakMagnitudes },
                                        { &sidePeakFrequencies, &sidePeakMagnitudes } };
    const bool have[2] = { layerVisible[mainLayer] && hasMainPeaks, layerVisible[sideLayer] && hasSidePeaks };
    const bool span = viewHighHz > viewLowHz && viewLowHz > 0.0f;
    const float lowLog = span ? std::log2 (viewLowHz) : 0.0f;
    const float range = span ? std::log2 (viewHighHz) - lowLog : 1.0f;
    // The same logarithmic axis as in bin mode; the base of the logarithm cancels out. The
    // frequency must be above 0, which the caller's limit test sees to, and the inner clamp keeps
    // the cast to int in range.
    auto rowOf = [&] (float f) {
        const float position = (1.0f - (std::log2 (f) - lowLog) / range) * (float) (v - 1);
        return juce::jlimit (0, v - 1, (int) juce::jlimit (-1.0e6f, 1.0e6f, position));
    };
    auto& rowPeaks = waterfallRowPeaks;
    for (int k = 0; k < 2; ++k)
    {
        // Both lists are reset to v zeros even when an input has no peaks, because the loop that
        // writes the rows reads both of them. As a member, the buffer can be reused from one
        // column to the next.
        rowPeaks[(size_t) k].assign ((size_t) v, 0.0f);
        if (! have[k] || ! span)
            continue;
        const auto& fs = *lists[k][0];
        const auto& ms = *lists[k][1];
        for (size_t i = 0; i < juce::jmin (fs.size(), ms.size()); ++i)
            if (fs[i] >= viewLowHz && fs[i] <= viewHighHz)
            {
                auto& peak = rowPeaks[(size_t) k][(size_t) rowOf (fs[i])];
                peak = juce::jmax (peak, ms[i]);
            }
    }
    for (int r = 0; r < v; ++r)
    {
        Sum sum;
        if (rowPeaks[0][(size_t) r] > 0.0f)
            sum.addLevel (colours[mainLayer], rowPeaks[0][(size_t) r]);
        if (rowPeaks[1][(size_t) r] > 0.0f)
            sum.addLevel (colours[sideLayer], rowPeaks[1][(size_t) r]);
        // Written even without a partial, as a transparent pixel, since the scroll leaves the
        // previous column's content in place here.
        write (r, sum);
    }
}

void Editor::paintWaterfall (juce::Graphics& g)
{
    const int VW = viewWidth(), S = splitY(), H = getHeight(), WH = juce::jmax (H - S, 0);
    if (VW < 1 || WH < 1)
        return;
    const float s = uiScale;
    // After a resize the old image is stretched to the strip until the next column replaces it.
    if (waterfallImage.isValid())
        g.drawImage (waterfallImage, 0, S, VW, WH, 0, 0, waterfallImage.getWidth(), waterfallImage.getHeight());
    else
    {
        g.setColour (roleColour (BinwiseAudioProcessor::bg));
        g.fillRect (0, S, VW, WH);
    }
    const auto grid = roleColour (BinwiseAudioProcessor::grid), text = roleColour (BinwiseAudioProcessor::text);
    // The divider is a line with a fainter one on each side; all three grow stronger while it is
    // dragged.
    g.setColour (withAlphaFraction (grid, draggingDivider ? 0.9f : 0.55f));
    g.fillRect (0, S, VW, 1);
    g.setColour (withAlphaFraction (grid, draggingDivider ? 0.35f : 0.15f));
    g.fillRect (0, S - 1, VW, 1);
    g.fillRect (0, S + 1, VW, 1);

    // The same limits as for the rows in pushWaterfallColumn, so that the labels match the
    // picture; change both together.
    const float L = std::log10 (juce::jmax (1.0f, viewLowHz));
    const float R = std::log10 (juce::jmax (viewLowHz + 1.0f, viewHighHz)) - L;
    g.setFont (juce::Font (9.0f * s, juce::Font::plain));
    for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        if ((float) f > nyquist() || (float) f < viewLowHz || (float) f > viewHighHz)
            continue;
        // Measured up from the bottom at the exact frequency, not at the nearest bin as in
        // paintGrids. With a strip 300 high and limits of 20 and 20000 Hz, 2000 Hz lies 200 above
        // the bottom.
        const int y = S + WH - (int) ((float) WH * (std::log10 ((float) f) - L) / R);
        if (y < S || y > H)
            continue;
        g.setColour (withAlphaByte (grid, 0x2E));
        g.fillRect (0, y, VW, 1);
        g.setColour (withAlphaByte (text, 0xA6));
        g.drawText (frequencyLabel (f), (int) (3.0f * s), y - (int) (9.0f * s), (int) (34.0f * s), (int) (9.0f * s),
                    juce::Justification::centredLeft);
    }
    g.setColour (withAlphaByte (text, 0xA6));
    g.setFont (juce::Font (9.5f * s, juce::Font::plain));
    g.drawText ("Waterfall", VW - (int) (64.0f * s), S + (int) (3.0f * s), (int) (60.0f * s), (int) (11.0f * s),
                juce::Justification::centredRight);
}
} // namespace brvl_binwise
