// Models 11..13 of every lane: small circuit-like recipes in the manner of
// three classic drum machines, some through a coarse step quantizer.

#include "hosted/bayrhythm/engine/DrumVoice.h"

#include "modules/osc/OscVoiceHelpers.h"

#include <algorithm>
#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
// Renders three recipes per lane one sample at a time, picked by lane x 3 + variant in both
// methods, so the same case in setUpMachine and renderMachine makes up two halves of one sound.
// setUpMachine fixes the filter corners, the longest length and the output gain in p[0], and has
// to run before a hit's first render. renderMachine works its envelopes out afresh from ts, so
// what carries over between samples is the oscillator phases, the filter states and the noise and
// metal sources. A recipe builds a middle and a side value, joined into left and right at the end.
constexpr float twoPi = 6.28318530717958647692f;
const float bankA[6] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };
const float bankB[6] = { 263.0f, 400.0f, 421.0f, 474.0f, 587.0f, 845.0f };

// Output gain by lane and variant.
const float machineGain[numLanes][3] = { { 1, 1, 1.6f },   { 1, 1.8f, 1.4f }, { 1, 1.25f, 2.5f }, { 7, 3.2f, 2.7f },
                                         { 5.5f, 4, 3.5f }, { 5, 1.1f, 1.4f }, { 1.7f, 3.5f, 1.4f }, { 1, 5.6f, 3.2f } };

inline float sine (float cycles) noexcept { return std::sin (twoPi * cycles); }
// Takes the phase in cycles: 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
inline float tri (float ph) noexcept { return 1.0f - 4.0f * std::abs (ph - 0.5f); }
inline void advance (float& ph, float increment) noexcept
{
    ph += increment;
    ph -= std::floor (ph);
}
// Scales x by e and rounds to steps that shrink with e, so the grid stays at 32 steps per unit of
// x however quiet the hit gets. With x 0.3 and e 0.5 the step is 1/64, 9.6 steps round to 10 and
// the result is 0.15625. The envelope is thus already applied to what comes back. The floor on e
// keeps the step from reaching zero.
inline float quantize (float x, float e) noexcept
{
    const float step = std::max (e, 0.0001f) / 32.0f;
    return std::round (x * e / step) * step;
}
// Time constants scaled by the decay setting pass through here, so a decay of 0 cannot divide by
// zero.
inline float atLeast (float seconds) noexcept { return std::max (seconds, 0.0001f); }
} // namespace

