/*
 * Draws the span between a control's own value and its modulated value by writing corners and
 * shader values into one quad, at the meter's index, of a multi-quad it is given. Probe values
 * become proportions of the control's range, then low and high ends for two lanes. Geometry takes
 * a separate path: setVertices or collapseVertices choose the corners, and updateDrawing sends the
 * stored ones again along with fresh values. The two amount-quad methods show a connection's depth
 * instead, filling quad 0 of a multi-quad supplied by the caller without reading the probes.
 */
#include "hosted/lumaro/interface/widgets/ModulationMeter.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Looks at the style alone; text and curve controls can have any style, so the callers test for
// them separately.
bool rotaryStyle (juce::Slider::SliderStyle s)
{
    return s == juce::Slider::Rotary || s == juce::Slider::RotaryHorizontalDrag || s == juce::Slider::RotaryVerticalDrag
           || s == juce::Slider::RotaryHorizontalVerticalDrag;
}

// A value as a proportion of the control's range, unclamped (0 for a
// control without a range or a value that is no number).
float proportionOf (const SynthSlider* slider, double value)
{
    const double span = slider->getMaximum() - slider->getMinimum();
    // Written as a negated comparison so that a span that is no number is turned away along with
    // zero and negative ones.
    if (! (span > 0.0) || ! std::isfinite (value))
        return 0.0f;
    // With a range of 20 to 120, a value of 70 gives 0.5 and 145 gives 1.25; callers that need 0
    // to 1 must clamp.
    return (float) ((value - slider->getMinimum()) / span);
}
} // namespace

ModulationMeter::ModulationMeter (const rozoz::StatusProbe* m, const rozoz::StatusProbe* p, SynthSlider* d,
                                  OpenGlMultiQuad* q, int i)
    : mono (m), poly (p), destination (d), quads (q), index (i)
{
    // Lets the mouse through to whatever lies beneath the meter.
    setInterceptsMouseClicks (false, false);
    if (destination == nullptr)
        return;
    // More than a label: resized() uses this name to look up the connections that reach the
    // control.
    setName (destination->getName());
    // Decided once, so the control's style and its text or curve mode must be set before the meter
    // is built.
    rotary = rotaryStyle (destination->getSliderStyle()) && ! isTextDestination() && ! isCurveDestination();
    // A vertical bar, or the strip beside a text or curve control: the
    // bar runs upwards.
    if (quads != nullptr
        && (destination->getSliderStyle() == juce::Slider::LinearBarVertical || isTextDestination()
            || isCurveDestination()))
    {
        quads->setVertexTexture (index, 0, -1.0f, 1.0f);
        quads->setVertexTexture (index, 1, 1.0f, 1.0f);
        quads->setVertexTexture (index, 2, 1.0f, -1.0f);
        quads->setVertexTexture (index, 3, -1.0f, -1.0f);
    }
    // Passing false leaves the poly probe out, so the first shader values come from the mono probe
    // alone.
    updateDrawing (false);
}

bool ModulationMeter::isTextDestination() const { return destination != nullptr && destination->isTextSlider(); }

bool ModulationMeter::isCurveDestination() const { return destination != nullptr && destination->isCurveSlider(); }

// Needs a destination, since it doesn't test for null; getMeterBounds calls it only after its own
// check.
bool ModulationMeter::isHorizontalDestination() const
{
    const auto s = destination->getSliderStyle();
    return s == juce::Slider::LinearHorizontal || s == juce::Slider::LinearBar || s == juce::Slider::TwoValueHorizontal
           || s == juce::Slider::ThreeValueHorizontal;
}

float ModulationMeter::toAngle (float proportion) const
{
    if (isTextDestination())
        return proportion * juce::MathConstants<float>::pi - juce::MathConstants<float>::pi;
    // Centres the arc on zero: 0 gives -kMaxArc, 0.5 gives 0 and 1 gives kMaxArc. Input outside 0
    // to 1 lands beyond the ends, so clamping is up to the caller.
    return proportion * 2.0f * kMaxArc - kMaxArc;
}

void ModulationMeter::writeCorners()
{
    if (quads == nullptr)
        return;
    // The quad is set by its lower left corner and size, with y growing upwards, hence top minus
    // bottom.
    quads->setQuad (index, left, bottom, right - left, top - bottom);
    quads->markDirty();
}

