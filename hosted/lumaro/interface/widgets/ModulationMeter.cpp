#include "hosted/lumaro/interface/widgets/ModulationMeter.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
bool rotaryStyle (juce::Slider::SliderStyle s)
{
    return s == juce::Slider::Rotary || s == juce::Slider::RotaryHorizontalDrag || s == juce::Slider::RotaryVerticalDrag
           || s == juce::Slider::RotaryHorizontalVerticalDrag;
}

bool hasValue (float lane) { return std::isfinite (lane) && lane != rozoz::SynthVoiceHandler::kNoVoiceMarker; }
} // namespace

ModulationMeter::ModulationMeter (const rozoz::StatusProbe* m, const rozoz::StatusProbe* p, SynthSlider* c)
    : mono (m), poly (p), control (c),
      rotary (c != nullptr && rotaryStyle (c->getSliderStyle()) && ! c->isTextSlider() && ! c->isCurveSlider())
{
    setInterceptsMouseClicks (false, false);
    if (control != nullptr)
        setName (control->getName());
}

float ModulationMeter::toProportion (float value) const
{
    if (control == nullptr || ! std::isfinite (value) || control->getMaximum() <= control->getMinimum())
        return 0.0f;
    const double v = juce::jlimit (control->getMinimum(), control->getMaximum(), (double) value);
    return (float) juce::jlimit (0.0, 1.0, control->valueToProportionOfLength (v));
}

float ModulationMeter::controlPosition() const { return control != nullptr ? toProportion ((float) control->getValue()) : 0.0f; }

juce::Point<float> ModulationMeter::modulatedPosition (bool voicesActive) const
{
    if (mono == nullptr)
        return { controlPosition(), controlPosition() };
    const auto m = mono->value();
    float lanes[2] = {};
    for (int lane = 0; lane < 2; ++lane)
    {
        float v = hasValue (m[lane]) ? m[lane] : (float) control->getValue();
        if (poly != nullptr && voicesActive)
        {
            const auto p = poly->value();
            if (hasValue (p[lane]))
                v += p[lane];
        }
        lanes[lane] = toProportion (v);
    }
    return { lanes[0], lanes[1] };
}

juce::Range<float> ModulationMeter::amountRange (float amount, bool bipolar) const
{
    if (! std::isfinite (amount))
        return {};
    const float at = controlPosition();
    const float from = bipolar ? at - 0.5f * amount : at;
    const float to = bipolar ? at + 0.5f * amount : at + amount;
    return { juce::jlimit (0.0f, 1.0f, std::min (from, to)), juce::jlimit (0.0f, 1.0f, std::max (from, to)) };
}

void ModulationMeter::drawSpan (juce::Graphics& g, float from, float to, juce::Colour colour, float thickness,
                                int lane) const
{
    if (control == nullptr || colour.getAlpha() == 0)
        return;
    const auto b = getBounds().toFloat();
    const float lo = std::min (from, to), hi = std::max (from, to);
    g.setColour (colour);
    if (rotary)
    {
        // The ring sits outside the knob's own arc; the right channel one
        // thickness further out so both stay visible.
        const float size = control->sliderSkinValue (Skin::kKnobModMeterArcSize) * control->sizeScaleForKnob();
        const float radius = 0.5f * size - 0.5f * thickness + (float) lane * thickness;
        const juce::Point<float> centre (b.getCentreX(), b.getCentreY() + control->sliderSkinValue (Skin::kKnobOffset));
        const float a = (2.0f * lo - 1.0f) * SynthSlider::kRotaryAngle;
        const float e = (2.0f * hi - 1.0f) * SynthSlider::kRotaryAngle;
        if (radius <= 0.0f)
            return;
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, a, std::max (e, a + 0.02f), true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }
    const bool horizontal = b.getWidth() > b.getHeight();
    const float half = 0.5f;
    if (horizontal)
    {
        const float y = b.getY() + (float) lane * b.getHeight() * half;
        g.fillRect (juce::Rectangle<float> (b.getX() + lo * b.getWidth(), y, std::max (1.0f, (hi - lo) * b.getWidth()),
                                            b.getHeight() * half));
    }
    else
    {
        const float x = b.getX() + (float) lane * b.getWidth() * half;
        const float top = b.getBottom() - hi * b.getHeight();
        g.fillRect (juce::Rectangle<float> (x, top, b.getWidth() * half, std::max (1.0f, (hi - lo) * b.getHeight())));
    }
}

void ModulationMeter::drawModulation (juce::Graphics& g, bool voicesActive, juce::Colour left, juce::Colour right,
                                      float thickness) const
{
    const float at = controlPosition();
    const auto position = modulatedPosition (voicesActive);
    drawSpan (g, at, position.x, left, thickness, 0);
    drawSpan (g, at, position.y, right, thickness, 1);
}

void ModulationMeter::drawRange (juce::Graphics& g, juce::Range<float> range, juce::Colour colour, float thickness) const
{
    if (rotary)
    {
        drawSpan (g, range.getStart(), range.getEnd(), colour, thickness, 0);
        return;
    }
    // A linear range covers the whole meter across.
    const auto b = getBounds().toFloat();
    g.setColour (colour);
    if (b.getWidth() > b.getHeight())
        g.fillRect (b.withX (b.getX() + range.getStart() * b.getWidth()).withWidth (std::max (1.0f, range.getLength() * b.getWidth())));
    else
        g.fillRect (b.withY (b.getBottom() - range.getEnd() * b.getHeight())
                        .withHeight (std::max (1.0f, range.getLength() * b.getHeight())));
}
} // namespace brvl_lumaro