// Sets just the filters that the matching case of renderMachine reads; a recipe that gains a
// filter there needs its corner set here too.
void DrumVoice::setUpMachine() noexcept
{
    const float d = decay, tn = tone, pt = pitch;
    auto f1 = [&] (float f, float q) { svf[0].set (sr, f, q); };
    auto f2 = [&] (float f, float q) { svf[1].set (sr, f, q); };
    auto f3 = [&] (float f, float q) { svf[2].set (sr, f, q); };
    const bool closed = laneIndex == 3;
    // Lane 5 with variant 2 gives 17; the default is 23, the last lane's third recipe.
    switch (laneIndex * 3 + variant)
    {
        // The length has to outlast the envelope: the body falls with a time constant of 0.17 x
        // decay, so 2.5 x decay covers more than 14 of them.
        case 0: maxLength = 2.5 * d + 0.3; break;
        case 1: f1 (2500 * tn + 3200, 0.6f); maxLength = 0.9 * d + 0.2; break;
        case 2: f1 (900, 0.8f); maxLength = 0.3 * d + 0.05; break;
        case 3: case 4: case 5: maxLength = 3.5 * d + 0.3; break;
        case 6: f1 (1500 * tn + 1200, 0.7f); f3 (7000, 0.8f); maxLength = 1.2 * d + 0.1; break;
        case 7: f2 (4000 * tn + 7500, 0.6f); f3 (900, 0.7f); maxLength = 1.2 * d + 0.1; break;
        case 8: f2 ((0.5f * tn + 0.8f) * 1100 * pt, 1.6f); f3 (1500, 0.8f); maxLength = 1.2 * d + 0.1; break;
        case 9: f1 ((0.3f * tn + 0.9f) * 8800, 1.0f); f2 ((0.3f * tn + 0.85f) * 9000, 0.7f); maxLength = 0.5 * d + 0.05; break;
        case 12: f1 ((0.3f * tn + 0.9f) * 7100, 1.3f); f2 (6200, 0.7f); maxLength = 2 * d + 0.2; break;
        case 10: case 13:
            f2 (900 * tn + 900, 0.6f); f3 (11500, 0.7f);
            maxLength = closed ? 0.5 * d + 0.05 : 2 * d + 0.2;
            break;
        case 11: case 14:
            f2 (700 * tn + 700, 0.6f); f3 (8500, 1.1f);
            maxLength = closed ? 0.5 * d + 0.05 : 2 * d + 0.2;
            break;
        case 15: f1 (3440, 1.2f); f2 (7100, 1.0f); f3 (2000 * tn + 5600, 0.7f); maxLength = 6 * d + 0.3; break;
        case 16: f1 (800 * tn + 500, 0.6f); f3 (13000, 0.7f); maxLength = 6 * d + 0.3; break;
        case 17: f1 ((0.5f * tn + 0.8f) * 1500, 0.3f); f2 (200, 0.6f); f3 (10000, 0.7f); maxLength = 6 * d + 0.3; break;
        case 18: f1 ((0.35f * tn + 0.85f) * 820 * pt, 1.6f); f2 (300, 0.7f); maxLength = 1.5 * d + 0.1; break;
        // The length is fixed because this recipe ignores the decay setting; its slowest envelope
        // is 22 ms, so 0.15 s is nearly seven time constants.
        case 19: f1 (480 * pt, 7); f2 (1700 * pt, 6); maxLength = 0.15; break;
        case 20: f1 (2500, 0.8f); maxLength = 1.2 * d + 0.1; break;
        case 21: f1 (2500 * pt, 30 * tn + 55); maxLength = 0.25; break;
        case 22: f1 (2500 * tn + 4500, 0.8f); f2 (12500, 0.7f); maxLength = 0.25; break;
        default: f1 ((0.3f * tn + 0.85f) * 6500, 1.6f); f2 (3600, 0.7f); f3 (9500, 0.9f); maxLength = 0.8 * d + 0.05; break;
    }
    p[0] = machineGain[laneIndex][variant];
}