void ModulationMeter::updateDrawing (bool usePoly)
{
    if (destination == nullptr || quads == nullptr)
        return;
    // The poly value is an offset added to the mono one, never shown alone. Without a mono probe
    // the lanes keep the values they had.
    if (mono != nullptr)
    {
        const auto m = mono->value();
        for (int lane = 0; lane < 4; ++lane)
            currentValue[(size_t) lane] = m[lane];
        if (usePoly && poly != nullptr)
        {
            const auto p = poly->value();
            for (int lane = 0; lane < 4; ++lane)
                currentValue[(size_t) lane] += p[lane];
        }
    }
    const float v = proportionOf (destination, destination->getValue());
    const double span = destination->getMaximum() - destination->getMinimum();
    for (int lane = 0; lane < 4; ++lane)
    {
        const double value = currentValue[(size_t) lane];
        // A lane that is no number has no place in the range: it shows the
        // control itself, so no NaN reaches the meter's shader.
        modulationPercent[(size_t) lane] =
            std::isnan (value) || ! (span > 0.0)
                ? juce::jlimit (0.0f, 1.0f, v)
                : (float) juce::jlimit (0.0, 1.0, (value - destination->getMinimum()) / span);
    }

    writeCorners();

    float lo[2], hi[2];
    // Four lanes are converted above but two are drawn: lane 0 fills shader values 0 and 1, lane 1
    // fills 2 and 3.
    for (int lane = 0; lane < 2; ++lane)
    {
        // Sorting lets modulation go either way: a control at 0.6 modulated down to 0.4 gives a
        // span from 0.4 to 0.6.
        hi[lane] = std::max (modulationPercent[(size_t) lane], v);
        lo[lane] = std::min (modulationPercent[(size_t) lane], v);
        if (rotary)
        {
            lo[lane] = toAngle (lo[lane]);
            hi[lane] = toAngle (hi[lane]);
        }
    }
    quads->setShaderValue (index, lo[0], 0);
    quads->setShaderValue (index, hi[0], 1);
    quads->setShaderValue (index, lo[1], 2);
    quads->setShaderValue (index, hi[1], 3);
}

void ModulationMeter::setActive (bool active)
{
    if (active)
        setVertices();
    else
        collapseVertices();
}

// Answers in the meter's own coordinates. Linear controls get a thin strip, knobs a centred
// square, and text or curve controls the whole component.
juce::Rectangle<float> ModulationMeter::getMeterBounds() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (destination == nullptr)
        return { 0.0f, 0.0f, w, h };
    const bool text = isTextDestination(), curve = isCurveDestination();
    if (! rotaryStyle (destination->getSliderStyle()) && ! text && ! curve)
    {
        // The thin bar inside the slider's margin, beside its track.
        const int m = (int) destination->sliderSkinValue (Skin::kWidgetMargin);
        const bool horizontal = isHorizontalDestination();
        const int e = horizontal ? destination->getHeight() : destination->getWidth();
        // Adding e % 2 gives k the same parity as e, so the halving below is exact: e = 41 gives k
        // = 11 and y0 = 15.
        const int k = 2 * (int) std::floor ((float) e * 0.26f * 0.5f) + e % 2;
        const int y0 = (e - k) / 2;
        // The gap on either side of the bar, at least one pixel. With e = 40 and m = 10, k is 10,
        // y0 is 15 and a is 3, so the bar starts at 8 and is 4 thick, centred in the margin from 5
        // to 15.
        const int a = std::max (1, (int) ((float) (m - (int) ((float) e * 0.1f)) * 0.5f));
        const int t = a + y0 - m;
        if (horizontal)
            return { 0.0f, (float) t, w, (float) (m - 2 * a) };
        return { (float) t, 0.0f, (float) (m - 2 * a), h };
    }
    if (! text && ! curve)
    {
        const float s = destination->sizeScaleForKnob();
        // Blends the two skin sizes by the knob's scale: s = 0 gives the first, s = 1 the second,
        // and 0.25 a quarter of the way between.
        const float d = destination->sliderSkinValue (Skin::kKnobModMeterArcThickness) * (1.0f - s)
                        + destination->sliderSkinValue (Skin::kKnobModMeterArcSize) * s;
        return { w / 2.0f - d / 2.0f, h / 2.0f - d / 2.0f + destination->sliderSkinValue (Skin::kKnobOffset), d, d };
    }
    return { 0.0f, 0.0f, w, h };
}

void ModulationMeter::setVertices()
{
    const juce::Component* parent = getParentComponent();
    // A parent without a size would mean dividing by zero below, so the quad is collapsed instead.
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
    {
        collapseVertices();
        return;
    }
    const float pw = (float) parent->getWidth(), ph = (float) parent->getHeight();
    const float x = (float) getX(), y = (float) getY();
    const auto b = getMeterBounds();
    // Turns parent pixels into the range -1 to 1, with y flipped. In a parent of 200 by 100, an
    // area from x 50 to 100 and y 20 to 40 gets left -0.5, right 0, top 0.6 and bottom 0.2.
    left = 2.0f * (x + b.getX()) / pw - 1.0f;
    right = 2.0f * (x + b.getRight()) / pw - 1.0f;
    top = 2.0f * (ph - (y + b.getY())) / ph - 1.0f;
    bottom = 2.0f * (ph - (y + b.getBottom())) / ph - 1.0f;
    writeCorners();
}

