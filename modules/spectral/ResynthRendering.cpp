/*
 * Turns an analysed sound into output for one voice, a block at a time, along one of two paths: a
 * bank of sine oscillators with filtered noise bands, or a phase vocoder that overlap-adds inverse
 * transforms. renderNextBlock picks the path; both move the play position with
 * advanceVoicePosition and shape the level with toneWeight. What must last from block to block
 * (oscillator slots, filter states, phases, overlap-add tails) lives in the voice, while the
 * renderer holds scratch buffers that the next voice overwrites. Both prepare calls must come
 * before rendering, since the render code relies on buffers of full size.
 */
#include "modules/spectral/ResynthRendering.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Picks the four-lane loops in renderPartialsBlock; elsewhere scalar loops do the same
 // arithmetic.
 #define BRIMVALE_RESYNTH_SSE2 1
#endif

namespace brimvale::spectral
{
namespace
{
constexpr float twoPi = 6.2831855f;

// Computed in double, so that the wrap adds little error to phases of many turns. The result lies
// in -pi..pi.
float remainderTwoPi (float x) noexcept { return (float) std::remainder ((double) x, 6.283185307179586); }

// A slot is a run of floats: [0] the bits of the partial's int index, [1] [2] the phase as cosine
// and sine, [3] [4] the rotation per sample, [5] the amplitude reached at the block's end, [6] [7]
// the left and right gains. The index is copied by bytes because its bits are not meant as a float
// value.
int slotPartial (const float* slot) noexcept
{
    int v;
    std::memcpy (&v, slot, sizeof v);
    return v;
}

void setSlotPartial (float* slot, int partial) noexcept { std::memcpy (slot, &partial, sizeof partial); }
} // namespace

// The frequency must be above 0 for the power and the logarithms; the callers here pass 5 Hz, 10
// Hz or 1 Hz at the least.
float toneWeight (float f, const ResynthPlayParams& p) noexcept
{
    float w = 1.0f;
    // Tilt is in dB per octave around 1 kHz: with a tilt of 3, 2000 Hz gets 2^(3 / 6.0206) = 1.41,
    // which is +3 dB, and 500 Hz gets -3 dB.
    if (p.tilt != 0.0f)
        w *= std::pow (f / 1000.0f, p.tilt / 6.0206f);
    // The cut is a straight line over log frequency that reaches 0 a third of an octave below the
    // corner: for a corner of 100 Hz, 90 Hz keeps about 0.54 and 79.4 Hz nothing. A corner of 20.5
    // Hz or lower counts as off.
    if (p.lowCut > 20.5f && f < p.lowCut)
        w *= std::max (0.0f, 1.0f - 3.0f * std::log2 (p.lowCut / f));
    // The mirror image above the corner: with 1000 Hz the weight reaches 0 at about 1260 Hz.
    if (p.highCut < 19990.0f && f > p.highCut)
        w *= std::max (0.0f, 1.0f - 3.0f * std::log2 (f / p.highCut));
    return w;
}

// Position, amount, start and end share one unit, which the caller chooses: seconds for partials,
// frames for bins.
double advanceVoicePosition (ResynthVoice& v, double amount, double start, double end, const ResynthPlayParams& p) noexcept
{
    // Freeze comes before the finished test and ignores the amount, so the position follows the
    // parameter directly: 0.5 between 2 and 6 gives 4. It leaves the finished flag as it is, and
    // playing goes on from here once freeze ends.
    if (p.freeze)
        return v.position = start + juce::jlimit (0.0, 1.0, (double) p.position) * std::max (end - start, 1e-9);
    if (v.finished)
        return v.position;
    const double span = end - start;
    switch (p.loopMode)
    {
        case ResynthPlayParams::loop:
        {
            double x = v.position + amount;
            if (span > 0.0)
            {
                // fmod keeps the sign of its first argument, so backward play needs the span
                // added. With start 2, end 6 and x at 1, the remainder is -1, then 3, and the
                // position becomes 5.
                x = std::fmod (x - start, span);
                if (x < 0.0)
                    x += span;
                x += start;
            }
            else
                x = start;
            return v.position = x;
        }
        case ResynthPlayParams::pingPong:
        {
            double x = v.position + v.direction * amount;
            // Each round reflects at the top and then at the bottom.
            for (int i = 0; i < 4 && (x > end || x < start); ++i)
            {
                // With a range of 0 to 10, an x of 25 reflects to -5 at the top and to 5 at the
                // bottom in the same round; the direction flips twice and ends up as it was.
                if (x > end)
                {
                    v.direction = -v.direction;
                    x = 2.0 * end - x;
                }
                if (x < start)
                {
                    v.direction = -v.direction;
                    x = 2.0 * start - x;
                }
            }
            // A step of many spans may still be outside after four rounds, so the result is
            // limited. The upper bound is never below start, which keeps the limits in order.
            return v.position = juce::jlimit (start, std::max (start, end), x);
        }
        default:
        {
            const double x = v.position + amount;
            // One pass: leaving at either end stops the voice, since speed may be negative. The
            // flag then holds the position until start clears it, apart from freeze.
            if (x > end || x < start)
            {
                v.finished = true;
                return v.position = x > end ? end : start;
            }
            return v.position = x;
        }
    }
}

//==============================================================================
void ResynthVoice::prepare (int maxLog2)
{
    // Sized for the largest transform at a hop of a quarter of it; renderBinsBlock refuses a hop
    // that the output buffers cannot hold.
    const int n = 1 << maxLog2, hop = n / 4;
    slots.assign ((size_t) (maxOscillators + 16) * slotFloats, 0.0f);
    nextSlots.assign (slots.size(), 0.0f);
    outputLeft.assign ((size_t) std::max (hop, partialsBlock), 0.0f);
    outputRight.assign (outputLeft.size(), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        phaseAccumulator[c].assign ((size_t) n / 2 + 1, 0.0f);
        // The extra hop holds the zeros that move in when the buffer is shifted along by one hop.
        overlapAdd[c].assign ((size_t) (n + hop), 0.0f);
    }
    slotCount = 0;
}

// Slots, noise levels and filter states are not reset, so oscillators that still sound go on into
// the new note: one whose partial is played again ramps on from its last amplitude, the others
// fade out.
void ResynthVoice::start (uint32_t voiceSeed, const ResynthModel* model, const ResynthPlayParams& p)
{
    finished = false;
    direction = 1;
    blockIndex = 1 << 30;
    blockSize = 0;
    started.store (false, std::memory_order_release);
    // A frame number far below any real one, so that no frame looks like the successor of the
    // last.
    lastSyncFrame = -1000000;
    lastFrame.store (-1000000, std::memory_order_release);
    for (auto& acc : overlapAdd)
        std::fill (acc.begin(), acc.end(), 0.0f);
    seed = voiceSeed;
    if (model == nullptr)
        return;
    const double s = juce::jlimit (0.0f, 1.0f, p.start) * model->durationSeconds;
    const double e = juce::jlimit (0.0f, 1.0f, p.end) * model->durationSeconds;
    // Start and end may come in either order; backward play begins at the later one.
    const double t = p.speed < 0.0f ? std::max (s, e) : std::min (s, e);
    // The bins path counts in frames and begins on a whole one, because stored phases are used
    // only there (see sync in synthesiseBinsFrame). At a hop of 1024 and 48000 Hz, 0.5 s is 23.44
    // frames and becomes 23.
    if (model->isBins && model->bins != nullptr)
        startPosition = position = (double) std::lround (t / ((double) model->bins->hopSize / model->bins->sampleRate));
    else
        position = t;
}

//==============================================================================
void ResynthRenderer::prepare()
{
    // The table is indexed by log2 size less the smallest one. Transforms that exist are kept, so
    // calling prepare again is cheap.
    for (int o = minLog2Fft; o <= maxLog2Fft; ++o)
        if (ffts[o - minLog2Fft] == nullptr)
            ffts[o - minLog2Fft] = std::make_unique<RealFft> (o);
    // The merge loop stops at maxMerged entries, so its push_back does not allocate while
    // rendering.
    merged.reserve (maxMerged);
    // The 16 spare entries give room for rounding the oscillator count up to a multiple of eight.
    for (auto* v : { &oscRe, &oscIm, &oscCos, &oscSin, &oscAmp, &oscStep, &oscLeft, &oscRight })
        v->assign (ResynthVoice::maxOscillators + 16, 0.0f);
    targetFrequency.assign (maxMerged, 0.0f);
    targetAmplitude.assign (maxMerged, 0.0f);
    const int n = 1 << maxLog2Fft, nb = n / 2 + 1;
    // Reserved in full, so that the resize on a change of transform size stays within this memory.
    window.reserve ((size_t) n);
    for (auto* v : { &gain, &mag, &phase, &freq, &outMag, &outPhase })
        v->assign ((size_t) nb, 0.0f);
    timeSamples.assign ((size_t) n, 0.0f);
    peaks.reserve ((size_t) nb);
    spectrum.assign ((size_t) nb, {});
}

// Leaves v.blockSize samples in the voice's output buffers: one hop for bins, partialsBlock
// otherwise. A null model still takes the partials path, where oscillators left over from the last
// block fade to silence instead of stopping dead.
void ResynthRenderer::renderNextBlock (ResynthVoice& v, const ResynthModel* model, const ResynthPlayParams& p, float ratio) noexcept
{
    if (model != nullptr && model->isBins)
    {
        if (model->bins != nullptr)
            renderBinsBlock (v, *model, p, ratio);
        else
        {
            v.blockSize = ResynthVoice::partialsBlock;
            std::fill_n (v.outputLeft.begin(), v.blockSize, 0.0f);
            std::fill_n (v.outputRight.begin(), v.blockSize, 0.0f);
        }
        return;
    }
    renderPartialsBlock (v, model, p, ratio);
}

//==============================================================================
void ResynthRenderer::renderPartialsBlock (ResynthVoice& v, const ResynthModel* model, const ResynthPlayParams& p, float ratio) noexcept
{
    // One block runs in four steps: blend the two frames around the position, turn the blend into
    // target frequencies and amplitudes, match these with the running slots, then sum oscillators
    // and noise. Amplitudes ramp from the last block's targets to the new ones.
    constexpr int B = ResynthVoice::partialsBlock, S = ResynthVoice::slotFloats;
    const float fs = (float) p.sampleRate;
    v.blockSize = B;
    float* outL = v.outputLeft.data();
    float* outR = v.outputRight.data();
    std::fill_n (outL, B, 0.0f);
    std::fill_n (outR, B, 0.0f);

    const PartialModel* pm = model != nullptr && ! model->isBins ? model->partials.get() : nullptr;
    if (model != nullptr && (! v.hasModel || model->id != v.modelId))
    {
        // Partial 5 of the new model has nothing to do with partial 5 of the old one. The new
        // labels are negative and rise with i, so no target matches them, the slot list stays
        // sorted and the old oscillators fade out within this block.
        for (int i = 0; i < v.slotCount; ++i)
            setSlotPartial (&v.slots[(size_t) (i * S)], INT_MIN + i);
        v.modelId = model->id;
        v.hasModel = true;
    }

    // Frames around the play position.
    merged.clear();
    int frameA = 0, frameB = 0;
    float w = 0.0f;
    const bool haveFrames = pm != nullptr && pm->numFrames > 0;
    if (haveFrames)
    {
        const double duration = model->durationSeconds;
        const double s = juce::jlimit (0.0f, 1.0f, p.start), e = juce::jlimit (0.0f, 1.0f, p.end);
        const double startT = std::min (s, e) * duration;
        // The range is at least one hop long, so looping and freezing have a span to work with
        // even when start equals end.
        const double endT = std::max (std::max (s, e) * duration, startT + pm->hopSeconds);
        const double pos = advanceVoicePosition (v, p.speed * (double) B / p.sampleRate, startT, endT, p);
        v.playSeconds.store ((float) pos, std::memory_order_relaxed);
        // Once the voice has finished, the merged list stays empty, and the slot matching below
        // fades out what still sounds.
        if (! v.finished)
        {
            const double q = pos / pm->hopSeconds;
            // At 0.025 s with a hop of 0.01 s, q is 2.5: frames 2 and 3, each weighted by half.
            frameA = juce::jlimit (0, pm->numFrames - 1, (int) std::floor (q));
            frameB = std::min (frameA + 1, pm->numFrames - 1);
            w = juce::jlimit (0.0f, 1.0f, (float) (q - frameA));

            const auto* a = pm->points.data() + pm->frameStart[(size_t) frameA];
            const auto* aEnd = pm->points.data() + pm->frameStart[(size_t) frameA + 1];
            const auto* b = pm->points.data() + pm->frameStart[(size_t) frameB];
            const auto* bEnd = pm->points.data() + pm->frameStart[(size_t) frameB + 1];
            const bool same = frameA == frameB;
            // A merge of two lists sorted by partial index. The result is sorted too, which the
            // slot matching depends on.
            while ((a != aEnd || b != bEnd) && (int) merged.size() < maxMerged)
            {
                if (same)
                {
                    merged.push_back (*a++);
                    // On the last frame both lists are the same one; ending b here keeps its
                    // points from being taken twice, and they play at full amplitude.
                    b = bEnd;
                    continue;
                }
                if (b == bEnd || (a != aEnd && a->partial < b->partial))
                {
                    // A partial absent from the next frame fades with the weight, and one that is
                    // new there fades in the same way, so tracks begin and end without a step.
                    merged.push_back ({ a->partial, a->frequency, a->amplitude * (1.0f - w) });
                    ++a;
                }
                else if (a == aEnd || b->partial < a->partial)
                {
                    merged.push_back ({ b->partial, b->frequency, b->amplitude * w });
                    ++b;
                }
                else
                {
                    // In both frames: 440 Hz and 450 Hz at a weight of 0.25 give 442.5 Hz.
                    merged.push_back ({ a->partial, a->frequency + (b->frequency - a->frequency) * w,
                                        a->amplitude + (b->amplitude - a->amplitude) * w });
                    ++a;
                    ++b;
                }
            }
        }
    }

    // Oscillator targets.
    const int numPartials = pm != nullptr ? (int) pm->partials.size() : 0;
    const int numTargets = (int) merged.size();
    for (int i = 0; i < numTargets; ++i)
    {
        const auto& m = merged[(size_t) i];
        float amp = 0.0f, f = 5.0f;
        if (m.partial >= 0 && m.partial < numPartials)
        {
            const auto& partial = pm->partials[(size_t) m.partial];
            // A partial whose rank is past the limit stays in the list with amplitude 0, so a
            // sounding oscillator ramps down when the limit is lowered.
            amp = partial.rank < p.partials ? p.sines * m.amplitude : 0.0f;
            f = ratio * m.frequency;
            if (p.scatter > 0.0f)
                f *= std::exp2 ((2.0f * hashUnit (partial.seed ^ v.seed) - 1.0f) * p.scatter / 1200.0f);
            f += p.shiftHz;
            // A downward shift can push a partial below 5 Hz or even below 0. It is muted, and the
            // frequency is kept positive for toneWeight.
            if (f < 5.0f)
            {
                amp = 0.0f;
                f = 5.0f;
            }
            amp *= toneWeight (f, p);
            if (f > 0.44f * fs)
                amp *= std::max (0.0f, (0.48f * fs - f) / (0.04f * fs));
            // Written as a negated test so that an amplitude that is not a number also becomes 0.
            if (! (amp > 1e-7f))
                amp = 0.0f;
        }
        targetFrequency[(size_t) i] = f;
        targetAmplitude[(size_t) i] = amp;
    }

    // Slot matching: both lists rise by partial index.
    int count = 0, si = 0, ti = 0;
    const bool spreadChanged = p.spread != v.lastSpread;
    v.lastSpread = p.spread;
    // Appends one oscillator, both as a slot for the next block and as a column of the arrays the
    // bank runs on. Without newStep it keeps its old rotation, as a fading oscillator has no new
    // frequency.
    auto newOscillator = [&] (const float* oldSlot, int partial, float startAmp, float target, bool newStep, float f,
                              uint32_t partialSeed) {
        float* slot = &v.nextSlots[(size_t) (count * S)];
        setSlotPartial (slot, partial);
        if (oldSlot != nullptr)
        {
            // The phase carries over, so the sine continues smoothly even when its frequency
            // changes at the block's start.
            slot[1] = oldSlot[1];
            slot[2] = oldSlot[2];
            slot[3] = oldSlot[3];
            slot[4] = oldSlot[4];
            slot[6] = oldSlot[6];
            slot[7] = oldSlot[7];
        }
        else
        {
            // The start phase comes from the partial's seed alone: partials do not all begin
            // aligned in one peak, and a partial begins the same way each time.
            const float ph = twoPi * hashUnit (7u * partialSeed + 3u);
            slot[1] = std::cos (ph);
            slot[2] = std::sin (ph);
        }
        if (newStep)
        {
            const float step = twoPi * f / fs;
            slot[3] = std::cos (step);
            slot[4] = std::sin (step);
        }
        // The pan gains depend only on the partial and "spread".
        if (newStep && (oldSlot == nullptr || spreadChanged))
        {
            // Constant-power panning: u = 0 gives an angle of pi/4 and a gain of 1 on both sides,
            // u = -1 gives 1.414 left and 0 right. The squares add up to 2 throughout.
            const float u = juce::jlimit (-1.0f, 1.0f, (2.0f * hashUnit (partialSeed + 11u) - 1.0f) * p.spread);
            const float angle = (u + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
            slot[6] = juce::MathConstants<float>::sqrt2 * std::cos (angle);
            slot[7] = juce::MathConstants<float>::sqrt2 * std::sin (angle);
        }
        // Repeated rotation lets the length drift by rounding; bringing it back to 1 once per
        // block keeps the level steady.
        const float len2 = slot[1] * slot[1] + slot[2] * slot[2];
        if (len2 > 1e-12f)
        {
            const float inv = 1.0f / std::sqrt (len2);
            slot[1] *= inv;
            slot[2] *= inv;
        }
        // The next block reads this as its start amplitude, so the ramps join.
        slot[5] = target;
        oscRe[(size_t) count] = slot[1];
        oscIm[(size_t) count] = slot[2];
        oscCos[(size_t) count] = slot[3];
        oscSin[(size_t) count] = slot[4];
        oscAmp[(size_t) count] = startAmp;
        oscStep[(size_t) count] = (target - startAmp) / (float) B;
        oscLeft[(size_t) count] = slot[6];
        oscRight[(size_t) count] = slot[7];
        ++count;
    };
    // Both lists are walked once, the lower index first; INT_MAX stands for a list that has run
    // out. The walk ends at maxOscillators, and what it has not reached gets no oscillator.
    while ((si < v.slotCount || ti < numTargets) && count < ResynthVoice::maxOscillators)
    {
        const float* slot = si < v.slotCount ? &v.slots[(size_t) (si * S)] : nullptr;
        const int slotIndex = slot != nullptr ? slotPartial (slot) : INT_MAX;
        const int targetIndex = ti < numTargets ? merged[(size_t) ti].partial : INT_MAX;
        // A slot without a target gets one block to fade. After that its stored amplitude is 0 and
        // it is dropped here.
        if (slot != nullptr && slotIndex < targetIndex)
        {
            if (slot[5] > 0.0f) // gone: fade out on its old step
                newOscillator (slot, slotIndex, slot[5], 0.0f, false, 0.0f, 0);
            ++si;
        }
        else if (slot != nullptr && slotIndex == targetIndex)
        {
            const float target = targetAmplitude[(size_t) ti];
            // When both amplitudes are 0 the slot is given up. If the partial returns later, it
            // starts with a fresh phase.
            if (slot[5] > 0.0f || target > 0.0f)
                newOscillator (slot, slotIndex, slot[5], target, true, targetFrequency[(size_t) ti],
                               pm->partials[(size_t) slotIndex].seed);
            ++si;
            ++ti;
        }
        else
        {
            const float target = targetAmplitude[(size_t) ti];
            if (target > 0.0f)
                newOscillator (nullptr, targetIndex, 0.0f, target, true, targetFrequency[(size_t) ti],
                               pm->partials[(size_t) targetIndex].seed);
            ++ti;
        }
    }

    // The bank, four oscillators at a time, padded to a multiple of eight.
    const int padded = (count + 7) & ~7;
    // Padding lanes have amplitude and gains of 0, so they add nothing: 13 oscillators run as 16.
    for (int i = count; i < padded; ++i)
    {
        oscRe[(size_t) i] = 1.0f;
        oscIm[(size_t) i] = 0.0f;
        oscCos[(size_t) i] = 1.0f;
        oscSin[(size_t) i] = 0.0f;
        oscAmp[(size_t) i] = oscStep[(size_t) i] = oscLeft[(size_t) i] = oscRight[(size_t) i] = 0.0f;
    }
#if BRIMVALE_RESYNTH_SSE2
    __m128 accL[B], accR[B];
    for (int n = 0; n < B; ++n)
        accL[n] = accR[n] = _mm_setzero_ps();
    // Two groups of four per pass: the accumulators are read and written once
    // for eight oscillators.
    for (int g = 0; g < padded; g += 8)
    {
        __m128 re0 = _mm_loadu_ps (&oscRe[(size_t) g]), im0 = _mm_loadu_ps (&oscIm[(size_t) g]);
        __m128 re1 = _mm_loadu_ps (&oscRe[(size_t) g + 4]), im1 = _mm_loadu_ps (&oscIm[(size_t) g + 4]);
        const __m128 c0 = _mm_loadu_ps (&oscCos[(size_t) g]), s0 = _mm_loadu_ps (&oscSin[(size_t) g]);
        const __m128 c1 = _mm_loadu_ps (&oscCos[(size_t) g + 4]), s1 = _mm_loadu_ps (&oscSin[(size_t) g + 4]);
        __m128 amp0 = _mm_loadu_ps (&oscAmp[(size_t) g]), amp1 = _mm_loadu_ps (&oscAmp[(size_t) g + 4]);
        const __m128 d0 = _mm_loadu_ps (&oscStep[(size_t) g]), d1 = _mm_loadu_ps (&oscStep[(size_t) g + 4]);
        const __m128 gl0 = _mm_loadu_ps (&oscLeft[(size_t) g]), gr0 = _mm_loadu_ps (&oscRight[(size_t) g]);
        const __m128 gl1 = _mm_loadu_ps (&oscLeft[(size_t) g + 4]), gr1 = _mm_loadu_ps (&oscRight[(size_t) g + 4]);
        for (int n = 0; n < B; ++n)
        {
            // One complex multiplication turns the phase by a step. The new real part waits in its
            // own variable because the imaginary part still needs the old one.
            const __m128 nr0 = _mm_sub_ps (_mm_mul_ps (re0, c0), _mm_mul_ps (im0, s0));
            im0 = _mm_add_ps (_mm_mul_ps (re0, s0), _mm_mul_ps (im0, c0));
            re0 = nr0;
            const __m128 nr1 = _mm_sub_ps (_mm_mul_ps (re1, c1), _mm_mul_ps (im1, s1));
            im1 = _mm_add_ps (_mm_mul_ps (re1, s1), _mm_mul_ps (im1, c1));
            re1 = nr1;
            // The output is the imaginary part after the turn, a sine. The amplitude steps after
            // use, so the first sample has the start amplitude and the target falls on the next
            // block's first sample.
            const __m128 y0 = _mm_mul_ps (amp0, im0), y1 = _mm_mul_ps (amp1, im1);
            accL[n] = _mm_add_ps (accL[n], _mm_add_ps (_mm_mul_ps (y0, gl0), _mm_mul_ps (y1, gl1)));
            accR[n] = _mm_add_ps (accR[n], _mm_add_ps (_mm_mul_ps (y0, gr0), _mm_mul_ps (y1, gr1)));
            amp0 = _mm_add_ps (amp0, d0);
            amp1 = _mm_add_ps (amp1, d1);
        }
        _mm_storeu_ps (&oscRe[(size_t) g], re0);
        _mm_storeu_ps (&oscIm[(size_t) g], im0);
        _mm_storeu_ps (&oscRe[(size_t) g + 4], re1);
        _mm_storeu_ps (&oscIm[(size_t) g + 4], im1);
    }
    for (int n = 0; n < B; ++n)
    {
        alignas (16) float l[4], r[4];
        _mm_store_ps (l, accL[n]);
        _mm_store_ps (r, accR[n]);
        outL[n] += (l[0] + l[1]) + (l[2] + l[3]);
        outR[n] += (r[0] + r[1]) + (r[2] + r[3]);
    }
#else
    for (int i = 0; i < padded; ++i)
    {
        float re = oscRe[(size_t) i], im = oscIm[(size_t) i], amp = oscAmp[(size_t) i];
        for (int n = 0; n < B; ++n)
        {
            const float nr = re * oscCos[(size_t) i] - im * oscSin[(size_t) i];
            im = re * oscSin[(size_t) i] + im * oscCos[(size_t) i];
            re = nr;
            outL[n] += amp * im * oscLeft[(size_t) i];
            outR[n] += amp * im * oscRight[(size_t) i];
            amp += oscStep[(size_t) i];
        }
        oscRe[(size_t) i] = re;
        oscIm[(size_t) i] = im;
    }
#endif
    for (int i = 0; i < count; ++i)
    {
        // Only the phase changed in the bank; newOscillator has already stored the rest of the
        // slot.
        v.nextSlots[(size_t) (i * S + 1)] = oscRe[(size_t) i];
        v.nextSlots[(size_t) (i * S + 2)] = oscIm[(size_t) i];
    }
    // Swapping keeps both buffers allocated; the old slots become scratch for the next block.
    std::swap (v.slots, v.nextSlots);
    v.slotCount = count;

    // Noise bands.
    if (! haveFrames || ! (p.noise > 0.0f) || v.finished)
    {
        // With the levels at 0, noise that comes back ramps up from silence.
        std::fill (std::begin (v.noiseLevel), std::end (v.noiseLevel), 0.0f);
        return;
    }
    // Played bands gathered as structure of arrays, padded to groups of four
    // silent bands.
    alignas (16) float a1[numNoiseBands], a2[numNoiseBands], a3[numNoiseBands], gainNow[numNoiseBands],
        gainStep[numNoiseBands], s1[numNoiseBands], s2[numNoiseBands];
    int bandOf[numNoiseBands];
    int numBands = 0;
    const float* noiseA = pm->noise.data() + (size_t) frameA * numNoiseBands;
    const float* noiseB = pm->noise.data() + (size_t) frameB * numNoiseBands;
    const bool haveNoise = (int) pm->noise.size() >= pm->numFrames * numNoiseBands;
    for (int k = 0; k < numNoiseBands && haveNoise; ++k)
    {
        const float lo = pm->bandEdges[(size_t) k], hi = pm->bandEdges[(size_t) k + 1];
        // The centre is the geometric mean of the edges, and both centre and width follow the
        // pitch ratio: edges of 100 and 400 Hz at a ratio of 2 give 400 Hz and 600 Hz.
        const float fc = std::sqrt (lo * hi) * ratio, bw = (hi - lo) * ratio;
        float level = 0.0f;
        if (fc > 10.0f && fc < 0.44f * fs)
        {
            float E = noiseA[k] * (1.0f - w) + noiseB[k] * w;
            // A band-pass of this kind passes pi/2 times its width of white noise. Dividing by
            // that share of the spectrum makes the filtered noise come out at the wanted power:
            // 480 Hz wide at 48000 Hz is a share of about 0.031. The share is limited to 1.
            E = std::max (E, 0.0f) / std::min (bw * (juce::MathConstants<float>::pi / 2.0f) / (fs / 2.0f), 1.0f);
            level = std::sqrt (E) * p.noise * toneWeight (fc, p);
        }
        // A band that has just gone silent is run for one more block, so that it can ramp down.
        if (level > 0.0f || v.noiseLevel[k] > 0.0f)
        {
            // The limit keeps the tangent finite: a fading band may have been moved above 0.44 of
            // the rate by the pitch ratio.
            const float g = std::tan (juce::MathConstants<float>::pi * std::min (fc, 0.48f * fs) / fs);
            // Width over centre is the inverse of the filter's Q; the floor stops a narrow band
            // from ringing without end.
            const float damping = std::max (bw / std::max (fc, 1.0f), 0.02f);
            const int i = numBands++;
            a1[i] = 1.0f / (1.0f + g * (g + damping));
            a2[i] = g * a1[i];
            a3[i] = g * a2[i];
            // The band's output is level * damping * band: fold both into one ramp.
            gainNow[i] = v.noiseLevel[k] * damping;
            // 0.03125 is 1/32, so the ramp meets the level stored for the next block when a block
            // has 32 samples. Change it together with partialsBlock.
            gainStep[i] = (level - v.noiseLevel[k]) * 0.03125f * damping;
            s1[i] = v.noiseState[0][k];
            s2[i] = v.noiseState[1][k];
            bandOf[i] = k;
            v.noiseLevel[k] = level;
        }
        else
            v.noiseLevel[k] = 0.0f;
    }
    if (numBands == 0)
        return;
    // There are 24 bands, a multiple of four, so rounding up stays within the arrays: 5 bands run
    // as 8.
    const int groups = (numBands + 3) / 4;
    for (int i = numBands; i < groups * 4; ++i)
        a1[i] = a2[i] = a3[i] = gainNow[i] = gainStep[i] = s1[i] = s2[i] = 0.0f;
    for (int n = 0; n < B; ++n)
    {
        // A linear congruential generator on wrapping unsigned arithmetic, kept in the voice so
        // that the noise runs on across blocks. Its upper 24 bits are mapped to -1..1, and the
        // factor sqrt(3) gives a variance of 1, which the level computation assumes.
        v.noiseSeed = v.noiseSeed * 1664525u + 1013904223u;
        const float white = ((float) (v.noiseSeed >> 8) * (1.0f / 8388608.0f) - 1.0f) * 1.7320508f;
        float sum = 0.0f;
#if BRIMVALE_RESYNTH_SSE2
        const __m128 x = _mm_set1_ps (white), two = _mm_set1_ps (2.0f);
        __m128 total = _mm_setzero_ps();
        for (int gi = 0; gi < groups * 4; gi += 4)
        {
            const __m128 ss1 = _mm_load_ps (s1 + gi), ss2 = _mm_load_ps (s2 + gi);
            const __m128 ca1 = _mm_load_ps (a1 + gi), ca2 = _mm_load_ps (a2 + gi), ca3 = _mm_load_ps (a3 + gi);
            const __m128 diff = _mm_sub_ps (x, ss2);
            // One step of a trapezoidal state-variable filter. Both outputs must be formed from
            // the old states before these are replaced.
            const __m128 band = _mm_add_ps (_mm_mul_ps (ca1, ss1), _mm_mul_ps (ca2, diff));
            const __m128 low = _mm_add_ps (_mm_add_ps (ss2, _mm_mul_ps (ca2, ss1)), _mm_mul_ps (ca3, diff));
            _mm_store_ps (s1 + gi, _mm_sub_ps (_mm_mul_ps (two, band), ss1));
            _mm_store_ps (s2 + gi, _mm_sub_ps (_mm_mul_ps (two, low), ss2));
            const __m128 gn = _mm_load_ps (gainNow + gi);
            total = _mm_add_ps (total, _mm_mul_ps (gn, band));
            _mm_store_ps (gainNow + gi, _mm_add_ps (gn, _mm_load_ps (gainStep + gi)));
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, total);
        sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
        for (int i = 0; i < numBands; ++i)
        {
            const float band = a1[i] * s1[i] + a2[i] * (white - s2[i]);
            const float low = s2[i] + a2[i] * s1[i] + a3[i] * (white - s2[i]);
            s1[i] = 2.0f * band - s1[i];
            s2[i] = 2.0f * low - s2[i];
            sum += gainNow[i] * band;
            gainNow[i] += gainStep[i];
        }
#endif
        // The noise is the same in both channels; "spread" acts on the oscillators only.
        outL[n] += sum;
        outR[n] += sum;
    }
    for (int i = 0; i < numBands; ++i)
    {
        // The filters ran packed together, so their states go back by band number.
        v.noiseState[0][bandOf[i]] = s1[i];
        v.noiseState[1][bandOf[i]] = s2[i];
    }
}

//==============================================================================
void ResynthRenderer::renderBinsBlock (ResynthVoice& v, const ResynthModel& model, const ResynthPlayParams& p, float ratio) noexcept
{
    // A call synthesises one new frame and gives out one hop, the part of the overlap-add buffer
    // that later frames no longer reach. Positions are in frames here.
    const BinModel& bm = *model.bins;
    const int n = bm.fftSize, hop = bm.hopSize, nb = bm.numBins;
    // Transforms exist only for the prepared range of sizes, and the output buffers must hold a
    // hop. A model outside these limits plays as silence.
    if (n > (1 << maxLog2Fft) || n < (1 << minLog2Fft) || (int) v.outputLeft.size() < hop)
    {
        v.blockSize = ResynthVoice::partialsBlock;
        std::fill_n (v.outputLeft.begin(), v.blockSize, 0.0f);
        std::fill_n (v.outputRight.begin(), v.blockSize, 0.0f);
        return;
    }
    v.blockSize = hop;
    if (! v.hasModel || model.id != v.modelId)
    {
        v.modelId = model.id;
        v.hasModel = true;
        v.lastSyncFrame = -1000000;
        // With an equal transform size the phases and tails are kept, so the new model overlaps
        // into the old sound. With another size the tails no longer fit, and the voice starts
        // afresh from startPosition.
        if (n != v.fftSizeSeen)
        {
            v.fftSizeSeen = n;
            v.started.store (false, std::memory_order_release);
            v.lastFrame.store (-1000000, std::memory_order_release);
            for (auto& acc : v.overlapAdd)
                std::fill (acc.begin(), acc.end(), 0.0f);
        }
    }

    const double framePeriod = hop / bm.sampleRate;
    double start = juce::jlimit (0.0f, 1.0f, p.start) * model.durationSeconds / framePeriod;
    double end = juce::jlimit (0.0f, 1.0f, p.end) * model.durationSeconds / framePeriod;
    if (start > end)
        std::swap (start, end);
    // At least one frame long, so that a loop has a span.
    end = std::max (end, start + 1.0);

    if (windowSize != n)
    {
        window.resize ((size_t) n);
        // Dividing by n rather than n - 1 makes the window periodic, so that overlapped copies add
        // up evenly. It is rebuilt only when the size changes.
        for (int i = 0; i < n; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (twoPi * (float) i / (float) n);
        windowSize = n;
    }
    // The weight is taken at the bin's centre, with bin 0 raised to 1 Hz for the logarithms. Bin
    // 100 of a 4096 transform at 48000 Hz is 1171.9 Hz.
    for (int i = 0; i < nb; ++i)
        gain[(size_t) i] = toneWeight (std::max ((float) (bm.sampleRate * i / n), 1.0f), p);

    const double speed = p.speed;
    if (! v.started.load (std::memory_order_acquire))
    {
        // At a start, three earlier frames are laid down first, so that the first hop already has
        // the overlap of four frames instead of fading in. From position 0 at speed 1 the first of
        // them is at -1, where the pre-roll serves.
        v.position = v.startPosition;
        synthesiseBinsFrame (v, bm, p, ratio, v.position - speed, -3 * hop);
        synthesiseBinsFrame (v, bm, p, ratio, v.position, -2 * hop);
        advanceVoicePosition (v, speed, start, end, p);
        synthesiseBinsFrame (v, bm, p, ratio, v.position, -hop);
    }
    advanceVoicePosition (v, speed, start, end, p);
    synthesiseBinsFrame (v, bm, p, ratio, v.position, 0);
    // At a hop of a quarter transform, the middle of the newest frame lies two hops ahead of the
    // output, so the position heard is two steps back.
    v.playSeconds.store ((float) ((v.position - 2.0 * speed) * framePeriod), std::memory_order_relaxed);

    for (int c = 0; c < 2; ++c)
    {
        auto& acc = v.overlapAdd[c];
        float* out = c == 0 ? v.outputLeft.data() : v.outputRight.data();
        std::copy_n (acc.begin(), hop, out);
        // Moving towards the front, a forward copy is right although the ranges overlap.
        std::copy (acc.begin() + hop, acc.begin() + hop + n, acc.begin());
        std::fill (acc.begin() + n, acc.begin() + n + hop, 0.0f);
    }
}

// Adds the frame at position x to both overlap-add buffers, starting at offset, which is 0 or
// negative. Magnitudes are blended between two stored frames, while phases are either taken as
// stored (sync) or advanced from the last output phase, peak by peak.
void ResynthRenderer::synthesiseBinsFrame (ResynthVoice& v, const BinModel& bm, const ResynthPlayParams& p, float ratio,
                                           double x, int offset) noexcept
{
    const int n = bm.fftSize, hop = bm.hopSize, nb = bm.numBins;
    const int b = (int) std::floor (x);
    const BinFrame* A = nullptr;
    const BinFrame* Bf = nullptr;
    if (b == -1 && bm.numFrames > 0 && bm.preRoll != nullptr && bm.frames[0] != nullptr && ! bm.frames[0]->isEdited())
    {
        A = bm.preRoll.get();
        Bf = bm.frames[0].get();
    }
    else if (b >= 0 && b < bm.numFrames && ! v.finished)
    {
        A = bm.frames[(size_t) b].get();
        Bf = bm.frames[(size_t) std::min (b + 1, bm.numFrames - 1)].get();
    }
    if (A == nullptr || Bf == nullptr || v.finished)
    {
        // Nothing is added, so the tails of earlier frames ring out, and a later frame does not
        // count as continuing a sync run.
        v.lastSyncFrame = -1000000;
        return;
    }
    const float frac = (float) (x - b);
    const bool otherB = Bf != A;
    const bool started = v.started.load (std::memory_order_acquire);
    const int lastFrame = v.lastFrame.load (std::memory_order_acquire);
    // At normal speed and pitch on a whole frame, the stored phases can be used unchanged. This
    // begins only at a start or after a jump, and then goes on frame by frame. Coming from nearby
    // stretched or shifted play, the accumulated phases go on instead, as switching there would
    // make the phase jump.
    const bool sync = std::abs (p.speed - 1.0f) < 1e-6f && ! p.freeze && std::abs (ratio - 1.0f) < 1e-6f && frac < 1e-6f
                      && (b == v.lastSyncFrame + 1 || ! started || b < lastFrame || b > lastFrame + 2);
    v.lastSyncFrame = sync ? b : -1000000;
    v.lastFrame.store (b, std::memory_order_release);

    // The phase that one bin of frequency gains over a hop: pi/2 for a hop of 1024 and a size of
    // 4096.
    const float w = (float) hop * twoPi / (float) n;
    const bool editedA = A->isEdited();
    auto* fft = ffts[juce::roundToInt (std::log2 ((double) n)) - minLog2Fft].get();

    for (int c = 0; c < 2; ++c)
    {
        // A model with one channel feeds both sides.
        const int src = std::min (c, bm.numChannels - 1);
        const uint16_t* magA = A->magnitudes.data() + (size_t) src * nb;
        const uint16_t* magB = Bf->magnitudes.data() + (size_t) src * nb;
        const int16_t* phA = A->phases.data() + (size_t) src * nb;
        const int16_t* phB = Bf->phases.data() + (size_t) src * nb;
        float* acc = v.phaseAccumulator[c].data();
        float maxMag = 0.0f;
        for (int k = 0; k < nb; ++k)
        {
            float m = decodeMagnitude (magA[k]);
            if (frac > 0.0f)
                m += (decodeMagnitude (magB[k]) - m) * frac;
            mag[(size_t) k] = m;
            maxMag = std::max (maxMag, m);
            phase[(size_t) k] = decodePhase (phA[k]);
            if (editedA)
                freq[(size_t) k] = A->binFrequencies[(size_t) k];
            else
            {
                freq[(size_t) k] = (float) k;
                // The phase gained between the frames, less what the bin's centre would gain,
                // wrapped to -pi..pi, tells how far the content lies from the centre. With w =
                // pi/2, a remainder of 0.3 is 0.19 bins. A regenerated bin in the next frame has
                // no measured phase, so the centre stays.
                if (otherB && (! Bf->isEdited() || Bf->regenerated[(size_t) k] == 0))
                    freq[(size_t) k] = (float) k + remainderTwoPi (decodePhase (phB[k]) - phase[(size_t) k] - (float) k * w) / w;
            }
        }

        if (sync)
        {
            for (int k = 0; k < nb; ++k)
            {
                outMag[(size_t) k] = mag[(size_t) k] * gain[(size_t) k];
                outPhase[(size_t) k] = phase[(size_t) k];
            }
            if (editedA)
            {
                // Runs of regenerated bins get phases locked to their peaks.
                for (int k = 0; k < nb;)
                {
                    // Bins with a measured phase keep it; only runs of marked bins go through the
                    // peak search.
                    if (A->regenerated[(size_t) k] == 0)
                    {
                        ++k;
                        continue;
                    }
                    int runEnd = k;
                    while (runEnd + 1 < nb && A->regenerated[(size_t) runEnd + 1] != 0)
                        ++runEnd;
                    peaks.clear();
                    for (int j = k; j <= runEnd; ++j)
                    {
                        if (! (mag[(size_t) j] > 0.0f))
                            continue;
                        bool isPeak = true;
                        // A peak has no larger bin within two places. Neighbours outside the run
                        // are not compared, as their phases are not regenerated.
                        for (int d = -2; d <= 2 && isPeak; ++d)
                            if (d != 0 && j + d >= k && j + d <= runEnd && mag[(size_t) (j + d)] > mag[(size_t) j])
                                isPeak = false;
                        if (isPeak)
                            peaks.push_back (j);
                    }
                    int regionStart = k;
                    for (size_t pi = 0; pi < peaks.size(); ++pi)
                    {
                        const int pk = peaks[pi];
                        int regionEnd = runEnd;
                        if (pi + 1 < peaks.size())
                        {
                            regionEnd = pk;
                            for (int j = pk; j <= peaks[pi + 1]; ++j)
                                if (mag[(size_t) j] < mag[(size_t) regionEnd])
                                    regionEnd = j;
                        }
                        // The peak moves on from its last output phase by one hop at its own
                        // frequency. The bins around it keep their stored phase distance to it,
                        // which preserves the shape of the peak.
                        const float locked = freq[(size_t) pk] * w + acc[pk];
                        for (int j = regionStart; j <= regionEnd; ++j)
                            outPhase[(size_t) j] = phase[(size_t) j] - phase[(size_t) pk] + locked;
                        regionStart = regionEnd + 1;
                    }
                    k = runEnd + 1;
                }
            }
        }
        else
        {
            // Cleared first, because the shifted regions below compete for target bins by
            // magnitude.
            std::fill_n (outMag.begin(), nb, 0.0f);
            peaks.clear();
            // Bins 120 dB or more below the loudest one are not peaks. In a silent frame no bin
            // passes, and the output stays 0.
            const float floor = maxMag * 1e-6f;
            for (int j = 0; j < nb; ++j)
            {
                if (! (mag[(size_t) j] > floor))
                    continue;
                bool isPeak = true;
                for (int d = -2; d <= 2 && isPeak; ++d)
                    if (d != 0 && j + d >= 0 && j + d < nb && mag[(size_t) (j + d)] > mag[(size_t) j])
                        isPeak = false;
                if (isPeak)
                    peaks.push_back (j);
            }
            int regionStart = 0;
            for (size_t pi = 0; pi < peaks.size(); ++pi)
            {
                const int t = peaks[pi];
                int regionEnd = nb - 1;
                if (pi + 1 < peaks.size())
                {
                    // Regions meet at the lowest bin between two peaks: magnitudes 1, 5, 2, 1, 4
                    // have peaks at 1 and 4, so the first region ends at bin 3 and the next begins
                    // at 4.
                    regionEnd = t;
                    for (int j = t; j <= peaks[pi + 1]; ++j)
                        if (mag[(size_t) j] < mag[(size_t) regionEnd])
                            regionEnd = j;
                }
                // The region moves as a whole by T - t bins and is not stretched, so a peak keeps
                // its width: at a ratio of 1.5, bin 100 goes to 150. What rounding to a bin loses
                // is made up by the phase, which advances at the exact frequency.
                const int T = (int) std::nearbyint ((float) t * ratio);
                if (T > 0 && T < nb)
                {
                    const float F = ratio * freq[(size_t) t] * w + acc[T];
                    for (int j = regionStart; j <= regionEnd; ++j)
                    {
                        const int target = T + (j - t);
                        if (target <= 0 || target >= nb)
                            continue;
                        // The tone gain is that of the bin where the sound ends up, not where it
                        // came from.
                        const float m = mag[(size_t) j] * gain[(size_t) target];
                        // Shifting down makes regions overlap; the louder contribution takes the
                        // bin with its phase, and the two are not summed.
                        if (m > outMag[(size_t) target])
                        {
                            outMag[(size_t) target] = m;
                            outPhase[(size_t) target] = phase[(size_t) j] - phase[(size_t) t] + F;
                        }
                    }
                }
                regionStart = regionEnd + 1;
            }
            // Empty bins still advance at their centre frequency, so a peak that lands there later
            // continues from a running phase.
            for (int j = 0; j < nb; ++j)
                if (outMag[(size_t) j] == 0.0f)
                    outPhase[(size_t) j] = (float) j * w + acc[j];
        }

        for (int j = 0; j < nb; ++j)
        {
            // Stored after sync frames as well, so that stretched or shifted play can take over
            // from the phase last heard. Wrapping keeps the value small and its precision even.
            acc[j] = remainderTwoPi (outPhase[(size_t) j]);
            spectrum[(size_t) j] = { outMag[(size_t) j] * std::cos (acc[j]), outMag[(size_t) j] * std::sin (acc[j]) };
        }
        // The lowest and the highest bin of a real signal's spectrum have no imaginary part.
        spectrum[0].imag (0.0f);
        spectrum[(size_t) nb - 1].imag (0.0f);
        fft->inverse (spectrum.data(), timeSamples.data());
        ++inverseTransforms;
        auto& ola = v.overlapAdd[c];
        // Samples before the buffer's start belong to time already past and are skipped. A squared
        // Hann window overlapped at a quarter of its length sums to 1.5, so 2/3 restores the level
        // of frames that were analysed with the same window.
        for (int i = std::max (0, -offset); i < n; ++i)
            ola[(size_t) (offset + i)] += window[(size_t) i] * timeSamples[(size_t) i] * 0.6666667f;
    }
    // Set only once a frame has really been added; after an early return the next block tries the
    // start again.
    v.started.store (true, std::memory_order_release);
}
} // namespace brimvale::spectral
