/*
 * Draws the response curves of a flanger, a distortion, a phaser and a three-band compressor, and
 * turns mouse drags on them into control changes. The evaluator works out a filter's complex gain
 * at one point across the display and scales it to display height. The line viewers fill its
 * inputs from sliders and live engine readouts, write the points and draw them. Each holds a
 * single curve, so one channel must be drawn before the next is computed. The compressor editor
 * instead keeps its own band values, reads them from the synth on each render and sends them back
 * as the mouse changes them.
 */
#include "hosted/lumaro/interface/effects/ResponseDisplays.h"

#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/Distortion.h"
#include "hosted/lumaro/engine/FilterCore.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace brvl_lumaro
{
namespace response
{
namespace
{
using Complex = std::complex<float>;
constexpr float kTwoPi = 6.2831853f;
constexpr float kLowestNote = 8.175799f;

// The cap of 8 octaves limits a frequency ratio to 256, which keeps the powers of s in the
// evaluator well inside float range: 12 semitones give 2, while 120 give 256 and not 1024.
// Downwards there is no limit, the ratio just nears 0.
float notePow (float semitones) { return std::pow (2.0f, std::min (semitones / 12.0f, 8.0f)); }

// A magnitude as single precision holds it: a zero (or a NaN) is the
// smallest normal float, an infinity the largest, so its level is finite.
float representable (float magnitude)
{
    // Tested before the clamp, because a NaN fails the comparisons inside std::clamp and would
    // come out unchanged.
    if (std::isnan (magnitude))
        return std::numeric_limits<float>::min();
    return std::clamp (magnitude, std::numeric_limits<float>::min(), std::numeric_limits<float>::max());
}
} // namespace

// Maps -30 dB to -1 and +20 dB to 1, the bottom and top of the display. Unity gain is 0 dB and
// lands at 30 * 2 / 50 - 1 = 0.2, a little above the middle. Results beyond -1..1 are not clamped
// here.
float levelToDisplay (float magnitude)
{
    return (20.0f * std::log10 (representable (magnitude)) + 30.0f) * 2.0f / 50.0f - 1.0f;
}

namespace
{
// Spreads notes 8 to 137 over x from -1 to 1, so x = 0 is note 72.5. Values outside that span are
// simply extrapolated; the flanger relies on this when it passes x from -4 to 2.
float noteAt (float x) { return 8.0f + 129.0f * (x + 1.0f) * 0.5f; }
// Frequency of note m relative to note c: an octave above gives 2, an octave below 0.5.
float ratio (float m, float c) { return notePow (m - c); }
Complex lowPass (Complex s) { return 1.0f / (1.0f + s); }

// Gain of one filter kind at one frequency, found by putting a purely imaginary s into its
// transfer function. The meaning of the stage array, and of resonance, changes with the kind, so
// inputs prepared for one kind don't suit another. Wet and dry are added as complex numbers before
// abs is taken, so phase cancellation between them shows in the curve. Only the comb and flange
// branches read y.
float magnitudeOf (int type, const Inputs& in, float x, float y)
{
    const Complex j (0.0f, 1.0f);
    // The equalizer's axis ends at note 136, one short of the 137 the other kinds reach.
    const float m = type == kEqualizer ? 8.0f + 128.0f * (x + 1.0f) * 0.5f : noteAt (x);
    const float c = in.midiCutoff, r = in.resonance, d = in.drive, mix = in.mix, b = in.db24;
    const auto& st = in.stage;
    // Frequency is normalised to the cutoff, so s is j exactly at the cutoff whatever note that
    // is.
    const Complex s = j * ratio (m, c);
    // The high pass is the complement s / (1 + s), so the two always add up to the input.
    const Complex lp = lowPass (s), hp = 1.0f - lp;
    switch (type)
    {
        case kAnalog:
        case kDirty:
        {
            // At the cutoff s = j and p = j / (1 + j)^2 = 0.5, so the feedback divisor 1 - r * p
            // is 1 - r / 2: the peak grows as r nears 2.
            const Complex p = lp * hp;
            const Complex shape = st[0] * lp * lp + st[1] * p + st[2] * hp * hp;
            // For a nonzero r both forms come to the same gain, since 1 + p / (1/r - p) equals 1 /
            // (1 - r * p). With p = 0.5 and r = 1 each gives 2.
            const Complex y1 = type == kAnalog ? d * shape / (1.0f - r * p) : d * shape * (1.0f + p / (1.0f / r - p));
            // Second stage for the steeper slope. It has its own low and high weights but shares
            // the band weight st[1], and has a fixed feedback of 1. With b = 0 it drops out, with
            // b = 1 it multiplies the first stage.
            const Complex z2 = (st[3] * lp * lp + st[1] * p + st[4] * hp * hp) / (1.0f - p);
            return std::abs (mix * ((1.0f - b) * y1 + b * y1 * z2) + (1.0f - mix));
        }
        case kLadder:
        {
            // Four equal one-pole stages in a feedback loop, with the taps brought over the common
            // denominator q^4 + r. At the cutoff q^4 = (1 + j)^4 = -4, so the peak grows without
            // bound as r nears 4.
            const Complex q = 1.0f + s, q2 = q * q, q4 = q2 * q2;
            const Complex num = st[0] * q4 + st[1] * q2 * q + st[2] * q2 + st[3] * q + st[4];
            return std::abs (mix * d * num / (q4 + r) + (1.0f - mix));
        }
        case kDigital:
        {
            const Complex s2 = s * s;
            // Here r is damping, so a smaller value means a sharper peak, the reverse of the
            // analog kinds. At the cutoff s^2 + 1 cancels and the denominator is r * j: r = 0.5
            // doubles the numerator's size there.
            const Complex y1 = (st[0] + st[1] * s + st[2] * s2) / (s2 + r * s + 1.0f);
            const Complex z2 = (st[3] + st[1] * s + st[4] * s2) / (s2 + s + 1.0f);
            return std::abs (mix * d * ((1.0f - b) * y1 + b * y1 * z2) + (1.0f - mix));
        }
        case kDiode:
        {
            const Complex lp2 = lp * lp, lp4 = lp2 * lp2 / 8.0f;
            const Complex w = lp4 / (1.0f - lp2 + lp4);
            // st[0] is the high pass corner as a multiple of the cutoff. A zero would divide by
            // zero, so a huge s stands in: lp1 goes to about 0, hp1 to 1, and the high pass lets
            // everything through.
            const Complex s1 = st[0] != 0.0f ? s / st[0] : Complex (0.0f, 1.0e30f);
            const Complex lp1 = lowPass (s1), hp1 = 1.0f - lp1;
            // The high pass follows the mix, so it shapes the dry part as well. Its effect is
            // faded by b: the factor is 1 at b = 0 and the full high pass at b = 1.
            return std::abs ((mix * d * w / (1.0f + r * w) + (1.0f - mix)) * (1.0f + b * (hp1 * hp1 / (1.0f - lp1 * hp1) - 1.0f)));
        }
        case kFormant:
        {
            // Four second-order sections in parallel, each with its own cutoff, hence a sum that
            // starts at 0. The drive plays no part here.
            Complex sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                const Complex sk = j * ratio (m, in.formantCutoff[(size_t) k]);
                sum += (in.low[(size_t) k] + in.band[(size_t) k] * sk + in.high[(size_t) k] * sk * sk)
                       / (sk * sk + in.formantResonance[(size_t) k] * sk + 1.0f);
            }
            return std::abs (mix * sum + (1.0f - mix));
        }
        case kPhaser:
        {
            // An all-pass step: its size is 1 at every frequency and only the phase turns. At the
            // cutoff (j - 1) / (j + 1) = j, so four steps in a row bring the phase back to 0.
            const Complex a = (s - 1.0f) / (s + 1.0f);
            const Complex a4 = a * a * a * a, a8 = a4 * a4;
            // Weights the outputs after 4, 8 and 12 all-pass steps.
            const Complex n = st[0] * a4 + st[1] * a8 + st[2] * a8 * a4;
            // Turns b from 0..1 into a sign from 1 to -1, which swaps peaks and notches. At the
            // cutoff, with weights that add up to 1 and no feedback, the wet part is 0.5 + 0.5 = 1
            // for b = 0 and 0.5 - 0.5 = 0 for b = 1.
            const float k = 1.0f - 2.0f * b;
            // Low pass at 20 times the cutoff and high pass at a twentieth of it. They sit only in
            // the feedback term, so resonance fades far from the cutoff while the direct path
            // stays whole.
            const Complex l = 1.0f / (1.0f + s / 20.0f), g = 20.0f * s / (1.0f + 20.0f * s);
            return std::abs (mix * (0.5f + (k * 0.5f) * n / (1.0f - k * r * n * l * g)) + (1.0f - mix));
        }
        case kComb:
        case kPositiveFlange:
        case kNegativeFlange:
        {
            // st[2] and st[3] are corner notes for the comb and flange kinds, not weights: the
            // first splits the signal between the low and high gains, the second sets a high pass
            // over both.
            const Complex lp1 = 1.0f / (1.0f + j * ratio (m, st[2]));
            const Complex lp2 = 1.0f / (1.0f + j * ratio (m, st[3]));
            const Complex f = (st[0] * lp1 + st[1] * (1.0f - lp1)) * (1.0f - lp2);
            // A step of 0.02 is 1.29 semitones. It serves to judge whether a tooth is narrower
            // than the spacing between points.
            const float nextX = x + 0.02f;
            if (type == kComb)
            {
                const float g = ratio (m, c), t = kTwoPi * g, q = std::abs (r) * f.real();
                const Complex num = (1.0f - std::abs (r) * 0.5f) * f;
                // The loop delay is one period of the cutoff, so with positive feedback the teeth
                // fall on whole values of g. From the sixth on they are too dense to trace, and y
                // picks an edge of their envelope instead: 0 the peaks (1 - q), 1 the troughs (1 +
                // q). A caller that alternates y between points therefore fills the band.
                Complex den = g < 6.0f ? 1.0f - r * std::exp (-j * t) * f : Complex ((1.0f - y) * (1.0f - q) + y * (1.0f + q));
                // Near a sharp tooth the points could step over the top, so the peak value is used
                // there. At g = 1 the next point is about 0.077 away; with q = 0.99 the
                // denominator falls to 0.01, which is less, and the full height is drawn.
                if (g < 6.0f && ratio (noteAt (nextX), c) - g > std::abs (den))
                    den = 1.0f - q;
                return std::abs (mix * d * num / den + (1.0f - mix));
            }
            // Both flanges delay by one full period of the cutoff, as the
            // filter's ring does (its period is the rate over the cutoff).
            const float g = ratio (m, c), t = kTwoPi * g;
            const Complex e = std::exp (-j * t);
            const float sign = type == kPositiveFlange ? 1.0f : -1.0f;
            // Past eight periods the factor e in the denominator cancels the one in the numerator,
            // which takes the fast rotation out. What is left are the two extremes of the loop, e
            // = 1 for y = 0 and e = -1 for y = 1.
            Complex den = g < 8.0f ? (type == kPositiveFlange ? 1.0f - r * e : 1.0f + r * f * e)
                                   : (1.0f - y) * (1.0f - sign * r * f) * e - y * (1.0f + sign * r * f) * e;
            if (type == kPositiveFlange && g < 8.0f && ratio (noteAt (nextX), c) - g > std::abs (den))
                den = (1.0f - r * f) * e;
            // Direct and delayed paths each carry 1 / sqrt(2). The drive scales only the direct
            // one.
            return std::abs (mix * (d / std::sqrt (2.0f) + sign * e * f / (std::sqrt (2.0f) * den)) + (1.0f - mix));
        }
        case kEqualizer:
        {
            // Three sections in series, hence a product that starts at 1. Mix, drive and the
            // shared cutoff have no effect on this kind.
            Complex h = 1.0f;
            for (int k = 0; k < 3; ++k)
            {
                const Complex sk = j * ratio (m, in.formantCutoff[(size_t) k]);
                h *= (in.low[(size_t) k] + in.band[(size_t) k] * sk + in.high[(size_t) k] * sk * sk)
                     / (sk * sk + in.formantResonance[(size_t) k] * sk + 1.0f);
            }
            return std::abs (h);
        }
        default: return 1.0f;
    }
}
} // namespace

// Returns a display height for the filter kinds but plain decibels for the equalizer, so a caller
// must scale that one itself: unity gain gives 0.2 for a filter and 0 for the equalizer.
float evaluate (int type, const Inputs& in, float x, float y)
{
    // A kind without an evaluator answers 0.
    if (type < kAnalog || type > kEqualizer)
        return 0.0f;
    const float magnitude = magnitudeOf (type, in, x, y);
    if (type == kEqualizer)
        return 20.0f * std::log10 (representable (magnitude));
    return levelToDisplay (magnitude);
}

float comb (const Inputs& in, float a, float b) { return evaluate (kComb, in, a, b); }
float phaser (const Inputs& in, float a) { return evaluate (kPhaser, in, a); }

// Turns a 0..1 resonance into signed feedback with 0.5 as the zero point, bent by a square root so
// that small amounts already show. For 0.75, t = 0.5 and the feedback is about 0.707; for 0 it is
// about -1.
CombSetup combSetup (float resonancePercent, float blend, float cutoff, float transpose)
{
    CombSetup c;
    const float b = std::isfinite (resonancePercent) ? std::clamp (resonancePercent, 0.0f, 1.0f) : 0.0f;
    const float t = 2.0f * b - 1.0f;
    // The small constant prevents 0 / 0 at the centre and keeps the feedback just under 1 in size.
    c.feedback = t / std::sqrt (std::abs (t) + 0.00001f);
    // Blend runs from 0 to 2: at 0 only the lows pass, at 1 both gains are 1 and the response is
    // flat, at 2 only the highs pass.
    c.lowGain = std::clamp (2.0f - blend, 0.0f, 1.0f);
    c.highGain = std::clamp (blend, 0.0f, 1.0f);
    c.corner = cutoff + transpose;
    return c;
}

Inputs phaserSetup (float cutoff, float resonancePercent, float blend, float drive, int style, float mix)
{
    Inputs in;
    in.midiCutoff = cutoff;
    in.resonance = std::isfinite (resonancePercent) ? std::clamp (resonancePercent, 0.0f, 1.0f) : 0.0f;
    in.drive = (0.5f * in.resonance + 1.0f) * drive;
    // Blend crossfades from 4 to 8 steps over 0..1 and from 8 to 12 over 1..2. The middle weight
    // is whatever remains, so the three add up to 1: 0.25 gives 0.75, 0.25, 0 and 1.5 gives 0,
    // 0.5, 0.5.
    const float w4 = std::clamp (1.0f - blend, 0.0f, 1.0f), w12 = std::clamp (blend - 1.0f, 0.0f, 1.0f);
    in.stage = { w4, 1.0f - w4 - w12, w12, 0.0f, 0.0f };
    in.db24 = style != 0 ? 1.0f : 0.0f;
    in.mix = std::clamp (mix, 0.0f, 1.0f);
    return in;
}
} // namespace response

