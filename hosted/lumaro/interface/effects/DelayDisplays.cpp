/*
 * Draws the curves and bars of the delay and chorus displays, recomputing their geometry from
 * knobs or live engine values on every render. The two delay displays make two passes, one per
 * channel, and reuse a single set of vertices, so each pass must be drawn before the next one is
 * computed. The chorus display gathers all its voices first and draws once. Missing knobs, absent
 * readouts and values that are not finite are replaced or moved out of view before they can
 * distort the picture.
 */
#include "hosted/lumaro/interface/effects/DelayDisplays.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/effects/ResponseDisplays.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// A quantity in one lane: the engine's value while the control is
// modulated, as the engine has it, else the knob's. Only a value that no
// coordinate or count can take (NaN, infinite) falls back to the knob.
float laneValue (const SynthSlider* knob, float fallback, int lane)
{
    if (knob == nullptr)
        return fallback;
    const float own = std::isfinite ((float) knob->getValue()) ? (float) knob->getValue() : fallback;
    const rozoz::StatusProbe* readout = connectedReadout (knob);
    if (readout == nullptr)
        return own;
    // The clamp keeps the index within 0 to 3 whatever lane is asked for.
    const float engine = readout->value()[std::clamp (lane, 0, 3)];
    return std::isfinite (engine) ? engine : own;
}

// Corners 0 and 1 take the top, 2 and 3 the bottom. All four share one x, as the width is set
// separately through setBarWidth.
void placeBar (BarRenderer& bars, int bar, float x, float bottom, float top)
{
    for (int corner = 0; corner < 4; ++corner)
    {
        bars.setX (bar, corner, x);
        bars.setY (bar, corner, corner < 2 ? top : bottom);
    }
}
} // namespace

DelayFilterViewer::DelayFilterViewer (int numPoints) : OpenGlLineRenderer (numPoints)
{
    setFill (true);
    setFillCenter (-1.0f);
    addRoundedCorners();
}

// Keeps plain pointers without owning them. Either may be null: the curve then uses cutoff 60 and
// spread 0.
void DelayFilterViewer::setSliders (SynthSlider* c, SynthSlider* s)
{
    cutoff = c;
    spread = s;
}

// Multiplies a first-order high-pass at low by a first-order low-pass at high, both given as notes
// in semitones (note 69 is 440 Hz).
void DelayFilterViewer::computeCurve (float low, float high)
{
    const int n = getNumPoints();
    const float w = (float) getWidth(), h = (float) getHeight();
    auto frequency = [] (float note) { return 8.175799f * std::pow (2.0f, note / 12.0f); };
    const float lowF = frequency (low), highF = frequency (high);
    // Makes up for what the two slopes take away midway between the cutoffs, so the top of the
    // curve stays at 0 dB for any band width. With low equal to high the boost is 2 and each slope
    // gives 0.707, which multiplies to 1.
    const float boost = 1.0f + std::pow (2.0f, (low - high) / 12.0f);
    for (int i = 0; i < n; ++i)
    {
        // The width spans notes 8 to 132; the minimum of 1 avoids dividing by zero when there is a
        // single point.
        const float note = 8.0f + 124.0f * (float) i / (float) std::max (1, n - 1);
        const float f = frequency (note), r = f / lowF, q = f / highF;
        const float level = boost * (r / std::sqrt (1.0f + r * r)) / std::sqrt (1.0f + q * q);
        // Maps +6 dB to the top edge and -18 dB to the bottom, so 0 dB lies a quarter of the way
        // down.
        float y = (1.0f - (20.0f * std::log10 (level) + 18.0f) / 24.0f) * h;
        if (! std::isfinite (y))
            y = h;
        setXAt (i, (float) i * w / (float) std::max (1, n - 1));
        // Points may lie up to one height outside the view, so a steep slope leaves through the
        // edge instead of flattening along it.
        setYAt (i, std::clamp (y, -h, 2.0f * h));
    }
    markChanged();
}

void DelayFilterViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! setViewPort (wrapper))
        return;
    // The left channel, then the right one over it: each its own band while
    // a modulation moves them apart.
    for (int lane = 0; lane < 2; ++lane)
    {
        const float c = laneValue (cutoff, 60.0f, lane);
        // Half the band's width in semitones, never negative, so low cannot pass high: cutoff 60
        // with spread 0.25 gives 36 to 84.
        const float d = std::max (96.0f * laneValue (spread, 0.0f, lane), 0.0f);
        computeCurve (c - d, c + d);
        response::drawChannel (*this, wrapper, active, lane == 1);
    }
    renderCorners (wrapper, animate);
}

void DelayFilterViewer::mouseDrag (const juce::MouseEvent& e)
{
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    // Movement since the previous event as a fraction of the view, upwards positive; 10 pixels to
    // the right in a view 200 wide reports 0.05.
    const float dx = (float) (e.x - last.x) / w, dy = (float) (last.y - e.y) / h;
    last = e.getPosition();
    for (auto* listener : listeners)
        listener->filterViewDragged (dx, dy);
}

//==============================================================================
DelayViewer::DelayViewer (int numBars) : BarRenderer (numBars, true)
{
    setBarWidth (0.3f);
    setScale (1.0f);
    addRoundedCorners();
    setInterceptsMouseClicks (true, false);
}

float DelayViewer::value (int id, int lane) const { return laneValue (controls[(size_t) id], 0.0f, lane); }

float DelayViewer::tempoMultiplier (int channel) const
{
    // In style 0 both channels follow the main controls; in the others channel 1 has its own set.
    const bool mono = (int) value (kStyle, channel) == 0;
    const int sync = (int) value (channel == 0 || mono ? kSync : kAuxSync, channel);
    return sync == 2 ? 1.5f : sync == 3 ? 2.0f / 3.0f : 1.0f;
}

// An exponent of two: computeTaps halves the spacing for each step up. With sync 0 it is the
// frequency control as it stands, otherwise the rounded tempo less 6, so tempo 6 gives 0 and a
// spacing of 0.5 before the multiplier.
float DelayViewer::rateValue (int channel) const
{
    const bool main = channel == 0 || (int) value (kStyle, channel) == 0;
    const int sync = (int) value (main ? kSync : kAuxSync, channel);
    if (sync == 0)
        return value (main ? kFrequency : kAuxFrequency, channel);
    return std::round (value (main ? kTempo : kAuxTempo, channel)) - 6.0f;
}

// Bar 0 is the dry signal at the left edge, x -1; the others are echoes spaced by the delay time.
// Channel 0 grows up from the middle line and channel 1 down, so both can be shown at once.
void DelayViewer::computeTaps (int c)
{
    // Every value in the channel's own lane.
    const float k = std::min (std::abs (value (kFeedback, c)), 1.0f);
    const float m = std::clamp (value (kMix, c), 0.0f, 1.0f);
    auto sine = [] (float x) {
        const float y = x * (8.0f - 16.0f * std::abs (x));
        return y * (0.776f + 0.224f * std::abs (y));
    };
    // Mix as an equal-power crossfade, through a cheap sine whose argument is in turns. Mix 0
    // gives wet 0 and dry 1; mix 0.5 gives about 0.71 for both.
    const float wet = sine (0.5f - 0.25f * m), dry = sine (0.5f - 0.25f * (1.0f - m));
    auto spacing = [this] (int channel) { return 0.5f * tempoMultiplier (channel) * std::pow (2.0f, -rateValue (channel)); };
    const float tc = spacing (c), to = spacing (1 - c);
    const int n = getNumPoints();
    // Bars narrow with the spacing, up to a width of 1, which an unreadable spacing also gets.
    setBarWidth (std::isfinite (tc) ? std::min (tc * (float) n * 0.5f, 1.0f) : 1.0f);
    const int style = (int) value (kStyle, c);
    auto place = [&] (int bar, float x, float height) {
        // Taps past the right edge (or an unreadable spacing) leave the view.
        const float shownX = std::isfinite (x) && x <= 1.0f ? x : 2.0f;
        placeBar (*this, bar, shownX, c == 0 ? 0.0f : -height, c == 0 ? height : 0.0f);
    };
    place (0, -1.0f, dry);
    // Starting channel 1 back by the other spacing puts its first echo one own spacing after the
    // dry bar. With both at 0.25, channel 1 lands at -0.75 and -0.25, channel 0 at -0.5 and 0, so
    // they alternate.
    float p = style == 2 && c == 1 ? -1.0f - to : -1.0f;
    float level = wet;
    for (int j = 1; j < n; ++j)
    {
        if (style == 2)
            p += tc + to;
        else if (style == 3)
            p += c == 0 ? ((j % 2) == 1 ? tc + to : to) : ((j % 2) == 1 ? tc : tc + to);
        else
            p += tc;
        place (j, p, level);
        // k is at most 1 and has lost its sign, so echoes never grow: feedback -0.5 halves each
        // one just as 0.5 does.
        level *= k;
    }
}

void DelayViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    setColor (findColour (active ? Skin::kWidgetPrimary1 : Skin::kWidgetPrimaryDisabled, true));
    computeTaps (0);
    BarRenderer::render (wrapper, animate);
    wrapper.restoreViewPort();
    setColor (findColour (active ? Skin::kWidgetPrimary2 : Skin::kWidgetPrimaryDisabled, true));
    // Overwrites the bars of channel 0, which is why those have been drawn by now.
    computeTaps (1);
    BarRenderer::render (wrapper, animate);
    renderCorners (wrapper, animate);
}

void DelayViewer::mouseDrag (const juce::MouseEvent& e)
{
    response::moveSlider (controls[kFeedback], (float) (last.y - e.y), (float) getWidth());
    last = e.getPosition();
}


//==============================================================================
ChorusViewer::ChorusViewer() : BarRenderer (kNumBars, true)
{
    setBarWidth (0.3f);
    setScale (1.0f);
    addRoundedCorners();
}

void ChorusViewer::placeBars (const float* frequencies, int shown)
{
    // Keeps the count within the array whatever the voice control reports.
    shown = std::clamp (shown, 0, kNumBars);
    for (int k = 0; k < kNumBars; ++k)
    {
        const float f = frequencies[k];
        // A voice that has not run yet (0 Hz) or reads nonsense stays out
        // of view instead of landing at infinity.
        const bool visible = k < shown && std::isfinite (f) && f > 0.0f;
        // Places a bar by its period, 0 to 0.07 s across the view: 50 Hz is 0.02 s and lands near
        // -0.43. Long periods stop at 2 and hidden bars go to -2, both outside -1 to 1.
        const float x = visible ? std::min (2.0f * (1.0f / f) / 0.07f - 1.0f, 2.0f) : -2.0f;
        placeBar (*this, k, x, -0.5f, 0.5f);
    }
}

void ChorusViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    juce::Colour colour = findColour (active ? Skin::kWidgetSecondary1 : Skin::kWidgetSecondaryDisabled, true);
    if (active)
    {
        const float a = colour.getFloatAlpha();
        // Raises the opacity as if the colour were laid down twice: 0.5 becomes 0.75, while 0 and
        // 1 stay as they are.
        colour = colour.withAlpha (std::min (1.0f, a + a * (1.0f - a)));
    }
    setColor (colour);
    // Starts at zero so that a group without a readout stays hidden. The loop writes up to index
    // 15, so kNumBars must be at least 16.
    float frequencies[kNumBars] {};
    bool found = false;
    for (int group = 0; group < 4; ++group)
        if (const auto* probe = findStatusOutput ("chorus_delays" + std::to_string (group + 1)))
        {
            found = true;
            const auto v = probe->value();
            for (int lane = 0; lane < 4; ++lane)
                frequencies[group * 4 + lane] = v[lane];
        }
    // Each step of the voice count shows four bars, one per lane, so 2 shows the first eight; with
    // no readout found, none are shown.
    placeBars (frequencies, found ? (int) (4.0f * response::sliderValue (voiceCount, 0.0f)) : 0);
    BarRenderer::render (wrapper, animate);
    // The corner mask, also before the engine's outputs are known.
    renderCorners (wrapper, animate);
}
} // namespace brvl_lumaro
