#pragma once

// The groove box's step pattern, its text form, the step lookup of the clock
// and the seeded generator that writes lanes from a style, Density,
// Variation and the lane sounds.
//
// Threads: plain values; the generator and the texts run on the message
// thread, patternStepAt on any thread.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace brvl_bayrhythm
{
struct Step
{
    std::uint8_t velocity = 0; // 0 = no hit
    std::uint8_t second = 0;   // the lane's alternative sound
};

struct Pattern
{
    static constexpr int lanes = 8, maxSteps = 64;

    int bars = 1;
    Step steps[lanes][maxSteps] {};

    // 1..4 whatever the stored value.
    int barCount() const noexcept { return bars < 1 ? 1 : bars > 4 ? 4 : bars; }
    void clear() noexcept;
    // 1..4 bars; growing repeats each lane from its start, shrinking keeps
    // the later bars' steps in place. False when nothing changed.
    bool setBarCount (int newBars) noexcept;
    // Steps `from` to `to` (either order) of a lane switched on at `level` or
    // off, the second note cleared, skipping those already so. True when any
    // step changed.
    bool paintSteps (int lane, int from, int to, bool on, std::uint8_t level) noexcept;
    juce::String toText() const;
    // Replaces the pattern only when the whole text is accepted. Pairs past
    // maxSteps are read over.
    bool fromText (const juce::String& text);
    bool operator== (const Pattern& other) const noexcept;
};

// For the load report, after "The saved state of <card> ", when a pattern
// text was refused.
inline juce::String patternRefusedClause()
{
    return "holds a pattern that is not one the card writes (damaged); the pattern was left as it was.";
}

struct GeneratorParams
{
    int style = 0; // 0 Rolling, 1 Tribal, 2 Shuffle, 3 Stomp, 4 Rumble
    float density = 0.55f, variation = 0.4f;
    int bars = 2;
    int sounds[8] = {};
};

// The Cymbal's and the FX lane's pattern families by sound.
int cymbalKind (int sound) noexcept;
int fxKind (int sound) noexcept;

// Regenerates the lanes whose bit is set (bit n = lane n); the same seed and
// input give the same pattern.
void generatePattern (Pattern& pattern, const GeneratorParams& params, std::uint32_t seed, int laneMask);

// The step played at a position in sixteenths; 0 for a position that is not
// a number or infinite.
int patternStepAt (const Pattern& pattern, double position) noexcept;

struct PatternHit
{
    int offset = 0, lane = 0;
    float velocity = 0.0f; // level / 127
    std::uint8_t second = 0;
};

// The hits whose swung step time lies in [start, start + n x stepsPerSample),
// in time order, each at the sample offset (0..n-1) not after its time; at most
// `capacity`. Worked in the loop's own frame, so positions far along a song keep
// their precision and the loop stays a few turns long.
int scheduleHits (const Pattern& pattern, double start, double stepsPerSample, int n, double swing,
                  PatternHit* events, int capacity) noexcept;
} // namespace brvl_bayrhythm
