/*
 * Runs four voice filter models over blocks of four-lane samples. In each model applyControls
 * turns the control values into targets, and process then calls beginBlock and, for each sample,
 * fetches the cutoff coefficient g, calls stepRamps and reads its gains from ramp, not from
 * targets. The signal passes a saturator in a feedback loop and a chain of one-pole stages, whose
 * outputs are mixed into low, band and high responses. The stage states carry over between blocks,
 * so reset takes a lane mask to restart some lanes while others go on.
 */
#include "hosted/lumaro/engine/AnalogFilters.h"

#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// Takes each lane through std::sin, four scalar calls in all; it is used while targets are
// computed, not in a sample loop.
poly_float laneSin (poly_float x)
{
    poly_float r;
    for (int l = 0; l < 4; ++l)
        r.set (l, std::sin (x[l]));
    return r;
}

// Blend -1..1 from the 0..2 control.
poly_float blendOffset (const FilterControls& c) { return poly_float::clamp (c.blend - 1.0f, -1.0f, 1.0f); }

// k12dB runs one two-pole section. The other two run two sections in series, and kNotchSpread
// swaps the low and high weights between them.
enum Loop { k12dB, k24dB, kNotchSpread };
// Any style other than 0 and 3, unknown ones included, takes the 24 dB path.
Loop loopOf (int style) { return style == 0 ? k12dB : style == 3 ? kNotchSpread : k24dB; }

// The analog loop's (g^2 - g) k + 1. A resonance driven past 1 (about 1.9 at
// full drive, near g = 0.5) can make it exactly 0, where the loop's gain is
// infinite and the quotient would be no number: there it takes the smallest
// step a sum near 1 can have, so the saturator sits at its limit instead.
poly_float loopDenominator (poly_float g2MinusG, poly_float k)
{
    // At g = 0.5 the first factor is -0.25, so k = 4 gives exactly 0 and is replaced, while k = 2
    // gives 0.5 and is returned unchanged.
    const poly_float d = g2MinusG * k + 1.0f;
    return select (poly_lane_mask::equal (d, 0.0f), poly_float (5.9604645e-8f), d);
}
} // namespace

// ---------------------------------------------------------------- ladder

LadderFilter::LadderFilter() : RampedFilter (kNumTargets, 3)
{
    resetAll();
}

void LadderFilter::reset (poly_lane_mask mask)
{
    for (auto& s : stages)
        s.reset (mask);
}

