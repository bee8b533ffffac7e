/*
 * Draws and edits a sound with the mouse: bars for harmonic levels, a curve of formant bands and
 * an envelope, beside a captioned knob and the shared look. The processor holds the sound's
 * values; the three plots read them again on each paint and write them straight back, keeping only
 * drag, selection and target state of their own. In each plot the mouse handlers invert the
 * mapping that paint uses, so margins and scales must change in both places together. In the
 * formant and envelope plots mouseDown picks a handle and then runs mouseDrag, so a plain click
 * already moves it.
 */
#include "hosted/harmonara/HarmonaraWidgets.h"

#include <cmath>
#include <vector>

namespace brvl_harmonara::hmui
{
namespace
{
// Bus numbers outside 0..3 take the nearest colour instead of reading past the table: -1 gives the
// first, 9 the last.
juce::Colour busColour (int bus)
{
    return juce::Colour (colours::bus[juce::jlimit (0, 3, bus)]);
}
} // namespace

// Maps a linear level to a bar height over a 48 dB scale: 1.0 gives 1, 0.1 is -20 dB and gives
// 28/48 = 0.583, and everything at or below -48 dB gives 0. The negated test also sends NaN to 0,
// where a plain "level <= 0" would let it through.
float levelFraction (float level) noexcept
{
    if (! (level > 0.0f))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (std::max (20.0f * std::log10 (level), -100.0f) + 48.0f) / 48.0f);
}

//==============================================================================
float HarmonicBars::plotHeight() const noexcept
{
    const float hm = std::max (0.0f, (float) getHeight() - 12.0f);
    return hm - std::min (hm, 14.0f);
}

// Inverse of the bar positions in paint: 63 equal slots starting at x = 8. With a plot 630 wide, x
// = 108 gives slot 10. Positions left of the plot give 0 and those right of it 62, so a drag that
// leaves the widget keeps editing the end bars.
int HarmonicBars::indexForX (float x) const noexcept
{
    const float w = plotWidth();
    if (! (w > 0.0f))
        return 0;
    const float position = (x - 8.0f) / w * 63.0f;
    if (! (position > 0.0f))
        return 0;
    return position >= 62.0f ? 62 : (int) position;
}

void HarmonicBars::applyBar (int index, float y)
{
    const int i = juce::jlimit (0, numHarmonics - 1, index);
    // With a bus chosen for painting, the stroke only reassigns the bus and writes the level back
    // unchanged; otherwise it sets the level and keeps the bus.
    if (paintBus >= 0)
    {
        processor.setHarmonic (source, i, processor.getLevel (source, i), paintBus);
        return;
    }
    const float h = plotHeight();
    if (! (h > 0.0f))
        return; // no plot to measure a level against
    // The inverse of levelFraction: the plot's top (y = 6) is t = 1 and level 1, the middle is -24
    // dB or about 0.063. The lowest 2 percent snap to exactly 0, because the dB scale alone would
    // end at -48 dB and a harmonic could never be switched off. Above the plot t is capped at 1.
    const float t = 1.0f - (y - 6.0f) / h;
    const float level = t <= 0.02f ? 0.0f : std::pow (10.0f, (std::min (t, 1.0f) * 48.0f - 48.0f) / 20.0f);
    processor.setHarmonic (source, i, level, processor.getBus (source, i));
}

void HarmonicBars::mouseDown (const juce::MouseEvent& e)
{
    if (! (plotWidth() > 0.0f))
        return;
    const auto pos = e.position;
    lastIndex = indexForX (pos.x);
    lastY = pos.y;
    applyBar (lastIndex, pos.y);
    repaint();
}

