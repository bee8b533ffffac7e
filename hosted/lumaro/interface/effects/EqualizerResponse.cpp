/*
 * Draws the equalizer's response curve with a handle for each band that has a cutoff slider, and
 * turns mouse movement into slider changes. For each curve the slider values are loaded into three
 * filters, whose resulting coefficients are evaluated across the width and stored as line points.
 * Both channels share those filters and points, so one curve has to be drawn before the next is
 * computed. Handles are placed from the knob positions instead, on the same decibel scale as the
 * curve. A press picks a band and its sliders, which dragging then moves until release.
 */
#include "hosted/lumaro/interface/effects/EqualizerResponse.h"

#include "hosted/lumaro/engine/DigitalFilters.h"
#include "hosted/lumaro/interface/effects/ResponseDisplays.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <cmath>

namespace brvl_lumaro
{
EqualizerResponse::EqualizerResponse() : OpenGlLineRenderer (kResolution)
{
    setFill (true);
    addRoundedCorners();
    for (size_t b = 0; b < filters.size(); ++b)
    {
        // These filters serve as coefficient calculators: configure sets their controls and
        // computeCurve reads the results back, without any audio passing through them here.
        filters[b] = std::make_unique<rozoz::DigitalSvf>();
        filters[b]->setSampleRate (100000);
    }
    filters[0]->setDriveCompensation (false);
    filters[2]->setDriveCompensation (false);
}

EqualizerResponse::~EqualizerResponse() = default;

// Modulated values are requested only while the display is active and the frame is animated. A
// missing slider reads as 0, and the lane is held to 0..3.
float EqualizerResponse::valueOf (const SynthSlider* slider, int lane) const
{
    if (slider == nullptr)
        return 0.0f;
    return liveValue (slider, 0.0f, active && animateFlag)[std::clamp (lane, 0, 3)];
}

void EqualizerResponse::setLowBandSliders (SynthSlider* cutoff, SynthSlider* resonance, SynthSlider* gain)
{
    bands[0] = { cutoff, resonance, gain };
    // The low band's gain range sets the vertical scale for all three bands, widened at both ends.
    // A range of -15 to 15 with an extension of 0.1 gives -18 to 18. Without a gain slider the
    // previous scale stays.
    if (gain != nullptr)
    {
        const float span = (float) (std::max (gain->getMaximum(), gain->getMinimum()) - gain->getMinimum());
        minimumDb = (float) gain->getMinimum() - extension * span;
        maximumDb = (float) gain->getMaximum() + extension * span;
    }
}

void EqualizerResponse::setMidBandSliders (SynthSlider* c, SynthSlider* r, SynthSlider* g) { bands[1] = { c, r, g }; }
void EqualizerResponse::setHighBandSliders (SynthSlider* c, SynthSlider* r, SynthSlider* g) { bands[2] = { c, r, g }; }

// Loads one band's slider values for one lane into its filter. The outer bands mirror each other:
// where the low band uses blend 0 as a shelf and 2 as a cut, the high band uses 2 and 0.
void EqualizerResponse::configure (int band, int lane)
{
    const Band& b = bands[(size_t) band];
    rozoz::FilterControls c;
    c.cutoff = valueOf (b.cutoff, lane);
    c.resonance = valueOf (b.resonance, lane);
    c.gain = valueOf (b.gain, lane);
    c.drive = 1.0f;
    if (band == 0)
    {
        c.blend = lowCut ? 2.0f : 0.0f;
        c.style = lowCut ? 0 : 5;
    }
    else if (band == 1)
    {
        c.blend = 1.0f;
        c.style = midNotch ? 2 : 5;
    }
    else
    {
        c.blend = highCut ? 0.0f : 2.0f;
        c.style = highCut ? 0 : 5;
    }
    filters[(size_t) band]->applyControls (c);
}

// Turns the current controls into line points for one lane, replacing those of the lane computed
// before.
void EqualizerResponse::computeCurve (int lane)
{
    response::Inputs in;
    for (int b = 0; b < 3; ++b)
    {
        const size_t k = (size_t) b;
        if (bands[k].cutoff == nullptr)
        {
            // A missing band (the reverb's middle) passes everything.
            in.formantCutoff[k] = 0.0f;
            in.formantResonance[k] = 1.0f;
            in.low[k] = in.band[k] = in.high[k] = 1.0f;
            continue;
        }
        // Must run before the reads below, which pick up what the filter derived from these
        // controls.
        configure (b, lane);
        const auto& f = *filters[k];
        const int l = std::clamp (lane, 0, 3);
        in.formantCutoff[k] = f.getCutoffTarget()[l];
        in.formantResonance[k] = f.target (rozoz::DigitalSvf::kDamping)[l];
        in.low[k] = f.getLowAmount()[l];
        in.band[k] = f.getBandAmount()[l];
        in.high[k] = f.getHighAmount()[l];
    }
    const float w = (float) getWidth(), h = (float) getHeight(), span = maximumDb - minimumDb;
    for (int i = 0; i < kResolution; ++i)
    {
        // x runs evenly from -1 to 1 while the pixel position runs from 0 to the full width.
        const float x = 2.0f * (float) i / (float) (kResolution - 1) - 1.0f;
        levels[(size_t) i] = response::evaluate (response::kEqualizer, in, x);
        setXAt (i, (float) i * w / (float) (kResolution - 1));
        // The maximum lies at the top and the minimum at the bottom. On a scale of -18 to 18 and a
        // height of 180, a level of 0 lands at 90 and 9 at 45. An empty scale gives a flat line
        // halfway down.
        setYAt (i, span > 0.0f ? (maximumDb - levels[(size_t) i]) * h / span : h / 2.0f);
    }
    markChanged();
}

juce::Point<float> EqualizerResponse::handlePosition (int band) const
{
    const Band& b = bands[(size_t) std::clamp (band, 0, 2)];
    if (b.cutoff == nullptr)
        return {};
    const double range = b.cutoff->getMaximum() - b.cutoff->getMinimum();
    // Linear in the slider's range: a value of 25 in 0 to 100 on a width of 200 gives x = 50. An
    // empty range puts the handle at the left edge.
    const float x = range > 0.0 ? (float) ((b.cutoff->getValue() - b.cutoff->getMinimum()) * getWidth() / range) : 0.0f;
    const float span = maximumDb - minimumDb;
    // Handles sit where the knobs are, whatever the engine does with them.
    const float gain = b.gain != nullptr ? (float) b.gain->getValue() : 0.0f;
    const float y = span > 0.0f ? (maximumDb - gain) * (float) getHeight() / span : 0.0f;
    return { x, y };
}

// Returns the nearest band whose handle is within reach, or -1. Distances stay squared, so reach
// is squared too; a missing band counts as infinitely far.
int EqualizerResponse::bandAtPosition (juce::Point<float> p) const
{
    const float reach = 0.06f * (float) getWidth();
    float d[3];
    for (int b = 0; b < 3; ++b)
        d[b] = bands[(size_t) b].cutoff != nullptr ? p.getDistanceSquaredFrom (handlePosition (b)) : INFINITY;
    // m becomes the smallest of the three distances and the reach, so the test below passes only
    // for the nearest handle within it. At width 200 the reach is 12: handles 10 and 8 away give
    // 100 and 64 against a limit of 144, and the second wins. On a tie the lower band is taken.
    float m = std::min (d[0], reach * reach);
    m = std::min (m, d[2]);
    m = std::min (m, d[1]);
    for (int b = 0; b < 3; ++b)
        if (bands[(size_t) b].cutoff != nullptr && d[b] <= m)
            return b;
    return -1;
}

void EqualizerResponse::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kWidgetBackground, true));
    const SynthSlider* cutoff = bands[0].cutoff;
    if (! frequencyLines || cutoff == nullptr)
        return;
    // Cutoff counts in semitones here: 12 more doubles the frequency.
    const float low = 8.175799f * std::pow (2.0f, (float) cutoff->getMinimum() / 12.0f);
    const float high = 8.175799f * std::pow (2.0f, (float) cutoff->getMaximum() / 12.0f);
    const float octaves = std::log2 (high / low);
    // Written as a negation so that a NaN is turned away along with an empty range; the division
    // by octaves below relies on it.
    if (! (octaves > 0.0f))
        return;
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    g.setColour (lighten.withAlpha ((juce::uint8) std::min (255, (int) std::round (lighten.getAlpha() * 0.5f))));
    auto column = [&] (float f) { return (int) std::round (std::log2 (f / low) / octaves * (float) getWidth()); };
    // Each power of ten is drawn twice, so it stands out from the lines between.
    for (float f = 0.0f, step = 1.0f; f < high; step *= 10.0f)
    {
        for (int i = 0; i < 10; ++i)
        {
            f += step;
            g.fillRect (column (f), 0, 1, getHeight());
        }
        g.fillRect (column (f), 0, 1, getHeight());
    }
}