namespace response
{
// Value to draw for one lane: the engine's modulated readout when the control is active and has
// one, else the slider's own setting. The fallback replaces a missing slider or a non-finite
// setting, so the result is finite as long as the fallback is.
float sliderValue (const SynthSlider* s, float fallback, int lane)
{
    if (s == nullptr)
        return fallback;
    const float own = std::isfinite ((float) s->getValue()) ? (float) s->getValue() : fallback;
    // The readout holds 0 until the engine has run a block, so an
    // unmodulated control never reads it.
    const rozoz::StatusProbe* readout = s->isActive() ? connectedReadout (s) : nullptr;
    if (readout == nullptr)
        return own;
    const float engine = readout->value()[std::clamp (lane, 0, 3)];
    // With no voice sounding the readout carries a marker and not a level, so the slider's setting
    // is shown.
    if (! std::isfinite (engine) || engine == rozoz::SynthVoiceHandler::kNoVoiceMarker)
        return own;
    // std::clamp needs its upper bound not to be below the lower one; the max guarantees that.
    return std::clamp (engine, (float) s->getMinimum(), (float) std::max (s->getMinimum(), s->getMaximum()));
}

// Like sliderValue, but returns all lanes at once and applies neither a finite check nor the
// slider's range. The readout counts only if it watches the very output passed in and the control
// has modulation connected; a null output, as monoOutput gives for an unknown name, leads straight
// to the slider's value.
rozoz::poly_float modulatedValue (const rozoz::Output* total, const SynthSlider* s, float fallback)
{
    const rozoz::poly_float own = s != nullptr ? (float) s->getValue() : fallback;
    SynthBase* synth = total != nullptr && s != nullptr ? findParentSynth (s) : nullptr;
    if (synth == nullptr)
        return own;
    const std::string name = s->getName().toStdString();
    const rozoz::StatusProbe* readout = synth->getEngine().getModulationReadout (name, false);
    if (readout == nullptr || readout->source != total || synth->getDestinationConnections (name).empty())
        return own;
    return readout->value();
}

// Looks the output up without adding an entry and returns null if the name is absent. The pointer
// is not owned; the viewers here only pass it to modulatedValue, which compares it and never reads
// through it.
const rozoz::Output* monoOutput (const std::map<std::string, rozoz::Output*>& map, const std::string& name)
{
    const auto it = map.find (name);
    return it != map.end() ? it->second : nullptr;
}

// A drag across the whole extent covers the slider's whole range: with a range of 2 and an extent
// of 200, 50 pixels move it by 0.5. Listeners are told later, on the message thread, and not
// within this call.
void moveSlider (SynthSlider* s, float pixels, float extent)
{
    if (s == nullptr || extent <= 0.0f)
        return;
    const double range = std::max (s->getMaximum(), s->getMinimum()) - s->getMinimum();
    s->setValue (std::clamp (s->getValue() + pixels * range / extent, s->getMinimum(), s->getMaximum()),
                 juce::sendNotificationAsync);
}

void dragAcrossAndUp (juce::Point<int>& last, const juce::MouseEvent& e, SynthSlider* across, SynthSlider* up,
                      int width, int height)
{
    const auto delta = e.getPosition() - last;
    // Moves the reference point along, so that each event adds only its own step and not the whole
    // distance since the press.
    last = e.getPosition();
    moveSlider (across, (float) delta.x, (float) width);
    // Pixel y grows downwards, so the sign is turned to make an upward drag raise the value.
    moveSlider (up, (float) -delta.y, (float) height);
}

void dragSlider (SynthSlider* s, float pixels, float extent, bool primaryPopup)
{
    if (s == nullptr || extent <= 0.0f)
        return;
    moveSlider (s, pixels, extent);
    s->showPopup (primaryPopup);
}

// The drag may have opened either popup and nothing records which, so both are closed.
void hideDragPopups (SynthSlider* s)
{
    if (s == nullptr)
        return;
    s->hidePopup (true);
    s->hidePopup (false);
}

// Sets colours, width and fill from the skin and then draws the points currently in the line, so
// the caller must have filled them for this channel. An inactive effect is grey whichever channel
// is asked for.
void drawChannel (OpenGlLineRenderer& line, OpenGlWrapper& wrapper, bool active, bool right)
{
    const float fade = line.findValue (Skin::kWidgetFillFade);
    const int primary = ! active ? Skin::kWidgetPrimaryDisabled : right ? Skin::kWidgetPrimary2 : Skin::kWidgetPrimary1;
    const int secondary = ! active ? Skin::kWidgetSecondaryDisabled
                          : right  ? Skin::kWidgetSecondary2
                                   : Skin::kWidgetSecondary1;
    const juce::Colour fill = line.findColour (secondary, true);
    line.setColor (line.findColour (primary, true));
    line.setFillColors (fadedFillColour (fill, fade), fill);
    line.setLineWidth (line.findValue (Skin::kWidgetLineWidth));
    line.setFillCenter (line.findValue (Skin::kWidgetFillCenter));
    line.drawLines (wrapper, ! right);
}
} // namespace response

