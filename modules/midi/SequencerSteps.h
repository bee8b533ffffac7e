#pragma once

// Pieces the step sequencer and the Euclidean rhythm share: the chance and
// ratchet draw after a step advance, the tempo-synced step clock and the
// external-clock follower. The clock module's pulse law is its own.

#include "engine/SynthModule.h"
#include "modules/fx/WahModule.h"

#include <cmath>

namespace brimvale::midi
{
inline double tempoOrDefault (double bpm) noexcept { return bpm > 1.0 ? bpm : 120.0; }

inline bool isRisingEdge (float now, float before) noexcept { return now > 0.5f && before <= 0.5f; }

// Gate outputs move by at most one full swing per 0.5 ms and never overshoot.
inline float rampGate (float level, float target, double sampleRate) noexcept
{
    const float step = (float) (1.0 / (sampleRate * 0.0005));
    if (level < target)
        return juce::jmin (target, level + step);
    return juce::jmax (target, level - step);
}

struct StepChance
{
    bool stepPlays = true;
    int ratchetHits = 1;

    void reset() noexcept
    {
        stepPlays = true;
        ratchetHits = 1;
    }

    // At 100 % chance nothing is drawn; a resting step draws no ratchet.
    void roll (juce::Random& random, float chance, float ratchet, float hits) noexcept
    {
        if (! (chance >= 100.0f || chance > 100.0f * random.nextFloat()))
        {
            stepPlays = false;
            ratchetHits = 1;
            return;
        }
        stepPlays = true;
        if (ratchet > 0.0f && ratchet > 100.0f * random.nextFloat())
            ratchetHits = juce::jlimit (2, 4, (int) std::round (hits));
        else
            ratchetHits = 1;
    }
};

// Phase inside a step of a tempo division; tick() says when a new step begins.
struct StepClock
{
    double phase = 0.0;

    bool tick (double bpm, double beats, double sampleRate) noexcept
    {
        phase += 1.0 / (60.0 / tempoOrDefault (bpm) * beats * sampleRate);
        if (phase < 1.0)
            return false;
        phase -= std::floor (phase);
        return true;
    }

    // Internal-clock gate: each of `hits` sub-pulses sounds for gateFraction.
    bool gate (int hits, double gateFraction) const noexcept
    {
        const double x = hits * phase;
        return x - std::floor (x) < gateFraction;
    }
};

// Follows a clock cable: edges, the period between them and the gate, which is
// the clock's own high phase unless the step is ratcheted.
struct ExternalClock
{
    float lastClock = 0.0f;
    double samplesSinceClock = 0.0;
    double clockPeriod = 0.0;

    void reset() noexcept { *this = {}; }

    bool tick (float clock) noexcept
    {
        samplesSinceClock += 1.0;
        const bool edge = isRisingEdge (clock, lastClock);
        if (edge)
        {
            clockPeriod = samplesSinceClock;
            samplesSinceClock = 0.0;
        }
        return edge;
    }

    bool gate (float clock, int hits, double gateFraction) noexcept
    {
        lastClock = clock;
        if (hits > 1 && clockPeriod > 0.0)
        {
            const double r = hits * samplesSinceClock / clockPeriod;
            return r < hits && r - std::floor (r) < gateFraction;
        }
        return clock > 0.5f;
    }
};

// One sample of a sequencer's clock: the cable's edges while the clock input
// has one, else the tempo and a sync division. Per sample: takeReset(), then
// advances(); the step may then change its ratchet, which gate() reads.
struct SequencerClock
{
    StepClock internal;
    ExternalClock external;
    float lastReset = 0.0f;

    void reset() noexcept
    {
        internal = {};
        external.reset();
        lastReset = 0.0f;
    }

    // A rising edge of the reset input restarts the internal step.
    bool takeReset (float resetIn) noexcept
    {
        const bool edge = isRisingEdge (resetIn, lastReset);
        lastReset = resetIn;
        if (edge)
            internal.phase = 0.0;
        return edge;
    }

    bool advances (bool cabled, float clockIn, double bpm, float division, double sampleRate) noexcept
    {
        if (cabled)
            return external.tick (clockIn);
        const double beats = getSyncDivisionBeats (juce::jlimit (0, 11, (int) division));
        return internal.tick (bpm, beats, sampleRate);
    }

    bool gate (bool cabled, float clockIn, int hits, double gateFraction) noexcept
    {
        return cabled ? external.gate (clockIn, hits, gateFraction) : internal.gate (hits, gateFraction);
    }
};

// A walk that turns at both ends, playing each end once per turn:
// 0, 1, 2, 3, 2, 1, 0, 1 ... for four positions.
inline void walkBackAndForth (int& index, bool& forward, int length) noexcept
{
    if (length <= 1)
    {
        index = 0;
        return;
    }
    if (forward)
    {
        if (++index >= length - 1)
        {
            index = length - 1;
            forward = false;
        }
    }
    else if (--index <= 0)
    {
        index = 0;
        forward = true;
    }
}

// The card displays fill their background the same way.
inline void fillDisplayBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (area, 3.0f);
}
} // namespace brimvale::midi
