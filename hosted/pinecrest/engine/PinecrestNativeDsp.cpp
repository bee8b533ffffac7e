/*
 * Makes one sample per call from the state kept in each struct. The oscillator advances a phase,
 * bends it by the symmetry and shapes it, while the two filters turn cutoff into a ratio of the
 * sample rate and resonance into a feedback or damping amount through one shared curve. Both
 * filters keep their coefficients between calls, and those depend on ratios, so a new sample rate
 * is picked up as well.
 */
#include "hosted/pinecrest/engine/PinecrestNativeDsp.h"

#include "engine/Lcg48.h"

#include <cmath>

namespace brvl_pinecrest
{
float skewPhase (float x, float s) noexcept { return x < s ? 0.5f * x / s : 0.5f + 0.5f * (x - s) / (1.0f - s); }

namespace
{
// The correction is non-zero within one step dt of the wrap: it climbs from 0 to +1 just before t
// = 1 and from -1 back to 0 after t = 0, which rounds off an upward jump of 2.
float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

float PineOscillator::next (float frequency, float sampleRate, float phaseOffset, float s, const Wavetable* table,
                            float position) noexcept
{
    const float f = frequency / sampleRate;
    // The negated test turns away a NaN frequency along with zero, negative and too high ones.
    if (! (f > 0.0f && f < 0.5f))
        return 0.0f;
    phase += f;
    if (phase >= 1.0f)
        phase -= 1.0f;
    float m = phase + phaseOffset;
    m -= std::floor (m);

    const auto pulse = [&] {
        float m2 = m - s;
        if (m2 < 0.0f)
            m2 += 1.0f;
        return (m < s ? 1.0f : -1.0f) + polyBlep (m, f) - polyBlep (m2, f);
    };
    switch (wave)
    {
        case 0: return std::sin (twoPi * skewPhase (m, s));
        case 1:
            // The pulse has the mean 2s - 1; taking it off keeps the sum from drifting. The sum
            // then swings over +-4s(1 - s), so the division below brings it to +-1, and s must lie
            // strictly between 0 and 1.
            integrator = 0.9998f * integrator + 4.0f * f * (pulse() - (2.0f * s - 1.0f));
            return juce::jlimit (-1.0f, 1.0f, integrator / (4.0f * s * (1.0f - s)));
        case 2: return 2.0f * skewPhase (m, s) - 1.0f - polyBlep (m, f);
        case 3: return pulse();
        case 4:
        {
            brimvale::Lcg48 random;
            random.state = noiseState;
            const float r = random.nextFloat();
            noiseState = random.state;
            return 2.0f * r - 1.0f;
        }
        default:
        {
            const float u = skewPhase (m, s);
            return table != nullptr ? table->read (u, f, position) : std::sin (twoPi * u);
        }
    }
}

float resonanceCurve (float r, int curve, bool ladder) noexcept
{
    float q;
    // At r = 0.5 this gives 0.35 and the cubic 0.17; at r = 1 both sums reach 1 and the ceiling
    // takes over.
    if (curve == 0)
        q = juce::jmin (0.6f * r * r + 0.4f * r, 0.992f);
    else
        q = juce::jmin (0.8f * r * r * r + 0.12f * r * r + 0.08f * r, ladder ? 0.995f : 0.992f);
    return juce::jmax (q, 0.0f);
}

float PineLadder::process (float x, float cutoff, float resonance, int variant) noexcept
{
    const float F = juce::jmin (cutoff, 0.45f * sampleRate) / sampleRate;
    // The coefficients cost an exponential; an unchanged cutoff keeps them.
    if (F != lastF)
    {
        lastF = F;
        k = 1.8409f * F - 3.9364f * F * F + 0.9968f;
        g = juce::jlimit (0.0f, 1.0f,
                          1.0f - std::exp (-twoPi * F * (1.873f * F * F * F + 0.4955f * F * F - 0.649f * F + 0.9988f)));
    }
    feedback = resonanceCurve (resonance, resCurve, true) * 4.2f * k;
    auto& s = stages;
    if (variant == 0)
    {
        x -= 0.5f * feedback * s[1];
        // Each stage reads the stage before it after its update, so these lines must keep their
        // order.
        s[0] += (pineSaturate (x) - pineSaturate (s[0])) * g;
        s[1] += (pineSaturate (s[0]) - pineSaturate (s[1])) * g;
        return s[1];
    }
    x -= feedback * s[3];
    s[0] += (pineSaturate (x) - pineSaturate (s[0])) * g;
    s[1] += (pineSaturate (s[0]) - pineSaturate (s[1])) * g;
    s[2] += (pineSaturate (s[1]) - pineSaturate (s[2])) * g;
    s[3] += (pineSaturate (s[2]) - pineSaturate (s[3])) * g;
    if (variant == 2)
        return pineSaturate (1.35f * s[3]) / 1.35f;
    return s[3];
}

float PineStateVariable::process (float x, float cutoff, float resonance, bool highPass) noexcept
{
    const float fc = cutoff < 10.0f ? 10.0f : juce::jmin (cutoff, 0.49f * sampleRate);
    const float q = resonanceCurve (resonance, resCurve, false);
    const float w = fc / sampleRate;
    // The coefficients cost a tangent; an unchanged cutoff keeps them.
    if (w != lastW || q != lastQ)
    {
        lastW = w;
        lastQ = q;
        g = std::tan (juce::MathConstants<float>::pi * w);
        // With q at its ceiling of 0.992 this is about 0.046, so some damping remains at full
        // resonance.
        k = 2.0f * (1.0f - 0.985f * q);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    const float w3 = x - ic2;
    const float w1 = a1 * ic1 + a2 * w3;
    const float w2 = ic2 + a2 * ic1 + a3 * w3;
    ic1 = 2.0f * w1 - ic1;
    ic2 = 2.0f * w2 - ic2;
    return highPass ? x - k * w1 - w2 : w1;
}
} // namespace brvl_pinecrest
