/*
 * Stores recent samples in one ring per lane and runs a feedback delay on them in several styles.
 * For each block the delay works out start and end values for its gains, coefficients and period,
 * then picks a loop specialised for the style that ramps them while it reads, shapes and stores
 * samples. The end values stay in members as the next block's starts, so blocks must be processed
 * in order. A block with a non-finite result is silenced in the affected lanes and the delay
 * starts afresh.
 */
#include "hosted/lumaro/dsp/Delay.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
unsigned ringSizeFor (unsigned requested)
{
    // Sizes are powers of two because positions wrap with a mask of size - 1: a request of 1000
    // gives 1024, and 3 gives the minimum of 4.
    unsigned size = 4;
    while (size < requested && size < (1u << 30))
        size <<= 1;
    return size;
}

template <int N>
MemoryTemplate<N>::MemoryTemplate (unsigned requested) : size (ringSizeFor (requested)), bitmask (size - 1)
{
    for (int l = 0; l < N; ++l)
    {
        // Each lane gets twice the ring's length, so a four-sample read that starts at the last
        // slot can run on past the end without wrapping.
        owned[l] = brimvale::UntouchedZeros<float> (2 * (size_t) size);
        lanes[l] = owned[l].get();
    }
}

template <int N>
poly_float MemoryTemplate<N>::readInterpolated (poly_float period) const
{
    // The period is rounded to the nearest sample, so t lies between 0.5 and 1.5. A period of
    // 10.25 rounds to 10 with t = 0.75, and the read starts 12 slots behind the offset.
    const __m128i rounded = _mm_cvtps_epi32 (period.value);
    const poly_float t = poly_float (_mm_cvtepi32_ps (rounded)) - period + 1.0f;
    alignas (16) int32_t m[4];
    _mm_store_si128 ((__m128i*) m, rounded);
    poly_float rows[4];
    for (int l = 0; l < N; ++l)
    {
        const unsigned i = ((unsigned) offset - (unsigned) m[l] - 2u) & bitmask;
        rows[l] = poly_float (_mm_loadu_ps (lanes[l] + i));
    }
    // Each loaded row holds four successive samples of one lane. After the transpose each row
    // holds one time step across the lanes, so one set of weights serves them all.
    matrix mx (rows[0], rows[1], rows[2], rows[3]);
    mx.transpose();
    const poly_float t2 = t * t, t3 = t2 * t;
    // These are Catmull-Rom weights, which sum to 1. At t = 1 only the third sample counts, so a
    // whole-number period returns the stored sample unchanged.
    const poly_float w0 = t2 - 0.5f * t3 - 0.5f * t;
    const poly_float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const poly_float w2 = 2.0f * t2 + 0.5f * t - 1.5f * t3;
    const poly_float w3 = 0.5f * t3 - 0.5f * t2;
    return w0 * mx.row0 + w1 * mx.row1 + w2 * mx.row2 + w3 * mx.row3;
}

template <int N>
void MemoryTemplate<N>::clearMemory()
{
    for (int l = 0; l < N; ++l)
        owned[l].zero();
}

template <int N>
void MemoryTemplate<N>::clearRecent (poly_lane_mask mask, unsigned back)
{
    back = std::min (back, size - 1);
    // Three extra slots on each side cover the neighbours that an interpolated read touches.
    const unsigned start = ((unsigned) offset - back - 3u) & bitmask;
    const unsigned end = ((unsigned) offset + 3u) & bitmask;
    for (int l = 0; l < N; ++l)
    {
        if (! mask.lane (l))
            continue;
        float* a = lanes[l];
        // The range spans back + 7 slots. Once that reaches the ring size it would run into
        // itself, so the whole lane is zeroed instead.
        if (back + 7 >= size)
        {
            owned[l].zero();
            continue;
        }
        for (unsigned i = start;; i = (i + 1) & bitmask)
        {
            // Both copies of a slot are cleared, since a read near the end of the ring takes
            // samples from the second one.
            a[i] = 0.0f;
            a[i + size] = 0.0f;
            if (i == end)
                break;
        }
        a[size] = a[size + 1] = a[size + 2] = 0.0f;
    }
}

template class MemoryTemplate<2>;
template class MemoryTemplate<4>;

namespace
{
poly_float noteToHz (poly_float note) { return midiNoteToFrequency (poly_float::clamp (note, -300.0f, 300.0f)); }

poly_float bandCoefficient (poly_float hz, float sr)
{
    return onePoleCoefficient (poly_float::clamp (hz, 1.0f, 0.45351472f * sr), sr);
}

enum Ramp { kRampFeedback, kRampWet, kRampDry, kRampGain, kRampLow, kRampHigh, kNumRamps };
enum Path { kPathFiltered, kPathPingPong, kPathMidPingPong, kPathDamped, kPathSaturated, kPathPlain };
} // namespace