//==============================================================================
FlangerResponse::FlangerResponse() : OpenGlLineRenderer (kResolution)
{
    setFill (true);
    setFillCenter (-1.0f);
    addRoundedCorners();
}

void FlangerResponse::setSliders (SynthSlider* c, SynthSlider* f, SynthSlider* m)
{
    center = c;
    feedback = f;
    mix = m;
}

// The control's name is ignored here and only the slider counts; a missing one reads as 0.
float FlangerResponse::laneValue (const std::string&, SynthSlider* slider, int lane) const
{
    return response::sliderValue (slider, 0.0f, lane);
}

// The curve is worked out for a fixed cutoff at note 0 and then slid sideways to the delay
// frequency, so the shape does not depend on the frequency.
void FlangerResponse::computeCurve (int lane, float delayFrequency)
{
    const float fb = laneValue ("flanger_feedback", feedback, lane);
    // The control runs from -1 to 1, and combSetup maps its 0..1 input back to that span: 0.5
    // becomes 0.75 and then a feedback of about 0.707. A blend of 1 sets both gains to 1.
    const auto setup = response::combSetup (0.5f * fb + 0.5f, 1.0f, 0.0f, 0.0f);
    response::Inputs in;
    in.midiCutoff = 0.0f;
    // At a feedback of 1 the comb's denominator would reach 0 at the teeth; 0.99 keeps it at 0.01
    // or more.
    in.resonance = std::clamp (setup.feedback, -0.99f, 0.99f);
    in.drive = 1.0f;
    in.stage = { setup.lowGain, setup.highGain, setup.corner, setup.secondCorner, 0.0f };
    in.mix = std::clamp (laneValue ("flanger_dry_wet", mix, lane), 0.0f, 1.0f);

    // Before the engine has run (or while it is silent) the delay frequency
    // reads 0 or a marker: the teeth then stay where frequency 8.18 Hz puts
    // them instead of being shifted to infinity.
    float n = 0.0f;
    if (std::isfinite (delayFrequency) && delayFrequency > 0.0f)
        n = std::clamp (12.0f * std::log2 (delayFrequency / 8.175799f), -256.0f, 256.0f);

    const float w = (float) getWidth(), h = (float) getHeight();
    for (int i = 0; i < kResolution; ++i)
    {
        // Runs from -4 to 2, three times the visible span, so that there is still curve to show
        // after the slide. Unshifted, -1 falls on the left edge and 1 on the right.
        const float a = 6.0f * (float) i / (float) (kResolution - 1) - 4.0f;
        // Alternates in pairs 0, 0, 1, 1, so the dense teeth are drawn as strokes between their
        // peaks and troughs.
        const float b = (float) ((i / 2) % 2);
        const float r = response::comb (in, a, b);
        setXAt (i, (float) i * 3.0f * w / (float) (kResolution - 1) + w * n / 128.0f - 1.5f * w);
        setYAt (i, (1.0f - r) * h / 2.0f);
    }
    markChanged();
}