void LadderFilter::applyControls (const FilterControls& c)
{
    const poly_float clamped = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    // Style 0 uses the resonance as it is; the others bend it along a quarter sine. A resonance of
    // 0.5 becomes 0.707, so without drive the coefficient is 2.899 instead of 2.051.
    const poly_float r = c.style != 0 ? laneSin (1.5707964f * clamped) : clamped;
    targets[kResonanceCoefficient] = 4.099f * r + 0.001f + 5.0f * c.driveAmount * c.resonance;

    const poly_float d = blendOffset (c);
    const ModeMix blended = modeMix (0, d);
    const poly_float low = blended.low, band = blended.band, high = blended.high;

    // Makes up for the level lost to feedback. The boost fades as the high weight rises: high = 0
    // multiplies the drive by rb, high = 1 leaves it at c.drive.
    const poly_float rb = 1.0f + (c.style != 0 ? laneSin (clamped) : clamped);
    targets[kDriveGain] = c.drive * (rb + high * (1.0f - rb));
    targets[kOutputGain] = 1.0f / poly_float::sqrt (1.0f + 0.5f * (c.drive - 1.0f));

    // o falls to 0 at the low end of the blend and m at the high end; both are 1 at the centre. At
    // d = 0.25, o = 1 and m = 0.75.
    const poly_float o = poly_float::min (1.0f + d, 1.0f);
    const poly_float m = poly_float::min (1.0f - d, 1.0f);
    // The five weights apply to the saturator output and the four stage outputs in order, so kMix0
    // to kMix4 must stay consecutive.
    poly_float* w = targets + kMix0;
    switch (c.style)
    {
        case 0:
            // With L for one pole, this expands high * (1 - L)^2 + band * L(1 - L) + low * L^2, a
            // two-pole mix that leaves the last two stages out.
            w[0] = high; w[1] = band - 2.0f * high; w[2] = high + low - band; w[3] = 0.0f; w[4] = 0.0f;
            break;
        case 1:
        {
            const poly_float wide = 1.0f - poly_float::abs (d);
            // Four-pole form: high * (1 - L)^4 + low * L^4 - wide * L^2 (1 - L)^2. The band part
            // enters with a negative sign and peaks at the centre of the blend, where wide is 1.
            w[0] = high; w[1] = -4.0f * high; w[2] = 6.0f * high - wide; w[3] = 2.0f * wide - 4.0f * high;
            w[4] = high + low - wide;
            targets[kOutputGain] = 1.0f / poly_float::sqrt (1.0f + 0.25f * (c.drive - 1.0f));
            break;
        }
        case 2:
            // Expands the square of o * (1 - L)^2 + m * L^2. At the centre the weights are 1, -4,
            // 8, -8, 4, a two-pole notch applied twice; the ends give pure low or high.
            w[0] = o * o; w[1] = -4.0f * o * o; w[2] = 6.0f * o * o + 2.0f * m * o; w[3] = -4.0f * o * o - 4.0f * m * o;
            w[4] = o * o + 2.0f * m * o + m * m;
            break;
        case 3:
            // o weights the doubled notch and m weights 4 L^2 (1 - L)^2, a band peak. At d = -1
            // only the peak is left, at d = 1 only the notch.
            w[0] = o; w[1] = -4.0f * o; w[2] = 8.0f * o + 4.0f * m; w[3] = -8.0f * m - 8.0f * o; w[4] = 4.0f * o + 4.0f * m;
            targets[kDriveGain] = c.drive;
            break;
        case 4:
        {
            // Goes from band through dry to notch. At d = 0, q = 0.707, b = 0.707 and cc = 1.414,
            // so w[1] and w[2] cancel to 0 and the saturator output passes alone; at d = 1 the
            // weights are 1, -2, 2.
            const poly_float q = poly_float::sqrt (0.5f + 0.5f * (1.0f - m) * (1.0f - m));
            const poly_float a = poly_float::min (d, 0.0f);
            const poly_float b = q * (1.0f + a);
            const poly_float cc = 2.0f * q * (1.0f + a - d);
            w[0] = b; w[1] = cc - 2.0f * b; w[2] = 2.0f * b - cc; w[3] = 0.0f; w[4] = 0.0f;
            // Reads the drive gain stored before the switch, so that assignment must come first. m
            // = 0 falls back to the plain drive.
            targets[kDriveGain] = c.drive + m * (targets[kDriveGain] - c.drive);
            break;
        }
        default: break; // the weights keep their previous values
    }
}

void LadderFilter::process (int n)
{
    if (n <= 0)
        return;
    beginBlock (n);
    CutoffCoefficient coefficient;
    // The last argument is 20 kHz as a fraction of the sample rate, about 0.417 at 48000; the
    // other models pass 1.
    coefficient.begin (controls, getSampleRate(), 20000.0f / (float) getSampleRate());
    const poly_float* audio = inputBuffer (kFilterAudio);
    const int step = audioStep();
    poly_float* out = outputBuffer();
    auto& [s1, s2, s3, s4] = stages;
    for (int i = 0; i < n; ++i)
    {
        const poly_float g = coefficient.at (controls, i);
        stepRamps();
        const poly_float x = 1.66f * g;
        // The feedback is built from the states the previous sample left, so it must be computed
        // before the four ticks below. Earlier stages count less by growing powers of x when x is
        // below 1.
        const poly_float fb = ramp[kResonanceCoefficient]
                              * (s4.satState + x * s3.satState + x * x * s2.satState + x * x * x * s1.satState);
        const poly_float y = futils::rationalTanh (audioAt (audio, step, i) * ramp[kDriveGain] - fb);
        const poly_float a1 = s1.tick (y, g);
        const poly_float a2 = s2.tick (a1, g);
        const poly_float a3 = s3.tick (a2, g);
        const poly_float a4 = s4.tick (a3, g);
        out[i] = ramp[kOutputGain]
                 * (ramp[kMix0] * y + ramp[kMix1] * a1 + ramp[kMix2] * a2 + ramp[kMix3] * a3 + ramp[kMix4] * a4);
    }
    silenceNonFinite (out, n);
}

// ------------------------------------------------------------ Sallen-Key

SallenKeyFilter::SallenKeyFilter() : RampedFilter (kNumTargets, kNumTargets)
{
    resetAll();
}

void SallenKeyFilter::reset (poly_lane_mask mask)
{
    for (auto& s : stages)
        s.reset (mask);
}