void HarmonicBars::mouseDrag (const juce::MouseEvent& e)
{
    if (! (plotWidth() > 0.0f))
        return;
    const auto pos = e.position;
    const int i = indexForX (pos.x);
    // A negative index means the stroke has no bar yet, so it starts at the one under the pointer.
    if (lastIndex < 0)
        lastIndex = i;
    // A fast drag skips bars between two mouse events, so each bar from the last to the present
    // one is set on the straight line joining both points. From bar 4 at y = 20 to bar 8 at y =
    // 60, bar 6 gets y = 40. When the bar has not changed, the pointer's own y is used, which also
    // avoids dividing by zero.
    for (int k = std::min (lastIndex, i); k <= std::max (lastIndex, i); ++k)
    {
        const float yk = i == lastIndex ? pos.y
                                        : lastY + (pos.y - lastY) * (float) (k - lastIndex) / (float) (i - lastIndex);
        applyBar (k, yk);
    }
    lastIndex = i;
    lastY = pos.y;
    repaint();
}

void HarmonicBars::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float plotW = plotWidth(), plotH = plotHeight();
    const float barW = plotW / 63.0f;
    g.setColour (juce::Colour (colours::window));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    if (plotW > 0.0f)
    {
        g.setColour (juce::Colour (colours::control));
        // The grid lines lie 12, 24 and 36 dB below the top, at plotH / 48 pixels per dB, the same
        // scale as the bars.
        for (int k : { 12, 24, 36 })
            g.fillRect (juce::Rectangle<float> (8.0f, (float) (int) (6.0f + (float) k * plotH / 48.0f), plotW, 1.0f));
    }
    const juce::String prefix = source == 0 ? "s1_" : "s2_";
    const int mode = (int) processor.getPlainValue (prefix + "harmMode");
    const float tilt = std::min (processor.getPlainValue (prefix + "harmTilt"), 0.95f);
    for (int i = 0; i < numHarmonics; ++i)
    {
        const int n = i + 1;
        const float level = processor.getLevel (source, i);
        // Harmonics are numbered from 1 here while the bars are indexed from 0. One that the mode
        // leaves out stays visible but faint, so its stored level can still be seen and edited.
        const bool passes = harmonicPassesMode (n, mode);
        g.setColour (busColour (processor.getBus (source, i)).withAlpha ((juce::uint8) (passes ? 224 : 46)));
        const float e = levelFraction (level);
        const float x = 8.0f + (float) i * barW + 1.0f, bw = std::max (1.0f, barW - 2.0f);
        g.fillRect (juce::Rectangle<float> (x, 6.0f + plotH - plotH * e, bw, plotH * e));
        // A thin marker shows the level after the tilt, n^tilt times the level, capped at 1. For
        // harmonic 4 at level 0.25 a tilt of 0.5 doubles it to 0.5. Near zero tilt the marker
        // would lie on the bar's own top, so it is left out.
        if (passes && std::abs (tilt) > 0.01f && level > 0.0f)
        {
            const float lt = std::min (std::pow ((float) n, tilt) * level, 1.0f);
            g.setColour (juce::Colour (colours::text).withAlpha ((juce::uint8) 178));
            g.fillRect (juce::Rectangle<float> (x, 6.0f + plotH - plotH * levelFraction (lt) - 1.0f, bw, 2.0f));
        }
    }
    g.setColour (juce::Colour (colours::heading));
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    // Each box starts 8 pixels left of its bar and is 16 wider, so the number is centred under the
    // bar and has room even when bars are narrow.
    for (int n : { 1, 8, 16, 24, 32, 48, 63 })
        g.drawText (juce::String (n), juce::Rectangle<float> ((float) (n - 1) * barW, 6.0f + plotH + 1.0f, barW + 16.0f, 12.0f),
                    juce::Justification::centred, true);
}

//==============================================================================
FormantView::FormantView (HarmonaraProcessor& p) : processor (p)
{
    startTimer (50);
}

// Logarithmic axis from 80 Hz at the left edge to 80 * 150 = 12000 Hz at the right; about 980 Hz
// falls in the middle. The result is not clamped, so a frequency outside that span lands outside
// the plot.
float FormantView::xOf (float frequency) const noexcept
{
    return 10.0f + std::log (frequency / 80.0f) / std::log (150.0f) * plotWidth();
}