void FlangerResponse::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! setViewPort (wrapper))
        return;
    const auto* probe = findStatusOutput ("flanger_delay_frequency");
    const rozoz::poly_float frequency = probe != nullptr ? probe->value() : rozoz::poly_float (0.0f);
    // The right channel goes first so that the left lies on top. Both use the same points, so each
    // must be drawn before the next is computed. An inactive effect shows lane 0 only.
    if (active)
    {
        computeCurve (1, frequency[1]);
        response::drawChannel (*this, wrapper, true, true);
    }
    computeCurve (0, frequency[0]);
    response::drawChannel (*this, wrapper, active, false);
    renderCorners (wrapper, animate);
}

void FlangerResponse::mouseDown (const juce::MouseEvent& e) { lastMouse = e.getPosition(); }

void FlangerResponse::mouseDrag (const juce::MouseEvent& e)
{
    const auto delta = e.getPosition() - lastMouse;
    lastMouse = e.getPosition();
    response::moveSlider (center, (float) delta.x, (float) getWidth());
    response::moveSlider (feedback, (float) -delta.y, (float) getHeight());
}

//==============================================================================
DistortionViewer::DistortionViewer (const std::map<std::string, rozoz::Output*>& monoModulations)
    : OpenGlLineRenderer (kResolution), driveOutput (response::monoOutput (monoModulations, "distortion_drive"))
{
    setFill (true);
    // Stays in force for good: unlike drawChannel, this viewer's render never sets the fill centre
    // again.
    setFillCenter (0.0f);
    addRoundedCorners();
}