void SallenKeyFilter::applyControls (const FilterControls& c)
{
    const poly_float r = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    targets[kResonanceCoefficient] = 2.15f * poly_float::sqrt (r) + 1.1f * c.driveAmount * c.resonance;
    // At full resonance comp is 3, so the drive into the loop falls to a third. With the default
    // drive, comp cancels in the output gain, which is then 1 / sqrt (c.drive).
    const poly_float comp = 1.0f + 2.0f * r;
    const poly_float plain = c.drive / comp;
    const poly_float d = blendOffset (c);
    const poly_float a = poly_float::min (1.0f - d, 1.0f);
    const ModeMix mix = modeMix (c.style, d);
    targets[kLowAmount] = mix.low;
    targets[kBandAmount] = mix.band;
    targets[kHighAmount] = mix.high;
    poly_float drive;
    switch (c.style)
    {
        // The resonance compensation applies only as far as the blend moves from the centre: d = 0
        // keeps the full drive, d = 1 or -1 takes plain.
        case 2: drive = c.drive + poly_float::abs (d) * (plain - c.drive); break;
        case 3: drive = c.drive + a * ((2.0f - mix.low) * plain - c.drive); break;
        case 4: drive = c.drive + a * (plain - c.drive); break;
        default: drive = plain; break;
    }
    targets[kDriveGain] = drive;
    targets[kOutputGain] = 1.0f / poly_float::sqrt (comp * drive);
}

void SallenKeyFilter::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    beginBlock (n);
    CutoffCoefficient coefficient;
    coefficient.begin (controls, getSampleRate(), 1.0f);
    // The step belongs to the plugged input. A buffer handed in by a caller is read one entry per
    // sample.
    const int step = audio == inputBuffer (kFilterAudio) ? audioStep() : 1;
    const Loop loop = loopOf (controls.style);
    poly_float* out = outputBuffer();
    auto& [s1, s2, s3, s4] = stages;
    for (int i = 0; i < n; ++i)
    {
        const poly_float g = coefficient.at (controls, i);
        stepRamps();
        const poly_float in = audioAt (audio, step, i);
        const poly_float g2 = g * g;
        // Above g = 1/6 the divisor exceeds 1 and lowers the resonance; at g = 0.5 it is 1.06.
        const poly_float k = ramp[kResonanceCoefficient] / poly_float::max (1.0f, 0.18f * g + 0.97f);
        const poly_float low = ramp[kLowAmount], band = ramp[kBandAmount], high = ramp[kHighAmount];
        poly_float u;
        if (loop == k12dB)
            u = in * ramp[kDriveGain];
        else
        {
            // Solves x = in + (a1 - a2) within the same sample, taking a stage's output as g *
            // input + (1 - g) * state. The factor 2g - g2 - 1 is -(1 - g)^2. States must be read
            // before the ticks change them.
            const poly_float x = (in - (s2.state * (1.0f - g) + s1.state * (2.0f * g - g2 - 1.0f))) / (g2 - g + 1.0f);
            const poly_float a1 = s1.tick (x, g);
            const poly_float a2 = s2.tick (a1, g);
            const poly_float hp = x - 2.0f * a1 + a2, bp = a1 - a2, lp = a2;
            u = loop == k24dB ? ramp[kDriveGain] * (high * hp + band * bp + low * lp) : ramp[kDriveGain] * (high * hp + low * lp);
        }
        // The same solution for the main loop, with the band feedback scaled by k. The saturator
        // then acts on the solved value, which bounds what enters s3 and s4.
        const poly_float v = (u - (s4.state * (1.0f - g) + s3.state * (2.0f * g - g2 - 1.0f)) * k) / loopDenominator (g2 - g, k);
        const poly_float y = futils::rationalTanh (v);
        const poly_float a3 = s3.tick (y, g);
        const poly_float a4 = s4.tick (a3, g);
        const poly_float hp = y - 2.0f * a3 + a4, bp = a3 - a4, lp = a4;
        // The first section weighted hp by high and lp by low; here they are exchanged. With high
        // = 1 and low = 0 the signal is high-passed and then low-passed.
        out[i] = loop == kNotchSpread ? ramp[kOutputGain] * (low * hp + high * lp)
                                      : ramp[kOutputGain] * (high * hp + band * bp + low * lp);
    }
    silenceNonFinite (out, n);
}

// ------------------------------------------------------------------ dirty

DirtyFilter::DirtyFilter() : RampedFilter (kNumTargets, kNumTargets)
{
    resetAll();
}