// Inverse of xOf, but held to 80..12000 Hz. A plot without width gives 80 Hz rather than a
// division by zero.
float FormantView::frequencyAt (float x) const noexcept
{
    const float w = plotWidth();
    const float t = w > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - 10.0f) / w) : 0.0f;
    return 80.0f * std::pow (150.0f, t);
}

// Bands count from 0 in the parameter ids, as in "dftBand0_freq", but from 1 in the numbers
// painted on the handles.
float FormantView::getBandValue (int band, const juce::String& suffix) const
{
    return processor.getPlainValue ("dftBand" + juce::String (band) + "_" + suffix);
}

void FormantView::setBandValue (int band, const juce::String& suffix, float value)
{
    processor.setPlainValue ("dftBand" + juce::String (band) + "_" + suffix, value);
}

void FormantView::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the size check, so that after a press on a plot without area mouseDrag finds
    // no band and does nothing.
    dragBand = -1;
    if (! (plotWidth() > 0.0f && plotHeight() > 0.0f))
        return;
    const float bottom = 24.0f + plotHeight();
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < numFormantBands; ++i)
    {
        const juce::Point<float> handle (xOf (getBandValue (i, "freq")), bottom - getBandValue (i, "gain") * plotHeight());
        const float d = handle.getDistanceFrom (e.position);
        // The strict comparison leaves the lower-numbered band chosen when two handles are equally
        // near.
        if (d < best)
        {
            best = d;
            dragBand = i;
        }
    }
    // A press more than 28 pixels from the nearest handle goes by horizontal distance alone, so
    // clicking high above a band that sits on the bottom line takes that band and lifts it to the
    // pointer.
    if (best > 28.0f)
    {
        float nearestX = std::numeric_limits<float>::max();
        for (int i = 0; i < numFormantBands; ++i)
        {
            const float dx = std::abs (xOf (getBandValue (i, "freq")) - e.position.x);
            if (dx < nearestX)
            {
                nearestX = dx;
                dragBand = i;
            }
        }
    }
    // Selection and callback come before mouseDrag, so whoever listens hears which band is meant
    // before its values change.
    selectedBand = dragBand;
    if (onBandSelected)
        onBandSelected (dragBand);
    mouseDrag (e);
}

void FormantView::mouseDrag (const juce::MouseEvent& e)
{
    const float plotH = plotHeight();
    if (dragBand < 0 || ! (plotWidth() > 0.0f && plotH > 0.0f))
        return;
    const float bottom = 24.0f + plotH;
    setBandValue (dragBand, "freq", frequencyAt (e.position.x));
    // Gain is 0 on the bottom line and 1 at the plot's top: with plotH = 200, y = 124 gives (224 -
    // 124) / 200 = 0.5. Pointers beyond either edge stay at the limit.
    setBandValue (dragBand, "gain", juce::jlimit (0.0f, 1.0f, (bottom - e.position.y) / plotH));
    repaint();
}

