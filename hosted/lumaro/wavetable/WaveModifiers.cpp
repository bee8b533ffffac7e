/*
 * Reshapes a cycle by windowing, slew limiting, folding or warping its samples in place, then
 * calls toFrequencyDomain so that the spectrum follows the new samples. A modifier's render blends
 * its keyframes at the position into one scratch keyframe, whose renderInto does the work. The
 * amounts are read by index, so value (0) and value (1) depend on the order of the list in each
 * keyframe's constructor. The window shape and the warp's two switches belong to the modifier, are
 * not blended, and are copied into the scratch keyframe before each rendering.
 */
#include "hosted/lumaro/wavetable/WaveModifiers.h"

#include "hosted/lumaro/wavetable/WavetableData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brvl_lumaro
{
void ValueKeyframe::copyFrom (const WavetableKeyframe* other)
{
    values = static_cast<const ValueKeyframe*> (other)->values;
}

void ValueKeyframe::linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t)
{
    const auto& a = static_cast<const ValueKeyframe*> (from)->values;
    const auto& b = static_cast<const ValueKeyframe*> (to)->values;
    // Values are matched by index, not by key, so both keyframes must hold the same list in the
    // same order as this one.
    for (size_t i = 0; i < values.size(); ++i)
        values[i].value = blendValueLinear (a[i].value, b[i].value, t);
}

nlohmann::json ValueKeyframe::stateToJson() const
{
    auto data = WavetableKeyframe::stateToJson();
    for (const auto& v : values)
        data[v.key] = (double) v.value;
    return data;
}

void ValueKeyframe::jsonToState (const nlohmann::json& data)
{
    WavetableKeyframe::jsonToState (data);
    // Each key must be present: a missing one reads as null and throws.
    for (auto& v : values)
        v.value = wavetable_data::readFloat (wavetable_data::required (data, v.key), v.key);
}

//==============================================================================
float WaveWindowModifier::windowValue (int shape, float t)
{
    // t is 0 at the outer edge of the cycle and 1 where the window stops acting. Halfway, shape 0
    // gives 0.5 and shape 1 about 0.71. Any shape number without a case fades linearly.
    constexpr float pi = 3.1415927f;
    switch (shape)
    {
        case 0: return 0.5f - 0.5f * std::cos (pi * t);
        case 1: return std::sin (pi * t * 0.5f);
        case 3: return t < 1.0f ? 0.0f : 1.0f;
        // Reaches 1 at t = 1 but dips below zero on the way: t = 0.5 gives about -0.35, which
        // inverts the sample.
        case 4: return std::cos ((1.5f * t + 0.5f) * pi) * t;
        default: return t;
    }
}

void WaveWindowKeyframe::renderInto (WaveFrame* frame)
{
    const float left = value (0), right = value (1);
    auto& x = frame->samples;
    for (int i = 0; i < kWaveFrameSize; ++i)
    {
        const float t = (float) i / (float) (kWaveFrameSize - 1);
        // Leaving here also means that a left position of 0 or less never reaches the division by
        // left.
        if (t >= left)
            break;
        x[(size_t) i] *= WaveWindowModifier::windowValue (shape, t / left);
    }
    for (int i = kWaveFrameSize - 1; i >= 0; --i)
    {
        const float t = (float) i / (float) (kWaveFrameSize - 1);
        if (right >= t)
            break;
        // Mirrors the left fade. With right at 0.75, a sample at t = 0.9 gets 0.1 / 0.25 = 0.4.
        // The break above keeps the divisor over zero, as right is below t here.
        x[(size_t) i] *= WaveWindowModifier::windowValue (shape, (1.0f - t) / (1.0f - right));
    }
    frame->toFrequencyDomain();
}

void WaveWindowModifier::render (WaveFrame* frame, float position)
{
    blendKeyframesAt (&blend, position);
    blend.shape = window_shape;
    blend.renderInto (frame);
}

nlohmann::json WaveWindowModifier::stateToJson() const
{
    auto data = WavetableComponent::stateToJson();
    data["window_shape"] = window_shape;
    return data;
}

void WaveWindowModifier::jsonToState (const nlohmann::json& data)
{
    WavetableComponent::jsonToState (data);
    window_shape = wavetable_data::readStoredInteger (wavetable_data::required (data, "window_shape"), "window shape");
}

