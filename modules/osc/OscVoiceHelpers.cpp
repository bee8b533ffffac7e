/*
 * Seeds and runs a two-oscillator voice one sample at a time. The reset turns one number into
 * start phases, drift and noise states, so equal seeds give equal starts. Each render call steps
 * both drifts, forms two pitches in semitones, then advances both phases and mixes waves read at
 * the phases held before that step.
 */
#include "modules/osc/OscVoiceHelpers.h"

namespace brimvale
{

void DualVcoVoice::reset (std::uint32_t a) noexcept
{
    std::uint32_t b = nonZeroSeed (a * 7919u + 1u);
    phase1 = unitFromBits (xorshift32 (b));
    // At 0 the first drift step draws a new target at once, while `current` starts from the value
    // set below.
    drift1.countdown = 0;
    phase2 = unitFromBits (xorshift32 (b));

    std::uint32_t c = nonZeroSeed (a * 31u + 3u);
    xorshift32 (c);
    drift1.state = c;
    drift1.target = drift1.current = (float) (unitFromBits (c) * 2.0 - 1.0);

    std::uint32_t e = nonZeroSeed (a * 57u + 11u);
    xorshift32 (e);
    drift2.state = e;
    drift2.countdown = 0;
    drift2.target = drift2.current = (float) (unitFromBits (e) * 2.0 - 1.0);

    noiseState = nonZeroSeed (a * 101u + 5u);
}

float DualVcoVoice::render (double sampleRate, double pitch, double pitchMod, int wave1, float pwAmount, int footage1,
                            int wave2, float vco2Pitch, int footage2, float fineCents, float level1, float level2,
                            float analog) noexcept
{
    static constexpr double feet1[] = { -24.0, -12.0, 0.0, 12.0 };
    static constexpr double feet2[] = { -12.0, 0.0, 12.0, 24.0 };

    const double d1 = drift1.next (sampleRate);
    const double d2 = drift2.next (sampleRate);

    const double base = pitch + pitchMod;
    // Drift and fineCents are summed in cents, then scaled to semitones: drift 1 with analog 1
    // gives 8 cents, or 0.08.
    const double pitch1 = base + feet1[juce::jlimit (0, 3, footage1)] + (d1 * analog * 8.0 + fineCents) * 0.01;
    const double pitch2 = base + feet2[juce::jlimit (0, 3, footage2)] + vco2Pitch + (d2 * analog * 8.0 + fineCents) * 0.01;

    // Staying below 0.5 keeps the residual's two edge windows apart and lets a single subtraction
    // wrap the phase.
    const double inc1 = juce::jmin (frequency1.get (pitch1) / sampleRate, 0.45);
    const double inc2 = juce::jmin (frequency2.get (pitch2) / sampleRate, 0.45);

    const double p1 = phase1, p2 = phase2;
    phase1 += inc1;
    if (phase1 >= 1.0)
        phase1 -= 1.0;
    phase2 += inc2;
    if (phase2 >= 1.0)
        phase2 -= 1.0;

    float vco1 = 0.0f;
    switch (wave1)
    {
        case 0: vco1 = (float) (p1 < 0.5 ? 4.0 * p1 - 1.0 : 3.0 - 4.0 * p1); break;
        case 1: vco1 = polyBlepSaw (p1, inc1); break;
        case 2: vco1 = polyBlepPulse (p1, inc1, 0.5 - juce::jlimit (0.0f, 1.0f, pwAmount) * 0.45); break;
        default: vco1 = (float) (unitFromBits (xorshift32 (noiseState)) * 2.0 - 1.0); break;
    }

    float vco2 = 0.0f;
    switch (wave2)
    {
        case 0: vco2 = polyBlepSaw (p2, inc2); break;
        case 1: vco2 = polyBlepPulse (p2, inc2, 0.5); break;
        case 2: vco2 = polyBlepPulse (p2, inc2, 0.1); break;
        // Multiplies two square waves, one per phase, so this choice follows VCO 1's pitch
        // whatever wave1 selects.
        default: vco2 = polyBlepPulse (p1, inc1, 0.5) * polyBlepPulse (p2, inc2, 0.5); break;
    }

    return vco2 * level2 + vco1 * level1;
}

} // namespace brimvale