void equalPowerMix (poly_float mix, poly_float& wet, poly_float& dry)
{
    // At mix 0 the phases are 0.5 and 0.25, so only the dry signal is heard; at 1 they are 0.25
    // and 0, so only the wet. At 0.5 they lie equally far from the peak at 0.25, and the gains
    // match.
    const poly_float w = poly_float::clamp (mix, 0.0f, 1.0f);
    wet = parabolicSine (0.5f - 0.25f * w);
    dry = parabolicSine (0.25f - 0.25f * w);
}

template <class M>
const char* const* Delay<M>::styleNames()
{
    static const char* const names[] = { "Mono", "Stereo", "Ping Pong", "Mid Ping Pong" };
    return names;
}

template <class M>
Delay<M>::Delay (int maxSamples) : Processor (kNumInputs, 1), memory (new M ((unsigned) std::max (1, maxSamples)))
{
    lastFrequency = 2.0f;
    period = (float) std::min (100, std::max (1, maxSamples) - 1);
    resetAll();
}

template <class M>
void Delay<M>::resetAll()
{
    memory->clearMemory();
    // With the gain at zero, the filtered styles ramp their loop input up from silence over the
    // next block.
    filterGain = 0.0f;
    lowPass.reset (poly_lane_mask::all());
    highPass.reset (poly_lane_mask::all());
}

template <class M>
void Delay<M>::setMaxSamples (int maxSamples)
{
    maxSamples = std::max (1, maxSamples);
    // Echoes still in the old memory are lost, and nothing may be reading that memory during the
    // swap.
    memory.reset (new M ((unsigned) maxSamples));
    period = poly_float::min (period, (float) (maxSamples - 1));
}

template <class M>
void Delay<M>::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    const float sr = (float) std::max (1, getSampleRate());
    const int style = toClampedInt (inputValue (kStyle)[0]);
    const bool stereoTimed = style == kStereo || style == kPingPong || style == kMidPingPong;

    // These copies must be taken before the members below receive their new values.
    poly_float starts[kNumRamps] = { feedback, wet, dry, filterGain, lowCoefficient, highCoefficient };
    const poly_float periodStart = period;

    poly_float target = inputValue (kFrequency);
    if (stereoTimed)
        target = select (laneMaskRight(), inputValue (kFrequencyAux), target);
    // A zero or NaN frequency asks for the longest period.
    target = poly_float::clamp (target, 0.0f, 1.0e9f);
    // The frequency closes half the gap every 20 ms whatever the block size: at 48 kHz, 960
    // samples give a decay of 0.5.
    const poly_float decay = fastPow2 (poly_float (-(float) n / (0.02f * sr)));
    lastFrequency = decay * (lastFrequency - target) + target;

    equalPowerMix (inputValue (kWet), wet, dry);
    feedback = poly_float::clamp (inputValue (kFeedback), -1.0f, 1.0f);

    poly_float periodTarget = sr / lastFrequency;
    // The left lanes wait for both periods in turn: with 100 on the left and 150 on the right, the
    // left becomes 250.
    if (style == kMidPingPong)
        periodTarget = periodTarget + maskLanes (poly_float::swapStereo (periodTarget), laneMaskLeft());
    if (style == kPingPong)
    {
        // The right side returns its signal at full level, so the left feedback alone sets the
        // loss per round trip. Start and end are both set to 1 to keep the ramp flat.
        feedback = select (laneMaskRight(), 1.0f, feedback);
        starts[kRampFeedback] = select (laneMaskRight(), 1.0f, starts[kRampFeedback]);
    }
    const float size = (float) memory->getSize();
    // At size - 3 the oldest sample read lies size - 1 behind the offset, just inside the ring.
    periodTarget = poly_float::clamp (periodTarget, 3.0f, size - 3.0f);
    // The period covers half the remaining distance per block, such as 100 to 150 to 175 for a
    // target of 200, and the loop glides between those values.
    period = period + 0.5f * (periodTarget - period);

    const poly_float cutoff = inputValue (kFilterCutoff);
    // A spread of 1 puts the corners 96 semitones, or eight octaves, either side of the cutoff; a
    // negative spread counts as none.
    const poly_float spread = poly_float::max (96.0f * inputValue (kFilterSpread), 0.0f);
    const poly_float upper = poly_float::clamp (noteToHz (cutoff + spread), 1.0f, 0.45351472f * sr);
    const poly_float lower = poly_float::clamp (noteToHz (cutoff - spread), 1.0f, 0.45351472f * sr);
    lowCoefficient = bandCoefficient (upper, sr);
    highCoefficient = bandCoefficient (lower, sr);
    filterGain = lower / upper + 1.0f;
    if (style == kDamped)
    {
        const poly_float damping = poly_float::clamp (inputValue (kDamping), 0.0f, 1.0f);
        // Higher damping values open the low-pass: its corner moves from note 60 at 0 to note 136
        // at 1.
        lowCoefficient = bandCoefficient (noteToHz (60.0f + 76.0f * damping), sr);
    }

    const poly_float ends[kNumRamps] = { feedback, wet, dry, filterGain, lowCoefficient, highCoefficient };
    poly_float deltas[kNumRamps];
    const float inv = 1.0f / (float) n;
    for (int r = 0; r < kNumRamps; ++r)
        deltas[r] = (ends[r] - starts[r]) * inv;
    const poly_float periodDelta = (period - periodStart) * inv;

    switch (style)
    {
        case kMono:
        case kStereo: run<kPathFiltered> (audio, n, starts, deltas, periodStart, periodDelta); break;
        case kPingPong: run<kPathPingPong> (audio, n, starts, deltas, periodStart, periodDelta); break;
        case kMidPingPong: run<kPathMidPingPong> (audio, n, starts, deltas, periodStart, periodDelta); break;
        case kDamped: run<kPathDamped> (audio, n, starts, deltas, periodStart, periodDelta); break;
        case kPlain: run<kPathPlain> (audio, n, starts, deltas, periodStart, periodDelta); break;
        // Any style not listed above ends up in the saturated loop.
        default: run<kPathSaturated> (audio, n, starts, deltas, periodStart, periodDelta); break;
    }

    poly_float* out = outputBuffer();
    const poly_lane_mask bad = nonFiniteLanes (out, n);
    if (bad.any())
    {
        // Non-finite input would otherwise ring in the memory for good.
        for (int i = 0; i < n; ++i)
            out[i] = select (bad, 0.0f, out[i]);
        // Output is silenced lane by lane, but this wipes the echoes of all lanes.
        resetAll();
    }
}

