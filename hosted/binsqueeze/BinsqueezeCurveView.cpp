// The spectrum and curve view of Binsqueeze's editor: everything right of
// the control panel, drawn from the editor's copies of the processor's data,
// and the mouse strokes that write the target curve.

#include "hosted/binsqueeze/BinsqueezeEditor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_binsqueeze
{
namespace
{
// Zero, negative and NaN input fail the comparison and give the floor of -100 dB, so no logarithm
// of them is taken. 0.5 gives about -6.0, and 0.000001, really -120, is raised to -100.
float linearToDb (float v) noexcept { return v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -100.0f) : -100.0f; }

// Expects a fraction from 0 to 1; 0.55 becomes 140.
juce::uint8 alphaOf (float fraction) noexcept { return (juce::uint8) juce::roundToInt (255.0f * fraction); }
} // namespace

juce::Rectangle<int> BinsqueezeAudioProcessorEditor::curveArea() const noexcept
{
    return { panelWidth(), 0, juce::jmax (0, getWidth() - panelWidth()), getHeight() };
}

// When the window is no wider than the panel this falls back to the panel's edge, which leaves
// insideView with no point to accept.
float BinsqueezeAudioProcessorEditor::rightEdge() const noexcept
{
    return curveArea().getWidth() > 0 ? (float) getWidth() : (float) panelWidth();
}

// Places a frequency on a logarithmic axis from 20 Hz to half the sample rate. At a 48000 Hz rate
// and a view 800 pixels wide, 1000 Hz lies at 1.699 / 3.079 of the width, about 441 pixels right
// of the panel. Anything below 20 Hz, bin 0 included, lands on the left edge, and the 1000 Hz
// minimum for the top keeps the divisor above zero.
float BinsqueezeAudioProcessorEditor::frequencyToX (float f) const noexcept
{
    const float p = (float) panelWidth();
    const float w = (float) juce::jmax (0, getWidth() - panelWidth());
    const float nyquist = (float) processor.getCurrentSampleRate() * 0.5f;
    const float lo = std::log10 (20.0f);
    return p + (std::log10 (juce::jmax (f, 20.0f)) - lo) / (std::log10 (juce::jmax (nyquist, 1000.0f)) - lo) * w;
}

// Inverts frequencyToX, then rounds to the nearest bin. Bins are evenly spaced from 0 to the top
// frequency: with 1025 bins up to 24000 Hz, 1000 Hz is 42.67 and gives bin 43. The result is
// limited to existing bins, so positions beyond the view give an end bin.
int BinsqueezeAudioProcessorEditor::xToBin (float x) const noexcept
{
    const int bins = processor.getNumBins();
    const float p = (float) panelWidth();
    float w = (float) juce::jmax (0, getWidth() - panelWidth());
    if (w < 2.0f)
        w = 1.0f;
    const float top = juce::jmax ((float) processor.getCurrentSampleRate() * 0.5f, 1000.0f);
    const float lo = std::log10 (20.0f);
    const float f = std::pow (10.0f, lo + (std::log10 (top) - lo) * (x - p) / w);
    return juce::jlimit (0, juce::jmax (0, bins - 1), juce::roundToInt (f * (float) (bins - 1) / top));
}

// The view spans 106 dB, from 6 at the top edge to -100 at the bottom, and levels outside are held
// to those edges. In a view 530 pixels high, 0 dB lies 30 pixels down.
float BinsqueezeAudioProcessorEditor::dbToY (float dB) const noexcept
{
    return (6.0f - juce::jlimit (-100.0f, 6.0f, dB)) / 106.0f * (float) getHeight();
}

// Unlike dbToY this does not limit its result, so callers pass a y within the view to stay between
// 6 and -100 dB.
float BinsqueezeAudioProcessorEditor::yToDb (float y) const noexcept
{
    return 6.0f - y / (float) juce::jmax (getHeight(), 1) * 106.0f;
}

