/*
 * Turns control inputs into the numbers a voice filter needs for one block. beginBlock reads them,
 * has the model set its targets through applyControls, and lays a straight ramp from the old
 * targets to the new, which stepRamps advances. Targets outlive the block, so they are also the
 * next ramp's start. silenceNonFinite takes the rendered block and clears the lanes that broke.
 */
#include "hosted/lumaro/engine/FilterCore.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
// Note 69 gives 8.175799 * 2^5.75, about 440 Hz.
poly_float midiNoteToFrequency (poly_float note)
{
    poly_float f;
    for (int l = 0; l < 4; ++l)
        f.set (l, 8.175799f * std::pow (2.0f, note[l] * 100.0f / 1200.0f));
    return f;
}

ModeMix modeMix (int style, poly_float d)
{
    switch (style)
    {
        case 2: return { poly_float::min (1.0f - d, 1.0f), 0.0f, poly_float::min (1.0f + d, 1.0f) };
        case 3: return { 0.5f + 0.5f * d, 0.0f, 1.0f };
        case 4:
        {
            const poly_float a = poly_float::min (1.0f - d, 1.0f);
            // Low, band and high come to 0, 1.41, 0 at d = -1, to 0.71, 1.41, 0.71 at 0 and to 1,
            // 0, 1 at 1.
            const poly_float q = poly_float::sqrt (0.5f + 0.5f * (1.0f - a) * (1.0f - a));
            const poly_float m = poly_float::min (d, 0.0f);
            return { q * (1.0f + m), 2.0f * q * (1.0f + m - d), q * (1.0f + m) };
        }
        default:
            return { poly_float::max (-d, 0.0f), poly_float::sqrt (poly_float::max (1.0f - d * d, 0.0f)), poly_float::max (d, 0.0f) };
    }
}

poly_float onePoleCoefficient (poly_float frequency, float sampleRate)
{
    poly_float g;
    for (int l = 0; l < 4; ++l)
    {
        const float w = (float) M_PI * frequency[l] / sampleRate;
        // For positive frequencies w / (w + 1) stays below 1, so the tangent never reaches its
        // pole at pi / 2.
        g.set (l, std::tan (w / (w + 1.0f)));
    }
    return g;
}

FilterControls::FilterControls()
{
    // The tables must exist before the first block.
    ladderTangentTable();
    svfTangentTable();
}

void FilterControls::read (const Processor& p, int n)
{
    numSamples = std::max (1, n);
    const Output* cut = p.source (kFilterCutoff);
    cutoffBuffer = cut->buffer;
    // Compares with numSamples, which must be set first.
    cutoffStep = cut->bufferSize >= numSamples ? 1 : 0;
    cutoff = cutoffBuffer[0];
    const poly_float r = p.inputValue (kFilterResonance);
    resonance = select (poly_lane_mask::notEqual (r, r), 0.0f, r);
    const poly_float d = poly_float::clamp (p.inputValue (kFilterDrive), 0.0f, 36.0f);
    // Decibels to gain: 6 gives about 2, the top value 36 about 63.
    drive = fastPow2 (d * 0.1660964f);
    driveAmount = d * 0.027777778f;
    gain = p.inputValue (kFilterGain);
    style = toClampedInt (p.inputValue (kFilterStyle)[0]);
    blend = poly_float::clamp (p.inputValue (kFilterBlend), 0.0f, 2.0f);
    formantX = p.inputValue (kFilterFormantX);
    formantY = p.inputValue (kFilterFormantY);
    transpose = p.inputValue (kFilterTranspose);
}

void CutoffCoefficient::begin (const FilterControls& c, int sampleRate, float lim, const TangentTable& tbl)
{
    // A NaN or wild cutoff note lands at the bottom of the range; the
    // coefficient stays finite.
    lastNote = poly_float::clamp (c.lastCutoff(), -300.0f, 300.0f);
    // The base belongs to the block's last note; at() scales it by each sample's distance from
    // that note.
    base = midiNoteToFrequency (lastNote) / (float) std::max (1, sampleRate);
    limit = lim;
    table = &tbl;
}

RampedFilter::RampedFilter (int count, int hardCount)
    : Processor (kNumFilterInputs, 1), numTargets (count), numHardResetTargets (hardCount)
{
}

void RampedFilter::resetAll()
{
    reset (poly_lane_mask::all());
    for (int t = 0; t < numHardResetTargets; ++t)
        targets[t] = 0.0f;
}

poly_lane_mask RampedFilter::beginBlock (int n)
{
    // Must precede applyControls, which may overwrite the targets the ramp starts from.
    for (int t = 0; t < numTargets; ++t)
        ramp[t] = targets[t];
    controls.read (*this, n);
    applyControls (controls);
    const poly_lane_mask mask = resetLanes (source (kFilterReset));
    if (mask.any())
    {
        reset (mask);
        // Restarted lanes begin on their new targets instead of gliding from the previous voice's.
        for (int t = 0; t < numTargets; ++t)
            ramp[t] = select (mask, targets[t], ramp[t]);
    }
    const float inv = 1.0f / (float) controls.numSamples;
    for (int t = 0; t < numTargets; ++t)
        rampDelta[t] = (targets[t] - ramp[t]) * inv;
    return mask;
}

poly_lane_mask nonFiniteLanes (const poly_float* samples, int n)
{
    poly_lane_mask bad;
    for (int i = 0; i < n; ++i)
    {
        // Finite samples give 0; infinity and NaN give NaN, which differs from itself.
        const poly_float d = samples[i] - samples[i];
        bad |= poly_lane_mask::notEqual (d, d);
    }
    return bad;
}

void RampedFilter::silenceNonFinite (poly_float* out, int n)
{
    const poly_lane_mask bad = nonFiniteLanes (out, n);
    if (! bad.any())
        return;
    for (int i = 0; i < n; ++i)
        out[i] = select (bad, 0.0f, out[i]);
    reset (bad);
}
} // namespace brvl_lumaro::rozoz