void EqualizerResponse::drawCurve (OpenGlWrapper& wrapper, int lane)
{
    computeCurve (lane);
    const float span = maximumDb - minimumDb;
    setLineWidth (findValue (Skin::kWidgetLineWidth));
    // Places the fill's base at 0 dB, on a scale from -1 at the bottom to 1 at the top. Limits of
    // -18 and 18 give 0, the middle; -12 and 24 give about -0.33.
    setFillCenter (span > 0.0f ? 1.0f - 2.0f * maximumDb / span : 0.0f);
    const float fade = findValue (Skin::kWidgetFillFade);
    const int line = ! active ? Skin::kWidgetPrimaryDisabled : lane == 1 ? Skin::kWidgetPrimary2 : Skin::kWidgetPrimary1;
    const int fillId = ! active ? Skin::kWidgetSecondaryDisabled
                       : lane == 1 ? Skin::kWidgetSecondary2
                                   : Skin::kWidgetSecondary1;
    const juce::Colour fill = findColour (fillId, true);
    setColor (findColour (line, true));
    setFillColors (fadedFillColour (fill, fade), fill);
    drawLines (wrapper, lane != 1);
}

void EqualizerResponse::render (OpenGlWrapper& wrapper, bool animate)
{
    // Stored first because valueOf reads it while the curves are computed.
    animateFlag = animate;
    if (! setViewPort (wrapper))
        return;
    // The right channel first, under the left, while the engine's values show.
    if (active && animate)
        drawCurve (wrapper, 1);
    drawCurve (wrapper, 0);

    juce::Graphics& g = wrapper.context;
    // The handles move only while a band is picked; without one they stay
    // where they were drawn last.
    if (selected == 0 || selected == 2 || (selected == 1 && bands[1].cutoff != nullptr))
    {
        placedSelected = selected;
        for (int b = 0; b < 3; ++b)
            placed[(size_t) b] = handlePosition (b);
    }
    // The drawn radius follows the height, whereas the picking reach in bandAtPosition follows the
    // width: at 200 by 100 the handle is 6 in radius and can be picked from 12 away.
    const float r = 0.06f * (float) getHeight();
    // The halo shows only while a drag holds both sliders, and is drawn before the handles so that
    // it lies beneath them.
    if (dragCutoff != nullptr && dragGain != nullptr)
    {
        g.setColour (findColour (Skin::kLightenScreen, true));
        const auto p = placed[(size_t) placedSelected];
        g.fillEllipse (p.x - 0.18f * (float) getHeight(), p.y - 0.18f * (float) getHeight(), 0.36f * (float) getHeight(),
                       0.36f * (float) getHeight());
    }
    g.setColour (findColour (Skin::kWidgetPrimary1, true));
    for (int b = 0; b < 3; ++b)
    {
        if (bands[(size_t) b].cutoff == nullptr)
            continue;
        const auto p = placed[(size_t) b];
        if (b == placedSelected)
            g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);
        else // a ring two pixels wide inside the handle's square (thickness 1 + 1)
            g.drawEllipse (p.x - r + 1.0f, p.y - r + 1.0f, 2.0f * r - 2.0f, 2.0f * r - 2.0f, 2.0f);
    }
    renderCorners (wrapper, animate);
}

