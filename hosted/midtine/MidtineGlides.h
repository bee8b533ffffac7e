#pragma once

// The six glides of Midtine's bank (gain, centre, Q, damp and the two
// spreads), kept alike by the hosted processor and the bank stage module:
// linear ramps of Smooth's length that start over only when Smooth moves by
// more than 0.01 ms, and one value per planning step, the ramps moved by that
// step's length.
//
// Threads: the audio thread of its owner; no allocation.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace brvl_midtine
{
struct TineGlides
{
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct Targets
    {
        float gainDb, centreHz, q, damp, spreadHz, spreadRatio;
    };
    struct Values
    {
        float gainDb, centreHz, q, damp, spread;
    };

    // Every ramp `seconds` long, each jumping to its target.
    void resetAll (double sampleRate, double seconds) noexcept
    {
        for (auto* s : all())
            s->reset (sampleRate, seconds);
    }

    // A new Smooth time: applied (and every glide jumps to its target) only
    // when it moved by more than 0.01 ms from the one applied last.
    void retime (float smoothMs, double sampleRate) noexcept
    {
        if (std::abs (smoothMs - lastSmoothTimeMs) <= 0.01f)
            return;
        lastSmoothTimeMs = smoothMs;
        resetAll (sampleRate, (double) (smoothMs / 1000.0f));
    }

    void forgetTime() noexcept { lastSmoothTimeMs = -1.0f; }

    // Q is held to 0.1 .. 100: a higher Q sounds as 100.
    void setTargets (const Targets& t) noexcept
    {
        gain.setTargetValue (t.gainDb);
        centre.setTargetValue (t.centreHz);
        q.setTargetValue (juce::jlimit (0.1f, 100.0f, t.q));
        damp.setTargetValue (t.damp);
        spreadHz.setTargetValue (t.spreadHz);
        spreadRatio.setTargetValue (t.spreadRatio);
    }

    // The values of one planning step of `steps` samples; the spread of the
    // other spacing stays where it is.
    Values advance (int steps, bool multiplicative) noexcept
    {
        auto next = [steps] (Smoothed& s) {
            const float v = s.getNextValue();
            s.skip (steps - 1);
            return v;
        };
        Values v;
        v.gainDb = next (gain);
        v.centreHz = next (centre);
        v.q = next (q);
        v.damp = next (damp);
        v.spread = next (multiplicative ? spreadRatio : spreadHz);
        return v;
    }

    Smoothed gain, centre, q, damp, spreadHz, spreadRatio;
    float lastSmoothTimeMs = -1.0f;

private:
    std::array<Smoothed*, 6> all() noexcept { return { &gain, &centre, &q, &damp, &spreadHz, &spreadRatio }; }
};
} // namespace brvl_midtine