//==============================================================================
void SlewLimitKeyframe::renderInto (WaveFrame* frame)
{
    constexpr float floor = 1.0f / kWaveFrameSize;
    // The largest rise per sample: a value of 1 allows 1/1024, and larger values allow less. The
    // floor keeps 0 and negative values from dividing by zero or turning the sign.
    const float up = (1.0f / 1024.0f) / std::max (floor, value (0));
    const float down = (1.0f / 1024.0f) / std::max (floor, value (1));
    auto& x = frame->samples;
    float c = x[0];
    // Goes round the cycle twice. The second lap starts from the limited value at the end of the
    // first, so the jump from the last sample back to the first is limited too.
    for (int n = 1; n < 2 * kWaveFrameSize; ++n)
    {
        auto& sample = x[(size_t) (n % kWaveFrameSize)];
        const float diff = sample - c;
        c = diff > 0.0f ? c + std::min (up, diff) : c - std::min (down, -diff);
        sample = c;
    }
    frame->toFrequencyDomain();
}

void WaveFoldKeyframe::renderInto (WaveFrame* frame)
{
    auto& x = frame->samples;
    // Starting at 1 means quieter cycles are not scaled up before folding; only peaks above 1
    // raise g.
    float g = 1.0f;
    for (float s : x)
        g = std::max (g, std::abs (s));
    const float drive = g * value (0);
    for (auto& s : x)
        s = std::sin (std::asin (std::clamp (s / g, -1.0f, 1.0f)) * drive);
    frame->toFrequencyDomain();
}

//==============================================================================
float powerCurve (float x, float power)
{
    // Above this e^p leaves the float range and the curve would give 0/0;
    // it is a step at x = 1 long before. Negative powers stay finite.
    constexpr float kLargestPower = 88.0f;
    // Near zero power the formula tends to 0/0, and its limit is the straight line returned here.
    if (std::abs (power) < 0.01f)
        return x;
    const float p = std::min (power, kLargestPower);
    const double rise = std::exp ((double) std::abs (x) * p) - 1.0;
    return std::copysign ((float) rise / (std::exp (p) - 1.0f), x);
}

void WaveWarpKeyframe::renderInto (WaveFrame* frame)
{
    // Reads must come from a copy, since the warp may fetch positions that this loop has already
    // overwritten.
    const auto copy = frame->samples;
    const float hp = value (0), vp = value (1);
    for (int i = 0; i < kWaveFrameSize; ++i)
    {
        const float t = (float) i / (float) (kWaveFrameSize - 1);
        // Asymmetric bends the whole cycle from its start; otherwise both halves bend outwards
        // from the centre. At t = 0.75 and power 2, the symmetric form gives powerCurve (0.5, 2) =
        // 0.27, so u = 0.63.
        const float u = horizontalAsymmetric ? powerCurve (t, hp) : powerCurve (2.0f * t - 1.0f, hp) * 0.5f + 0.5f;
        const float d = u * (float) (kWaveFrameSize - 1);
        // Stopping one short of the last index keeps j + 1 inside the cycle; u = 1 then reads the
        // last sample with a fraction of 1.
        const int j = std::clamp ((int) d, 0, kWaveFrameSize - 2);
        const float v =
            std::clamp (copy[(size_t) j] + (copy[(size_t) j + 1] - copy[(size_t) j]) * (d - (float) j), -1.0f, 1.0f);
        frame->samples[(size_t) i] =
            verticalAsymmetric ? powerCurve (v * 0.5f + 0.5f, vp) * 2.0f - 1.0f : powerCurve (v, vp);
    }
    frame->toFrequencyDomain();
}

void WaveWarpModifier::render (WaveFrame* frame, float position)
{
    blendKeyframesAt (&blend, position);
    blend.horizontalAsymmetric = horizontal_asymmetric;
    blend.verticalAsymmetric = vertical_asymmetric;
    blend.renderInto (frame);
}

nlohmann::json WaveWarpModifier::stateToJson() const
{
    auto data = WavetableComponent::stateToJson();
    data["horizontal_asymmetric"] = horizontal_asymmetric;
    data["vertical_asymmetric"] = vertical_asymmetric;
    return data;
}

void WaveWarpModifier::jsonToState (const nlohmann::json& data)
{
    WavetableComponent::jsonToState (data);
    horizontal_asymmetric = wavetable_data::required (data, "horizontal_asymmetric").get<bool>();
    vertical_asymmetric = wavetable_data::required (data, "vertical_asymmetric").get<bool>();
}
} // namespace brvl_lumaro
