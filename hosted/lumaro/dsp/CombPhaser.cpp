/*
 * Runs a comb filter with three loop shapes and a twelve-stage phaser, several lanes at once and a
 * block at a time. Both turn their controls into targets once per block and ramp towards them
 * sample by sample, so state carries over from block to block. The comb needs loop memory that may
 * arrive late: copies share a list through which the message thread equips them all, and the audio
 * thread finds each ring through an atomic pointer. The phaser needs no ring, as its feedback is
 * just the previous sample's mix.
 */
#include "hosted/lumaro/dsp/CombPhaser.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// Bounds the exponent of the note conversion: 300 semitones are 25 octaves, which still gives a
// finite float frequency.
poly_float safeNote (poly_float note) { return poly_float::clamp (note, -300.0f, 300.0f); }
// At a period of 2 the four-point read covers the slots from offset - 4 to offset - 1. A shorter
// one would bring the slot at the offset itself into the read.
constexpr float kShortestPeriod = 2.0f;
} // namespace

// ------------------------------------------------------------------- comb

void CombRings::allocate()
{
    // A repeated call does nothing. Copies made after the first call see the flag in their
    // constructor and allocate for themselves.
    if (allocated)
        return;
    for (CombFilter* c : members)
        c->allocateMemory();
    allocated = true;
}

int CombRings::numWithMemory() const
{
    return (int) std::count_if (members.begin(), members.end(), [] (const CombFilter* c) { return c->hasMemory(); });
}

CombFilter::CombFilter (int request, Allocation when)
    : Processor (kNumFilterInputs, 1), rings (std::make_shared<CombRings> (std::max (1, request)))
{
    rings->members.push_back (this);
    if (when == Allocation::kNow)
        rings->allocate();
}

// Apart from the bases, only the mode and the shared list carry over. Targets, ramps and one-pole
// states start at their defaults, so a copy does not continue the original's sound.
CombFilter::CombFilter (const CombFilter& other)
    : Processor (other), SynthFilter (other), combMode (other.combMode), rings (other.rings)
{
    rings->members.push_back (this);
    if (rings->allocated)
        allocateMemory();
}

CombFilter::~CombFilter()
{
    // The list holds raw pointers, so a comb that stayed in it would be called after its death by
    // the next allocation. The shared list is still alive here, because members are released after
    // this body.
    auto& m = rings->members;
    m.erase (std::remove (m.begin(), m.end(), this), m.end());
}

void CombFilter::allocateMemory()
{
    // An existing ring is never replaced, so a pointer the audio thread has already loaded stays
    // valid while the comb lives.
    if (ownedMemory != nullptr)
        return;
    ownedMemory.reset (new Memory ((unsigned) rings->request));
    // The release store pairs with the acquire load in process: whoever sees the pointer also sees
    // a fully built ring.
    memory.store (ownedMemory.get(), std::memory_order_release);
}

