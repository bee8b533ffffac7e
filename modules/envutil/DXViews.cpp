/*
 * Draws the three card pictures from simulated curves. A timer in each view calls refresh ten
 * times a second, which builds a text signature from the rounded knob values and simulates again
 * only when that text differs. The two envelope views keep the simulated samples and fit them to
 * the current width in resized, while the LFO view computes its wave for the plot width and so has
 * to start over on a resize. paint only reads the stored results and changes none of them.
 */
#include "modules/envutil/DXViews.h"
#include "engine/DecimalText.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXLFOModule.h"
#include "modules/envutil/SeededRandom.h"

#include <cmath>

namespace brimvale::dxui
{
namespace
{
const juce::Colour lime (0xff9fe870);
const juce::Colour background (0xff101410);

int knobWhole (const brimvale::SynthModule& m, const char* id, int hi)
{
    // A missing id reads 0.
    return juce::jlimit (0, hi, (int) std::round (m.getKnobValue (id)));
}

juce::String timeLabel (float seconds)
{
    return juce::String (seconds, seconds < 10.0f ? 2 : 1) + " s";
}

void fillBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (background);
    g.fillRoundedRectangle (bounds.toFloat(), 4.0f);
}
} // namespace

std::vector<float> resampleCurve (const std::vector<float>& values, int n, float fill)
{
    // The size is raised to 32 before the cast, because callers pass the width minus 12, which is
    // negative until the component has been laid out.
    std::vector<float> result ((size_t) std::max (n, 32), fill);
    if (values.size() < 2)
        return result;
    const double last = (double) values.size() - 1.0;
    for (size_t i = 0; i < result.size(); ++i)
    {
        // Maps the first and last results exactly onto the ends of the input. For 63 values and 32
        // results, the position moves on by 2 each time.
        const double pos = (double) i * last / (double) (result.size() - 1);
        const size_t i0 = (size_t) pos;
        // The last result sits on the final value, where i0 + 1 would run past the end.
        const size_t i1 = std::min (i0 + 1, values.size() - 1);
        const float f = (float) (pos - (double) i0);
        result[i] = values[i0] + (values[i1] - values[i0]) * f;
    }
    return result;
}

void drawEnvelopeCurve (juce::Graphics& g, const std::vector<float>& points, juce::Rectangle<float> plot,
                        const std::function<float (float)>& mapping)
{
    if (points.empty())
        return;
    // Number of gaps between points, kept at 1 for a single point to avoid dividing by zero.
    const float d = points.size() < 3 ? 1.0f : (float) (points.size() - 1);
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float x = plot.getX() + (float) i * plot.getWidth() / d;
        if (i == 0)
            path.startNewSubPath (x, mapping (points[i]));
        else
            path.lineTo (x, mapping (points[i]));
    }
    // A wide faint stroke goes under a thin solid one, which gives the line a glow.
    g.setColour (lime.withAlpha ((juce::uint8) 64));
    g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (lime);
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawKeyOffMarker (juce::Graphics& g, juce::Rectangle<float> plot, float x)
{
    const float dashes[] = { 3.0f, 3.0f };
    g.setColour (lime.withAlpha ((juce::uint8) 89));
    g.drawDashedLine ({ x, plot.getY(), x, plot.getBottom() }, dashes, 2, 1.0f);
    g.setColour (lime.withAlpha ((juce::uint8) 140));
    g.setFont (9.0f);
    // Centres the 44 pixel label on the marker but keeps it inside the plot. With a plot from 6 to
    // 206 and x at 200, the label starts at 162 instead of 178. If the plot is narrower than the
    // label, the left edge wins.
    const float left = juce::jmax (plot.getX(), juce::jmin (x - 22.0f, plot.getRight() - 44.0f));
    g.drawText ("KEY OFF", juce::Rectangle<float> (left, plot.getY() - 1.0f, 44.0f, 9.0f), juce::Justification::centred);
}

