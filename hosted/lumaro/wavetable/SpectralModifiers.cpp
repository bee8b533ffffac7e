/*
 * Changes a frame's spectrum in place and then rebuilds the samples from it. A modifier's render
 * fills its blend keyframe for the position, hands it the settings that belong to the modifier as
 * a whole, and lets that keyframe work on the frame. The phase modifier turns or clears the phase
 * of the bins, while the filter scales each bin by a gain worked out from its harmonic number.
 */
#include "hosted/lumaro/wavetable/SpectralModifiers.h"

#include "hosted/lumaro/wavetable/WavetableData.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
namespace
{
using Complex = std::complex<float>;
int readStyle (const nlohmann::json& data)
{
    return wavetable_data::readStoredInteger (wavetable_data::required (data, "style"), "style");
}
} // namespace

void PhaseModifierKeyframe::renderInto (WaveFrame* frame)
{
    const float m = mix();
    // A unit rotation by minus the phase, in radians.
    const Complex r (std::cos (-phase()), std::sin (-phase()));
    auto& x = frame->spectrum;
    // Mix crossfades the complex values, not the angles: a half turn at mix 0.5 cancels the bin to
    // 0.
    auto rotate = [m] (Complex& bin, Complex by) { bin = m * (bin * by) + (1.0f - m) * bin; };
    constexpr size_t bins = (size_t) kWaveFrameBins;

    switch (style)
    {
        case PhaseModifier::kNormal:
        {
            // At the top of each pass rotation is r^k, so bin k turns by k times the phase. At
            // full mix this delays the whole cycle: a phase of pi moves it 1024 samples.
            Complex rotation (1.0f, 0.0f);
            for (size_t k = 0; k < bins; ++k)
            {
                rotate (x[k], rotation);
                rotation *= r;
            }
            break;
        }
        case PhaseModifier::kEvenOddPhase:
        {
            // Even bins turn by r^k and odd ones by the inverse of r^k, so the two sets move in
            // opposite directions in time. Rotation advances two harmonics per pass.
            const Complex squared = r * r;
            Complex rotation (1.0f, 0.0f);
            for (size_t k = 0; k < bins; k += 2)
            {
                rotate (x[k], rotation);
                // The bins end on the even number 1024, which has no odd partner.
                if (k + 1 < bins)
                    rotate (x[k + 1], 1.0f / (rotation * r));
                rotation *= squared;
            }
            break;
        }
        case PhaseModifier::kHarmonic:
            // The same angle for each bin, whatever its number, so the harmonics shift against
            // each other and the waveform changes shape.
            for (size_t k = 0; k < bins; ++k)
                rotate (x[k], r);
            break;
        case PhaseModifier::kHarmonicEvenOdd:
        {
            const Complex back = 1.0f / r;
            for (size_t k = 0; k < bins; ++k)
                rotate (x[k], k % 2 == 0 ? r : back);
            break;
        }
        // Only the magnitudes remain, so the harmonics line up as cosines peaking at sample 0.
        // Phase and mix have no effect here.
        case PhaseModifier::kClear:
            for (size_t k = 0; k < bins; ++k)
                x[k] = std::abs (x[k]);
            break;
        default: break; // the spectrum stays; the samples are still taken from it
    }
    frame->toTimeDomain();
}

void PhaseModifier::render (WaveFrame* frame, float position)
{
    // renderInto reads the keyframe's own style, so the modifier's must be copied over before that
    // call.
    blend.style = style;
    blendKeyframesAt (&blend, position);
    blend.renderInto (frame);
}

nlohmann::json PhaseModifier::stateToJson() const
{
    auto data = WavetableComponent::stateToJson();
    data["style"] = style;
    return data;
}

void PhaseModifier::jsonToState (const nlohmann::json& data)
{
    WavetableComponent::jsonToState (data);
    style = readStyle (data);
}