void CombFilter::applyControls (const FilterControls& c)
{
    // The remainder picks the loop and the range test further down picks the band shaping. Style 4
    // gives 4 % 3 = 1, a positive flange with spread bands; style 1 is the same loop with the
    // low/high blend.
    combMode = c.style % 3;
    const poly_float r = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    if (combMode == kComb)
    {
        // Resonance is centred so that 0.5 means no feedback and lower values invert it. The
        // division yields a signed square root, and the small constant avoids 0/0 at the centre.
        // Resonance 0.625 gives s = 0.25, a feedback gain of about 0.5 and an input gain of about
        // 0.875.
        const poly_float s = 2.0f * r - 1.0f;
        targets[kFeedbackGain] = s / poly_float::sqrt (0.00001f + poly_float::abs (s));
        targets[kInputGain] = 1.0f - 0.5f * targets[kFeedbackGain] * targets[kFeedbackGain];
    }
    else
    {
        targets[kFeedbackGain] = r;
        targets[kInputGain] = 1.0f / (1.0f + r);
    }
    const float sr = (float) std::max (1, getSampleRate());
    const poly_float cutoff = safeNote (c.cutoff);
    const poly_float centre = cutoff + poly_float::clamp (c.transpose, -300.0f, 300.0f);
    poly_float first, second;
    if (c.style >= 3 && c.style <= 5)
    {
        // The two corners move apart by up to 48 semitones each way for a blend of 1. With cutoff
        // 60, no transpose and blend 0.5 they fall on notes 84 and 36.
        const poly_float spread = 48.0f * c.blend;
        const poly_float upper = centre + spread;
        const poly_float lower = poly_float::max (cutoff - 48.0f, centre - spread);
        first = poly_float::clamp (midiNoteToFrequency (safeNote (upper)), 1.0f, sr / 2.1f);
        second = poly_float::clamp (midiNoteToFrequency (safeNote (lower)), 1.0f, sr / 2.1f);
        // Makes up for the level lost when a one-pole low-pass and high-pass overlap: equal
        // corners halve the peak and get a gain of 2, while corners four octaves apart get 1.0625.
        targets[kLowGain] = second / first + 1.0f;
        targets[kHighGain] = 0.0f;
    }
    else
    {
        // Blend runs from 0 to 2. At 0.5 the lows are full and the highs half, at 1 both are full
        // and the input passes whole, and at 1.5 the lows are down to half.
        targets[kLowGain] = poly_float::clamp (2.0f - c.blend, 0.0f, 1.0f);
        targets[kHighGain] = poly_float::clamp (c.blend, 0.0f, 1.0f);
        first = poly_float::clamp (midiNoteToFrequency (safeNote (centre)), 1.0f, 0.45351472f * sr);
        // The high-pass sits four octaves below the cutoff and ignores the transpose.
        second = poly_float::clamp (midiNoteToFrequency (cutoff - 48.0f), 1.0f, 0.45351472f * sr);
    }
    targets[kSplitCoefficient] = onePoleCoefficient (first, sr);
    targets[kHighPassCoefficient] = onePoleCoefficient (second, sr);
}

void CombFilter::reset (poly_lane_mask mask)
{
    // Clearing reaches back only as far as the longest lane's period, so blockPeriod must already
    // be set for the current block.
    float longest = 0.0f;
    for (int l = 0; l < 4; ++l)
        longest = std::max (longest, blockPeriod[l]);
    if (Memory* ring = memory.load (std::memory_order_acquire))
        ring->clearRecent (mask, (unsigned) toIndex (longest, 0, (int) ring->getSize()) + 1u);
    // This has to run after applyControls, which would otherwise overwrite the zeros in the same
    // block.
    for (int t : { kLowGain, kHighGain, kInputGain })
        targets[t] = select (mask, 0.0f, targets[t]);
    splitFilter.reset (mask);
    highPassFilter.reset (mask);
}

