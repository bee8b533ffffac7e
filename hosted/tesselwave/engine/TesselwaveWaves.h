#pragma once

// What one wavetable slot plays and the per-sample pieces of a voice: the
// quantisation every stored sample goes through, the table read with its
// frame crossfade, sample interpolation and edge fade, the envelopes, the
// drawn curves and bit reduction.
//
// Threads: pure functions and immutable tables; the audio thread reads a
// table the message thread built and handed over whole.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace brvl_tesselwave
{
constexpr int numCurvePoints = 32;

// A table of numFrames frames of cycleSize samples each (at least one frame,
// every sample a multiple of 1 / 32767 within -1..1).
struct WavetableFrames
{
    std::vector<std::vector<float>> frames;
    int numFrames = 0;
    int cycleSize = 0;
};
using WavetablePtr = std::shared_ptr<const WavetableFrames>;

// round (x x 32767) / 32767 within -1..1; a value that is not finite is 0.
float quantize16 (float x) noexcept;

// The frame length a load uses: 16 below 16, else the request, at most the
// sound's length (but never below 16).
int frameLengthFor (int requestedCycleSize, juce::int64 length) noexcept;

// Frames of a mono sound at a requested cycle size, the trailing samples
// that fill no frame dropped; null when the sound is shorter than one frame.
WavetablePtr framesFromSamples (const float* samples, juce::int64 length, int requestedCycleSize);

// The first channel of sound-file bytes as a table; null when no format
// reads them or they are shorter than one frame.
WavetablePtr decodeTable (const juce::MemoryBlock& bytes, int requestedCycleSize);

// The most bytes one wavetable file may take.
juce::int64 maxWavetableBytes();

// The shown name of a stored file name: what follows its last backslash,
// without the extension; the whole name when that leaves nothing.
juce::String displayNameOf (const juce::String& fileName);

// One sample of a table (null: 0) at a frame position 0..numFrames - 1 and a
// phase in [0, 1).
float readWavetable (const WavetableFrames* table, float framePos, double phase, bool interpolate, float smooth) noexcept;

// x unchanged from 15.9 bits, else rounded to 2^bits - 1 levels per unit.
float bitCrush (float x, float bits) noexcept;

struct VoiceEnvelope
{
    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };
    int stage = idle;
    float level = 0.0f;
    float releaseStartLevel = 0.0f;

    void startRelease() noexcept
    {
        releaseStartLevel = level;
        stage = release;
    }
};

// One step of an envelope; decayMultiplier and releaseMultiplier are the
// per-sample factors exp (-5 / (rate x time)).
void advanceEnvelope (VoiceEnvelope& e, float attackSeconds, float sustainLevel, float decayMultiplier,
                      float releaseMultiplier, float dt) noexcept;

// exp (-5 / (sampleRate x max (t, 0.001))).
float segmentMultiplier (float seconds, double sampleRate) noexcept;

// The drawn curve (32 points at i / 31) at a scan position, stepped or
// joined by straight lines.
float evoCurveValue (const std::atomic<float>* points, float pos, bool stepped) noexcept;

// x - floor (x): a phase or position brought back into [0, 1) however far
// it went (one subtraction when it only just passed 1).
inline double wrapUnit (double x) noexcept
{
    if (x >= 1.0)
        x -= 1.0;
    if (x >= 1.0 || x < 0.0)
        x -= std::floor (x);
    return x >= 1.0 ? 0.0 : x;
}

// The processor's noise and jump generator: state x 214013 + 2531011
// modulo 2^32, the draw ((state >> 16) & 0x7FFF) / 32768.
struct TesselwaveRandom
{
    std::uint32_t state = 123456789u;

    float next() noexcept
    {
        state = state * 214013u + 2531011u;
        return (float) ((state >> 16) & 0x7FFFu) / 32768.0f;
    }
};
} // namespace brvl_tesselwave