void DistortionViewer::setSliders (SynthSlider* t, SynthSlider* d)
{
    type = t;
    drive = d;
}

// Plots output against input, with inputs from -1 to 1 across the width. An output of 0 lies on
// the middle line and an output of 1 at 5% of the height from the top.
void DistortionViewer::drawTransferCurve (int lane)
{
    const int shape = (int) response::sliderValue (type, 0.0f);
    const float driveDb = response::modulatedValue (driveOutput, drive, 0.0f)[std::clamp (lane, 0, 3)];
    const float d = rozoz::Distortion::driveParameter (shape, rozoz::poly_float (driveDb))[0];
    const float w = (float) getWidth(), h = (float) getHeight();
    for (int i = 0; i < kResolution; ++i)
    {
        const float u = (float) i / (float) (kResolution - 1);
        float out = rozoz::Distortion::shapeValue (shape, rozoz::poly_float (2.0f * u - 1.0f), rozoz::poly_float (d))[0];
        // The clamp below would let a NaN through to the line's points.
        if (! std::isfinite (out))
            out = 0.0f;
        setXAt (i, u * w);
        setYAt (i, h * 0.5f * (1.0f - std::clamp (out, -1.5f, 1.5f) * 0.9f));
    }
    markChanged();
}

void DistortionViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! setViewPort (wrapper))
        return;
    // The curve is filled to its own centre line, whatever the skin's fill
    // centre; a grey curve keeps its fill colour whole.
    setLineWidth (findValue (Skin::kWidgetLineWidth));
    const float fade = findValue (Skin::kWidgetFillFade);
    if (active)
    {
        drawTransferCurve (1);
        const juce::Colour fill = findColour (Skin::kWidgetSecondary2, true);
        setColor (findColour (Skin::kWidgetPrimary2, true));
        setFillColors (fadedFillColour (fill, fade), fill);
        drawLines (wrapper, false);
    }
    drawTransferCurve (0);
    const juce::Colour fill = findColour (active ? Skin::kWidgetSecondary1 : Skin::kWidgetSecondaryDisabled, true);
    setColor (findColour (active ? Skin::kWidgetPrimary1 : Skin::kWidgetPrimaryDisabled, true));
    setFillColors (active ? fadedFillColour (fill, fade) : fill, fill);
    drawLines (wrapper, true);
    renderCorners (wrapper, animate);
}

void DistortionViewer::mouseDown (const juce::MouseEvent& e) { lastMouse = e.getPosition(); }

void DistortionViewer::mouseDrag (const juce::MouseEvent& e)
{
    const int dy = e.getPosition().y - lastMouse.y;
    lastMouse = e.getPosition();
    response::moveSlider (drive, (float) -dy, (float) getWidth());
}

//==============================================================================
PhaserResponse::PhaserResponse (const std::map<std::string, rozoz::Output*>& monoModulations)
    : OpenGlLineRenderer (kResolution),
      mixOutput (response::monoOutput (monoModulations, "phaser_dry_wet")),
      feedbackOutput (response::monoOutput (monoModulations, "phaser_feedback")),
      blendOutput (response::monoOutput (monoModulations, "phaser_blend")),
      filter (std::make_unique<rozoz::PhaserFilter> (false))
{
    filter->setSampleRate (200000);
    setFill (true);
    setFillCenter (-1.0f);
    addRoundedCorners();
}

// Defined here, where PhaserFilter is a complete type, as the unique_ptr needs to delete it.
PhaserResponse::~PhaserResponse() = default;

void PhaserResponse::setSliders (SynthSlider* c, SynthSlider* f, SynthSlider* m, SynthSlider* b)
{
    center = c;
    feedback = f;
    mix = m;
    blend = b;
}

// Takes one reading of the controls for all lanes; inputsFor works from these members, so this
// must run first. Without a probe the cutoff keeps its previous value.
void PhaserResponse::updateState()
{
    // The cutoff the engine runs, with its sweep and modulation.
    if (const auto* probe = findStatusOutput ("phaser_cutoff"))
        cutoff = probe->value();
    mixValue = response::modulatedValue (mixOutput, mix, 1.0f);
    resonance = response::modulatedValue (feedbackOutput, feedback, 0.0f);
    passBlend = response::modulatedValue (blendOutput, blend, 0.0f);
}

response::Inputs PhaserResponse::inputsFor (int lane)
{
    rozoz::FilterControls state;
    state.cutoff = cutoff;
    state.resonance = resonance;
    state.blend = passBlend;
    // The viewer's own filter serves as a calculator: applyControls turns the controls into
    // coefficients, and only after it do the targets read below belong to this state.
    filter->applyControls (state);
    using T = rozoz::PhaserFilter;
    const int l = std::clamp (lane, 0, 3);
    response::Inputs in;
    in.midiCutoff = state.cutoff[l];
    in.resonance = filter->target (T::kFeedbackGain)[l];
    in.db24 = state.style != 0 ? 1.0f : 0.0f;
    in.stage = { filter->target (T::kMix4)[l], filter->target (T::kMix8)[l], filter->target (T::kMix12)[l], 0.0f,
                 0.0f };
    in.mix = mixValue[l];
    return in;
}

void PhaserResponse::computeResponse (int lane)
{
    const response::Inputs in = inputsFor (lane);
    const float w = (float) getWidth(), h = (float) getHeight();
    for (int i = 0; i < kResolution; ++i)
    {
        const float a = 2.0f * (float) i / (float) (kResolution - 1) - 1.0f;
        setXAt (i, (float) i * w / (float) (kResolution - 1));
        setYAt (i, (1.0f - response::phaser (in, a)) * h / 2.0f);
    }
    markChanged();
}