void EqualizerResponse::mouseDown (const juce::MouseEvent& e)
{
    selected = bandAtPosition (e.position);
    // Cleared before the early return, so a press that misses the handles cannot go on moving the
    // sliders of an earlier drag.
    dragCutoff = dragGain = nullptr;
    if (selected < 0)
        return;
    dragCutoff = bands[(size_t) selected].cutoff;
    dragGain = bands[(size_t) selected].gain;
    for (auto* listener : listeners)
    {
        if (selected == 0)
            listener->lowBandPicked();
        else if (selected == 1)
            listener->midBandPicked();
        else
            listener->highBandPicked();
    }
}

void EqualizerResponse::mouseDrag (const juce::MouseEvent& e)
{
    if (dragCutoff != nullptr && getWidth() > 0)
    {
        // Positions outside the display are held to its edges, so dragging past them leaves the
        // cutoff at its minimum or maximum.
        const double ratio = std::clamp ((double) e.position.x / getWidth(), 0.0, 1.0);
        dragCutoff->setValue (dragCutoff->getMinimum() + ratio * (dragCutoff->getMaximum() - dragCutoff->getMinimum()),
                              juce::sendNotificationAsync);
        dragCutoff->showPopup (true);
    }
    if (dragGain == nullptr)
    {
        if (bands[0].gain != nullptr)
            bands[0].gain->hidePopup (false);
        return;
    }
    if (getHeight() > 0)
    {
        const double p = extension;
        const double span = std::max (1.0e-6, (1.0 - p) * getHeight());
        // The travel leaves out half of p times the height at each end. With p = 0.1 and a height
        // of 200, y = 10 gives the maximum gain, 100 the middle and 190 the minimum. The ratio
        // counts from the maximum because y grows downwards.
        const double ratio = std::clamp (((double) e.position.y - 0.5 * p * getHeight()) / span, 0.0, 1.0);
        dragGain->setValue (dragGain->getMaximum() + ratio * (dragGain->getMinimum() - dragGain->getMaximum()),
                            juce::sendNotificationAsync);
        dragGain->showPopup (false);
    }
}

// Ends the drag, which also removes the halo. The selection stays, so render keeps moving the
// handles with the knobs.
void EqualizerResponse::mouseUp (const juce::MouseEvent&)
{
    // The values stay up until the mouse leaves the display.
    dragCutoff = dragGain = nullptr;
}

void EqualizerResponse::mouseExit (const juce::MouseEvent&)
{
    if (bands[0].cutoff != nullptr)
        response::hideDragPopups (bands[0].cutoff);
}

void EqualizerResponse::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Tests the handle under the mouse, not the selected one, so resonance can be turned without a
    // click. Away from a handle the event goes to the default handling, which passes it on to the
    // parent.
    const int band = bandAtPosition (e.position);
    if (band >= 0 && bands[(size_t) band].resonance != nullptr)
        bands[(size_t) band].resonance->mouseWheelMove (e.getEventRelativeTo (bands[(size_t) band].resonance), wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}
} // namespace brvl_lumaro