//==============================================================================
float FrequencyFilterModifierKeyframe::gainAt (int harmonic) const
{
    // The cutoff is an exponent: 4 puts the corner at harmonic 16.
    const float cutoff = value (0), shape = value (1);
    const float a = std::pow (2.0f, cutoff);
    // Gain lost per harmonic away from the cutoff: 1 at shape 0, 1/32.75 at 0.5, 1/128 at 1. With
    // cutoff 4 and shape 0.5 the low pass is full up to harmonic 16 and reaches 0 at 48.75.
    const float slope = 1.0f / (127.0f * shape * shape + 1.0f);
    const float k = (float) harmonic;
    // A shape so large that its slope is 0 is flat: no distance from the
    // cutoff counts, even from one beyond the float range.
    const float d = slope == 0.0f ? 0.0f : (k - a) * slope;
    switch (style)
    {
        case FrequencyFilterModifier::kLowPass: return std::clamp (1.0f - d, 0.0f, 1.0f);
        case FrequencyFilterModifier::kBandPass: return std::clamp (1.0f - std::abs (d), 0.0f, 1.0f);
        case FrequencyFilterModifier::kHighPass: return std::clamp (1.0f + d, 0.0f, 1.0f);
        // Teeth repeat every 2a harmonics. With cutoff 4 the notches sit at 0, 32 and 64 and the
        // peaks at 16 and 48.
        case FrequencyFilterModifier::kComb:
        {
            // A cutoff below the float range packs the teeth infinitely
            // close: every harmonic sits at a notch.
            const float y = k / (2.0f * a);
            const float along = std::isfinite (y) ? y - std::floor (y) : 0.0f;
            float tooth = 1.0f - std::abs (2.0f * along - 1.0f);
            // Shape 0 to 1 gives a power of -9 to 9. The curve keeps 0 and 1 in place and bends
            // what lies between: a tooth of 0.5 becomes about 0.011 at power 9 and 0.989 at -9.
            // Near power 0 the formula tends to 0 / 0, so the straight tooth is kept.
            const float power = 18.0f * shape - 9.0f;
            if (std::abs (power) >= 0.01f)
            {
                const double full = std::exp ((double) power) - 1.0;
                // Where e^p overflows the curve is e^((tooth - 1) p), its
                // limit, instead of inf / inf.
                tooth = std::isfinite (full) ? (float) ((std::exp ((double) tooth * power) - 1.0) / full)
                                             : (float) std::exp (((double) tooth - 1.0) * power);
            }
            return 2.0f * tooth;
        }
        // An unknown style silences the frame.
        default: return 0.0f;
    }
}

void FrequencyFilterModifierKeyframe::renderInto (WaveFrame* frame)
{
    for (int k = 0; k < kWaveFrameBins; ++k)
        frame->spectrum[(size_t) k] *= gainAt (k);
    frame->toTimeDomain();
    if (! normalize)
        return;
    // The lower bound on the peak lets a silent frame stay silent instead of dividing by zero.
    const float gain = 1.0f / std::max (frame->getMaxZeroOffset(), 1.0e-7f);
    for (auto& s : frame->samples)
        s *= gain;
    // The gain went into the samples alone, so the spectrum is taken again to match.
    frame->toFrequencyDomain();
}

void FrequencyFilterModifier::render (WaveFrame* frame, float position)
{
    blendKeyframesAt (&blend, position);
    blend.style = style;
    blend.normalize = normalize;
    blend.renderInto (frame);
}

nlohmann::json FrequencyFilterModifier::stateToJson() const
{
    auto data = WavetableComponent::stateToJson();
    data["style"] = style;
    data["normalize"] = normalize;
    return data;
}

void FrequencyFilterModifier::jsonToState (const nlohmann::json& data)
{
    WavetableComponent::jsonToState (data);
    style = readStyle (data);
    normalize = wavetable_data::required (data, "normalize").get<bool>();
}
} // namespace brvl_lumaro
