#pragma once

// Renders a WaveSpec into a playable Wave: one or more key zones, each the sum
// of a tone layer (harmonic partials, played from 2048-point frames or added
// up one partial at a time when they are stretched), a shaped noise layer and
// an event layer (pulses, bubbles or chirped calls); faded in, looped
// seamlessly or decayed as a one-shot, normalised to -18 dBFS RMS with the
// peak at most 0.98, then given its mip levels.
//
// A pure function of the recipe and the rate: all randomness comes from a
// 64-bit xorshift generator seeded by the recipe's seed, its draws taken in a
// fixed order, so a recipe always gives the same samples.
//
// Threads: the wave builder thread (never the audio thread); several threads
// may build at once. A build checks `shouldStop` between zones and between
// frames of every layer and gives up (returning nothing) when it says so.

#include "hosted/gullwind/engine/Wave.h"
#include "hosted/gullwind/engine/WaveSpec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace brvl_gullwind::gwnd
{
// Asked between pieces of work; true gives up the build. May be empty.
using StopCheck = std::function<bool()>;

// The wave of a recipe at `sampleRate`; null only when `shouldStop` gave up.
WavePtr buildWave (const WaveSpec& spec, double sampleRate, const StopCheck& shouldStop = {});
// One zone at the recipe's frequency; nothing when `shouldStop` gave up.
std::optional<WaveZone> renderZone (const WaveSpec& spec, double sampleRate, const StopCheck& shouldStop = {});

// The static level of partial n (from 1) in dB.
float partialLevel (const WaveSpec& spec, int n);
// The nearest rate that fits a whole number of cycles into the loop.
float loopLockedRate (float rate, float loopSeconds);
// Shapes of a sweep's movement on the fractional part of x: 1 ramp up, 2 ramp
// down, 3 raised cosine, else triangle; all 0..1.
float lfoShape (int shape, double x);
float smoothstep (double x);
// The number of harmonics the frame renderer gives a zone of this recipe.
int wavetableHarmonicCount (const WaveSpec& spec, double sampleRate);

//==============================================================================
// The 64-bit xorshift generator of one zone.
struct ZoneRandom
{
    std::uint64_t state = 0;

    explicit ZoneRandom (int seed) noexcept
    {
        state = 0x632be59bd9b4e019ull + (std::uint64_t) (std::uint32_t) seed * 0x9e3779b97f4a7c15ull;
        step();
        step();
    }
    void step() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
    }
    double uniform() noexcept
    {
        step();
        return (double) (state >> 40) * (1.0 / 16777216.0);
    }
};

// The unnormalised 2048-point complex transform with the positive exponent.
class Fft
{
public:
    static constexpr int size = 2048;
    static void perform (float* re, float* im) noexcept;
};

// The time-varying part of a zone's spectrum: formant morph and sweep centres.
class SpectralShape
{
public:
    explicit SpectralShape (const WaveSpec& s) : spec (s) {}
    void update (double t);
    float formantResponse (float f) const;
    float sweepResponse (float f) const;

private:
    const WaveSpec& spec;
    float morph = 0.0f;
    std::array<float, WaveSpec::maxSweeps> centres {};
};
} // namespace brvl_gullwind::gwnd