template <class M>
template <int P>
void Delay<M>::run (const poly_float* audio, int n, const poly_float* starts, const poly_float* deltas, poly_float p,
                    poly_float periodDelta)
{
    poly_float r[kNumRamps];
    for (int i = 0; i < kNumRamps; ++i)
        r[i] = starts[i];
    poly_float* out = outputBuffer();
    // Step 0 holds the first value of a short source buffer, and applies only to the delay's own
    // input.
    const int step = audio == inputBuffer (kAudio) && source (kAudio)->bufferSize < n ? 0 : 1;
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < kNumRamps; ++k)
            r[k] += deltas[k];
        const poly_float x = audio[i * step];
        const poly_float delayed = memory->readInterpolated (p);
        const poly_float fb = r[kRampFeedback];
        if constexpr (P == kPathPlain)
            memory->push (x + fb * delayed);
        else if constexpr (P == kPathSaturated)
            memory->push (softClip (x + fb * delayed));
        else if constexpr (P == kPathDamped)
            memory->push (lowPass.tick (8.0f * softClip (0.125f * (x + fb * delayed)), r[kRampLow]));
        else
        {
            poly_float u;
            if constexpr (P == kPathPingPong)
            {
                // The input is summed to mono on the left, and the swap that follows stores it on
                // the right, so the first echo comes from there.
                const poly_float mid = maskLanes (0.70710677f * (x + poly_float::swapStereo (x)), laneMaskLeft());
                u = poly_float::swapStereo (8.0f * softClip (0.125f * (fb * delayed + mid)));
            }
            else if constexpr (P == kPathMidPingPong)
                u = poly_float::swapStereo (8.0f * softClip (0.125f * (x + fb * delayed)));
            else
                u = 8.0f * softClip (0.125f * (x + fb * delayed));
            // The signal is filtered before it is stored, so even the first echo is coloured and
            // each repeat is filtered again.
            const poly_float y = lowPass.tick (r[kRampGain] * u, r[kRampLow]);
            memory->push (y - highPass.tick (y, r[kRampHigh]));
        }
        out[i] = r[kRampWet] * delayed + r[kRampDry] * x;
        p += periodDelta;
    }
}

// The template bodies live in this source file, so other code can link only against the two memory
// types instantiated here.
template class Delay<StereoMemory>;
template class Delay<Memory>;
} // namespace brvl_lumaro::rozoz