//==============================================================================
EnvelopeShape simulateEnvelope (const int rates[4], const int levels[4], int rateScale)
{
    EnvelopeShape shape;
    DXEnvelope e;
    dxEnvelopeSetRatesLevels (e, rates, levels, dxKeyboardRateScaling (rateScale, 60));
    e.restart();

    // Appends one stretch of the envelope to the samples, carrying on from the state e is in. It
    // is called once for the held key and once after the release, and only the second call may
    // stop on the finished flag.
    auto run = [&shape, &e] (bool untilFinished) {
        int steps = 0, flat = 0;
        float previous = e.level;
        // Caps each stretch at 10 seconds of envelope time, so very slow rates cannot hold up the
        // message thread for long.
        while (steps < 20000)
        {
            const float level = std::clamp (e.advance (0.0005f), -96.0f, 0.0f);
            shape.samples.push_back (level);
            ++steps;
            // Counts steps in a row that moved less than 0.0001 dB. The stretch ends after 161 of
            // them, about 80 ms of no change, and any larger move starts the count again.
            flat = std::abs (level - previous) < 0.0001f ? flat + 1 : 0;
            previous = level;
            if (untilFinished && e.finished)
                break;
            if (steps > 100 && flat > 160)
                break;
        }
    };

    run (false);
    // Must be taken between the two runs, while the samples hold only the part before the release.
    shape.keyOffTime = (float) shape.samples.size() * 0.0005f;
    e.release();
    run (true);
    shape.samples.push_back (std::clamp (e.level, -96.0f, 0.0f));
    shape.totalTime = (float) shape.samples.size() * 0.0005f;
    return shape;
}

PitchShape simulatePitchEnvelope (const int rates[4], const int levels[4])
{
    PitchShape shape;
    DXPitchEnvelope e;
    e.setRatesLevels (rates, levels);
    shape.noMovement = e.noMovement;
    // Leaves the samples empty and both times at zero, so callers must check noMovement before
    // using them.
    if (e.noMovement)
        return shape;

    // Starts as DXPitchEGModule::noteOn does: first stage, not released, at the fourth level.
    e.stage = 0;
    e.released = false;
    e.value = e.levels[3];

    auto run = [&shape, &e] {
        int steps = 0, flat = 0;
        float previous = e.value;
        // At 1 ms a step this allows 8 seconds for each stretch; it ends earlier after 121 steps
        // without real movement.
        while (steps < 8000)
        {
            const float value = e.advance (0.001f);
            shape.samples.push_back (value);
            ++steps;
            flat = std::abs (value - previous) < 0.0001f ? flat + 1 : 0;
            previous = value;
            if (steps > 50 && flat > 120)
                break;
        }
    };

    run();
    shape.keyOffTime = (float) shape.samples.size() * 0.001f;
    e.released = true;
    e.stage = 3;
    run();
    shape.totalTime = (float) shape.samples.size() * 0.001f;

    float peak = 1.0f;
    for (float v : shape.samples)
        peak = std::max (peak, std::abs (v));
    // Picks the smallest of four fixed scales that holds the peak, so the picture does not rescale
    // with every small knob move. A peak of 7 semitones gets the 12 scale, and anything above 24
    // gets 48.
    shape.range = peak <= 2.0f ? 2.0f : peak <= 12.0f ? 12.0f : peak <= 24.0f ? 24.0f : 48.0f;
    return shape;
}

//==============================================================================
EnvelopeView::EnvelopeView (brimvale::SynthModule& m) : module (&m)
{
    setInterceptsMouseClicks (false, false);
    startTimer (100);
    // Fills the view at once instead of waiting for the first timer tick. The width is still zero
    // here, so the points get their minimum size until the first layout.
    refresh();
}

EnvelopeView::~EnvelopeView() { stopTimer(); }

void EnvelopeView::refresh()
{
    auto* m = module.get();
    // The module has been deleted, so the last picture stays on screen.
    if (m == nullptr)
        return;
    int rates[4], levels[4];
    for (int i = 0; i < 4; ++i)
    {
        // The temporary string lives until the end of the full expression, so the raw pointer
        // stays valid for the whole call.
        rates[i] = knobWhole (*m, ("r" + juce::String (i + 1)).toRawUTF8(), 99);
        levels[i] = knobWhole (*m, ("l" + juce::String (i + 1)).toRawUTF8(), 99);
    }
    const int rateScale = juce::jlimit (0, 7, (int) std::round (m->getKnobValue ("rateScale")));
    juce::String s;
    for (int i = 0; i < 4; ++i)
        s << rates[i] << "," << levels[i] << ",";
    s << rateScale;
    // Only rounded values go into the signature, so a knob moving from 35.1 to 35.3 triggers no
    // new simulation.
    if (s == signature)
        return;
    signature = s;
    shape = simulateEnvelope (rates, levels, rateScale);
    // Called directly because the size has not changed: it refits the new samples to the width and
    // repaints.
    resized();
}