void PhaserResponse::computeCurve (int lane)
{
    updateState();
    computeResponse (lane);
}

void PhaserResponse::render (OpenGlWrapper& wrapper, bool animate)
{
    response::renderBothChannels (*this, wrapper, animate, active);
}

void PhaserResponse::mouseDown (const juce::MouseEvent& e) { lastMouse = e.getPosition(); }

void PhaserResponse::mouseDrag (const juce::MouseEvent& e)
{
    response::dragAcrossAndUp (lastMouse, e, center, feedback, getWidth(), getHeight());
}

//==============================================================================
std::string CompressorEditor::controlName (int band, int kind)
{
    static const char* bands[] = { "low", "band", "high" };
    static const char* kinds[] = { "upper_threshold", "lower_threshold", "upper_ratio", "lower_ratio" };
    return std::string ("compressor_") + bands[band] + "_" + kinds[kind];
}

// A ratio moves a level outside the thresholds towards the nearer one: 0 leaves it, 1 puts it on
// the threshold, a negative one pushes it away. With an upper threshold of -30 and a ratio of 0.5,
// -10 becomes -20; with a lower one of -40 and the same ratio, -60 becomes -50.
float CompressorEditor::compressedDb (float x, float upperT, float upperR, float lowerT, float lowerR)
{
    if (x < lowerT)
        return x + (lowerT - x) * lowerR;
    if (x > upperT)
        return x + (upperT - x) * upperR;
    return x;
}

CompressorEditor::CompressorEditor() : OpenGlComponent ("compressor_editor")
{
    // Thresholds at the two ends of the scale and ratios of 0 leave every level unchanged until
    // the synth's values are read.
    for (auto& band : values)
        band = { 0.0f, -80.0f, 0.0f, 0.0f };
    addRoundedCorners();
}

void CompressorEditor::refreshFromSynth()
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    for (int band = 0; band < kNumBands; ++band)
        for (int kind = 0; kind < kNumKinds; ++kind)
            if (const auto it = synth->getControls().find (controlName (band, kind));
                it != synth->getControls().end() && it->second != nullptr)
            {
                const float v = it->second->getValue()[0];
                float& stored = values[(size_t) band][(size_t) kind];
                // A threshold a shift drag took past -79..-1 dB keeps its
                // value while the control holds what was sent for it.
                const bool threshold = kind == kUpperThreshold || kind == kLowerThreshold;
                // If a drag left -90 here, -79 was sent. While the control still reads -79 the -90
                // stays, and any other value from the control replaces it.
                if (std::isfinite (v) && ! (threshold && std::clamp (stored, -79.0f, -1.0f) == v))
                    stored = v;
            }
}

// The scale runs from 0 dB at the top to -80 dB at the bottom; at a height of 200, -20 dB is at
// 50. Levels outside it stick to the nearer edge.
float CompressorEditor::yForDb (float db) const { return -std::clamp (db, -80.0f, 0.0f) * (float) getHeight() / 80.0f; }

// Pixel spans of the three bands: at a width of 300 they are 15-95, 110-190 and 205-285. When an
// outer band is off, the middle one takes over its place.
std::array<juce::Range<int>, CompressorEditor::kNumBands> CompressorEditor::columns() const
{
    const float w = (float) getWidth();
    const int outer = (int) std::round (0.05f * w), inner = (int) std::round (0.3166667f * w);
    const int bandEdge = (int) std::round (0.36666667f * w);
    std::array<juce::Range<int>, kNumBands> c { juce::Range<int> (outer, inner),
                                                juce::Range<int> (bandEdge, getWidth() - bandEdge),
                                                juce::Range<int> (getWidth() - inner, getWidth() - outer) };
    if (! lowActive)
    {
        // An empty span a full width to the left: the area and line loops skip it by its length,
        // and the level bars, which make no such check, land out of view.
        c[kLow] = { -getWidth(), -getWidth() };
        c[kBand].setStart (outer);
    }
    if (! highActive)
    {
        c[kHigh] = { -getWidth(), -getWidth() };
        c[kBand].setEnd (getWidth() - outer);
    }
    return c;
}

// Returns the item under the mouse, or 0 for none. Ids start at 1 and are decoded as band (id - 1)
// % kNumBands and kind (id - 1) / kNumBands, so with three bands id 5 is the middle band's lower
// threshold.
int CompressorEditor::itemAt (juce::Point<int> p) const
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return 0;
    // One unit per band, the first 0.15 of it being the gap before the column. At a width of 300
    // the middle band runs from 109.25 to 190, which matches its drawn column.
    const float a = 3.0f * (float) p.x / (0.95f * (float) getWidth());
    int b = (int) a;
    if (a < 0.0f || b > 2 || a - (float) b < 0.15f)
        return 0;
    if ((b == 0 && ! lowActive) || (b == 2 && ! highActive))
        b = 1;
    const float g = 8.0f;
    const auto& v = values[(size_t) b];
    // Thresholds within 8 pixels of the edge are treated as lying 8 pixels in, so one parked at 0
    // or -80 dB can still be grabbed and leaves room for the ratio area beyond it.
    const int up = (int) std::max (yForDb (v[kUpperThreshold]), g);
    const int lo = (int) std::min (yForDb (v[kLowerThreshold]), (float) getHeight() - g);
    const int du = p.y - up, dl = p.y - lo;
    // Where both thresholds are in reach the nearer one wins, and the lower one on a tie.
    if (g >= (float) std::abs (du) && std::abs (du) < std::abs (dl))
        return itemFor (b, kUpperThreshold);
    if (g >= (float) std::abs (dl))
        return itemFor (b, kLowerThreshold);
    if (du < 0)
        return itemFor (b, kUpperRatio);
    if (dl > 0)
        return itemFor (b, kLowerRatio);
    return 0;
}