void DirtyFilter::reset (poly_lane_mask mask)
{
    for (auto& s : stages)
        s.reset (mask);
    feedback1.reset (mask);
    feedback2.reset (mask);
}

void DirtyFilter::applyControls (const FilterControls& c)
{
    const poly_float r = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    targets[kResonanceAmount] = poly_float::sqrt (r);
    // Doubles the distance from unity: a drive of 2 becomes 3, and 1 stays 1.
    targets[kDriveGain] = 1.0f + 2.0f * (c.drive - 1.0f);
    targets[kFeedbackBoost] = 0.05f * c.driveAmount;
    targets[kDriveBlend] = 1.0f;
    targets[kNotchDriveScale] = 1.0f;
    const poly_float d = blendOffset (c);
    const poly_float a = poly_float::min (1.0f - d, 1.0f);
    const ModeMix mix = modeMix (c.style, d);
    targets[kLowAmount] = mix.low;
    targets[kBandAmount] = mix.band;
    targets[kHighAmount] = mix.high;
    switch (c.style)
    {
        case 2: targets[kDriveBlend] = poly_float::abs (d); break;
        case 3:
            targets[kDriveBlend] = a;
            targets[kNotchDriveScale] = 2.0f - mix.low;
            break;
        case 4: targets[kDriveBlend] = a; break;
        default: break;
    }
}

void DirtyFilter::process (int n)
{
    if (n <= 0)
        return;
    beginBlock (n);
    CutoffCoefficient coefficient;
    coefficient.begin (controls, getSampleRate(), 1.0f);
    const poly_float* audio = inputBuffer (kFilterAudio);
    const int step = audioStep();
    const Loop loop = loopOf (controls.style);
    poly_float* out = outputBuffer();
    auto& [s1, s2, s3, s4] = stages;
    for (int i = 0; i < n; ++i)
    {
        const poly_float g = coefficient.at (controls, i);
        stepRamps();
        const poly_float in = audioAt (audio, step, i);
        const poly_float drive = ramp[kDriveGain];
        const poly_float low = ramp[kLowAmount], band = ramp[kBandAmount], high = ramp[kHighAmount];
        const poly_float g2 = g * g;
        // The clamp keeps the resonance part within 0 to 2.05, so k runs from 0.1 to 2.15 before
        // the boost is added.
        const poly_float k = 2.0500002f * poly_float::clamp (ramp[kResonanceAmount] / poly_float::max (1.0f, 0.5f * g + 0.97f), 0.0f, 1.0f)
                             + 0.1f + ramp[kFeedbackBoost];
        const poly_float k2 = k * k;
        // Crossfades from the raw drive to one reduced for resonance. With drive 1, scale 1, full
        // blend and k = 2 the result is 1 / (1 + 2) = 0.333.
        const poly_float de = drive + ramp[kDriveBlend] * (poly_float::max (0.1f, drive) * ramp[kNotchDriveScale] / (1.0f + 0.5f * k2) - drive);
        poly_float pre;
        if (loop == k12dB)
        {
            // The 12 dB path ticks only s3 and s4; s1 and s2 keep their states.
            const poly_float xin = in * 1.4f / (1.0f + k2);
            const poly_float a3 = s3.tick (xin, g);
            const poly_float a4 = s4.tick (a3, g);
            pre = high * (xin - 2.0f * a3 + a4) + band * (a3 - a4) + low * a4;
        }
        else
        {
            const poly_float x = in / (g2 - g + 1.0f);
            const poly_float a1 = s1.tick (x, g);
            const poly_float a2 = s2.tick (a1, g);
            const poly_float scale = 1.4f / (1.0f + k2);
            const poly_float mid = loop == k24dB ? scale * (high * (x - 2.0f * a1 + a2) + band * (a1 - a2) + low * a2)
                                                 : scale * (low * (x - 2.0f * a1 + a2) + high * a2);
            const poly_float a3 = s3.tick (mid, g);
            const poly_float a4 = s4.tick (a3, g);
            pre = loop == k24dB ? high * (mid - 2.0f * a3 + a4) + band * (a3 - a4) + low * a4 : high * (mid - 2.0f * a3 + a4) + low * a4;
        }
        // Adds the resonance to the driven signal from the feedback states of the previous sample,
        // so both feedback ticks must follow this line.
        const poly_float u = de * pre
                             + k * (g * (pre - feedback1.satState) + pre + feedback2.satState) / ((1.0f + g) * (1.0f - k * (g - g2)));
        const poly_float y = futils::rationalTanh (u);
        const poly_float c1 = feedback1.tick (y, g);
        // Fed with y minus its low-passed part, so the second stage yields a band signal. Its
        // return value is not needed; the next sample reads its satState.
        feedback2.tick (y - c1, g);
        // The factor is 1 / 1.4 and undoes the 1.4 applied at the input.
        out[i] = 0.71428573f * y;
    }
    silenceNonFinite (out, n);
}