// Where filters are chained, each process call must come before the next filter reads low, high or
// the band, or the chain would run on the previous sample's output.
void DrumVoice::renderMachine (float ts, float& h, float& r) noexcept
{
    const float d = decay, tn = tone, pt = pitch;
    // One for the sample where t is 0 and zero from then on; it excites the recipes that are rung
    // rather than gated.
    const float impulse = t == 0 ? 1.0f : 0.0f;
    auto bank808 = [&] (float factor) { return metalBank (bankA, factor, false); };
    auto bank909 = [&] (float factor) { return metalBank (bankB, 1.6f * factor, false); };
    auto e = [] (float x) { return std::exp (x); };
    const bool closed = laneIndex == 3;
    float l = 0.0f, o = 0.0f;
    switch (laneIndex * 3 + variant)
    {
        case 0:
        {
            // The pitch drops from 1.65 x 53, about 87 Hz, to 53 Hz with a 12 ms time constant.
            advance (phase[0], (0.65f * e (-ts / 0.012f) + 1.0f) * 53.0f * pt / sr);
            // Dividing by tanh (1.25) makes a full-scale sine peak at 0.95 whatever the drive does
            // to its shape.
            const float body = std::tanh (1.25f * sine (phase[0]) * e (-ts / atLeast (0.17f * d))) * 0.95f / std::tanh (1.25f);
            const float click = ts < 0.004f ? e (-ts / 0.0012f) * (0.85f * tn + 0.15f) * (1.0f + 0.3f * noise3()) * 0.25f : 0.0f;
            l = body + click;
            break;
        }
        case 1:
        {
            advance (phase[0], (215.0f * e (-ts / 0.028f) + 55.0f) * pt / sr);
            const float s = tri (phase[0]);
            const float gate = ts < 0.012f ? 1.0f : e (-(ts - 0.012f) / atLeast (0.055f * d));
            // The gate sits inside the tanh, so the body gets cleaner as it fades; the cubic
            // before it rounds the triangle's tips and still maps 1 to 1.
            const float body = std::tanh ((1.5f * s - 0.5f * s * s * s) * 1.4f * gate) * 0.9f / std::tanh (1.4f);
            svf[0].process (noise3());
            l = body + e (-ts / 0.004f) * (0.8f * tn + 0.4f) * svf[0].normalisedBand()
                + (ts < 0.0025f ? (0.7f * tn + 0.3f) * 0.5f : 0.0f);
            break;
        }
        case 2:
        {
            const float f = (0.75f * e (-ts / 0.008f) + 1.0f) * 80.0f * pt;
            advance (phase[0], f / sr);
            advance (phase[1], 2.0f * f / sr);
            const float s = sine (phase[0]) + 0.15f * sine (phase[1]);
            const float hold = 0.1f * d;
            // Holds for 0.1 s x decay, then closes with a 5 ms time constant on top of the slower
            // decay below.
            const float gate = ts < hold ? 1.0f : e (-(ts - hold) / 0.005f);
            svf[0].process (noise3());
            // The square root softens the decay control: a setting of 4 only doubles this time
            // constant, to 0.1 s.
            const float x = svf[0].normalisedBand() * e (-ts / 0.004f) * (0.6f * tn + 0.25f)
                            + 0.9f * s * gate * e (-ts / atLeast (0.05f * std::sqrt (d)));
            // Rounds to steps of 1/128, after the envelopes, so the tail gets coarser as it falls
            // and ends in silence below half a step.
            l = std::round (128.0f * x) / 128.0f;
            break;
        }
        case 3:
        {
            advance (phase[0], (0.25f * e (-ts / 0.015f) + 1.0f) * 55.0f * pt / sr);
            const float s = sine (phase[0]);
            // The squared sine adds a second harmonic that grows with tone. Its mean is 0.06 at
            // tone 0, which the constant 0.06 takes off again.
            l = 0.85f * e (-ts / atLeast (0.45f * d)) * ((tn + 1.0f) * 0.12f * s * s + s - 0.06f);
            break;
        }
        case 4:
            // The second note plays a fifth higher: 81 Hz becomes 121.5 Hz.
            advance (phase[0], 81.0f * pt * (second ? 1.5f : 1.0f) / sr);
            l = 0.8f * (sine (phase[0]) * e (-ts / atLeast (0.075f * d)) + e (-ts / 0.004f) * 0.15f * tn * noise3());
            break;
        case 5:
        {
            advance (phase[0], (e (-ts / 0.03f) + 1.0f) * 82.0f * pt * (second ? 1.5f : 1.0f) / sr);
            const float s = tri (phase[0]);
            l = e (-ts / atLeast (0.12f * d)) * (1.4f * s - 0.4f * s * s * s) * 0.85f
                + e (-ts / 0.012f) * (tn + 0.5f) * 0.12f * noise3();
            break;
        }
        case 6:
        {
            advance (phase[0], 172.0f * pt / sr);
            advance (phase[1], 330.0f * pt / sr);
            svf[0].process (noise3());
            // High-pass into low-pass leaves a band of noise between the tone-controlled corner
            // and 7 kHz.
            svf[2].process (svf[0].high);
            l = 1.15f * (0.6f * tn + 0.4f) * svf[2].low * e (-ts / atLeast (0.026f * d * (0.6f * tn + 0.7f)))
                + 0.85f * (sine (phase[0]) * e (-ts / atLeast (0.03f * d)) + 0.14f * sine (phase[1]) * e (-ts / atLeast (0.02f * d)));
            break;
        }
        case 7:
        {
            advance (phase[0], (75.0f * e (-ts / 0.012f) + 122.0f) * pt / sr);
            advance (phase[1], (115.0f * e (-ts / 0.012f) + 228.0f) * pt / sr);
            const float body = (0.75f * tri (phase[0]) + 0.3f * tri (phase[1])) * e (-ts / atLeast (0.032f * d)) * 0.75f;
            svf[1].process (noise3());
            svf[2].process (svf[1].low);
            l = 0.95f * (0.6f * tn + 0.7f) * svf[2].high * e (-ts / atLeast ((0.8f * tn + 0.6f) * 0.042f * d)) + body;
            break;
        }
        case 8:
        {
            float M = 0.0f;
            // Three bursts start at 0, 9.5 and 19 ms. Their windows do not overlap, and the longer
            // tail takes over from 28.5 ms.
            for (int i = 0; i < 3; ++i)
            {
                const float u = ts - 0.0095f * (float) i;
                if (u >= 0.0f && u < 0.0095f)
                    M = std::max (M, e (-u / 0.0035f));
            }
            const float late = ts - 0.0285f;
            if (late >= 0.0f)
                M = std::max (M, e (-late / atLeast (0.02f * d)));
            // One noise value feeds both filters, so the bursts and the tail are coloured from the
            // same source.
            const float n = noise3();
            svf[1].process (n);
            svf[2].process (n);
            const float tail = late >= 0.0f ? svf[2].normalisedBand() * 0.22f * e (-late / atLeast (0.05f * d)) : 0.0f;
            l = 1.6f * (svf[1].normalisedBand() * M + tail);
            break;
        }
        case 9:
        case 12:
        {
            svf[0].process (bank808 (pt));
            svf[1].process (svf[0].normalisedBand());
            // The closed and open hats share this recipe and differ in decay alone: 19 ms against
            // 140 ms at decay 1.
            const float E = closed ? e (-ts / atLeast (0.019f * d)) : e (-ts / atLeast (0.14f * d));
            l = 1.7f * svf[1].high * E;
            o = 0.05f * svf[1].high * E;
            break;
        }
        case 10:
        case 11:
        case 13:
        case 14:
        {
            const bool is909 = variant == 1;
            const float x = bank909 (pt) * (is909 ? 0.8f : 0.6f) + noise3() * (is909 ? 0.55f : 0.45f);
            svf[1].process (x);
            const float q = closed ? e (-ts / 0.05f) : e (-ts / 0.25f);
            // The quantizer's own envelope is separate from E below, so the level falls by both;
            // the low-pass after it softens the steps.
            svf[2].process (quantize (svf[1].high, q));
            float E;
            if (is909)
                E = closed ? 0.45f * e (-ts / atLeast (0.045f * d)) + 0.55f * e (-ts / 0.006f) : e (-ts / atLeast (0.055f * d));
            else
            {
                E = closed ? e (-ts / atLeast (0.03f * d)) : e (-ts / atLeast (0.085f * d));
                const float cut = closed ? 0.1f * d : 0.3f * d;
                // The third variant is cut short: past 0.1 s x decay closed, or 0.3 s x decay
                // open, it closes with a 6 ms time constant.
                if (ts > cut)
                    E *= e (-(ts - cut) / 0.006f);
            }
            l = 0.75f * svf[2].low * E;
            o = 0.08f * svf[2].low * E;
            break;
        }
        case 15:
        {
            const float m = bank808 (pt);
            svf[0].process (m);
            svf[1].process (m);
            const float a = svf[0].normalisedBand(), b = svf[1].normalisedBand();
            // The upper band dies faster than the lower one, 0.3 s against 0.5 s, so the cymbal
            // darkens as it rings.
            svf[2].process (0.6f * a * e (-ts / atLeast (0.5f * d)) + b * e (-ts / atLeast (0.3f * d)));
            l = 1.2f * svf[2].high;
            o = 0.12f * svf[2].high;
            break;
        }
        case 16:
        {
            const float freqs[6] = { 2780, 3410, 4010, 5230, 6120, 7340 };
            float sum = 0.0f;
            for (int i = 0; i < 6; ++i)
            {
                advance (phase[i], freqs[i] * pt / sr);
                // Six sines can add up to 6, which the 0.18 below brings to about 1.
                sum += sine (phase[i]);
            }
            svf[0].process (sum * 0.18f + 0.5f * bank909 (1.3f * pt) + 0.25f * noise3());
            svf[2].process (quantize (svf[0].high, e (-ts / 0.6f)));
            const float E = e (-ts / atLeast (0.38f * d));
            l = 0.8f * svf[2].low * E;
            o = 0.1f * svf[2].low * E;
            break;
        }
        case 17:
        {
            svf[0].process (0.5f * bank909 (0.9f * pt) + 0.6f * noise3());
            svf[1].process (svf[0].normalisedBand());
            svf[2].process (quantize (svf[1].high, e (-ts / 0.8f)));
            // The second factor starts at 0 and rises over some 4 ms, which softens the attack.
            const float E = e (-ts / atLeast (0.42f * d)) * (1.0f - e (-ts / 0.004f));
            l = 0.9f * svf[2].low * E;
            o = 0.15f * svf[2].low * E;
            break;
        }
        case 18:
        {
            const float d1 = 540.0f * pt / sr, d2 = 800.0f * pt / sr;
            advance (phase[0], d1);
            advance (phase[1], d2);
            // The pulses need the same increments the phases moved by, since their edge smoothing
            // is as wide as one step.
            svf[0].process (0.5f * (brimvale::polyBlepPulse (phase[0], d1, 0.5) + brimvale::polyBlepPulse (phase[1], d2, 0.5)));
            svf[1].process (svf[0].normalisedBand());
            l = 1.1f * svf[1].high * (0.72f * e (-ts / 0.015f) + 0.28f * e (-ts / atLeast (0.11f * d)));
            break;
        }
        case 19:
        {
            const bool early = ts < 0.0012f;
            // A single spike plus 1.2 ms of noise strikes two resonant filters; after that the
            // sound is their ringing, shaped by the envelope below.
            const float x0 = 9.0f * impulse + (early ? 1.2f * noise3() : 0.0f);
            svf[0].process (x0);
            svf[1].process (x0);
            const float x = svf[1].normalisedBand() * 1.1f + svf[0].normalisedBand() + (early ? 0.3f * x0 : 0.0f);
            l = 0.9f * std::tanh (2.0f * x) * e (-ts / (0.01f * tn + 0.012f));
            break;
        }
        case 20:
        {
            advance (phase[0], (0.9f * e (-ts / 0.025f) + 1.0f) * 130.0f * pt * (second ? 1.35f : 1.0f) / sr);
            const float s = tri (phase[0]);
            svf[0].process (noise3());
            l = e (-ts / atLeast (0.09f * d)) * (1.4f * s - 0.4f * s * s * s) * 0.85f
                + e (-ts / 0.015f) * (tn + 0.4f) * 0.15f * svf[0].band;
            break;
        }
        case 21:
            svf[0].process (impulse);
            // The filter's ringing is the whole envelope: tone raises the Q from 55 to 85 and so
            // lengthens the hit, while decay has no part in it.
            l = 2.0f * svf[0].band;
            break;
        case 22:
        {
            svf[0].process (noise3());
            svf[1].process (svf[0].high);
            const float x = svf[1].low * (1.0f - e (-ts / 0.0012f)) * e (-ts / atLeast (0.0035f * std::sqrt (d)));
            l = 0.9f * x;
            o = 0.1f * x;
            break;
        }
        default:
        {
            float J = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                const float ti = ts - 0.011f * (float) i;
                // Strikes at 0, 11 and 22 ms: two short ones at 0.7, then a full one whose length
                // follows decay. Taking the largest keeps overlaps from adding up.
                if (ti >= 0.0f)
                    J = std::max (J, e (-ti / (i < 2 ? 0.004f : atLeast (0.045f * d))) * (i < 2 ? 0.7f : 1.0f));
            }
            svf[0].process (0.4f * bank909 (2.0f * pt) + 0.6f * noise3());
            svf[1].process (svf[0].normalisedBand());
            // J goes in as the quantizer's envelope, which is why no further envelope follows.
            svf[2].process (quantize (svf[1].high, J));
            l = 1.2f * svf[2].low;
            o = 0.1f * svf[2].low;
            break;
        }
    }
    // The side value is a small copy of the middle, so it makes the left a little louder rather
    // than widening the sound; recipes that leave it at 0 are mono.
    h = (l + o) * p[0];
    r = (l - o) * p[0];
}
} // namespace brvl_bayrhythm