// Only the value sent is limited to -79..-1 dB; the stored threshold may lie beyond it after a
// shift drag, which is how the distances between thresholds survive.
void CompressorEditor::send (int band, int kind)
{
    float v = values[(size_t) band][(size_t) kind];
    if (kind == kUpperThreshold || kind == kLowerThreshold)
        v = std::clamp (v, -79.0f, -1.0f);
    if (SynthBase* synth = findParentSynth (this))
        synth->valueChangedInternal (controlName (band, kind), v);
}

// Cuts the text off, without rounding, at four characters plus a sign: -12.3457 becomes -12.3 and
// -5.1234 becomes -5.12. A cut that ends on the point, as in -100., loses the point.
juce::String CompressorEditor::formatThreshold (float v)
{
    juce::String text (v, 4);
    text = text.substring (0, text.startsWithChar ('-') ? 5 : 4);
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

void CompressorEditor::setThreshold (int band, int kind, float db, bool linked)
{
    if (! std::isfinite (db))
        return;
    auto& v = values[(size_t) band];
    const float c = std::clamp (db, -79.0f, -1.0f);
    v[(size_t) kind] = linked ? c : db;
    send (band, kind);
    // A linked threshold pushes the other along when they cross: with the upper at -20, dragging
    // the lower to -10 sets both to -10. The call goes only one level deep, since the two are then
    // equal. Its popup comes first, so the one for the dragged threshold is shown last.
    if (linked && v[kLowerThreshold] > v[kUpperThreshold])
        setThreshold (band, kind == kUpperThreshold ? kLowerThreshold : kUpperThreshold, c, true);
    if (SynthSection* section = findParentSynthSection (this))
        section->showPopupDisplay (this, (formatThreshold (v[(size_t) kind]) + " dB").toStdString(),
                                   juce::BubbleComponent::below, true);
}

void CompressorEditor::setRatio (int band, int kind, float ratio)
{
    if (! std::isfinite (ratio))
        return;
    // The upper ratio cannot go below 0, while the lower one may run down to -1.
    values[(size_t) band][(size_t) kind] = std::clamp (ratio, kind == kUpperRatio ? 0.0f : -1.0f, 1.0f);
    send (band, kind);
}

void CompressorEditor::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kWidgetBackground, true));
    g.setColour (findColour (Skin::kLightenScreen, true));
    // Eight equal parts of an 80 dB scale, so the lines are 10 dB apart.
    for (int i = 1; i < 8; ++i)
        g.fillRect (0, i * getHeight() / 8, getWidth(), 1);
}

void CompressorEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    // Read every frame: host automation and undo reach the display without
    // a message of their own.
    refreshFromSynth();
    if (! setViewPort (wrapper))
        return;
    static const char* inputs[] = { "compressor_low_input", "compressor_band_input", "compressor_high_input" };
    static const char* outputs[] = { "compressor_low_output", "compressor_band_output", "compressor_high_output" };
    const rozoz::StatusProbe* probes[2][kNumBands] {};
    bool allOutputs = true;
    for (int band = 0; band < kNumBands; ++band)
    {
        probes[0][band] = findStatusOutput (inputs[band]);
        probes[1][band] = findStatusOutput (outputs[band]);
        allOutputs = allOutputs && probes[0][band] != nullptr && probes[1][band] != nullptr;
    }
    // Without the engine's levels only the grid shows.
    if (allOutputs)
        drawEditor (wrapper.context, probes);
    renderCorners (wrapper, animate);
}

