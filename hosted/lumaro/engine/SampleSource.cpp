/*
 * Renders one block of the shared recording in four lanes: lanes 0 and 1 belong to one voice, 2
 * and 3 to the other, and odd lanes read the right channel of a stereo recording. A block pins the
 * recording, works out pan and pitch, restarts triggered lanes, picks a resampled level per lane,
 * then interpolates and advances sample by sample. Playhead, direction, pan and increment carry
 * over, so changes ramp from where the last block ended.
 */
#include "hosted/lumaro/engine/SampleSource.h"

#include "hosted/lumaro/engine/FilterCore.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// The transposition quantised to the allowed semitones of the mask.
float quantize (float x, int mask)
{
    // Floor rather than truncation keeps s from going negative: x = -1 gives octave -12 and s =
    // 11.
    const float octave = 12.0f * std::floor (x / 12.0f);
    const float s = x - octave;
    int best = -1;
    float bestDistance = 1.0e9f;
    // Step 12 is the next octave's root and shares bit 0, so with only that bit set, 11 goes up to
    // 12 instead of down to 0.
    for (int j = 0; j <= 12; ++j)
    {
        if (! (mask & (1 << (j % 12))))
            continue;
        const float d = std::abs (s - (float) j);
        // Strictly nearer, so a tie keeps the lower semitone.
        if (d < bestDistance)
            bestDistance = d, best = j;
    }
    // A mask with none of its low twelve bits set leaves the pitch unquantised.
    return octave + (best < 0 ? s : (float) best);
}

// Gives v[1] at t = 0 and v[2] at t = 1; the outer two samples only shape the curve between them.
float catmullRom (const float* v, float t)
{
    const float t2 = t * t, t3 = t2 * t;
    return (-0.5f * t3 + t2 - 0.5f * t) * v[0] + (1.5f * t3 - 2.5f * t2 + 1.0f) * v[1]
           + (-1.5f * t3 + 2.0f * t2 + 0.5f * t) * v[2] + (0.5f * t3 - 0.5f * t2) * v[3];
}
} // namespace

SampleSource::SampleSource()
    : Processor (kNumInputs, kNumOutputs), sample (std::make_shared<Sample>()), position (std::make_shared<cr::Output>())
{
}

// Copies share the recording and the position output, so the copy processed last is the one whose
// position shows.
SampleSource::SampleSource (const SampleSource& other)
    : Processor (other), sample (other.sample), position (other.position), random (other.random), panGain (other.panGain),
      increment (other.increment), lastQuantizeMask (other.lastQuantizeMask), lastQuantized (other.lastQuantized)
{
    std::copy (other.positionIndex, other.positionIndex + 4, positionIndex);
    std::copy (other.fraction, other.fraction + 4, fraction);
    std::copy (other.backwards, other.backwards + 4, backwards);
}