void ModulationMeter::collapseVertices()
{
    // A quad without area draws nothing. updateDrawing sends these same corners again, so the
    // meter stays hidden until setVertices runs.
    left = right = top = bottom = 0.0f;
    writeCorners();
    currentValue.fill (0.0f);
    modulationPercent.fill (0.0f);
}

void ModulationMeter::resized()
{
    // Without a parent synth the flag keeps its earlier value.
    if (SynthBase* synth = findParentSynth (this))
        modulated = ! synth->getSourceConnections (getName().toStdString()).empty();
    if (isVisible())
        setVertices();
    else
        collapseVertices();
}

void ModulationMeter::setModulationAmountQuad (OpenGlMultiQuad& quad, float amount, bool bipolar) const
{
    if (destination == nullptr)
        return;
    const float v = proportionOf (destination, destination->getValue());
    // An amount that is no finite number counts as zero, which leaves an empty span at the
    // control's value.
    const float a = std::isfinite (amount) ? amount : 0.0f;
    // A bipolar amount is centred on the value: 0.4 at 0.5 covers 0.3 to 0.7, against 0.5 to 0.9
    // when unipolar. A negative amount swaps the ends, so they are sorted next.
    const float from = bipolar ? v - a / 2.0f : v;
    const float to = bipolar ? v + a / 2.0f : v + a;
    float lo = std::min (from, to), hi = std::max (from, to);
    if (rotary)
    {
        if (isTextDestination())
        {
            lo = toAngle (lo);
            hi = toAngle (hi);
        }
        else
        {
            // Stops the arc at the ends of the knob's travel: 0.9 plus 0.4 would reach 1.3, but is
            // drawn up to kMaxArc.
            lo = std::max (toAngle (lo), -kMaxArc);
            hi = std::min (toAngle (hi), kMaxArc);
        }
    }
    // Both lanes get the same span, as an amount has no separate lanes.
    quad.setShaderValue (0, lo, 0);
    quad.setShaderValue (0, hi, 1);
    quad.setShaderValue (0, lo, 2);
    quad.setShaderValue (0, hi, 3);
    quad.markDirty();
}

void ModulationMeter::setAmountQuadVertices (OpenGlMultiQuad& quad) const
{
    // Here -1 to 1 spans the meter itself, not its parent as in setVertices. The minimum of 1
    // keeps the divisions valid before layout.
    const float W = (float) std::max (1, getWidth()), H = (float) std::max (1, getHeight());
    auto b = getMeterBounds();
    // Leaves two more pixels on each side of the arc.
    if (rotary)
        b = { b.getX() - 2.0f, b.getY() - 2.0f, std::max (0.0f, b.getWidth() + 4.0f),
              std::max (0.0f, b.getHeight() + 4.0f) };
    float l = 2.0f * b.getX() / W - 1.0f;
    float bottomEdge = 1.0f - 2.0f * b.getBottom() / H;
    const float topEdge = bottomEdge + 2.0f * b.getHeight() / H;
    float r = l + 2.0f * b.getWidth() / W;
    const bool upwards = destination != nullptr
                         && (destination->getSliderStyle() == juce::Slider::LinearBarVertical || isTextDestination()
                             || isCurveDestination());
    const float t = upwards ? 1.0f : -1.0f;
    // The range is 2 wide, so one pixel is 2 / W: 0.02 for a width of 100. An upright bar keeps
    // its left edge, the others their top edge.
    if (! rotary)
    {
        // A line one pixel thick along the bar.
        if (upwards)
            r = l + 2.0f / W;
        else
            bottomEdge = topEdge - 2.0f / H;
    }
    quad.setQuad (0, l, bottomEdge, r - l, topEdge - bottomEdge);
    // With t = 1 these match the constructor's upright coordinates; with t = -1 the same four
    // pairs move round by one vertex, turning the bar's direction by a quarter.
    quad.setVertexTexture (0, 0, -1.0f, t);
    quad.setVertexTexture (0, 1, t, 1.0f);
    quad.setVertexTexture (0, 2, 1.0f, -t);
    quad.setVertexTexture (0, 3, -t, -1.0f);
    quad.markDirty();
}
} // namespace brvl_lumaro
