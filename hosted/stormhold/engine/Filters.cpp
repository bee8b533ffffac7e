/*
 * Filters and distorts one voice's signal sample by sample from coefficients worked out
 * beforehand. `setFilter` and `prepareInsert` turn knob positions into coefficients inside the
 * state structs, and `processFilter` and `processInsert` read those and advance the signal memory
 * in the same structs, so the set-up call has to come first. Six multimode types, Daft and Acid
 * share one four-stage ladder; Bandpass, Bandreject and Scream use state-variable sections; Comb
 * and insert 1 read a delay line. A result that is not finite clears the state and comes out as
 * silence.
 */
#include "hosted/stormhold/engine/Filters.h"

#include "hosted/stormhold/engine/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace brvl_stormhold::stormhold
{
namespace
{
constexpr float pi = 3.14159265358979f;

// The tangent prewarps the cutoff for the trapezoidal integrators. Capping at 0.49 of the sample
// rate keeps the angle short of a quarter cycle, where the tangent would blow up: tan (0.49 pi) is
// about 32.
float tangentGain (float hz, float sampleRate) noexcept
{
    const float f = std::clamp (finiteOr (hz, 5.0f), 5.0f, 0.49f * sampleRate);
    return std::tan (pi * f / sampleRate);
}

// The upper section's form in Bandpass and Bandreject: past a quarter turn the
// tangent is replaced by a straight line.
float upperGain (float hz, float sampleRate) noexcept
{
    const float e = std::max (finiteOr (hz, 5.0f), 5.0f) * pi / sampleRate;
    // The branches meet at a gain of 1, since 0.7854 * 1.2732 is 1. The line has no pole, so the
    // upper edge may pass half the sample rate without a cap.
    return e < 0.7854f ? std::tan (e) : e * 1.2732f;
}

// g and G describe the same cutoff and `runLadder` reads both, so they change together here.
void setLadderGain (FilterState& f, float hz) noexcept
{
    f.g = tangentGain (hz, f.sampleRate);
    f.G = f.g / (1.0f + f.g);
}

// The bandpass level correction in dB at narrow bandwidths.
float bandpassCorrection (float bandwidth, float resonance) noexcept
{
    if (bandwidth >= 0.1f)
        return 0.0f;
    static const float columns[] = { 0.0f, 0.02f, 0.05f, 0.1f };
    static const float rows[3][4] = { { -5.0f, -4.4f, -0.5f, 0.0f },
                                      { -9.8f, -8.5f, -1.2f, 0.0f },
                                      { -19.5f, -12.7f, -2.0f, 0.0f } };
    // The rows stand for resonance 0.3, 0.6 and 0.9. Below 0.3 the result fades to 0 dB at
    // resonance 0; above 0.6 the last slope simply runs on past 0.9. At bandwidth 0 and resonance
    // 1 that is -9.8 - 9.7 * 0.4 / 0.3, about -22.7 dB.
    float atRow[3];
    for (int r = 0; r < 3; ++r)
        atRow[r] = linearInterpolate (columns, rows[r], bandwidth);
    if (resonance <= 0.3f)
        return resonance * atRow[0] / 0.3f;
    if (resonance <= 0.6f)
        return atRow[0] + (atRow[1] - atRow[0]) * (resonance - 0.3f) / 0.3f;
    return atRow[1] + (atRow[2] - atRow[1]) * (resonance - 0.6f) / 0.3f;
}

struct LadderOutputs
{
    float u, y[4];
};

// Four TPT one-poles with the loop solved for the predicted fourth output.
// `feedback` turns the prediction into what is subtracted from the input.
template <typename Feedback>
LadderOutputs runLadder (FilterState& f, float x, float loopGain, float offset, Feedback&& feedback) noexcept
{
    const float G = f.G, b = 1.0f / (1.0f + f.g);
    const float G2 = G * G, G3 = G2 * G, G4 = G3 * G;
    // Each stage gives y = G * in + b * s, so the fourth output is G4 * u plus S, the part owed to
    // the stored states. Putting u = x - loopGain * (y - offset) into that and solving for y gives
    // the prediction without a sample of delay. With g = 1, empty states, loopGain 4 and x = 1 it
    // is 0.0625 / 1.25 = 0.05; u is then 0.8 and the fourth stage does give 0.8 / 16 = 0.05.
    const float S = G3 * b * f.s[0] + G2 * b * f.s[1] + G * b * f.s[2] + b * f.s[3];
    const float predicted = (G4 * (x + loopGain * offset) + S) / (1.0f + loopGain * G4);
    LadderOutputs out;
    out.u = feedback (x, predicted);
    float in = out.u;
    for (int i = 0; i < 4; ++i)
    {
        const float v = (in - f.s[i]) * G;
        const float y = f.s[i] + v;
        // Trapezoidal update: the new state is 2y minus the old one.
        f.s[i] = y + v;
        out.y[i] = y;
        in = y;
    }
    return out;
}

// c0 weighs the ladder's input after feedback, c1 to c4 the outputs of its four stages.
void setMix (FilterState& f, float c0, float c1, float c2, float c3, float c4) noexcept
{
    f.c[0] = c0;
    f.c[1] = c1;
    f.c[2] = c2;
    f.c[3] = c3;
    f.c[4] = c4;
}

float mixInsert (float x, float v, float knob2) noexcept { return x + knob2 * (v - x); }

float allpassSection (float (&section)[2], float a, float in) noexcept
{
    const float out = a * (in - section[1]) + section[0];
    section[0] = in;
    section[1] = out;
    return out;
}

// Reads `delay` samples behind the cell that is about to be written, with linear interpolation.
// With length 8, write 1 and delay 2.5 the position is -1.5, wrapped to 6.5: halfway between cells
// 6 and 7.
float readLine (const float* line, int length, int write, float delay) noexcept
{
    float pos = (float) write - delay;
    while (pos < 0.0f)
        pos += (float) length;
    // Adding the length to a tiny negative position can round to the length itself; the limit
    // keeps the index inside the line.
    const int i0 = std::min ((int) pos, length - 1);
    const int i1 = i0 + 1 < length ? i0 + 1 : 0;
    const float frac = pos - (float) i0;
    return line[i0] + (line[i1] - line[i0]) * frac;
}
} // namespace

//==============================================================================
void SvfSection::set (float g, float q) noexcept
{
    // Touches coefficients only, so it can run between samples without disturbing ic1 and ic2.
    k = 1.0f / std::max (q, 0.02f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = a1 * g;
    a3 = a2 * g;
}

// Solves the two integrators together for this sample and leaves low, band and high in the
// section, where `processFilter` picks the mix it needs.
void SvfSection::process (float x) noexcept
{
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
}

// Resets signal memory but not coefficients, type or sample rate. The comb line is just marked
// dirty: wiping it waits until `processFilter` next runs the comb, so clearing for another type
// costs no memset.
void FilterState::clear() noexcept
{
    std::fill (std::begin (s), std::end (s), 0.0f);
    acidHighPass = acidFeedback = 0.0f;
    lower.clear();
    upper.clear();
    screamLowPass = screamHold = 0.0f;
    combDamped = 0.0f;
    combWrite = 0;
    combDirty = true;
}

void InsertState::clear() noexcept
{
    delayWrite = 0;
    delayDirty = true;
    holdPhase = 0.0;
    held = 0.0f;
    for (int i = 0; i < 4; ++i)
        chainA[i][0] = chainA[i][1] = chainB[i][0] = chainB[i][1] = 0.0f;
    delayedB = 0.0f;
    shiftPhase = 0.0;
    highState = lowState = 0.0f;
}

//==============================================================================
float filterCutoffHz (int type, float knob) noexcept
{
    float base = 1052.0f;
    if (type == filtertype::daft)
        base = 1053.0f;
    else if (type == filtertype::bandpass || type == filtertype::bandreject || type == filtertype::scream)
        base = 1045.5f;
    else if (type == filtertype::comb)
        base = 1048.0f;
    // The knob spans ten octaves around the base: 0.5 gives 1052 Hz for the common types, 0 gives
    // 1052 / 32, about 33 Hz.
    return std::exp2 ((finiteOr (knob, 0.0f) - 0.5f) * 10.0f) * base;
}

void setFilter (FilterState& f, int type, float cutoffKnob, float bandwidthKnob, float resonanceKnob) noexcept
{
    // A new type would otherwise start from the memory of the old one. A knob change alone keeps
    // the memory, so the sound runs on.
    if (type != f.type)
    {
        f.clear();
        f.type = type;
    }
    if (type <= 0 || type > filtertype::acid)
        return;

    const float r = clampUnit (resonanceKnob);
    const float bw = clampUnit (bandwidthKnob);
    const float sr = f.sampleRate;
    const float cutoff = filterCutoffHz (type, cutoffKnob);
    f.baseCutoff = cutoff;
    // Reset on each call, because only some cases below write them; a factor left by Daft would
    // otherwise shift the next type's FM.
    f.cutoffFactor = 1.0f;
    f.fmCapable = false;

    switch (type)
    {
        case filtertype::lowpass4: case filtertype::lowpass2: case filtertype::highpass4:
        case filtertype::highpass2: case filtertype::allpass: case filtertype::doubleNotch:
        {
            static const float typeGain[] = { 1.368f, 1.035f, 1.037f, 0.681f, 0.395f, 0.408f };
            // With L for one low-pass stage, the rows are expansions: (1 - L)^4 and (1 - L)^2 are
            // the high-passes, (1 - 2L)^2 the allpass, and the last row is the mean of 1 and (1 -
            // 2L)^4. The row is chosen by type - 1, so types 1 to 6 must keep this order.
            static const float mixes[6][5] = { { 0, 0, 0, 0, 1 },   { 0, 0, 1, 0, 0 },  { 1, -4, 6, -4, 1 },
                                               { 1, -2, 1, 0, 0 },  { 1, -4, 4, 0, 0 }, { 1, -4, 12, -16, 8 } };
            const int i = type - 1;
            f.fmCapable = true;
            // A linear four-pole ladder starts to oscillate at a feedback of 4, which this curve
            // reaches near r = 0.78; the soft clip in the loop then bounds the level.
            f.k = 4.21f * (1.0f - (1.0f - r) * (1.0f - r));
            f.gain = (1.0f + 0.504f * f.k - 0.135f * f.k * f.k) * typeGain[i];
            setMix (f, mixes[i][0], mixes[i][1], mixes[i][2], mixes[i][3], mixes[i][4]);
            setLadderGain (f, cutoff);
            break;
        }

        case filtertype::bandpass:
        {
            // The two edges sit w below and w above the cutoff. Bandwidth 0 puts both on it;
            // bandwidth 1 moves each by a factor of about 39.
            const float w = std::exp2 (5.29f * bw);
            const float q = 1.0f / (2.0f * std::pow (1.0f - r, 2.08f) + 0.042f);
            f.lower.set (tangentGain (cutoff / w, sr), q);
            f.upper.set (upperGain (cutoff * w, sr), q);
            f.gain = (0.59f * std::pow (1.0f - r, 2.2f) + 0.41f) * std::pow (10.0f, bandpassCorrection (bw, r) / 20.0f);
            break;
        }

        case filtertype::bandreject:
        {
            // The floor of 0.04 octaves keeps the two edges from falling on the same frequency.
            const float w = std::exp2 (std::max (5.29f * bw, 0.04f));
            const float q = 1.0f / (2.0f * std::pow (1.0f - r, 2.08f) + 0.042f);
            f.lower.set (tangentGain (cutoff / w, sr), q);
            f.upper.set (upperGain (cutoff * w, sr), q);
            break;
        }

        case filtertype::scream:
            f.lower.set (tangentGain ((1.0f - 0.025f * r) * cutoff, sr), 1.137f * r + 0.5f);
            f.screamFeedback = 1.76f * (1.0f - std::pow (1.0f - r, 1.84f));
            f.gain = 1.0f - 0.68f * r + 0.3f * r * r;
            // One-pole corner of the feedback path: about 8.4 Hz at bandwidth 0 and about 3 kHz at
            // 1.
            f.screamCoeff = 1.0f - std::exp (-52.653095f * std::exp2 (8.48f * bw) / sr);
            break;

        case filtertype::daft:
        {
            float factor, baseGain, drive, mix;
            // The formulas and the tables meet at r = 0.5: k is 18.09 / 8 + 1.065 = 3.326, the
            // first entry of kYs, and the drive is 8 on both sides. Change one side and the other
            // has to follow, or the knob jumps.
            if (r < 0.5f)
            {
                factor = std::exp2 (-1.166f * std::pow (r, 0.795f));
                f.k = 18.09f * r * r * r + 2.13f * r;
                baseGain = (1.0f + 1.5f * r) * 1.517f;
                // `processFilter` divides by this drive, which without the floor would be 0 at r =
                // 0.
                drive = std::max (8.0f * std::pow (2.0f * r, 1.736f), 0.05f);
                mix = 0.0f;
            }
            else
            {
                static const float xs[] = { 0.5f, 0.6f, 0.75f, 0.9f, 1.0f };
                static const float driveYs[] = { 8.0f, 8.0f, 6.15f, 4.835f, 4.793f };
                static const float gainYs[] = { 2.655f, 2.257f, 1.767f, 1.471f, 1.381f };
                static const float kYs[] = { 3.326f, 4.387f, 5.102f, 5.164f, 5.317f };
                static const float factorYs[] = { 0.6279f, 0.6508f, 0.6993f, 0.7281f, 0.7327f };
                static const float mixYs[] = { 0.0f, 0.071f, -0.041f, -0.126f, -0.11f };
                drive = linearInterpolate (xs, driveYs, r);
                baseGain = linearInterpolate (xs, gainYs, r);
                f.k = linearInterpolate (xs, kYs, r);
                factor = linearInterpolate (xs, factorYs, r);
                mix = linearInterpolate (xs, mixYs, r);
            }
            f.preDrive = std::max (3.112f * r + 0.454f - 3.253f * r * r, 0.05f);
            f.feedbackDrive = drive;
            const float tilt = r <= 0.5f ? (2.743f * r * r - 1.64f * r) / 6.02f
                                         : std::clamp ((0.6f - r) / 0.1f, 0.0f, 1.0f) * -0.134f / 6.02f;
            f.gain = baseGain * std::exp2 (tilt);
            setMix (f, 0.0f, 0.0f, 1.0f - mix, mix, 0.0f);
            f.cutoffFactor = factor;
            f.fmCapable = true;
            setLadderGain (f, cutoff * factor);
            break;
        }

        case filtertype::comb:
        {
            // One period of the cutoff in samples, about 42 at 44.1 kHz and 1048 Hz. The limits
            // hold it inside the line, and `longest` is at least 2 so the clamp's bounds stay in
            // order even with no line.
            const float longest = (float) std::max (f.combLength - 3, 2);
            f.combDelay = std::clamp (sr / std::max (cutoff, 15.0f), 2.0f, longest);
            // Runs from 0.094 to 1.004. A loop gain just above 1 sustains itself, held in bounds
            // by the soft clip in the loop.
            f.combFeedback = 1.0f - 0.906f * std::pow (1.0f - r, 2.18f) + 0.004f * std::pow (r, 20.0f);
            f.combCoeff = bw < 0.5f
                              ? 1.0f - std::exp (-2.0f * pi * std::min (0.45f * sr, cutoff * 0.706f * std::exp2 (12.4f * bw)) / sr)
                              : 1.0f;
            break;
        }

        case filtertype::acid:
        {
            f.k = 2.168f + 1.418f * r;
            f.gain = 2.471f;
            f.acidHighPassCoeff = 1.0f - std::exp (-1486.6017f / sr);
            const float t = std::tan (335.20795f / sr);
            f.acidT = t / (1.0f + t);
            f.fmCapable = true;
            setLadderGain (f, cutoff);
            break;
        }

        default: break;
    }
}

// Needs a `setFilter` call first for the base cutoff. Just g and G move, so resonance and gain
// stay at the unmodulated values; a sum below 5 Hz is raised to 5 by `tangentGain`.
void setFilterFmCutoff (FilterState& f, float offsetHz) noexcept
{
    if (f.fmCapable)
        setLadderGain (f, (offsetHz + f.baseCutoff) * f.cutoffFactor);
}

float processFilter (FilterState& f, float x) noexcept
{
    float y = x;
    switch (f.type)
    {
        case filtertype::lowpass4: case filtertype::lowpass2: case filtertype::highpass4:
        case filtertype::highpass2: case filtertype::allpass: case filtertype::doubleNotch:
        {
            const float k = f.k;
            const auto o = runLadder (f, x, k, 0.0f, [k] (float in, float predicted) {
                const float u = in - k * predicted;
                // Unity gain for small signals, levelling off near 1 / 0.28, about 3.6.
                return softClip (0.28f * u) / 0.28f;
            });
            y = (f.c[0] * o.u + f.c[1] * o.y[0] + f.c[2] * o.y[1] + f.c[3] * o.y[2] + f.c[4] * o.y[3]) * f.gain;
            break;
        }

        case filtertype::bandpass:
            f.lower.process (x);
            f.upper.process (f.lower.high + 0.5f * f.lower.k * f.lower.band);
            y = f.upper.low * f.gain;
            break;

        case filtertype::bandreject:
            f.lower.process (x);
            f.upper.process (x);
            y = (f.lower.low + f.upper.high + 0.5f * f.upper.k * f.upper.band) * 0.7f;
            break;

        case filtertype::scream:
        {
            float u = std::clamp ((f.screamHold * f.screamFeedback + x) * 0.8090615f, -1.5f, 1.5f);
            // At the clamp limit of 1.5 the cubic gives 1.5 - 0.5 = 1 with zero slope, so the
            // limit adds no corner. 0.8090615 * 1.236 is 1, which keeps small signals at their
            // level.
            u = (u - u * u * u * (4.0f / 27.0f)) * 1.236f;
            f.lower.process (u);
            const float L = f.lower.low;
            f.screamLowPass += (L - f.screamLowPass) * f.screamCoeff;
            // What the one-pole leaves over is the high-passed output, fed back on the next
            // sample.
            f.screamHold = L - f.screamLowPass;
            y = L * f.gain;
            break;
        }

        case filtertype::daft:
        {
            const float P = f.preDrive, R = f.feedbackDrive, k = f.k;
            const float driven = softClip (P * x) / P;
            const auto o = runLadder (f, driven, k, 0.0f,
                                      [k, R] (float in, float predicted) { return in - softClip (predicted * R) * k / R; });
            y = (f.c[2] * o.y[1] + f.c[3] * o.y[2]) * f.gain;
            break;
        }

        case filtertype::comb:
        {
            if (f.combLine == nullptr || f.combLength < 4)
                break;
            if (f.combDirty)
            {
                std::memset (f.combLine, 0, sizeof (float) * (size_t) f.combLength);
                f.combDirty = false;
            }
            const float read = readLine (f.combLine, f.combLength, f.combWrite, f.combDelay);
            f.combDamped += (read - f.combDamped) * f.combCoeff;
            // The clip bounds what recirculates, not the dry input x added after it.
            y = softClip (f.combDamped * 0.17f) * f.combFeedback / 0.17f + x;
            f.combLine[f.combWrite] = std::isfinite (y) ? y : 0.0f;
            f.combWrite = f.combWrite + 1 < f.combLength ? f.combWrite + 1 : 0;
            break;
        }

        case filtertype::acid:
        {
            f.acidHighPass += (x - f.acidHighPass) * f.acidHighPassCoeff;
            const float in = x - f.acidHighPass;
            // The loop holds a trapezoidal high-pass: its output is (1 - acidT) times the ladder
            // output less the stored state fb. Passing that scaled gain and fb as the offset lets
            // `runLadder` solve ladder and high-pass in one step.
            const float loop = f.k * (1.0f - f.acidT);
            const float fb = f.acidFeedback;
            const auto o = runLadder (f, in, loop, fb, [loop, fb] (float v, float predicted) {
                const float u = v - loop * (predicted - fb);
                return softClip (0.28f * u) / 0.28f;
            });
            f.acidFeedback += (o.y[3] - f.acidFeedback) * 2.0f * f.acidT;
            y = o.y[3] * f.gain;
            break;
        }

        default: break;
    }

    // One bad sample would circulate in the states for good, so the memory is dropped with it. The
    // coefficients stay and the filter goes on from silence.
    if (! std::isfinite (y) || ! std::isfinite (f.s[3]) || ! std::isfinite (f.lower.ic2) || ! std::isfinite (f.upper.ic2))
    {
        f.clear();
        return 0.0f;
    }
    return y;
}

//==============================================================================
void prepareInsert (InsertState& s, int type, float knob1, float knob2, float keyFrequency) noexcept
{
    const float sr = s.sampleRate;
    knob1 = clampUnit (knob1);
    knob2 = clampUnit (knob2);
    keyFrequency = finiteOr (keyFrequency, 440.0f);
    switch (type)
    {
        case 1:
            // From 0.5 ms up to about half a second, quadratic in the knob: 0.5 gives 0.1255 s.
            s.delaySamples = std::min ((knob1 * knob1 * 0.5f + 0.0005f) * sr, (float) std::max (s.delayLength - 2, 1));
            break;
        // Holds per sample, relative to the played note: the middle of the knob holds at the
        // note's own frequency.
        case 2: s.holdStep = std::exp2 ((knob1 - 0.5f) * 10.67f) * keyFrequency / sr; break;
        case 3:
        {
            // The rounding step. It starts above 0 because `processInsert` divides by it.
            static const float steps[] = { 0.00001f, 0.0296f, 0.5004f, 0.9531f, 1.0144f };
            s.coeffA = fivePoint (steps, knob1, true);
            break;
        }
        // Signed: 0 at the middle of the knob, negative below it.
        case 4: s.shiftStep = (std::exp2 ((knob1 - 0.5f) * 10.67f) - 1.0f) * keyFrequency / sr; break;
        case 5:
            // Here knob2 is a second corner frequency, not a dry/wet mix.
            s.coeffA = 1.0f - std::exp (-2.0f * pi * std::min (20.0f * std::exp2 (10.0f * knob1), 0.45f * sr) / sr);
            s.coeffB = 1.0f - std::exp (-2.0f * pi * std::min (20.0f * std::exp2 (10.0f * knob2), 0.45f * sr) / sr);
            break;
        case 6:
        {
            static const float amplitude[] = { 0.962f, 1.122f, 1.001f, 1.003f, 1.093f };
            static const float drive[] = { 0.259f, 0.911f, 3.181f, 6.849f, 9.174f };
            s.coeffA = fivePoint (amplitude, knob1, false);
            s.coeffB = fivePoint (drive, knob1, false);
            break;
        }
        case 7:
        {
            static const float drive[] = { 0.063f, 0.687f, 2.559f, 5.681f, 10.061f };
            static const float level[] = { 8.259f, 1.112f, 1.005f, 1.005f, 1.005f };
            s.coeffA = fivePoint (drive, knob1, false);
            s.coeffB = fivePoint (level, knob1, false);
            break;
        }
        case 8:
        {
            static const float drive[] = { 1.0f, 1.0f, 5.322f, 17.215f, 40.796f };
            static const float level[] = { 0.821f, 0.988f, 1.005f, 1.005f, 1.005f };
            s.coeffA = fivePoint (drive, knob1, true);
            s.coeffB = fivePoint (level, knob1, false);
            break;
        }
        default: break;
    }
}

float processInsert (InsertState& s, int type, float x, float knob2) noexcept
{
    knob2 = clampUnit (knob2);
    float y = x;
    switch (type)
    {
        case 1:
        {
            if (s.delayLine == nullptr || s.delayLength < 4)
                break;
            if (s.delayDirty)
            {
                std::memset (s.delayLine, 0, sizeof (float) * (size_t) s.delayLength);
                s.delayDirty = false;
            }
            const float v = readLine (s.delayLine, s.delayLength, s.delayWrite, s.delaySamples);
            s.delayLine[s.delayWrite] = std::isfinite (x) ? x : 0.0f;
            s.delayWrite = s.delayWrite + 1 < s.delayLength ? s.delayWrite + 1 : 0;
            y = mixInsert (x, v, knob2);
            break;
        }
        case 2:
            s.holdPhase += s.holdStep;
            if (s.holdPhase >= 1.0)
            {
                // Removing the whole part keeps the phase below 1 even when the step is larger
                // than 1 and a new value is taken on each sample.
                s.holdPhase -= std::floor (s.holdPhase);
                s.held = x;
            }
            y = mixInsert (x, s.held, knob2);
            break;
        case 3: y = mixInsert (x, s.coeffA * std::round (x / s.coeffA), knob2); break;
        case 4:
        {
            static const float a[] = { 0.4794009f, 0.8762185f, 0.9765975f, 0.9974992f };
            static const float b[] = { 0.1617585f, 0.7330289f, 0.9453496f, 0.9905992f };
            float A = x, B = x;
            for (int i = 0; i < 4; ++i)
            {
                A = allpassSection (s.chainA[i], a[i], A);
                B = allpassSection (s.chainB[i], b[i], B);
            }
            const float delayed = s.delayedB;
            s.delayedB = B;
            s.shiftPhase += (double) s.shiftStep;
            // floor also wraps a negative step: -0.01 becomes 0.99.
            s.shiftPhase -= std::floor (s.shiftPhase);
            const double angle = 2.0 * 3.14159265358979323846 * s.shiftPhase;
            y = mixInsert (x, A * (float) std::cos (angle) - delayed * (float) std::sin (angle), knob2);
            break;
        }
        case 5:
            // highState is a low-pass of the input; the input less that state is the high-passed
            // signal the second stage smooths.
            s.highState += (x - s.highState) * s.coeffB;
            s.lowState += ((x - s.highState) - s.lowState) * s.coeffA;
            y = s.lowState;
            break;
        case 6: y = mixInsert (x, s.coeffA * std::sin (x * s.coeffB), knob2); break;
        case 7:
        {
            const float a = std::abs (x * s.coeffA);
            const float t = a < 1.0f ? 1.0f - (1.0f - a) * (1.0f - a) : 1.0f;
            y = mixInsert (x, (x < 0.0f ? -t : t) * s.coeffB, knob2);
            break;
        }
        case 8: y = mixInsert (x, std::clamp (x * s.coeffA, -1.0f, 1.0f) * s.coeffB, knob2); break;
        default: break;
    }
    if (! std::isfinite (y))
    {
        s.clear();
        return 0.0f;
    }
    return y;
}
} // namespace brvl_stormhold::stormhold