void SampleSource::process (int n)
{
    if (n <= 0)
        return;
    // One pinned block serves the whole call; a return added between here and the unpin would
    // leave it pinned.
    const Sample::SampleData* data = sample->pinForAudio();
    const Output* resetSource = source (kReset);
    const poly_lane_mask reset = resetLanes (resetSource);
    const float rate = (float) std::max (1, getSampleRate());

    // Pan: the equal-power pair of the parabolic sine, ramped over the block.
    const poly_float pan = poly_float::clamp (inputValue (kPan), -1.0f, 1.0f);
    const poly_float newPan = 1.4142135f * parabolicSine (0.375f + 0.125f * pan * stereoSplit());
    // A restarted lane takes its new pan at once instead of sliding from the previous note's.
    const poly_float panStart = select (reset, newPan, panGain);
    panGain = newPan;

    // Pitch.
    const poly_float note = poly_float::clamp (inputValue (kNote), -1000.0f, 1000.0f);
    poly_float keytrack = inputValue (kKeytrack)[0] != 0.0f ? note - 60.0f : poly_float (0.0f);
    const poly_float transpose = poly_float::clamp (inputValue (kTranspose), -1000.0f, 1000.0f);
    // The mask is the input as an integer (NaN reads 0), whatever its range.
    const int mask = toClampedInt (inputValue (kTransposeQuantize)[0]);
    poly_float transposition = transpose + keytrack;
    poly_float previousIncrement = increment;
    if (mask != 0)
    {
        // Below 4096 only the transposition is quantised and the keytracking is added afterwards;
        // from 4096 up their sum is quantised, and keytrack is zeroed so that it does not count
        // twice.
        const poly_float x = mask < 4096 ? transpose : transpose + keytrack;
        if (mask >= 4096)
            keytrack = 0.0f;
        poly_float quantized;
        for (int l = 0; l < 4; ++l)
            quantized.set (l, quantize (x[l], mask));
        // A quantised step must sound as a jump, not a glide, so the ramp's start moves by the
        // same interval: from 0 to 12 semitones it doubles. After a block without quantising,
        // lastQuantized is stale and is not used.
        if (lastQuantizeMask != 0)
            for (int l = 0; l < 4; ++l)
                previousIncrement.set (l, previousIncrement[l] * std::exp2 ((quantized[l] - lastQuantized[l]) / 12.0f));
        lastQuantized = quantized;
        transposition = keytrack + quantized;
    }
    lastQuantizeMask = mask;
    const poly_float semitones = poly_float::clamp (inputValue (kTune) + transposition, -96.0f, 96.0f);
    poly_float newIncrement;
    // The factor 2 is there because positions count at twice the recording's rate: at equal rates
    // and 0 semitones the increment is 2, an octave up it is 4.
    for (int l = 0; l < 4; ++l)
        newIncrement.set (l, (float) data->sample_rate / rate * std::exp2 (semitones[l] / 12.0f) * 2.0f);
    const poly_float incrementStart = select (reset, newIncrement, previousIncrement);
    increment = newIncrement;

    const int length = data->length;
    const int total = 2 * length; // positions count in samples of level 0
    const bool loop = inputValue (kLoop)[0] != 0.0f;
    const bool bounce = inputValue (kBounce)[0] != 0.0f;
    const bool randomStart = inputValue (kRandomPhase)[0] != 0.0f;

    if (reset.any())
    {
        // Voice B draws first, then voice A.
        const float drawB = randomStart ? random.next() : 0.0f;
        const float drawA = randomStart ? random.next() : 0.0f;
        for (int l = 0; l < 4; ++l)
        {
            if (! reset.lane (l))
                continue;
            backwards[l] = false;
            // The start is set back so that the lane arrives at it on the trigger sample: offset
            // 10 with increment 2 begins at -20.
            const double start = (double) (l < 2 ? drawA : drawB) * total
                                 - (double) newIncrement[l] * resetSource->triggerOffset[l];
            const double whole = std::floor (start);
            // Floor keeps the fraction non-negative for starts before zero: -2.25 becomes index -3
            // and fraction 0.75.
            positionIndex[l] = (int) std::clamp (whole, (double) -total, (double) total);
            fraction[l] = (float) (start - whole);
        }
    }

    const float* buffers[4];
    int bufferLength[4];
    float scale[4];
    for (int l = 0; l < 4; ++l)
    {
        // Each doubling of the increment moves one level up: 1 reads level 0, 2 reads level 1 and
        // 5.9 reads level 2. Up to the last level, a lane thus steps less than two of its level's
        // samples at a time.
        const int whole = toIndex (newIncrement[l], 1, 1 << 30);
        int lvl = 0;
        while ((2 << lvl) <= whole)
            ++lvl;
        lvl = std::min (lvl, data->numLevels() - 1);
        levelRead[l] = lvl;
        const bool right = (l & 1) && data->stereo;
        // Only a plain loop runs from the end into the start; a bounce turns round there, so it
        // reads the one-shot form even when looping.
        const auto& list = loop && ! bounce ? (right ? data->right_loop_levels : data->left_loop_levels)
                                            : (right ? data->right_levels : data->left_levels);
        buffers[l] = list[(size_t) lvl].data();
        bufferLength[l] = (int) list[(size_t) lvl].size();
        scale[l] = std::ldexp (1.0f, -lvl);
    }

    poly_float* raw = outputBuffer (kRaw);
    poly_float* levelled = outputBuffer (kLevelled);
    const Output* levelSource = source (kLevel);
    // A level buffer shorter than the block is read as one constant value.
    const int levelStep = levelSource->bufferSize >= n ? 1 : 0;
    const float inv = 1.0f / (float) n;
    const poly_float incrementDelta = (newIncrement - incrementStart) * inv;
    const poly_float panDelta = (newPan - panStart) * inv;
    poly_float inc = incrementStart, gain = panStart;
    for (int j = 0; j < n; ++j)
    {
        inc += incrementDelta;
        gain += panDelta;
        poly_float out;
        for (int l = 0; l < 4; ++l)
        {
            const int a = positionIndex[l];
            // Before its start a lane has a negative index and reads from 0; those samples are
            // muted after the loop.
            const float d = (float) (backwards[l] ? std::max (total - a, 0) : std::max (a, 0)) * scale[l];
            const float whole = std::floor (d);
            // Leaves room for the four samples the interpolation reads.
            const int i = std::clamp ((int) whole, 0, bufferLength[l] - 4);
            // Scaling down moves part of the index into the fraction: index 5 with fraction 0.5 on
            // level 1 is 2.75, so whole is 2 and f is 0.25 + 0.5.
            float f = fraction[l] * scale[l] + (d - whole);
            if (backwards[l])
                f = 1.0f - f;
            // A finished one-shot is silent (the end position would otherwise
            // hold the recording's last samples as a constant).
            out.set (l, ! backwards[l] && a >= total ? 0.0f : catmullRom (buffers[l] + i, f));

            // The index counts upwards in both directions; a backwards lane is mirrored only where
            // it is read.
            const double advanced = (double) fraction[l] + (double) inc[l];
            const double k = std::floor (advanced);
            const long long next = (long long) a + (long long) k;
            if (next < total)
            {
                fraction[l] = (float) (advanced - k);
                positionIndex[l] = (int) next;
            }
            else
            {
                fraction[l] = 0.0f;
                if (loop && (! bounce || backwards[l]))
                {
                    // The overshoot carries into the next pass, 103 of 100 becoming 3, and the
                    // modulo holds even when one step exceeds the whole length.
                    positionIndex[l] = (int) ((next - total) % total);
                    backwards[l] = false;
                }
                else if (bounce && ! backwards[l])
                {
                    // Without loop, the way back is the last pass: at its end the lane parks at
                    // total.
                    positionIndex[l] = (int) ((next - total) % total);
                    backwards[l] = true;
                }
                else
                    positionIndex[l] = total;
            }
        }
        raw[j] = out;
    }

    // Done before the level stage, so both outputs are silent ahead of the trigger.
    if (reset.any())
        for (int l = 0; l < 4; ++l)
            if (reset.lane (l))
                for (int j = 0; j < std::min (n, std::max (0, resetSource->triggerOffset[l])); ++j)
                    raw[j].set (l, 0.0f);

    // The loop above has already run gain to its end value, so the ramp starts over.
    gain = panStart;
    for (int j = 0; j < n; ++j)
    {
        gain += panDelta;
        // Level acts squared: 0.5 gives a gain of 0.25, and the upper limit gives 2.
        const poly_float level = poly_float::clamp (levelSource->buffer[j * levelStep], 0.0f, 1.4142135f);
        levelled[j] = level * level * gain * raw[j];
    }

    // The factor 0.9 keeps the position from reaching the next whole number, so the integer part
    // always yields the tag: tag 3 halfway through reads 4.45.
    poly_float where;
    for (int l = 0; l < 4; ++l)
    {
        const int q = backwards[l] ? total - positionIndex[l] : positionIndex[l];
        const int tag = toRoundedIndex (inputValue (kVoiceTag)[l], -(1 << 30), 1 << 30) & 15;
        where.set (l, (float) tag + 1.0f + 0.9f * (float) std::clamp (q, 0, total) / (float) total);
    }
    position->buffer[0] = where;
    sample->unpinForAudio();
}
} // namespace brvl_lumaro::rozoz