bool BinsqueezeAudioProcessorEditor::insideView (juce::Point<float> p) const noexcept
{
    return p.x >= (float) panelWidth() && p.x < rightEdge() && p.y >= 0.0f && p.y < (float) getHeight();
}

//==============================================================================
void BinsqueezeAudioProcessorEditor::drawSegment (float x0, float y0, float x1, float y1)
{
    // Writes one piece of a stroke into the stored curve: both ends become bins and levels, and
    // the bins between them get a straight ramp in dB per bin.
    const int n = processor.getNumBins();
    if (n < 2)
        return;
    const int b0 = xToBin (x0), b1 = xToBin (x1);
    float d0 = yToDb (y0);
    // With the level held, the end takes the start's level, so sideways strokes stay flat. Erasing
    // overrides both with the default level.
    float d1 = holdLevel ? d0 : yToDb (y1);
    if (erasing)
        d0 = d1 = BinsqueezeAudioProcessor::curveDefaultDb;
    const int lo = juce::jmin (b0, b1), hi = juce::jmax (b0, b1);
    // The ramp is written from the lower bin upwards, so a leftward stroke has its levels
    // exchanged to keep its shape.
    float atLo = d0, atHi = d1;
    if (b0 > b1)
        std::swap (atLo, atHi);
    const int count = juce::jmin (hi - lo + 1, n);
    // Gives the level of the i-th bin of the stroke. A stroke of one bin has no slope, and its
    // divisor would be zero.
    const auto level = [&] (int i) {
        return count == 1 ? atLo : atLo + (atHi - atLo) * (float) i / (float) (count - 1);
    };
    // The stroke is in displayed bins, while the stored curve lies getCurveShiftBins away from
    // them, so the shift is taken off before writing.
    const int start = brimvale::fxdsp::wrapIndex (lo - processor.getCurveShiftBins(), n);
    // Only the bins up to the end of the array fit in the first ramp. With n = 1025, start = 1015
    // and 21 bins, the first ramp covers 1015 to 1024 with levels 0 to 9, and the second covers 0
    // to 10 with levels 10 to 20.
    const int first = juce::jmin (n - start, count);
    processor.setCurveRamp (start, start + first - 1, level (0), level (first - 1));
    // A stroke across the end of the stored curve continues at its start.
    if (first < count)
        processor.setCurveRamp (0, count - first - 1, level (first), level (count - 1));
}

void BinsqueezeAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    if (insideView (e.position))
    {
        hoverPoint = e.position;
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }
    else
    {
        // An x of -1 is the mark for no hover: paint and readoutText compare x with the panel's
        // edge, so y can keep its old value.
        hoverPoint.x = -1.0f;
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    repaint (curveArea());
}

void BinsqueezeAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    hoverPoint.x = -1.0f;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint (curveArea());
}

void BinsqueezeAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! insideView (e.position))
        return;
    // A stroke has to begin inside the view. Button and Alt key are read here only, so releasing
    // Alt halfway does not change the stroke.
    dragging = true;
    erasing = e.mods.isRightButtonDown();
    holdLevel = e.mods.isAltDown();
    lastPoint = e.position;
    // With both ends at the same point, a plain click already writes one bin.
    drawSegment (e.position.x, e.position.y, e.position.x, e.position.y);
    repaint (curveArea());
}

void BinsqueezeAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Once a stroke has begun, the pointer may leave the view; the position is held to its edges,
    // so the stroke carries on along them.
    const float x = juce::jlimit ((float) panelWidth(), rightEdge(), e.position.x);
    const float y = juce::jlimit (0.0f, (float) getHeight(), e.position.y);
    drawSegment (lastPoint.x, lastPoint.y, x, y);
    // The next piece starts where this one ended, so a fast drag leaves no gaps. With the level
    // held, y stays at the height of the press, which is the level drawSegment repeats.
    lastPoint.x = x;
    if (! holdLevel)
        lastPoint.y = y;
    // No mouseMove arrives while a button is down, so the readout has to be moved from here.
    hoverPoint = { x, y };
    repaint (curveArea());
}

