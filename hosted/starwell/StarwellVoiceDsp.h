#pragma once

// The per-sample blocks of a Starwell voice: oscillator, noise, multimode
// filter, envelope and LFO. Plain value types stepped once per sample on the
// audio thread; settings arrive converted (0..1, 0..127 or Hz). Random draws
// come from a generator owned by the block, seeded by its owner.

#include "engine/Lcg48.h"

#include <cstdint>

namespace brvl_starwell::starwell
{
float polyBlep (float t, float dt) noexcept;

// A bipolar draw in -1..1 from the generator's capped 0..1 draw.
inline float bipolarDraw (brimvale::Lcg48& random) noexcept { return 2.0f * random.nextFloat() - 1.0f; }

struct StarwellOscillator
{
    double sampleRate = 44100.0;
    float phase = 0.0f, masterPhase = 0.0f, secondPhase = 0.0f, softenState = 0.0f;
    // The soften filter's coefficient for the last cutoff: a held note keeps
    // its cutoff, so the exp is taken only when it moves.
    float softenCutoff = -1.0f, softenCoefficient = 0.0f;

    // type 0 square, 1 saw, 2/3 audio inputs (silent here), 4 double saw.
    float wave (float p, float dt, int type, float width) noexcept;
    float tick (float frequencyHz, int type, float width, float sync, float skew, float formant, float soften) noexcept;
    void setPhases (float p) noexcept { phase = masterPhase = secondPhase = p; }
};

struct StarwellNoise
{
    brimvale::Lcg48 random;
    double sampleRate = 44100.0;
    float softenState = 0.0f;

    float tick (float soften) noexcept;
};

// One trapezoidal state-variable section; response 0 low, 1 band, 2 high, 3 notch.
struct StarwellSvf
{
    float g = 0.1f, k = 1.0f, ic1 = 0.0f, ic2 = 0.0f;

    void setCoefficients (float newG, float newK) noexcept { g = newG; k = newK; }
    float tick (float input, int response) noexcept;
    void reset() noexcept { ic1 = ic2 = 0.0f; }
};

struct StarwellFilter
{
    struct Chain
    {
        StarwellSvf first, second;
        float onePole = 0.0f;
        double cachedCutoff = -1.0;
        float g = 0.1f, p = 0.0f;
    };

    double sampleRate = 44100.0;
    Chain a, b;

    void reset() noexcept;
    // type 0..11, slope 0..2 (12/18/24 dB); qNormalise, drive, width, curve 0..1.
    float process (float input, float cutoffHz, float resonance, int type, int slope, float qNormalise, float drive,
                   float width, float curve) noexcept;
    float processStage (Chain& chain, float input, float cutoffHz, float k, int response, int slope) noexcept;
};

struct StarwellEnvelopeSettings
{
    int delay = 0, attack = 0, decay = 0, sustain = 127, release = 0, sustainTime = 127;
    float sustainRate = 0.0f;
    int adRepeat = 0;
    float velocity = 0.0f, keyTrack = 0.0f;
};

struct StarwellEnvelope
{
    enum Stage { idle = 0, delayStage, attackStage, decayStage, sustainStage, releaseStage };

    double sampleRate = 44100.0;
    StarwellEnvelopeSettings settings;
    int stage = idle;
    float level = 0.0f, velocityLevel = 1.0f, timeScale = 1.0f;
    std::uint32_t delayCounter = 0, sustainCounter = 0;
    int repeatsLeft = 0; // -1 repeats forever
    // The stage lengths and coefficients of the settings, fixed at start().
    std::uint32_t delaySamples = 0, sustainSamples = 0;
    float attackCoefficient = 1.0f, decayCoefficient = 1.0f, releaseCoefficient = 1.0f;

    void start (const StarwellEnvelopeSettings& s, float velocity, int note, bool restart) noexcept;
    float tick() noexcept;
    void release() noexcept
    {
        if (stage != idle)
            stage = releaseStage;
    }
    bool isActive() const noexcept { return stage != idle; }
    // A time setting spans 1 ms (0) to 20 s (127) before key tracking.
    std::uint32_t stageSamples (int time) const noexcept;
    float stageCoefficient (int time) const noexcept;
};

// speed 0..127; range 0 slow (0.01..10 Hz), 1 normal (0.1..100 Hz), 2 fast (1..4000 Hz).
float lfoRateHz (int speed, int range) noexcept;

struct StarwellLfo
{
    brimvale::Lcg48 random;
    double sampleRate = 44100.0;
    float phase = 0.0f, heldValue = 0.0f, output = 0.0f, fadeLevel = 0.0f;
    bool fresh = true;
    std::uint32_t delayCounter = 0;

    // wave 0 square, 1 saw, 2 triangle, 3 sample-and-hold; delay 0..127 is a
    // fade-in when `fade`, else a silent wait.
    float tick (float rateHz, int wave, int delay, bool fade, float offset, float soften) noexcept;
    void reset() noexcept
    {
        phase = output = fadeLevel = 0.0f;
        delayCounter = 0;
        fresh = true;
    }
};
} // namespace brvl_starwell::starwell