void EnvelopeView::resized()
{
    points = resampleCurve (shape.samples, getWidth() - 12, -96.0f);
    repaint();
}

void EnvelopeView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float pw = (float) std::max (w - 12, 0), ph = (float) std::max (std::max (h - 12, 0) - 9, 0);
    fillBackground (g, getLocalBounds());

    g.setColour (lime.withAlpha ((juce::uint8) 20));
    if (pw > 0.0f)
        for (float db : { -24.0f, -48.0f, -72.0f })
            g.fillRect (6.0f, (float) (int) (6.0f + ph - ph * std::clamp ((db + 96.0f) / 96.0f, 0.0f, 1.0f)), pw, 1.0f);

    // The total time is a divisor below; written this way, the test rejects NaN as well as zero.
    if (points.empty() || ! (shape.totalTime > 0.0f))
        return;
    const juce::Rectangle<float> plot (6.0f, 6.0f, pw, ph);
    drawKeyOffMarker (g, plot, 6.0f + pw * shape.keyOffTime / shape.totalTime);
    drawEnvelopeCurve (g, points, plot, [ph] (float v) { return 6.0f + ph - std::clamp ((v + 96.0f) / 96.0f, 0.0f, 1.0f) * ph; });
    g.setFont (9.0f);
    g.setColour (lime.withAlpha ((juce::uint8) 140));
    g.drawText (timeLabel (shape.totalTime), juce::Rectangle<int> (0, h - 11, std::max (w - 6, 0), 11),
                juce::Justification::centredRight);
}

//==============================================================================
PitchEnvView::PitchEnvView (brimvale::SynthModule& m) : module (&m)
{
    setInterceptsMouseClicks (false, false);
    startTimer (100);
    refresh();
}

PitchEnvView::~PitchEnvView() { stopTimer(); }

void PitchEnvView::refresh()
{
    auto* m = module.get();
    if (m == nullptr)
        return;
    int rates[4], levels[4];
    juce::String s;
    for (int i = 0; i < 4; ++i)
    {
        rates[i] = knobWhole (*m, ("r" + juce::String (i + 1)).toRawUTF8(), 99);
        levels[i] = knobWhole (*m, ("l" + juce::String (i + 1)).toRawUTF8(), 99);
        s << rates[i] << "," << levels[i] << ",";
    }
    if (s == signature)
        return;
    signature = s;

    const auto shape = simulatePitchEnvelope (rates, levels);
    noMovement = shape.noMovement;
    samples = shape.samples;
    // Without movement the times and range keep their previous values. paint returns before it
    // reads the times in that case.
    if (! noMovement)
    {
        keyOffTime = shape.keyOffTime;
        totalTime = shape.totalTime;
        range = shape.range;
    }
    resized();
}

void PitchEnvView::resized()
{
    // Missing samples become 0 semitones, which is the centre line.
    points = resampleCurve (samples, getWidth() - 12, 0.0f);
    repaint();
}

void PitchEnvView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float pw = (float) std::max (w - 12, 0), ph = (float) std::max (std::max (h - 12, 0) - 9, 0);
    fillBackground (g, getLocalBounds());

    g.setColour (lime.withAlpha ((juce::uint8) 31));
    if (pw > 0.0f)
        g.fillRect (6.0f, (float) (int) (ph * 0.5f + 6.0f), pw, 1.0f);

    g.setFont (9.0f);
    g.setColour (lime.withAlpha ((juce::uint8) 140));
    g.drawText ("+-" + brimvale::decimalText (range, 0) + " st",
                juce::Rectangle<float> (6.0f, 2.0f, pw, (float) std::max (h - 4, 0)), juce::Justification::topRight);

    const juce::Rectangle<float> plot (6.0f, 6.0f, pw, ph);
    if (noMovement)
    {
        g.drawText ("no pitch movement", plot, juce::Justification::centred);
        return;
    }
    if (points.empty() || ! (totalTime > 0.0f))
        return;
    drawKeyOffMarker (g, plot, 6.0f + pw * keyOffTime / totalTime);
    const float r = range;
    // Zero sits at mid-height and plus or minus the range at the edges. With range 12 and plot
    // height 59, a value of 6 lands at 20.75, halfway between centre and top.
    drawEnvelopeCurve (g, points, plot, [ph, r] (float v) { return 6.0f + ph / 2.0f - ph * std::clamp (v / r, -1.0f, 1.0f) / 2.0f; });
    g.setFont (9.0f);
    g.setColour (lime.withAlpha ((juce::uint8) 140));
    g.drawText (timeLabel (totalTime), juce::Rectangle<int> (0, h - 11, std::max (w - 6, 0), 11),
                juce::Justification::centredRight);
}