void BinsqueezeAudioProcessorEditor::mouseUp (const juce::MouseEvent&) { dragging = erasing = holdLevel = false; }

void BinsqueezeAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! insideView (e.position))
        return;
    // The presses of the double click have already drawn through mouseDown; flattening the whole
    // curve replaces what they wrote.
    processor.setCurveFlat (BinsqueezeAudioProcessor::curveDefaultDb);
    repaint (curveArea());
}

//==============================================================================
juce::Path BinsqueezeAudioProcessorEditor::buildSpectrumPath (const float* values, bool peak) const
{
    // Reduces the bins to one point per pixel column, since on a logarithmic axis many high bins
    // share a column. values must hold one level in dB for each bin.
    juce::Path path;
    const int n = processor.getNumBins();
    const float p = (float) panelWidth(), r = rightEdge();
    int pendingColumn = 0;
    float pendingValue = 0.0f;
    bool pending = false, started = false;
    // Adds the collected column to the path; the first one opens it, as a line needs a starting
    // point.
    const auto flush = [&] {
        const float y = dbToY (pendingValue);
        if (! started)
            path.startNewSubPath ((float) pendingColumn, y);
        else
            path.lineTo ((float) pendingColumn, y);
        started = true;
    };
    for (int k = 0; k < n; ++k)
    {
        const float x = binToX (k);
        // One pixel of margin on either side lets the line reach the edges of the view. The break
        // relies on x rising with the bin number.
        if (x < p - 1.0f)
            continue;
        if (x > r + 1.0f)
            break;
        const int column = (int) x;
        if (pending && column == pendingColumn)
        {
            // For levels of -40, -12 and -30 in one column, peak mode keeps -12 so that narrow
            // peaks stay visible. Without it the last bin wins, here -30.
            pendingValue = peak ? juce::jmax (pendingValue, values[k]) : values[k];
            continue;
        }
        if (pending)
            flush();
        pendingColumn = column;
        pendingValue = values[k];
        pending = true;
    }
    // A column is added when the next one begins, so the last is still waiting after the loop.
    if (pending)
        flush();
    return path;
}

void BinsqueezeAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Layers are painted from back to front: grid, gain bars, spectra, thresholds, target curve,
    // legend and readout. The panel's background comes last and covers whatever reached past the
    // view's left edge.
    const auto& c = processor.getPalette();
    const float s = uiScale;
    const int panel = panelWidth();
    const float p = (float) panel, r = rightEdge();
    const int h = getHeight();
    const int n = processor.getNumBins();
    const float nyquist = (float) processor.getCurrentSampleRate() * 0.5f;
    const int mode = (int) rawValue ("mode");

    g.fillAll (c.backgroundColour);

    g.setFont (juce::Font (10.0f * s));
    for (float f : { 20.0f, 30.0f, 50.0f, 100.0f, 200.0f, 300.0f, 500.0f, 1000.0f, 2000.0f, 3000.0f, 5000.0f, 10000.0f,
                     20000.0f })
    {
        // The list rises, so the first line above half the sample rate ends the loop.
        if (f > nyquist)
            break;
        const float x = frequencyToX (f);
        if (x < p || x > r)
            continue;
        const bool major = f == 100.0f || f == 1000.0f || f == 10000.0f;
        g.setColour (c.gridColour.withAlpha (alphaOf (major ? 0.55f : 0.22f)));
        g.fillRect ((int) x, 0, 1, h);
        if (major)
        {
            g.setColour (c.textColour.withAlpha ((juce::uint8) 0x8C));
            const auto label = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
            g.drawText (label, (int) x + 3, h - (int) (16.0f * s), 40, 14, juce::Justification::centredLeft);
        }
    }

    g.setFont (juce::Font (9.5f * s));
    for (int d = 0; d >= -96; d -= 12)
    {
        const float y = dbToY ((float) d);
        g.setColour (c.gridColour.withAlpha (alphaOf (d == 0 ? 0.45f : 0.2f)));
        g.fillRect ((int) p, (int) y, (int) (r - p), 1);
        // The scale's numbers at their own faint alpha vanish on the
        // background: their alpha is raised as far as their letters need.
        g.setColour (brimvale::readableTextOn (c.textColour.withAlpha ((juce::uint8) 0x73), c.backgroundColour));
        g.drawText (juce::String (d), (int) p + 3, (int) y - 11, 40, 12, juce::Justification::centredLeft);
    }

    if (showReduction)
        for (int k = 0; k < n; ++k)
        {
            // Each bar runs from the input level to the level after the gain change: -20 dB with a
            // change of -6 spans -20 to -26. Changes under 0.15 dB and bins at the floor are
            // skipped.
            const float change = gainChangeDb[(size_t) k];
            if (std::abs (change) < 0.15f)
                continue;
            const float x0 = binToX (k);
            if (x0 < p || x0 > r)
                continue;
            const float in = linearToDb (inputMagnitudes[(size_t) k]);
            if (in <= -99.0f)
                continue;
            const float out = juce::jlimit (-100.0f, 6.0f, in + change);
            const float x1 = binToX (k + 1);
            const float ya = dbToY (in), yb = dbToY (out);
            g.setColour ((change < 0.0f ? c.downColour : c.upColour).withAlpha ((juce::uint8) 0x47));
            // High bins lie closer than a pixel apart, so a bar is at least one pixel wide to
            // remain visible.
            g.fillRect (
                juce::Rectangle<float> (x0, juce::jmin (ya, yb), juce::jmax (x1 - x0, 1.0f), std::abs (yb - ya)));
        }

    const juce::PathStrokeType thin (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (showSidechain && mode != 0)
    {
        // effectiveTarget serves as scratch space here and for the input spectrum below. It holds
        // the real target only after the morphing step, so the threshold lines have to be drawn
        // after that.
        for (int k = 0; k < n; ++k)
            effectiveTarget[(size_t) k] = linearToDb (sideMagnitudes[(size_t) k]);
        g.setColour (c.sideChainColour.withAlpha ((juce::uint8) 0xBF));
        g.strokePath (buildSpectrumPath (effectiveTarget.data(), true), thin);
    }

    for (int k = 0; k < n; ++k)
        effectiveTarget[(size_t) k] = linearToDb (inputMagnitudes[(size_t) k]);
    const auto inputPath = buildSpectrumPath (effectiveTarget.data(), true);
    if (! inputPath.isEmpty())
    {
        auto fill = inputPath;
        const auto bounds = inputPath.getBounds();
        // The path ends at its rightmost column, so going down there, back along the bottom and
        // closing gives the area under the line. An empty path has no bounds to build this from.
        fill.lineTo (bounds.getRight(), (float) h);
        fill.lineTo (bounds.getX(), (float) h);
        fill.closeSubPath();
        g.setColour (c.inputColour.withAlpha ((juce::uint8) 0x59));
        g.fillPath (fill);
        g.setColour (c.inputColour.brighter (0.5f));
        g.strokePath (inputPath, thin);
    }

    if (showOutput)
    {
        // The output line is calculated as input level plus gain change, not taken from a measured
        // output spectrum.
        for (int k = 0; k < n; ++k)
            scratchDb[(size_t) k] =
                juce::jlimit (-100.0f, 6.0f, linearToDb (inputMagnitudes[(size_t) k]) + gainChangeDb[(size_t) k]);
        g.setColour (c.outputColour.withAlpha ((juce::uint8) 0xE6));
        g.strokePath (buildSpectrumPath (scratchDb.data(), true),
                      juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const float match = rawValue ("scMorph");
    // The drawn curve blends towards the side chain's spectrum only in mode 1, with a noticeable
    // amount and a connected side chain. The blend is made in dB: -20 and -40 at 0.25 give -25.
    const bool morphing = mode == 1 && match > 0.001f && processor.isSideChainConnected();
    for (int k = 0; k < n; ++k)
        effectiveTarget[(size_t) k] =
            morphing ? displayCurve[(size_t) k] * (1.0f - match) + linearToDb (sideMagnitudes[(size_t) k]) * match
                     : displayCurve[(size_t) k];

    // A threshold is the effective target moved by its offset in dB. Nothing is drawn while the
    // ratio is practically 1.
    const auto dashedThreshold = [&] (const char* ratioId, const char* offsetId, juce::Colour colour) {
        if (rawValue (ratioId) <= 1.005f)
            return;
        const float offset = rawValue (offsetId);
        for (int k = 0; k < n; ++k)
            scratchDb[(size_t) k] = effectiveTarget[(size_t) k] + offset;
        const auto path = buildSpectrumPath (scratchDb.data(), false);
        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
        // createDashedStroke returns the outline of the dashes as a shape, so it is filled and not
        // stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, path, dashes, 2);
        g.setColour (colour.withAlpha ((juce::uint8) 0xA6));
        g.fillPath (dashed);
    };
    dashedThreshold ("downRatio", "downOffset", c.downColour);
    dashedThreshold ("upRatio", "upOffset", c.upColour);

    if (morphing)
    {
        // The blended target is drawn fainter and beneath the drawn curve, so the line the user
        // edits stays on top.
        g.setColour (c.curveColour.withAlpha ((juce::uint8) 0x73));
        g.strokePath (buildSpectrumPath (effectiveTarget.data(), false), juce::PathStrokeType (1.6f));
    }
    g.setColour (c.curveColour);
    g.strokePath (buildSpectrumPath (displayCurve.data(), false),
                  juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    paintLegend (g);

    if (rawValue ("delta") >= 0.5f)
    {
        g.setFont (juce::Font (11.0f * s, juce::Font::bold));
        g.setColour (c.downColour);
        g.drawText ("Delta mode: Hear difference only", panel + (int) (10.0f * s), (int) (10.0f * s),
                    (int) (200.0f * s), (int) (16.0f * s), juce::Justification::centredLeft);
    }

    if (hoverPoint.x >= p && hoverPoint.x <= r)
        paintReadout (g);

    g.setColour (c.panelColour);
    g.fillRect (0, 0, juce::jmin (getWidth(), panel), h);
    g.setColour (c.gridColour.withAlpha (alphaOf (0.8f)));
    g.fillRect (juce::jmin (getWidth(), panel) - 1, 0, 1, h);
}

std::vector<BinsqueezeAudioProcessorEditor::LegendEntry> BinsqueezeAudioProcessorEditor::legendEntries() const
{
    const auto& c = processor.getPalette();
    const int mode = (int) rawValue ("mode");
    const float morphAmount = rawValue ("morphAmount");
    std::vector<LegendEntry> entries;
    entries.push_back ({ c.inputColour.brighter (0.5f), "Input spectrum", false });
    if (showOutput)
        entries.push_back ({ c.outputColour, "Output (input + reduction)", false });
    if (showReduction)
    {
        entries.push_back ({ c.downColour, "Turned down", false });
        entries.push_back ({ c.upColour, "Turned up", false });
    }
    if (showSidechain && (mode != 0 || morphAmount > 0.001f))
        entries.push_back ({ c.sideChainColour, "Sidechain", false });
    entries.push_back ({ c.curveColour, "Target curve (drawn)", false });
    // The same 1.005 limit as in paint, so the dashed entries come and go with their lines.
    if (rawValue ("downRatio") > 1.005f)
        entries.push_back ({ c.downColour, "Downwards threshold", true });
    if (rawValue ("upRatio") > 1.005f)
        entries.push_back ({ c.upColour, "Upwards threshold", true });
    return entries;
}

void BinsqueezeAudioProcessorEditor::paintLegend (juce::Graphics& g)
{
    const auto& c = processor.getPalette();
    const float s = uiScale;
    const auto entries = legendEntries();
    const juce::Font font (10.5f * s);
    float widest = 0.0f;
    // The widest text sets the box's width and the number of entries its height: at scale 1 five
    // entries need 2 * 7 + 5 * 14 = 84 pixels. The box is then placed back from the right edge.
    for (auto& e : entries)
        widest = juce::jmax (widest, font.getStringWidthFloat (e.text));
    const float pad = 7.0f * s, row = 14.0f * s, swatch = 16.0f * s;
    const float boxW = 2.0f * pad + swatch + 6.0f * s + widest, boxH = 2.0f * pad + (float) entries.size() * row;
    const float x = rightEdge() - boxW - 10.0f * s, y = 10.0f * s;
    g.setColour (c.panelColour.withAlpha (alphaOf (0.82f)));
    g.fillRoundedRectangle (x, y, boxW, boxH, 4.0f);
    g.setColour (c.gridColour.withAlpha (alphaOf (0.7f)));
    g.drawRoundedRectangle (x, y, boxW, boxH, 4.0f, 1.0f);
    g.setFont (font);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const float top = y + pad + (float) i * row, centre = top + row / 2.0f;
        g.setColour (e.colour);
        if (e.dashed)
        {
            const float dashes[] = { 3.0f, 3.0f };
            g.drawDashedLine ({ x + pad, centre, x + pad + swatch, centre }, dashes, 2, 1.6f);
        }
        else
        {
            g.fillRect (juce::Rectangle<float> (x + pad, centre - 1.2f, swatch, 2.4f));
        }
        g.setColour (c.textColour.withAlpha (alphaOf (0.9f)));
        // Cutting the width to whole pixels could leave the longest text a fraction short, and
        // drawText shortens text that does not fit; the 4 extra pixels prevent that.
        g.drawText (e.text, (int) (x + pad + swatch + 6.0f * s), (int) top, (int) widest + 4, (int) row,
                    juce::Justification::centredLeft);
    }
}

juce::String BinsqueezeAudioProcessorEditor::readoutText() const
{
    const float hx = hoverPoint.x;
    // Written as a negated range test so that a NaN position gives an empty text as well.
    if (! (hx >= (float) panelWidth() && hx <= rightEdge()))
        return {};
    const int k = xToBin (hx);
    // Shows the frequency of the bin under the pointer, not of the pointer itself, so it agrees
    // with the levels beside it. 440 reads 440.0 Hz and 1234.5 reads 1.23 kHz.
    const float f = processor.binToFrequency (k);
    juce::String text = f >= 1000.0f ? juce::String (f / 1000.0f, 2) + " kHz" : juce::String (f, 1) + " Hz";
    text << "   bin " << k << "   in " << juce::String (linearToDb (inputMagnitudes[(size_t) k]), 1) << " dB"
         << "   curve " << juce::String (displayCurve[(size_t) k], 1) << " dB"
         << "   gr " << juce::String (gainChangeDb[(size_t) k], 1) << " dB";
    return text;
}

void BinsqueezeAudioProcessorEditor::paintReadout (juce::Graphics& g)
{
    const auto& c = processor.getPalette();
    const float s = uiScale;
    const float hx = hoverPoint.x;
    const auto text = readoutText();
    g.setColour (c.gridColour.withAlpha (alphaOf (0.6f)));
    g.fillRect ((int) hx, 0, 1, getHeight());

    const juce::Font font (11.0f * s);
    const int l = (int) font.getStringWidthFloat (text);
    int x = (int) hx + 8;
    // The box is the text plus 14 pixels, starting 8 right of the pointer, so it ends at hx + l +
    // 22. Past the right edge it moves to the left with the same gap: with hx 700, l 180 and an
    // edge at 800, it runs from 498 to 692.
    if ((int) rightEdge() < (int) hx + l + 22)
        x = (int) hx - l - 22;
    const int boxH = (int) (18.0f * s);
    g.setColour (c.backgroundColour.withAlpha (alphaOf (0.85f)));
    g.fillRoundedRectangle ((float) x, 6.0f, (float) (l + 14), (float) boxH, 3.0f);
    g.setColour (c.textColour);
    g.setFont (font);
    g.drawText (text, x + 7, 6, l, boxH, juce::Justification::centredLeft);
}
} // namespace brvl_binsqueeze
