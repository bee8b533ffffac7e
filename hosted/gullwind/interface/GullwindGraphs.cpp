/*
 * Draws the editor's read-only graphs: LFO shape, filter response, envelopes, sample waveform and
 * effect chain. The parameter graphs read their values again at each paint, turn them into a path
 * in pixel coordinates, and pass it to shared helpers for the frame, the fill and the glowing
 * line. The wave view instead takes a built wave from the processor's wave bank, or requests it
 * and shows a caption, and caches its peak pairs until the zone or column count changes. The chain
 * view first lays out its boxes as data, then paints them with arrows between the rows.
 */
#include "hosted/gullwind/interface/GullwindGraphs.h"

#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/Modulators.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/interface/GullwindLookAndFeel.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind::gwndui
{
namespace
{
const juce::Colour accentColour (palette::accent), textColour (palette::text), glowColour (palette::glow),
    plateColour (palette::plate);

// Returns the component's area inset by one pixel. The w and h handed back are the inner size, so
// drawing spans 1 to w + 1: a 202 pixel wide component gives w = 200. Tiny components clamp to 0
// instead of going negative.
juce::Rectangle<float> graphArea (const juce::Component& c, float& w, float& h)
{
    w = (float) std::max (0, c.getWidth() - 2);
    h = (float) std::max (0, c.getHeight() - 2);
    return { 1.0f, 1.0f, w, h };
}

void drawGraphFrame (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (plateColour);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (accentColour.withAlpha (0.35f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    g.setColour (accentColour.withAlpha (0.12f));
    for (int i = 1; i <= 3; ++i)
    {
        // Truncating puts the one pixel grid lines on whole pixels, so they are not blurred across
        // two.
        const float y = std::trunc (area.getY() + (float) i * area.getHeight() * 0.25f);
        if (area.getWidth() - 4.0f > 0.0f)
            g.fillRect (area.getX() + 2.0f, y, area.getWidth() - 4.0f, 1.0f);
    }
    for (int i = 1; i <= 7; ++i)
    {
        const float x = std::trunc (area.getX() + (float) i * area.getWidth() * 0.125f);
        if (area.getHeight() - 4.0f > 0.0f)
            g.fillRect (x, area.getY() + 2.0f, 1.0f, area.getHeight() - 4.0f);
    }
}

// Strokes the same path three times, widest and faintest first, so the thin bright line ends up on
// top of its glow.
void drawGraphCurve (juce::Graphics& g, const juce::Path& path)
{
    const auto stroke = [&] (juce::Colour colour, float thickness) {
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    stroke (glowColour.withAlpha (0.16f), 6.0f);
    stroke (glowColour.withAlpha (0.3f), 3.0f);
    stroke (textColour, 1.4f);
}

void drawChainBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, bool active)
{
    const auto a = area.toFloat();
    g.setColour (plateColour);
    g.fillRoundedRectangle (a, 3.0f);
    g.setColour (accentColour.withAlpha (active ? 0.8f : 0.25f));
    g.drawRoundedRectangle (a, 3.0f, 1.0f);
    g.setFont (monoFont (10.0f, true));
    drawGlowText (g, label.toUpperCase(),
                  { a.getX() + 4.0f, a.getY(), std::max (0.0f, a.getWidth() - 8.0f), std::max (0.0f, a.getHeight()) },
                  juce::Justification::centred, textColour, active ? 1.0f : 0.4f);
}

void drawChainArrow (juce::Graphics& g, float x, float top, float bottom)
{
    g.setColour (accentColour.withAlpha (0.7f));
    g.drawLine (x, top, x, bottom - 3.0f, 1.0f);
    juce::Path head;
    head.addTriangle (x - 3.0f, bottom - 4.0f, x + 3.0f, bottom - 4.0f, x, bottom);
    g.fillPath (head);
}

// Fills the area under a curve down to `baseY` with the graphs' glow.
void fillUnder (juce::Graphics& g, juce::Path curve, juce::Point<float> lastBase, juce::Point<float> firstBase,
                float h, float topAlpha, float bottomAlpha)
{
    // The path was passed by value, so closing it here leaves the caller's curve open for its own
    // stroke. The corners go last then first, walking back along the base; swapped, the outline
    // would cross itself.
    curve.lineTo (lastBase);
    curve.lineTo (firstBase);
    curve.closeSubPath();
    // The gradient spans the whole graph height, not the curve's bounds, so the shade at a given
    // height does not shift as the curve moves.
    g.setGradientFill (juce::ColourGradient (glowColour.withAlpha (topAlpha), 0.0f, 1.0f, glowColour.withAlpha (bottomAlpha),
                                             0.0f, h + 1.0f, false));
    g.fillPath (curve);
}

// Fills in the name even when the slot is inactive, so the box can still show it dimmed. Type 0
// never counts as active, whatever the on switch says.
int effectSlotActive (const juce::AudioProcessorValueTreeState& s, const char* prefix, int slot, juce::String& name)
{
    const int type = readParamInt (s, gwnd::slotParamId (prefix, slot, "type"));
    const auto& names = gwnd::getEffectNames();
    name = juce::isPositiveAndBelow (type, names.size()) ? names[type] : juce::String();
    return type != 0 && readParamInt (s, gwnd::slotParamId (prefix, slot, "on")) == 1;
}
} // namespace

// Magnitude of a second-order low-pass. It is 1 far below fc and exactly q at f = fc, where the
// second term vanishes. fc and q must not be 0.
double lowpassMagnitude (double f, double fc, double q)
{
    const double x = f / fc;
    return 1.0 / std::sqrt (x * x / (q * q) + (1.0 - x * x) * (1.0 - x * x));
}

double filterGraphLevel (int type, int cutoffA, int cutoffB, int resonance, double f)
{
    // Cutoff values map exponentially: 0 gives 30 Hz and 99 gives about 20.3 kHz, since 99 *
    // 0.0949495 is 9.4 octaves.
    const double fa = 30.0 * std::pow (2.0, cutoffA * 0.0949495), fb = 30.0 * std::pow (2.0, cutoffB * 0.0949495);
    // Resonance is squared for finer control at the low end: 0 gives q = 0.6, 99 gives 22.6.
    const double r = resonance / 99.0, q = r * r * 22.0 + 0.6;
    double gain;
    // Type 0 cascades two low-passes at cutoff A, and only the second follows the resonance. Every
    // other type multiplies a low-pass at A by a high-pass at B with a fixed Q of 0.707; its
    // resonance is scaled down, so 99 gives about 6.6.
    if (type == 0)
        gain = lowpassMagnitude (f, fa, 0.54) * lowpassMagnitude (f, fa, q);
    else
    {
        const double q2 = (q - 0.6) * 0.27 + 0.707, y = f / fb;
        gain = lowpassMagnitude (f, fa, q2) * y * y / std::sqrt (2.0 * y * y + (1.0 - y * y) * (1.0 - y * y));
    }
    // The floor keeps log10 away from zero. A NaN gain passes through std::max, so the finite
    // check below is still needed.
    const double level = 20.0 * std::log10 (std::max (gain, 1.0e-9));
    return std::isfinite (level) ? juce::jlimit (-48.0, 24.0, level) : -48.0;
}

//==============================================================================
void LfoGraph::paint (juce::Graphics& g)
{
    float w, h;
    drawGraphFrame (g, graphArea (*this, w, h));
    // A local LFO set to fixed start values, so the curve depends on the shape parameter and the
    // component size, not on any playing voice.
    gwnd::Lfo lfo;
    lfo.shape = readParamInt (state, shapeParamId);
    lfo.frequency = 2.0f;
    lfo.restart = true;
    lfo.randomState = 99;
    lfo.reset (0.0f);
    juce::Path path;
    for (int i = 0; i <= 200; ++i)
    {
        const float v = lfo.next (0.005f);
        // Output 1 lands at y = 5, 0 at the middle and -1 at h - 3, which leaves room for the glow
        // inside the frame.
        const juce::Point<float> p (4.0f + (w - 6.0f) * (float) i / 200.0f, (h / 2.0f + 1.0f) - (h / 2.0f - 4.0f) * v);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    drawGraphCurve (g, path);
}

void FilterGraph::paint (juce::Graphics& g)
{
    float w, h;
    drawGraphFrame (g, graphArea (*this, w, h));
    const auto id = [this] (const char* name) { return gwnd::layerParamId (layer, name); };
    const int t = readParamInt (state, id ("fType")), a = readParamInt (state, id ("fA")), b = readParamInt (state, id ("fB")),
              r = readParamInt (state, id ("fRes"));
    juce::Path curve;
    for (int i = 0; i <= 120; ++i)
    {
        // Logarithmic sweep from 20 Hz to 20 kHz, so each decade takes 40 steps: i = 40 is 200 Hz
        // and i = 80 is 2 kHz.
        const double f = 20.0 * std::pow (1000.0, i / 120.0);
        const float level = (float) filterGraphLevel (t, a, b, r, f);
        // The 72 here is the span of the -48 to 24 dB clamp in filterGraphLevel; changing one
        // without the other pushes the curve out of the frame. 24 dB sits at y = 4 and -48 dB at h
        // - 2.
        const juce::Point<float> p (3.0f + (w - 4.0f) * (float) i / 120.0f, 4.0f + (h - 6.0f) * (1.0f - (level + 48.0f) / 72.0f));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    fillUnder (g, curve, { w - 1.0f, h + 1.0f }, { 3.0f, h + 1.0f }, h, 0.2f, 0.02f);
    drawGraphCurve (g, curve);
}

//==============================================================================
float EgGraph::levelY (float v, float h) const
{
    // Bipolar levels run from -99 to 99, the others from 0 to 99. Both map to y = h - 5 at the
    // bottom and y = 7 at the top, so a bipolar 0 falls on the centre.
    const float n = bipolar ? (v + 99.0f) / 198.0f : v / 99.0f;
    return (h - 5.0f) - (h - 12.0f) * n;
}

std::vector<juce::Point<float>> EgGraph::pointsFor (float w, float h) const
{
    // Starts at 40 for the held stretch inserted before the last segment. Each segment adds at
    // least 6, so a time of 0 still shows as a steep line rather than a vertical one.
    float total = 40.0f;
    std::vector<float> widths;
    for (const auto& s : segments)
    {
        widths.push_back (6.0f + 0.85f * (float) readParamInt (state, s.timeParamId));
        total += widths.back();
    }
    // Scales the total to w - 12. With four times of 0 the total is 64; at w = 76 the scale is 1
    // and the points fall at x = 7, 13, 19, 25, 65 and 71.
    const float scale = (w - 12.0f) / total;
    // The start point is added unconditionally, so the result is never empty; paint relies on that
    // for front() and back().
    std::vector<juce::Point<float>> points { { 7.0f, levelY ((float) readParamInt (state, startLevelParamId), h) } };
    for (size_t k = 0; k < segments.size(); ++k)
    {
        // Before the last segment the level reached is repeated 40 units further right, drawing
        // the hold as a flat line. The result therefore has two points more than there are
        // segments.
        if (k + 1 == segments.size())
            points.push_back (points.back() + juce::Point<float> (40.0f * scale, 0.0f));
        const auto& s = segments[k];
        // A segment with no level parameter ends at its fixed level.
        const float level = s.levelParamId.isEmpty() ? s.fixedLevel : (float) readParamInt (state, s.levelParamId);
        points.push_back ({ points.back().x + scale * widths[k], levelY (level, h) });
    }
    return points;
}

void EgGraph::paint (juce::Graphics& g)
{
    float w, h;
    drawGraphFrame (g, graphArea (*this, w, h));
    // The y of level 0, on the centre line for bipolar graphs and near the bottom otherwise. The
    // fill closes against it, so negative levels are shaded up to the line.
    const float base = levelY (0.0f, h);
    if (bipolar && w - 1.0f > 3.0f)
    {
        g.setColour (accentColour.withAlpha (0.4f));
        g.fillRect (3.0f, std::trunc (base), (w - 1.0f) - 3.0f, 1.0f);
    }
    const auto points = pointsFor (w, h);
    juce::Path curve;
    curve.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        curve.lineTo (points[i]);
    fillUnder (g, curve, { points.back().x, base }, { points.front().x, base }, h, 0.22f, 0.03f);
    drawGraphCurve (g, curve);
    for (const auto& p : points)
    {
        g.setColour (textColour.withAlpha (0.25f));
        g.fillEllipse (p.x - 4.5f, p.y - 4.5f, 9.0f, 9.0f);
        g.setColour (textColour);
        g.fillEllipse (p.x - 2.2f, p.y - 2.2f, 4.4f, 4.4f);
    }
}

std::unique_ptr<EgGraph> makeEnvelopeGraph (const juce::AudioProcessorValueTreeState& state, int envelope, int layer)
{
    // Envelope 2 uses parameter ids without a layer, so the layer argument has no effect there.
    // Otherwise 0 picks the bipolar "feg" set, and any other value the unipolar "aeg" set.
    if (envelope == 2)
        return std::make_unique<EgGraph> (
            state, "pegStart",
            std::vector<EgSegment> { { "pegAttackT", "pegAttack" }, { "pegDecayT", {} }, { "pegReleaseT", "pegRelease" } }, true);
    const juce::String prefix = envelope == 0 ? "feg" : "aeg";
    const auto id = [&] (const char* name) { return gwnd::layerParamId (layer, prefix + name); };
    // Each pair is a segment's time and the level it ends on, so the third one's Sustain is the
    // level drawn as the hold. The last "aeg" segment has an empty level id and falls back to the
    // fixed level.
    std::vector<EgSegment> segments { { id ("AttackT"), id ("Attack") }, { id ("DecayT"), id ("Break") },
                                      { id ("SlopeT"), id ("Sustain") }, { id ("ReleaseT"), envelope == 0 ? id ("Release") : juce::String() } };
    return std::make_unique<EgGraph> (state, id ("Start"), std::move (segments), envelope == 0);
}

//==============================================================================
WaveView::WaveView (GullwindAudioProcessor& p, std::function<int()> indexSource)
    : processor (p), waveIndexSource (std::move (indexSource))
{
    jassert (waveIndexSource != nullptr);
}

void WaveView::scan (const gwnd::WaveZone& zone, int columns)
{
    ++scans;
    // Picks the last level that still has 8 samples per column, assuming levels get shorter with
    // the index. For 200 columns and sizes 8000, 4000, 2000 and 1000 that is the 2000 one. If even
    // level 0 is too short, it is used anyway.
    const size_t wanted = (size_t) columns * 8;
    size_t level = 0;
    while (level + 1 < zone.levels.size() && zone.levels[level + 1].size() >= wanted)
        ++level;
    // Set before the early return, so a zone without levels leaves one zero pair per column and
    // draws as a flat line.
    peaks.assign ((size_t) columns, { 0.0f, 0.0f });
    // A tiny non-zero start keeps paint's division by the peak valid for a silent wave.
    peakScale = 0.000001f;
    if (zone.levels.empty())
        return;
    const auto& samples = zone.levels[level];
    const size_t len = samples.size();
    for (const float s : samples)
        if (std::isfinite (s))
            peakScale = std::max (peakScale, std::abs (s));
    for (int j = 0; j < columns; ++j)
    {
        const size_t a = (size_t) ((double) j / columns * (double) len);
        // Each column takes at least one sample, so a wave with fewer samples than columns repeats
        // some instead of leaving gaps.
        const size_t b = std::min (len, std::max (a + 1, (size_t) ((double) (j + 1) / columns * (double) len)));
        // Both start at 0, so a bar always touches the centre line: samples between 0.2 and 0.5
        // give { 0.5, 0 }.
        float hi = 0.0f, lo = 0.0f;
        for (size_t k = a; k < b; ++k)
            if (std::isfinite (samples[k]))
            {
                hi = std::max (hi, samples[k]);
                lo = std::min (lo, samples[k]);
            }
        peaks[(size_t) j] = { hi, lo };
    }
}

const gwnd::WaveZone& WaveView::shownZone (const gwnd::Wave& wave)
{
    // Takes the first zone in stored order that reaches up to note 60: with tops of 48, 72 and 96,
    // the second. Otherwise the last zone is used, so callers must rule out an empty zone list
    // first.
    for (const auto& z : wave.zones)
        if (z.topNote >= 60.0f)
            return z;
    return wave.zones.back();
}

juce::String WaveView::describe (int index, const gwnd::Wave* wave) const
{
    const auto name = processor.waveBank.getWaveName (index).toUpperCase();
    if (wave == nullptr || wave->zones.empty())
    {
        const int catalogue = (int) gwnd::getWaveCatalogue().size();
        // The catalogue check comes first, so built-in indices never look up a user slot. An empty
        // slot shows its name alone, because no rendering is pending for it.
        const bool emptyUserSlot =
            index >= catalogue
            && processor.waveBank.getSlot (juce::jlimit (0, gwnd::numUserWaveSlots - 1, index - catalogue)).kind == gwnd::emptySlot;
        return emptyUserSlot ? name : name + "   RENDERING_";
    }
    // The length and the loop are those of the zone drawn.
    const auto& zone = shownZone (*wave);
    const double rate = wave->sampleRate > 0.0 ? wave->sampleRate : 44100.0;
    // Length is counted on level 0, the one the sample rate and loop points refer to: 66150
    // samples at 44100 read as 1.50 S.
    const double seconds = zone.levels.empty() ? 0.0 : (double) zone.levels.front().size() / rate;
    const int zones = (int) wave->zones.size();
    auto line = name + "   " + juce::String (zones) + (zones == 1 ? " ZONE" : " ZONES") + "   " + juce::String (seconds, 2) + " S";
    if (wave->oneShot)
        return line + "   ONE-SHOT";
    return line + "   LOOP " + juce::String ((double) (zone.loopEnd - zone.loopStart) / rate, 2) + " S";
}

void WaveView::paint (juce::Graphics& g)
{
    float w, h;
    drawGraphFrame (g, graphArea (*this, w, h));
    const int index = waveIndexSource != nullptr ? waveIndexSource() : 0;
    const auto wave = processor.waveBank.findBuiltWave (index);
    if (wave == nullptr)
        processor.waveBank.requestWave (index, false);
    g.setFont (monoFont (10.5f, true));
    if (wave == nullptr || wave->zones.empty())
    {
        drawGlowText (g, describe (index, wave.get()), { 9.0f, 9.0f, std::max (0.0f, w - 16.0f), std::max (0.0f, h - 16.0f) },
                      juce::Justification::centred, glowColour, 1.0f);
        return;
    }
    const gwnd::WaveZone* zone = &shownZone (*wave);
    const int n = std::max (1, (int) w - 4);
    // Scanning walks every sample of a level, so it is repeated only when the zone or the width in
    // columns changes.
    if (zone != cachedZone || n != cachedColumns)
    {
        scan (*zone, n);
        cachedZone = zone;
        cachedColumns = n;
        // The cache is keyed by a zone's address, so its wave is kept with it. Were the wave
        // released, a new zone could appear at the same address and be drawn with the old peaks.
        cachedWave = wave;
    }
    if (! wave->oneShot && ! zone->levels.empty())
    {
        // Uses the same scale as the columns: a loop start at sample 22050 of 44100 with 200
        // columns gives x = 103.
        const float lx = 3.0f + (float) zone->loopStart * (float) n / (float) std::max<size_t> (1, zone->levels.front().size());
        g.setColour (glowColour.withAlpha (0.07f));
        g.fillRect (lx, 2.0f, w - lx, h - 2.0f);
        g.setColour (textColour.withAlpha (0.8f));
        const float dashes[] = { 3.0f, 3.0f };
        g.drawDashedLine ({ lx, 3.0f, lx, h - 1.0f }, dashes, 2, 1.0f);
    }
    const float mid = h * 0.5f + 1.0f, amp = h * 0.4f;
    juce::Path curve;
    g.setColour (glowColour.withAlpha (0.65f));
    for (int j = 0; j < (int) peaks.size(); ++j)
    {
        // Dividing by the peak makes quiet and loud waves equally tall, the largest sample
        // reaching 0.4 of the height from the centre. The extra pixel at the bottom keeps silent
        // columns visible.
        const float top = mid - peaks[(size_t) j].first / peakScale * amp,
                    bottom = mid - peaks[(size_t) j].second / peakScale * amp + 1.0f;
        if (j == 0)
            curve.startNewSubPath (3.0f, top);
        else
            curve.lineTo (3.0f + (float) j, top);
        if (bottom > top)
            g.fillRect (3.0f + (float) j, top, 1.0f, bottom - top);
    }
    drawGraphCurve (g, curve);
    g.setFont (monoFont (9.5f, true));
    drawGlowText (g, describe (index, wave.get()), { 9.0f, 6.0f, std::max (0.0f, w - 16.0f), std::max (0.0f, h - 10.0f) },
                  juce::Justification::topLeft, textColour, 1.0f);
}

//==============================================================================
std::vector<ChainView::Box> ChainView::boxes() const
{
    const int width = getWidth();
    std::vector<Box> out;
    out.push_back ({ { 0, 0, width, 19 }, readParamInt (state, "mode") == 1 ? "Layer A + Layer B" : "Layer A", true });
    int y = 0;
    for (int slot = 0; slot < 3; ++slot)
    {
        // Rows are 27 apart: a 19 pixel box plus the 8 pixel gap that the arrows fill. The last
        // box ends at y = 154.
        y += 27;
        juce::String name;
        const bool active = effectSlotActive (state, "ifx", slot, name);
        out.push_back ({ { 10, y, width - 20, 19 }, "Ins " + juce::String (slot + 1) + " " + name, active });
    }
    y += 27;
    // Two half-width boxes with 8 pixels between them: a width of 168 gives 80 each, at x = 0 and
    // 88.
    const int d = (width - 8) / 2;
    for (int slot = 0; slot < 2; ++slot)
    {
        juce::String name;
        // A send effect that is switched on still shows as inactive while its send level is 0,
        // since it receives no signal.
        const bool active = effectSlotActive (state, "mfx", slot, name)
                            && readParamInt (state, gwnd::slotParamId ("mfx", slot, "send")) > 0;
        out.push_back ({ { (d + 8) * slot, y, d, 19 }, name, active });
    }
    y += 27;
    out.push_back ({ { 0, y, width, 19 }, "EQ > Volume > Out", true });
    return out;
}

void ChainView::paint (juce::Graphics& g)
{
    const float cx = (float) getWidth() / 2.0f;
    const auto all = boxes();
    // The order of the boxes matters here: index 4 is the first send only because one layer box
    // and three inserts precede it. Adding a row above the sends means changing that index too.
    for (size_t i = 0; i < all.size(); ++i)
    {
        drawChainBox (g, all[i].area, all[i].label, all[i].active);
        // One arrow below each row (the second send shares the first's row).
        if (i + 1 < all.size() && i != 4)
            drawChainArrow (g, cx, (float) all[i].area.getBottom(), (float) all[i].area.getBottom() + 8.0f);
    }
}
} // namespace brvl_gullwind::gwndui
