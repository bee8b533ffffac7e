#pragma once

// The transwave instruments' chorus: one sine-swept fractional delay per
// channel, the two sweeping in opposite directions, mixed into the dry signal
// at half level.
//
// What users may rely on:
// - each delay moves between 1 and 1 + 25 ms x depth samples; with depth 0
//   both are one sample (the dry input delayed by one sample at half level is
//   still added: callers that want no chorus skip the call);
// - the sweep advances at the given rate whatever the depth, and a rate of 0
//   freezes it;
// - rings of 4096 samples; a delay is held at 4094 samples at most (full
//   depth above 163,800 Hz would outrun the ring);
// - allocation only in the constructor; process and reset allocate nothing.

#include "modules/fx/DelayLine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace brvl_quillon
{
class StereoChorusDelay
{
public:
    static constexpr int ringLength = 4096;
    static constexpr float maxDelay = 4094.0f;

    StereoChorusDelay()
    {
        left.allocate (ringLength);
        right.allocate (ringLength);
    }

    void reset() noexcept
    {
        left.clear();
        right.clear();
        sweepPhase = 0.0;
    }

    // One stereo sample, in place.
    void process (float& l, float& r, float rate, float depth, double sampleRate) noexcept
    {
        sweepPhase += rate / sampleRate;
        if (sweepPhase > 1.0)
            sweepPhase -= 1.0;
        if (! std::isfinite (sweepPhase))
            sweepPhase = 0.0;
        const float d = (float) (sampleRate * 0.025) * depth;
        const float base = 1.0f + d * 0.5f;
        const auto s = (float) std::sin (2.0 * brimvale::fxdsp::pi * sweepPhase);
        const float delayL = base + s * d * 0.5f, delayR = base - s * d * 0.5f;
        // The rings take the dry sample first; one sample of delay then reads
        // the sample before it.
        left.write (l);
        right.write (r);
        l += 0.5f * readBehind (left, delayL);
        r += 0.5f * readBehind (right, delayR);
    }

    double getSweepPhase() const noexcept { return sweepPhase; }

private:
    static float readBehind (const brimvale::fxdsp::DelayLine& ring, float delay) noexcept
    {
        if (! std::isfinite (delay))
            return 0.0f;
        // The delay stays inside the ring: full depth above 163,800 Hz (or a
        // depth beyond 1) holds at the ring's length rather than reading
        // samples that were overwritten.
        const float d = juce::jlimit (1.0f, maxDelay, delay);
        // The read position is a float like the delay, counted back from the
        // slot the dry sample just went to.
        float position = (float) ((ring.writeIndex - 1) & ring.mask) - d;
        while (position < 0.0f)
            position += (float) ringLength;
        const int i = (int) position;
        const float frac = position - (float) i;
        const float a = ring.buffer[(size_t) (i & ring.mask)];
        return a + (ring.buffer[(size_t) ((i + 1) & ring.mask)] - a) * frac;
    }

    brimvale::fxdsp::DelayLine left, right;
    double sweepPhase = 0.0;
};
} // namespace brvl_quillon