void FormantView::paint (juce::Graphics& g)
{
    const float plotW = plotWidth(), plotH = plotHeight(), bottom = 24.0f + plotH;
    g.setColour (juce::Colour (colours::window));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 6.0f);
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    for (float f : { 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
    {
        const float x = xOf (f);
        if (plotH > 0.0f)
        {
            g.setColour (juce::Colour (colours::control));
            g.fillRect (juce::Rectangle<float> ((float) (int) x, 24.0f, 1.0f, plotH));
        }
        g.setColour (juce::Colour (colours::heading));
        g.drawText (f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f),
                    juce::Rectangle<float> (x - 18.0f, 11.0f, 36.0f, 12.0f), juce::Justification::centred, true);
    }

    // The curve is sampled every second pixel; the points further down rebuild their x as 10 + 2k,
    // so the step must match there.
    std::vector<float> sums;
    for (int p = 0; p <= (int) plotW; p += 2)
    {
        const float fp = frequencyAt (10.0f + (float) p);
        float s = 0.0f;
        for (int b = 0; b < numFormantBands; ++b)
        {
            const float gain = getBandValue (b, "gain");
            if (gain > 0.0f)
            {
                // Each band adds a bell over distance in octaves. Its width is 0.35 octaves at q =
                // 1 and 1.95 at q = 0; one width away from the centre the bell has fallen to e^-1,
                // about 0.37 of the gain. The floor of 1 Hz keeps the logarithm finite.
                const float d = (std::log2 (fp) - std::log2 (std::max (getBandValue (b, "freq"), 1.0f)))
                                / (0.35f + 1.6f * (1.0f - getBandValue (b, "q")));
                s += gain * std::exp (-d * d);
            }
        }
        sums.push_back (s);
    }
    // Starting at 1 leaves sums up to 1 at their true height and only shrinks larger ones to fit.
    // Two bands of gain 0.8 at one frequency sum to 1.6 and peak at the top edge, while their
    // handles stay at 0.8.
    float largest = 1.0f;
    for (float s : sums)
        largest = std::max (largest, s);
    juce::Path curve;
    for (size_t k = 0; k < sums.size(); ++k)
    {
        const juce::Point<float> point (10.0f + 2.0f * (float) k, bottom - sums[k] / largest * plotH);
        if (k == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    // One sample alone makes a path without any line, which counts as empty and is not drawn.
    if (! curve.isEmpty())
    {
        // The fill closes a copy along the bottom line; closing the curve itself would make the
        // stroke run round the whole area.
        auto filled = curve;
        filled.lineTo (10.0f + plotW, bottom);
        filled.lineTo (10.0f, bottom);
        filled.closeSubPath();
        g.setColour (juce::Colour (colours::accent).withAlpha ((juce::uint8) 36));
        g.fillPath (filled);
        g.setColour (juce::Colour (colours::accent));
        g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // Bands close in frequency put their handles side by side or over one
    // another: each disc is ringed in the window's colour, so that touching
    // handles stay apart, and the numbers come after all the discs, so that
    // no handle's disc lies over its neighbour's number. Each see-through
    // disc lies on a disc of the window's colour, so that it shows as it
    // does on the empty window and the curve, the bottom line where the
    // bands of no gain sit, and the grid do not run through its number.
    std::vector<juce::Point<float>> handles;
    for (int i = 0; i < numFormantBands; ++i)
        handles.push_back ({ xOf (getBandValue (i, "freq")), bottom - getBandValue (i, "gain") * plotH });
    const juce::Font numberFont (9.0f, juce::Font::bold);
    for (int i = 0; i < numFormantBands; ++i)
    {
        const auto at = handles[(size_t) i];
        const bool selected = i == selectedBand;
        const float size = selected ? 16.0f : 12.0f;
        const auto disc = juce::Rectangle<float> (size, size).withCentre (at);
        g.setColour (juce::Colour (colours::window));
        g.drawEllipse (disc.expanded (0.5f), 1.0f);
        g.fillEllipse (disc);
        g.setColour (selected ? juce::Colour (colours::accent).brighter (0.4f)
                              : juce::Colour (colours::text).withAlpha ((juce::uint8) 191));
        g.fillEllipse (disc);
    }
    g.setColour (juce::Colour (colours::window));
    g.setFont (numberFont);
    // A number wider than its disc leaves ("10" and "11" in a disc of 12) is
    // squeezed to lie inside it rather than run to its edge.
    for (int i = 0; i < numFormantBands; ++i)
    {
        const auto number = juce::String (i + 1);
        const float room = (i == selectedBand ? 16.0f : 12.0f) - 4.0f;
        const float width = numberFont.getStringWidthFloat (number);
        const auto box = juce::Rectangle<float> (16.0f, 16.0f).withCentre (handles[(size_t) i]);
        if (width <= room)
            g.drawText (number, box, juce::Justification::centred, false);
        else
        {
            // A number 10 pixels wide with 8 to spare is drawn at 0.8 of its width. The normal
            // font is set again afterwards, or the next number would be squeezed too.
            g.setFont (numberFont.withHorizontalScale (room / width));
            g.drawText (number, box, juce::Justification::centred, false);
            g.setFont (numberFont);
        }
    }
}

//==============================================================================
EnvelopeCurve::EnvelopeCurve (HarmonaraProcessor& p) : processor (p)
{
    startTimer (50);
}

// The ids are kept in the order attack, decay, sustain, release, and the rest of the class picks
// them by that index. An empty attack id means no target: the main curve is not drawn and the
// mouse does nothing.
void EnvelopeCurve::setTarget (const juce::String& attack, const juce::String& decay, const juce::String& sustain,
                               const juce::String& release, juce::Colour c, const juce::String& t)
{
    paramIds = { attack, decay, sustain, release };
    colour = c;
    title = t;
    repaint();
}

float EnvelopeCurve::valueOf (const juce::String& id) const
{
    return processor.getPlainValue (id);
}

void EnvelopeCurve::setParameter (const juce::String& id, float value)
{
    processor.setPlainValue (id, value);
}

// Uses the parameter's own range, skew included, so a segment's width follows the same scale as
// the parameter's normalised value. A value at normalised 0.5 fills half of segW; an unknown id
// takes no width.
float EnvelopeCurve::timeToWidth (const juce::String& id, float value, float segW) const
{
    if (auto* parameter = processor.getValueTreeState().getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        return range.convertTo0to1 (range.snapToLegalValue (value)) * segW;
    }
    return 0.0f;
}

// Inverse of timeToWidth. The width is held within the segment, and the result is snapped to a
// value the parameter can take.
float EnvelopeCurve::widthToTime (const juce::String& id, float width, float segW) const
{
    if (auto* parameter = processor.getValueTreeState().getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        const float position = segW > 0.0f ? juce::jlimit (0.0f, 1.0f, width / segW) : 0.0f;
        return range.snapToLegalValue (range.convertFrom0to1 (position));
    }
    return 0.0f;
}

// Attack, decay and release may each take up to 28 percent of the width and the sustain a fixed 16
// percent, as it has no time of its own. At full length they fill the area exactly: for a width of
// 300 that is 3 * 84 + 48. Shorter times end the curve earlier. updatePoints and mouseDrag repeat
// these proportions.
juce::Path EnvelopeCurve::buildCurvePath (const std::array<juce::String, 4>& ids, juce::Rectangle<float> area) const
{
    const float x = area.getX(), top = area.getY(), w = area.getWidth(), h = area.getHeight(), bottom = top + h;
    const float segW = 0.28f * w;
    const float a = timeToWidth (ids[0], valueOf (ids[0]), segW);
    const float d = timeToWidth (ids[1], valueOf (ids[1]), segW);
    const float r = timeToWidth (ids[3], valueOf (ids[3]), segW);
    const float s = juce::jlimit (0.0f, 1.0f, valueOf (ids[2]));
    const float sy = bottom - h * s;
    juce::Path path;
    path.startNewSubPath (x, bottom);
    path.quadraticTo (x + 0.35f * a, top + 0.15f * h, x + a, top);
    path.quadraticTo (x + a + 0.2f * d, sy, x + a + d, sy);
    path.lineTo (x + a + d + 0.16f * w, sy);
    path.quadraticTo (x + a + d + 0.16f * w + 0.2f * r, bottom, x + a + d + 0.16f * w + r, bottom);
    return path;
}

// 0.25 gives "250 ms" and 1.5 gives "1.50 s". The unit is chosen before rounding, so 0.9996 reads
// "1000 ms".
juce::String EnvelopeCurve::formatTime (float seconds)
{
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
    return juce::String (seconds, 2) + " s";
}

juce::String EnvelopeCurve::valuesText() const
{
    return "A " + formatTime (valueOf (paramIds[0])) + "   D " + formatTime (valueOf (paramIds[1])) + "   S "
           + juce::String (juce::roundToInt (valueOf (paramIds[2]) * 100.0f)) + " %   R "
           + formatTime (valueOf (paramIds[3]));
}

// Places the three handles on the corners of the main curve: the attack's peak, the start of the
// sustain and the end of the release. The sums must match buildCurvePath, or the handles drift off
// the line.
void EnvelopeCurve::updatePoints()
{
    const float plotW = plotWidth(), plotH = plotHeight(), bottom = 22.0f + plotH, segW = 0.28f * plotW;
    const float a = timeToWidth (paramIds[0], valueOf (paramIds[0]), segW);
    const float d = timeToWidth (paramIds[1], valueOf (paramIds[1]), segW);
    const float r = timeToWidth (paramIds[3], valueOf (paramIds[3]), segW);
    const float s = juce::jlimit (0.0f, 1.0f, valueOf (paramIds[2]));
    pointPositions = { juce::Point<float> (10.0f + a, 22.0f), juce::Point<float> (10.0f + a + d, bottom - plotH * s),
                       juce::Point<float> (10.0f + a + d + 0.16f * plotW + r, bottom) };
}

void EnvelopeCurve::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float plotW = plotWidth(), plotH = plotHeight(), bottom = 22.0f + plotH;
    g.setColour (juce::Colour (colours::window));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    if (plotW > 0.0f)
    {
        g.setColour (juce::Colour (colours::control));
        for (int i = 1; i <= 3; ++i)
            g.fillRect (juce::Rectangle<float> (10.0f, (float) (int) (22.0f + 0.25f * (float) i * plotH), plotW, 1.0f));
    }
    const juce::Rectangle<float> area (10.0f, 22.0f, plotW, plotH);
    for (const auto& ids : otherBusIds)
    {
        // The bus, and with it the colour, is read from the digits after "grp" in the attack id:
        // "grp2" gives bus 2, and an id without "grp" counts as bus 0. These curves are drawn
        // first, so that the edited one lies on top, and they appear even when no target is set.
        const int at = ids[0].indexOf ("grp");
        const int bus = at < 0 ? 0 : juce::jlimit (0, 3, ids[0].substring (at + 3).getIntValue());
        g.setColour (busColour (bus).withAlpha ((juce::uint8) 71));
        g.strokePath (buildCurvePath (ids, area),
                      juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (paramIds[0].isEmpty())
        return;
    const auto curve = buildCurvePath (paramIds, area);
    auto filled = curve;
    // The curve ends on the bottom line where the release ends; this carries the outline along
    // that line to the plot's edge before it closes back to the start.
    filled.lineTo (10.0f + plotW, bottom);
    filled.closeSubPath();
    g.setColour (colour.withAlpha ((juce::uint8) 31));
    g.fillPath (filled);
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    updatePoints();
    for (int i = 0; i < 3; ++i)
    {
        const auto p = pointPositions[(size_t) i];
        g.setColour (i == dragPoint ? colour.brighter (0.5f) : colour);
        g.fillEllipse (p.x - 7.0f, p.y - 7.0f, 14.0f, 14.0f);
        g.setColour (juce::Colour (colours::window));
        g.drawEllipse (p.x - 7.0f, p.y - 7.0f, 14.0f, 14.0f, 2.0f);
    }
    const juce::Rectangle<float> text (10.0f, 3.0f, std::max (0.0f, w - 20.0f), std::min (std::max (0.0f, h - 6.0f), 16.0f));
    g.setColour (colour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title, text, juce::Justification::topLeft, true);
    g.setColour (juce::Colour (colours::heading));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawText (valuesText(), text, juce::Justification::topRight, true);
}

void EnvelopeCurve::mouseDown (const juce::MouseEvent& e)
{
    if (paramIds[0].isEmpty())
        return;
    // The values may have changed since the last paint, so the handles are placed afresh before
    // the press is measured against them.
    updatePoints();
    dragPoint = -1;
    float best = 30.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = pointPositions[(size_t) i].getDistanceFrom (e.position);
        // A handle counts up to and including 30 pixels away; on a tie the earlier one stays
        // chosen.
        if (d <= best && (dragPoint < 0 || d < best))
        {
            best = d;
            dragPoint = i;
        }
    }
    // With no handle in reach, the one nearest in x is taken, so a press anywhere ends up with a
    // point to drag.
    if (dragPoint < 0)
    {
        float nearest = std::numeric_limits<float>::max();
        for (int i = 0; i < 3; ++i)
        {
            const float dx = std::abs (pointPositions[(size_t) i].x - e.position.x);
            if (dx < nearest)
            {
                nearest = dx;
                dragPoint = i;
            }
        }
    }
    // Gestures open on all four parameters before the first change, whichever point is dragged,
    // and mouseUp closes all four. The host then sees the drag as one edit, and the two loops have
    // to stay paired.
    for (const auto& id : paramIds)
        if (auto* parameter = processor.getValueTreeState().getParameter (id))
            parameter->beginChangeGesture();
    mouseDrag (e);
}

void EnvelopeCurve::mouseDrag (const juce::MouseEvent& e)
{
    const float plotW = plotWidth(), plotH = plotHeight();
    if (dragPoint < 0 || paramIds[0].isEmpty() || ! (plotW > 0.0f && plotH > 0.0f))
        return;
    const float segW = 0.28f * plotW;
    // The widths are read again on every event, because decay and release are measured from where
    // the earlier segments now end. With the attack 40 wide and segW 84, a decay drag at x = 92 is
    // 42 pixels long, half of its range.
    const float a = timeToWidth (paramIds[0], valueOf (paramIds[0]), segW);
    const float d = timeToWidth (paramIds[1], valueOf (paramIds[1]), segW);
    const float x = e.position.x;
    if (dragPoint == 0)
        setParameter (paramIds[0], widthToTime (paramIds[0], x - 10.0f, segW));
    else if (dragPoint == 1)
    {
        setParameter (paramIds[1], widthToTime (paramIds[1], x - 10.0f - a, segW));
        // The sustain handle moves both ways: x sets the decay, y the sustain level, 1 at y = 22
        // and 0 on the bottom line.
        setParameter (paramIds[2], juce::jlimit (0.0f, 1.0f, (plotH + 22.0f - e.position.y) / plotH));
    }
    else
        setParameter (paramIds[3], widthToTime (paramIds[3], x - 10.0f - a - d - 0.16f * plotW, segW));
    repaint();
}

void EnvelopeCurve::mouseUp (const juce::MouseEvent&)
{
    // dragPoint is 0 or more only after a press that opened the gestures, so a release without one
    // closes nothing.
    if (dragPoint >= 0)
        for (const auto& id : paramIds)
            if (auto* parameter = processor.getValueTreeState().getParameter (id))
                parameter->endChangeGesture();
    dragPoint = -1;
    repaint();
}

//==============================================================================
Knob::Knob (const juce::String& captionText)
{
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (12.0f, juce::Font::plain));
    caption.setInterceptsMouseClicks (false, false);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 14);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (colours::accent));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (colours::text));
    addAndMakeVisible (caption);
    addAndMakeVisible (slider);
}