//==============================================================================
LfoView::LfoView (brimvale::SynthModule& m) : module (&m)
{
    setInterceptsMouseClicks (false, false);
    startTimer (100);
    refresh();
}

LfoView::~LfoView() { stopTimer(); }

void LfoView::refresh()
{
    auto* m = module.get();
    if (m == nullptr)
        return;
    const int wave = juce::jlimit (0, 5, (int) std::round (m->getKnobValue ("wave")));
    const int speed = knobWhole (*m, "speed", 99), delay = knobWhole (*m, "delay", 99);
    const juce::String s = juce::String (wave) + "," + juce::String (speed) + "," + juce::String (delay);
    // Empty samples force a build even if the signature matches.
    if (s == signature && ! samples.empty())
        return;
    signature = s;

    const float f = DXLFOModule::speedToHz (speed);
    label = DXLFOModule::getWaveNames()[wave] + "  " + juce::String (f, f < 10.0f ? 2 : 1) + " Hz";
    // Shows the delay and fade followed by four cycles or half a second, whichever is longer,
    // within 1 to 8 seconds. A delay and fade of 1.5 s together at 2 Hz gives 1.5 + 2 = 3.5 s.
    window = juce::jlimit (1.0f, 8.0f,
                           DXLFOModule::holdSeconds (delay) + DXLFOModule::fadeSeconds (delay) + juce::jmax (4.0f / f, 0.5f));

    // A fixed seed: the same settings always draw the same S/H picture.
    brimvale::envutil::SeededRandom random (7);
    // The minimum of 64 also keeps the divisor n - 1 above zero when the view has no width yet.
    const int n = std::max (getWidth() - 12, 64);
    samples.assign ((size_t) n, 0.0f);
    long lastCycle = -1;
    float sampleHold = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i * window / (float) (n - 1);
        const double position = (double) t * f;
        const long cycle = (long) std::floor (position);
        const float x = (float) (position - (double) cycle);
        // Draws one S/H level per cycle reached. Starting lastCycle at -1 makes cycle 0 draw its
        // own level at the first point.
        if (cycle != lastCycle)
        {
            lastCycle = cycle;
            sampleHold = 2.0f * random.nextFloat() - 1.0f;
        }
        // The factor 0.9 keeps full-scale peaks off the plot's edges.
        samples[(size_t) i] = DXLFOModule::waveValue (wave, x, sampleHold) * DXLFOModule::fadeAt (delay, t) * 0.9f;
    }
    repaint();
}

void LfoView::resized()
{
    // The knobs have not changed, so refresh would return early and keep samples made for the old
    // width.
    signature.clear();
    refresh();
}

void LfoView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float pw = (float) std::max (w - 12, 0), ph = (float) std::max (std::max (h - 16, 0) - 7, 0);
    fillBackground (g, getLocalBounds());

    g.setColour (lime.withAlpha ((juce::uint8) 26));
    if (pw > 0.0f)
        g.fillRect (6.0f, (float) (int) (ph * 0.5f + 8.0f), pw, 1.0f);

    if (! samples.empty())
        drawEnvelopeCurve (g, samples, { 6.0f, 8.0f, pw, ph },
                           [ph] (float v) { return 8.0f + ph / 2.0f - ph * std::clamp (v, -1.0f, 1.0f) / 2.0f; });

    g.setFont (9.0f);
    g.setColour (lime.withAlpha ((juce::uint8) 153));
    const juce::Rectangle<float> text (6.0f, 1.0f, pw, (float) std::max (h - 2, 0));
    g.drawText (label, text, juce::Justification::topLeft);
    g.drawText (juce::String (window, 1) + " s", text, juce::Justification::bottomRight);
}
} // namespace brimvale::dxui