void CompressorEditor::drawEditor (juce::Graphics& g, const rozoz::StatusProbe* const (&probes)[2][kNumBands])
{
    const float h = (float) getHeight();
    const auto cols = columns();
    auto level = [] (const rozoz::StatusProbe* probe, int lane) {
        const float v = probe->value()[lane];
        // The probe holds a squared level, hence the root: 0.25 gives 0.5, or about -6 dB. The
        // floor of 1.0e-4 is -80 dB, the bottom of the scale, and avoids the logarithm of 0.
        return 20.0f * std::log10 (std::max (1.0e-4f, std::sqrt (std::max (0.0f, std::isfinite (v) ? v : 0.0f))));
    };
    auto ratioColour = [this] (int sign) {
        const int id = ! active ? Skin::kWidgetSecondaryDisabled
                       : sign > 0 ? Skin::kWidgetSecondary1
                       : sign < 0 ? Skin::kWidgetSecondary2
                                  : Skin::kWidgetSecondaryDisabled;
        return findColour (id, true);
    };
    auto signOf = [] (float v) { return v > 0.0f ? 1 : v < 0.0f ? -1 : 0; };

    // Ratio areas: compressing (positive), untouched (0) and expanding
    // (negative) in their own colours; above the upper threshold the upper
    // ratio, below the lower one minus the lower ratio.
    for (const int sign : { 1, 0, -1 })
        for (int band = 0; band < kNumBands; ++band)
        {
            const auto col = cols[(size_t) band];
            if (col.getLength() <= 0)
                continue;
            const auto& v = values[(size_t) band];
            const float left = (float) col.getStart(), width = (float) col.getLength();
            g.setColour (ratioColour (sign));
            // The sign is turned because the two ratios act in opposite directions: a positive
            // upper ratio lowers the level, a positive lower one raises it. The colour thus tells
            // whether an area is turned down or up.
            if (signOf (-v[kLowerRatio]) == sign)
            {
                const float lower = yForDb (v[kLowerThreshold]);
                g.fillRect (left, lower, width, std::max (0.0f, h - lower));
            }
            if (signOf (v[kUpperRatio]) == sign)
                g.fillRect (left, 0.0f, width, std::max (0.0f, yForDb (v[kUpperThreshold])));
        }

    // Lines 10 dB apart on the input, drawn where compression puts them;
    // the one nearest the threshold most opaque.
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    for (int band = 0; band < kNumBands; ++band)
    {
        const auto col = cols[(size_t) band];
        if (col.getLength() <= 0)
            continue;
        const auto& v = values[(size_t) band];
        for (const bool up : { true, false })
        {
            const float t = v[up ? kUpperThreshold : kLowerThreshold], r = v[up ? kUpperRatio : kLowerRatio];
            const bool hot = hovered == itemFor (band, up ? kUpperRatio : kLowerRatio);
            // Finds the first 10 dB step at or outside the threshold. For -25 dB k is 5.5: the
            // upper side rounds up to 6 and starts at -20, the lower side cuts to 5 and starts at
            // -30.
            float k = (t + 80.0f) * 8.0f / 80.0f;
            k = up ? std::ceil (k) : k;
            const float u0 = (float) (int) k * 10.0f - 80.0f;
            for (int i = 0; i < 14; ++i)
            {
                const float u = u0 + (float) i * (up ? 10.0f : -10.0f);
                // The same rule as compressedDb: a line at -20 with a threshold of -25 and a ratio
                // of 0.5 is drawn at -22.5.
                const float shown = t == u ? u : u + r * (t - u);
                // Fades evenly from the first line to the fourteenth; hovering over the ratio area
                // doubles it. The alpha can pass 255, so it is clamped before the cast to 8 bits,
                // which would wrap.
                const float strength = (float) (14 - i) * (hot ? 5.0f : 2.5f) / 14.0f;
                g.setColour (lighten.withAlpha (
                    (juce::uint8) std::clamp ((int) std::lround ((float) lighten.getAlpha() * strength), 0, 255)));
                g.fillRect ((float) col.getStart(), yForDb (shown) - 1.0f, (float) col.getLength(), 2.0f);
            }
        }
    }

    // The hovered threshold.
    if (hovered >= itemFor (0, kUpperThreshold) && hovered <= itemFor (kHigh, kLowerThreshold))
    {
        const int band = (hovered - 1) % kNumBands, kind = (hovered - 1) / kNumBands;
        const auto col = cols[(size_t) band];
        g.setColour (findColour (Skin::kWidgetCenterLine, true));
        g.fillRect ((float) col.getStart(), yForDb (values[(size_t) band][(size_t) kind]) - 0.5f,
                    (float) col.getLength(), 1.0f);
    }

    // Output bars and input lines per channel.
    const int bar = (int) (0.05333334f * (float) getWidth());
    // Outputs are drawn before inputs so that the thin input lines stay visible on top of the
    // bars.
    for (const bool output : { true, false })
        for (int band = 0; band < kNumBands; ++band)
        {
            const auto col = cols[(size_t) band];
            const int centre = (col.getStart() + col.getEnd()) / 2;
            for (int lane = 0; lane < 2; ++lane)
            {
                const float x = (float) (lane == 0 ? centre - bar : centre + 1);
                const float y = yForDb (level (probes[output ? 1 : 0][band], lane));
                if (output)
                {
                    g.setColour (findColour (Skin::kWidgetPrimary1, true));
                    const float barHeight = 1.1f * h; // 2.2 of the -1..1 frame: past the bottom
                    g.fillRoundedRectangle (x, y, (float) bar, barHeight,
                                            std::min ({ 2.5f, (float) bar * 0.5f, barHeight * 0.5f }));
                }
                else
                {
                    g.setColour (findColour (Skin::kWidgetPrimary2, true));
                    g.fillRect (x, y - 0.5f, (float) bar, 1.0f);
                }
            }
        }
}

void CompressorEditor::mouseMove (const juce::MouseEvent& e)
{
    hovered = itemAt (e.getPosition());
    setMouseCursor (hovered != 0 ? juce::MouseCursor::BottomEdgeResizeCursor : juce::MouseCursor::NormalCursor);
}

void CompressorEditor::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hovered = 0;
}

void CompressorEditor::mouseDown (const juce::MouseEvent& e)
{
    last = e.getPosition();
    // Hit-tested once per press. JUCE sends drags and not moves while a button is down, so the
    // item stays the same until release, even when the mouse leaves it.
    hovered = itemAt (e.getPosition());
    if (hovered == 0)
        return;
    if (SynthBase* synth = findParentSynth (this))
    {
        synth->beginChangeGesture (controlName ((hovered - 1) % kNumBands, (hovered - 1) / kNumBands));
        gestureOpen = true;
    }
    // A press is a drag of no length: a threshold shows its value at once.
    mouseDrag (e);
}

void CompressorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (hovered == 0 || findParentSynth (this) == nullptr || getHeight() <= 0)
        return;
    // Share of the height moved, positive downwards. At a height of 200, 20 pixels down are 0.1,
    // which lowers a threshold by 8 dB.
    const float d = (float) (e.y - last.y) / (float) getHeight();
    last = e.getPosition();
    const int band = (hovered - 1) % kNumBands, kind = (hovered - 1) / kNumBands;
    if (e.mods.isShiftDown())
    {
        // All six thresholds move together and keep their distances.
        for (int b = 0; b < kNumBands; ++b)
            for (int k : { kUpperThreshold, kLowerThreshold })
                setThreshold (b, k, values[(size_t) b][(size_t) k] - 80.0f * d, false);
        return;
    }
    if (kind == kUpperThreshold || kind == kLowerThreshold)
        setThreshold (band, kind, values[(size_t) band][(size_t) kind] - 80.0f * d, true);
    else
        setRatio (band, kind, values[(size_t) band][(size_t) kind] + (kind == kUpperRatio ? 0.6f : -0.6f) * d);
}

void CompressorEditor::mouseUp (const juce::MouseEvent&)
{
    // Ends the gesture under the same name it was begun with, and only if one was begun.
    if (gestureOpen && hovered != 0)
        if (SynthBase* synth = findParentSynth (this))
            synth->endChangeGesture (controlName ((hovered - 1) % kNumBands, (hovered - 1) / kNumBands));
    gestureOpen = false;
    if (hovered >= itemFor (0, kUpperRatio))
        setMouseCursor (juce::MouseCursor::BottomEdgeResizeCursor);
    if (SynthSection* section = findParentSynthSection (this))
        section->hideDisplay (true);
}

void CompressorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int item = itemAt (e.getPosition());
    // Only ratios react: 0 leaves the levels beyond that threshold unchanged. Thresholds have no
    // double-click reset.
    if (item >= itemFor (0, kUpperRatio))
        setRatio ((item - 1) % kNumBands, (item - 1) / kNumBands, 0.0f);
}
} // namespace brvl_lumaro