Knob::~Knob()
{
    // The attachment refers to the slider and listens to it, so it has to go while the slider
    // still exists.
    attachment.reset();
}

void Knob::attachTo (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // The old attachment goes before the new one is built. make_unique alone would keep both alive
    // for a moment, and the new parameter's range and value could be passed on to the old
    // parameter.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);
    // The attachment hands the slider the parameter's own text; the value box
    // shows the knob's decimals instead: none over a wide range, two otherwise.
    slider.textFromValueFunction = nullptr;
    slider.setNumDecimalPlacesToDisplay (std::max (0.0, slider.getMaximum() - slider.getMinimum()) > 90.0 ? 0 : 2);
    // The unit is guessed from the id, with "cutoff" tested first. An empty suffix matters too: it
    // removes the unit left by a parameter attached earlier.
    const juce::String suffix = id.contains ("cutoff") ? " Hz" : id.contains ("detune") ? " ct" : "";
    if (slider.getTextValueSuffix() != suffix)
        slider.setTextValueSuffix (suffix);
    slider.updateText();
}

// A knob 70 high gives 15 to the caption and 52 to the slider. When space is short the caption is
// served first, and the gap shrinks to a quarter of what remains.
void Knob::resized()
{
    auto area = getLocalBounds();
    caption.setBounds (area.removeFromTop (std::min (getHeight(), 15)));
    // The value box ends three pixels above the knob's bottom: knobs stacked
    // in a column would put it on the caption of the next one, as one text.
    slider.setBounds (area.withTrimmedBottom (std::min (area.getHeight() / 4, 3)));
}

