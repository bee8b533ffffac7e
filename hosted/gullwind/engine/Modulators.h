#pragma once

// The per-voice modulation and filter pieces of Gullwind: a five-level
// envelope, an LFO of 18 shapes, the state-variable filter and the two-stage
// layer filter. Plain values, no allocation; called per control chunk or per
// sample on the audio thread (the effects and the graphs use them too).

#include <cstdint>

namespace brvl_gullwind::gwnd
{
// Levels in panel units (-99..99); times in seconds.
struct Envelope
{
    enum Stage
    {
        idle = 0,
        attacking,
        decaying,
        settling,
        sustaining,
        releasing
    };

    float startLevel = 0.0f, peakLevel = 0.0f, kneeLevel = 0.0f, sustainLevel = 0.0f, endLevel = 0.0f;
    float attackTime = 0.0f, decayTime = 0.0f, settleTime = 0.0f, releaseTime = 0.0f;
    int stage = idle;
    float level = 0.0f, segmentStart = 0.0f, target = 0.0f;
    float progress = 0.0f, rate = 0.0f;

    void start() noexcept;
    // Into release from wherever it stands (nothing when idle or releasing),
    // over `scale` times the release time.
    void release (float scale = 1.0f) noexcept;
    // Advances by `seconds`; the level / 99.
    float next (float seconds) noexcept;
    bool isIdle() const noexcept { return stage == idle; }
};

struct Lfo
{
    int shape = 0;         // index of getLfoWaveNames
    float frequency = 1.0f; // Hz
    float fadeTime = 0.0f, delayTime = 0.0f; // seconds
    float offset = 0.0f;
    bool restart = true;   // reset takes the start phase
    float phase = 0.0f, elapsed = 0.0f;
    float held = 0.0f, nextGlide = 0.0f, previousGlide = 0.0f;
    float drift[2] = {}, driftTarget[2] = {};
    std::uint32_t randomState = 1;

    // Restarts the timing (delay, fade) and draws the random values afresh.
    void reset (float startPhase) noexcept;
    // The value in -1..1 after `seconds`.
    float next (float seconds) noexcept;

private:
    float draw() noexcept;
};

// The value of an LFO shape at phase p (0..1) without its random shapes.
float lfoShapeValue (int shape, float p) noexcept;

struct SvfOutputs
{
    float low = 0.0f, band = 0.0f, high = 0.0f;
};

struct SvfState
{
    float ic1eq = 0.0f, ic2eq = 0.0f;
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    // Cut-off limited to 10 Hz .. 0.45 x rate, Q taken as at least 0.3; the
    // integrator states stay as they are.
    void setup (float cutoff, float q, double sampleRate) noexcept;
    // The same coefficients from g and k directly (no limits).
    void setCoefficients (float newG, float newK) noexcept;
    SvfOutputs tick (float x) noexcept;
    void clear() noexcept { ic1eq = ic2eq = 0.0f; }
    bool isFinite() const noexcept;
};

// Two SVF stages: type 0 two low-passes in series (the second resonant),
// type 1 a resonant low-pass into a high-pass.
struct Filter
{
    SvfState stageA, stageB;
    int type = 0;

    void setup (float cutoffA, float cutoffB, float resonance, double sampleRate) noexcept;
    float process (float x) noexcept;
    void clear() noexcept
    {
        stageA.clear();
        stageB.clear();
    }
};
} // namespace brvl_gullwind::gwnd