void CombFilter::process (int n)
{
    if (n <= 0)
        return;
    poly_float* out = outputBuffer();
    Memory* ring = memory.load (std::memory_order_acquire);
    // The old targets are where the ramps start, so they are saved before applyControls replaces
    // them.
    for (int t = 0; t < kNumTargets; ++t)
        ramp[t] = targets[t];
    controls.read (*this, n);
    applyControls (controls);
    if (ring == nullptr)
    {
        // The rings come from the message thread once the comb is chosen;
        // until then the comb is silent.
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
        return;
    }
    const float sr = (float) std::max (1, getSampleRate());
    // The margin leaves room for the interpolated read, which reaches two slots beyond the rounded
    // period.
    const float longestAllowed = (float) ring->getSize() - 8.0f;

    const poly_float firstNote = safeNote (controls.cutoffAt (0));
    const poly_float lastNote = safeNote (controls.lastCutoff());
    // The lower of the block's first and last notes has the longer period, which is the one a
    // reset must cover.
    const poly_float slowest = poly_float::clamp (midiNoteToFrequency (poly_float::min (firstNote, lastNote)), 1.0f, 0.45351472f * sr);
    blockPeriod = poly_float::clamp (sr / slowest, kShortestPeriod, longestAllowed);

    // A voice start clears the loop and zeroes the pass amounts and input
    // scale; its lanes start the block at the targets, so nothing glides
    // there: the zeroed amounts hold the block silent and ramp back in over
    // the next.
    const poly_lane_mask mask = resetLanes (source (kFilterReset));
    if (mask.any())
    {
        reset (mask);
        for (int t = 0; t < kNumTargets; ++t)
            ramp[t] = select (mask, targets[t], ramp[t]);
    }
    const float inv = 1.0f / (float) n;
    for (int t = 0; t < kNumTargets; ++t)
        rampDelta[t] = (targets[t] - ramp[t]) * inv;

    const poly_float base = midiNoteToFrequency (lastNote);
    const poly_float* audio = inputBuffer (kFilterAudio);
    // A source buffer shorter than the block is read with step 0, repeating its first value for
    // every sample.
    const int step = source (kFilterAudio)->bufferSize >= n ? 1 : 0;
    switch (controls.style % 3)
    {
        case kComb: run<kComb> (*ring, audio, step, n, lastNote, base); break;
        case kPositiveFlange: run<kPositiveFlange> (*ring, audio, step, n, lastNote, base); break;
        case kNegativeFlange: run<kNegativeFlange> (*ring, audio, step, n, lastNote, base); break;
        default:
            // A negative style has no loop; silence rather than a stale block.
            for (int i = 0; i < n; ++i)
                out[i] = 0.0f;
            return;
    }
    // A NaN in the loop would be fed back forever. Passing the full ring size makes clearRecent
    // wipe the whole lane, and the other lanes keep sounding.
    const poly_lane_mask bad = nonFiniteLanes (out, n);
    if (bad.any())
    {
        for (int i = 0; i < n; ++i)
            out[i] = select (bad, 0.0f, out[i]);
        ring->clearRecent (bad, ring->getSize());
        splitFilter.reset (bad);
        highPassFilter.reset (bad);
    }
}

template <int M>
void CombFilter::run (Memory& ring, const poly_float* audio, int step, int n, poly_float lastNote, poly_float base)
{
    const float sr = (float) std::max (1, getSampleRate());
    const float longestAllowed = (float) ring.getSize() - 8.0f;
    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
    {
        for (int t = 0; t < kNumTargets; ++t)
            ramp[t] += rampDelta[t];
        const poly_float x = audio[i * step];
        // One power of two per sample replaces a full note conversion: a cutoff 12 semitones below
        // the last note gives 2 to the power -1, half of base.
        const poly_float f = base * fastPow2 ((controls.cutoffAt (i) - lastNote) * 0.083333336f);
        // Every style reads one period of the cutoff back; the negative
        // flange's inverted loop therefore rings at the odd harmonics of half
        // the cutoff's pitch.
        const poly_float p = poly_float::clamp (sr / f, kShortestPeriod, longestAllowed);
        const poly_float d = ring.readInterpolated (p);
        // The comb mixes the input in ahead of the filters, so both are filtered; the flanges
        // filter the delayed signal alone and add the input afterwards.
        const poly_float input = M == kComb ? ramp[kFeedbackGain] * d + ramp[kInputGain] * x : d;
        const poly_float low = splitFilter.tick (input, ramp[kSplitCoefficient]);
        const poly_float mixed = ramp[kHighGain] * (input - low) + ramp[kLowGain] * low;
        // Subtracting the low-passed signal leaves the high-passed one, which keeps a constant
        // offset from building up in the loop.
        const poly_float h = mixed - highPassFilter.tick (mixed, ramp[kHighPassCoefficient]);
        if constexpr (M == kComb)
        {
            // Only the recirculated signal is soft-clipped; the output takes the value before the
            // clip.
            ring.push (softClip (h));
            out[i] = h;
        }
        else
        {
            const poly_float xs = 0.70710677f * x;
            if constexpr (M == kPositiveFlange)
            {
                ring.push (xs + softClip (ramp[kFeedbackGain] * h));
                out[i] = h + ramp[kInputGain] * xs;
            }
            else
            {
                ring.push (xs - softClip (ramp[kFeedbackGain] * h));
                out[i] = ramp[kInputGain] * xs - h;
            }
        }
    }
}