//==============================================================================
LookAndFeel::LookAndFeel()
{
    // These are defaults for components that use this look; a colour set on a component itself, as
    // Knob does for its slider, takes precedence.
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (colours::text));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (colours::control));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (colours::control).brighter (0.2f));
    setColour (juce::ComboBox::textColourId, juce::Colour (colours::text));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (colours::accent));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (colours::panel));
    setColour (juce::PopupMenu::textColourId, juce::Colour (colours::text));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (colours::accent).withAlpha ((juce::uint8) 89));
    setColour (juce::TextButton::textColourOffId, juce::Colour (colours::text));
    // A toggled button is filled with its own "on" colour, so its text switches to the window's
    // colour to stand out from it.
    setColour (juce::TextButton::textColourOnId, juce::Colour (colours::window));
    setColour (juce::Label::textColourId, juce::Colour (colours::heading));
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool pressed)
{
    const juce::Rectangle<float> r (1.0f, 1.0f, std::max (0.0f, (float) button.getWidth() - 2.0f),
                                    std::max (0.0f, (float) button.getHeight() - 2.0f));
    const auto on = button.findColour (juce::TextButton::buttonOnColourId);
    juce::Colour fill = on;
    // A toggled button looks the same whether hovered or pressed; only an untoggled one brightens,
    // with pressed taking precedence over hovered. Its outline hints at the colour it will take
    // when switched on.
    if (! button.getToggleState())
    {
        fill = juce::Colour (colours::control);
        if (pressed)
            fill = fill.brighter (0.3f);
        else if (highlighted)
            fill = fill.brighter (0.15f);
    }
    g.setColour (fill);
    g.fillRoundedRectangle (r, 5.0f);
    if (! button.getToggleState())
    {
        g.setColour (on.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
    const auto centre = bounds.getCentre();
    const float radius = std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    // The position runs from 0 to 1 between the two end angles. Angles are in radians clockwise
    // from the top, hence sine for x and minus cosine for y in the pointer below: a quarter turn
    // points right.
    const float angle = startAngle + position * (endAngle - startAngle);
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    // Drawing the arc 3 pixels inside the radius keeps its stroke, 2 pixels to either side, within
    // the bounds: for a 60 by 60 area the radius is 26, the arc lies at 23 and its outer edge at
    // 25.
    track.addCentredArc (centre.x, centre.y, radius - 3.0f, radius - 3.0f, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (colours::control).brighter (0.15f));
    g.strokePath (track, stroke);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    juce::Path value;
    value.addCentredArc (centre.x, centre.y, radius - 3.0f, radius - 3.0f, 0.0f, startAngle, angle, true);
    g.setColour (fill);
    g.strokePath (value, stroke);
    g.setColour (juce::Colour (colours::panel).brighter (0.25f));
    g.fillEllipse (centre.x - 0.575f * radius, centre.y - 0.575f * radius, 1.15f * radius, 1.15f * radius);
    g.setColour (fill.brighter (0.4f));
    // The pointer reaches half the radius and the disc 0.575 of it, so the line ends inside the
    // disc.
    g.drawLine (centre.x, centre.y, centre.x + std::sin (angle) * radius / 2.0f, centre.y - std::cos (angle) * radius / 2.0f,
                2.5f);
}
} // namespace brvl_harmonara::hmui
