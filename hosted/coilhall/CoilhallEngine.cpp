/*
 * Runs one spring line a sample at a time and holds the gain laws around it. Call prepare first,
 * as processSample returns silence until then, and give maxLength a value, since its default of 0
 * holds the delay at 0. applySettings turns the controls into lengths and coefficients, which
 * processSample then reads for each sample, feeding its last output back into the long delay.
 */
#include "hosted/coilhall/CoilhallEngine.h"

#include <cmath>

namespace brvl_coilhall
{
void SpringCoil::prepare (double sampleRate)
{
    const juce::dsp::ProcessSpec spec { sampleRate, 1024, 1 };
    springDelay.setMaximumDelayInSamples (springLineSamples);
    springDelay.prepare (spec);
    diffusionDelay.setMaximumDelayInSamples (diffusionLineSamples);
    diffusionDelay.prepare (spec);
    prepared = true;
    reset();
}

void SpringCoil::reset() noexcept
{
    springDelay.reset();
    diffusionDelay.reset();
    diffusionDelay.setDelay (diffusionDelayLength);
    lfoPhase = dampState = feedbackLowpass = lastOutput = 0.0f;
    stageState.fill (0.0f);
}

bool SpringCoil::hasNonFiniteState() const noexcept
{
    // One test covers all three: a NaN or an infinity carries into the sum, and opposite
    // infinities add up to NaN.
    return ! std::isfinite (lastOutput + dampState + feedbackLowpass);
}

float pitchFactor (float pitch) noexcept { return std::pow (2.0f, -pitch / 12.0f); }

void SpringCoil::applySettings (const CoilSettings& s, const AllpassCurve& curve) noexcept
{
    const float A = pitchFactor (s.pitch);
    const int N = juce::jlimit (1, maxStages, s.stages);
    numStages = N;
    // Lower pitch damps more. At pitch -12, A is 2 and adds 0.15, so damping 0.4 becomes 0.55 and
    // the coefficient 0.45. The limit of 0.99 keeps the low-pass moving.
    dampCoefficient = 1.0f - juce::jlimit (0.0f, 0.99f, s.damping + (A - 1.0f) * 0.15f);
    modDepth = s.modDepth * A;
    // Spreads lengths evenly around 1: three coils at spread 0.2 get 0.985, 1 and 1.015. A single
    // coil is split off because coils - 1 would divide by zero.
    const float g = s.coils < 2 ? 1.0f
                                : 1.0f + ((float) s.position / (float) (s.coils - 1) - 0.5f) * s.spread * 0.15f;
    baseLength = s.coilScale * s.size * A * g;
    diffusionDelayLength = ((s.position % 2) != 0 ? s.diffusionB : s.diffusionA) * A;
    if (prepared)
        diffusionDelay.setDelay (juce::jlimit (0.0f, (float) diffusionLineSamples, diffusionDelayLength));
    const float o = (s.chirp - 0.5f) * 0.4f + (A - 1.0f) * 0.08f;
    // Each coefficient is also its stage's pole, so the upper limit below 1 keeps the chain stable
    // whatever chirp and pitch add.
    for (int k = 0; k < N; ++k)
        stageCoefficient[(size_t) k] = juce::jlimit (0.05f, 0.985f, curve[(size_t) k] + o);
}

float SpringCoil::processSample (float x, float feedback, float lfoRate, double sampleRate) noexcept
{
    if (! prepared)
        return 0.0f;
    lfoPhase += lfoRate / (float) sampleRate;
    lfoPhase -= std::floor (lfoPhase);
    float d = std::sin (6.2831855f * lfoPhase) * modDepth + baseLength;
    // NaN fails the first test and is held at 0 too.
    d = d > 0.0f ? std::min (maxLength, d) : 0.0f;

    // The slow low-pass of the feedback is subtracted from it, so a constant offset dies away
    // instead of circulating in the loop.
    const float q = feedback * lastOutput;
    feedbackLowpass += (q - feedbackLowpass) * 0.06f;
    springDelay.pushSample (0, x + q - feedbackLowpass);
    springDelay.setDelay (d);
    const float v = springDelay.popSample (0, -1.0f, true);

    // Read before the write below, because the value written is made from the one read.
    const float z = diffusionDelay.popSample (0, -1.0f, true);
    const float w = v + diffusionGain * z;
    diffusionDelay.pushSample (0, w);
    float y = z - diffusionGain * w;

    for (int k = 0; k < numStages; ++k)
    {
        const float a = stageCoefficient[(size_t) k];
        const float u = stageState[(size_t) k] - a * y;
        stageState[(size_t) k] = a * u + y;
        y = u;
    }
    dampState += (y - dampState) * dampCoefficient;
    // The soft clip holds the fed-back value within -1 to 1, so a loop gain above 1 cannot grow
    // without bound.
    const float o = std::tanh (1.2f * dampState);
    lastOutput = o;
    return o;
}

void rollAllpassCurve (juce::Random& random, AllpassCurve& curve) noexcept
{
    for (int j = 0; j < maxStages; ++j)
    {
        const float r = random.nextFloat();
        // The squared rise leaves early stages nearly flat: stage 31 sits near 0.654, stage 128
        // near 0.726. At the last stage the 0.95 limit cuts off upward jitter.
        const float u = (float) j * (1.0f / 255.0f);
        curve[(size_t) j] = juce::jlimit (0.1f, 0.95f, 0.65f + 0.3f * u * u + r * 0.04f - 0.02f);
    }
}

float loopGain (float resonance, float coupling) noexcept
{
    // Coupling takes a little from the feedback: 0.65 and 0.2 give 0.5525 - 0.01 = 0.5425.
    const float f = resonance * 0.85f - coupling * 0.05f;
    return f < 0.0f ? 0.0f : std::min (1.02f, f);
}

float wetGain (int coils, float mix) noexcept
{
    // Falls as coils are added, but more slowly than their number rises: at mix 1, one coil gets
    // about 0.857 and four get 0.667.
    return coils <= 0 ? 0.0f : 1.2f / (0.4f * std::sqrt ((float) coils) + 1.0f) * mix;
}
} // namespace brvl_coilhall