// ----------------------------------------------------------------- phaser

PhaserFilter::PhaserFilter (bool feedbackOnly) : RampedFilter (kNumTargets, kNumTargets), saturateFeedbackOnly (feedbackOnly)
{
    resetAll();
}

void PhaserFilter::reset (poly_lane_mask mask)
{
    for (auto& s : stages)
        s.reset (mask);
    feedbackLowPass.reset (mask);
    feedbackHighPass.reset (mask);
    // The last mix is the feedback source for the next sample, so leaving it would leak the old
    // note into the new one.
    lastMix = select (mask, 0.0f, lastMix);
}

void PhaserFilter::resetAll()
{
    RampedFilter::resetAll();
    lastMix = 0.0f;
}

void PhaserFilter::applyControls (const FilterControls& c)
{
    targets[kFeedbackGain] = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    targets[kInputGain] = (0.5f * targets[kFeedbackGain] + 1.0f) * c.drive;
    // The three mixes add up to 1 and crossfade the taps: blend 0 takes the fourth stage, 1 the
    // eighth, 2 the twelfth, and 1.5 takes half each of the last two.
    targets[kMix12] = poly_float::clamp (c.blend - 1.0f, 0.0f, 1.0f);
    targets[kMix4] = poly_float::clamp (1.0f - c.blend, 0.0f, 1.0f);
    targets[kMix8] = 1.0f - targets[kMix4] - targets[kMix12];
    polarity = c.style != 0 ? -1.0f : 1.0f;
}

void PhaserFilter::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    beginBlock (n);
    // A caller may pass a buffer other than the filter's own input, and that one must hold a value
    // for every sample.
    const int step = audio == inputBuffer (kFilterAudio) ? audioStep() : 1;
    if (saturateFeedbackOnly)
        run<true> (audio, step, n);
    else
        run<false> (audio, step, n);
    silenceNonFinite (outputBuffer(), n);
}

template <bool FeedbackOnly>
void PhaserFilter::run (const poly_float* audio, int step, int n)
{
    CutoffCoefficient coefficient;
    coefficient.begin (controls, getSampleRate(), 1.0f);
    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
    {
        const poly_float g = coefficient.at (controls, i);
        stepRamps();
        const poly_float x = audioAt (audio, step, i);
        // The feedback is confined to a band around the cutoff: a low-pass well above it, capped
        // at 0.9 (reached from g = 0.045), minus a low-pass well below it.
        const poly_float a = feedbackLowPass.tick (lastMix, poly_float::min (20.0f * g, 0.9f));
        const poly_float b = feedbackHighPass.tick (a, 0.05f * g);
        const poly_float fb = a - b;
        poly_float s = FeedbackOnly ? polarity * futils::rationalTanh (ramp[kFeedbackGain] * fb) + ramp[kInputGain] * x
                                    : softClip (polarity * ramp[kFeedbackGain] * fb + ramp[kInputGain] * x);
        poly_float taps[3];
        for (int k = 0; k < kNumStages; ++k)
        {
            // Taking away twice the low-passed signal inverts the lows and passes the highs, which
            // turns the phase in between. Stages 3, 7 and 11, counted from zero, fill taps 0, 1
            // and 2.
            s = s - 2.0f * stages[k].tick (s, g);
            if ((k & 3) == 3)
                taps[k >> 2] = s;
        }
        lastMix = ramp[kMix12] * taps[2] + ramp[kMix8] * taps[1] + ramp[kMix4] * taps[0];
        // Where the shifted signal opposes the input the sum cancels into a notch; negative
        // polarity turns those places into peaks.
        out[i] = 0.5f * (x + polarity * lastMix);
    }
}
} // namespace brvl_lumaro::rozoz