// ------------------------------------------------------------------ diode

DiodeFilter::DiodeFilter() : RampedFilter (kNumTargets, 3)
{
    resetAll();
}

void DiodeFilter::reset (poly_lane_mask mask)
{
    // The 20 Hz blocker keeps running across voice starts.
    highPass1.reset (mask);
    highPass2.reset (mask);
    stage1.reset (mask);
    stage2.reset (mask);
    stage3.reset (mask);
    stage4.reset (mask);
}

void DiodeFilter::applyControls (const FilterControls& c)
{
    const poly_float r = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    // The cube keeps the lower half of the control gentle: 0.5 gives 2.74, 1 gives 17. The drive
    // gain below reads this target, so it must be set first.
    targets[kResonanceCoefficient] = 16.3f * r * r * r + 0.7f;
    targets[kDriveGain] = (0.5f * targets[kResonanceCoefficient] + 1.0f) * c.drive;
    targets[kPostMultiply] = 1.0f / poly_float::sqrt (c.drive);
    const poly_float b = 0.5f * c.blend;
    if (c.style == 0)
    {
        // Style 0 fixes the high-pass at half of g and fades it in with the square of the blend.
        // Other styles keep it fully in and sweep the ratio from 1/512 at blend 0 to 1/2 at blend
        // 2.
        targets[kHighPassAmount] = b * b;
        targets[kHighPassRatio] = fastPow2 (-1.0f);
    }
    else
    {
        targets[kHighPassAmount] = 1.0f;
        targets[kHighPassRatio] = fastPow2 (8.0f * b - 9.0f);
    }
}

void DiodeFilter::process (int n)
{
    if (n <= 0)
        return;
    beginBlock (n);
    const float fs = (float) getSampleRate();
    CutoffCoefficient coefficient;
    coefficient.begin (controls, getSampleRate(), 1.0f);
    const poly_float g20 = ladderTangentTable().lookup (poly_float (20.0f / fs));
    const poly_float* audio = inputBuffer (kFilterAudio);
    const int step = audioStep();
    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
    {
        const poly_float g = coefficient.at (controls, i);
        stepRamps();
        const poly_float x = audioAt (audio, step, i);
        const poly_float h = g * ramp[kHighPassRatio];
        const poly_float h2 = h * h;
        // Solves the two-pole high-pass with unit band feedback for this sample, before its two
        // stages tick.
        const poly_float v = (x - (highPass1.state * (2.0f * h - h2 - 1.0f) + highPass2.state * (1.0f - h))) / (h2 - h + 1.0f);
        highPass1.tick (v, h);
        highPass2.tick (highPass1.current, h);
        const poly_float hp = highPass2.current + v - 2.0f * highPass1.current;
        const poly_float m = x + (hp - x) * ramp[kHighPassAmount];
        const poly_float u = 0.5f * (m * ramp[kDriveGain] - ramp[kResonanceCoefficient] * stage4.satState);
        // The diode stages load each other, so the first three also take the state of the stage
        // after them. That state is from the previous sample, since the later stage has not ticked
        // yet.
        const poly_float s = saturate (u) + stage2.satState;
        dcBlock.tick (s, g20);
        // dcBlock follows the slow part of s at 20 Hz, and subtracting it keeps an offset from
        // building up in the ladder.
        stage1.tick (s - dcBlock.current, g);
        stage2.tick (0.5f * (stage1.current + stage3.satState), g);
        stage3.tick (0.5f * (stage2.current + stage4.satState), g);
        stage4.tick (stage3.current, g);
        out[i] = stage4.current * ramp[kPostMultiply];
    }
    // The bad lanes are found before silenceNonFinite runs, because dcBlock needs the same mask.
    const poly_lane_mask bad = nonFiniteLanes (out, n);
    if (bad.any())
    {
        // The blocker is not part of a voice reset; here it must restart too.
        dcBlock.reset (bad);
        silenceNonFinite (out, n);
    }
}
} // namespace brvl_lumaro::rozoz
