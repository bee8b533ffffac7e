#pragma once

// The voice of an RC-style DAHDSR envelope: the attack charges towards 1.3 and
// is cut off at 1 (reaching it in the Attack time), decay and release fall
// exponentially and cover 99 % of their way in their time. A note-on restarts
// from the current level. Audio thread only; no allocation.
//
// The level is kept in double precision: in single precision a long decay at a
// high rate stalls about 1e-3 short of the sustain level (the step falls below
// half an ulp) and never enters the sustain stage.

#include <cmath>

namespace brimvale::envutil
{
struct AnalogEnvelopeSettings
{
    double delayMs = 0.0, attackMs = 5.0, holdMs = 0.0, decayMs = 300.0, sustain = 0.7, releaseMs = 300.0;
};

class AnalogEnvelope
{
public:
    enum class Stage { idle, delay, attack, hold, decay, sustain, release };

    void noteOn() noexcept
    {
        stage = Stage::delay;
        time = 0.0;
    }

    void noteOff() noexcept
    {
        if (stage != Stage::idle)
            stage = Stage::release;
    }

    void reset() noexcept
    {
        stage = Stage::idle;
        level = 0.0;
        time = 0.0;
        velocity = 1.0f;
    }

    // Advances one sample and returns the level.
    float next (const AnalogEnvelopeSettings& s, double sampleRate) noexcept
    {
        const double dt = 1.0 / sampleRate;
        switch (stage)
        {
            case Stage::delay:
                time += dt;
                if (time * 1000.0 >= s.delayMs)
                {
                    stage = Stage::attack;
                    time = 0.0;
                }
                break;

            case Stage::attack:
            {
                const double c = coefficient (maxOf (s.attackMs * 0.001 / 1.466, 0.0002), dt);
                level = level + (1.0 - c) * (1.3 - level);
                if (level >= 1.0)
                {
                    level = 1.0;
                    time = 0.0;
                    stage = Stage::hold;
                }
                break;
            }

            case Stage::hold:
                time += dt;
                if (time * 1000.0 >= s.holdMs)
                    stage = Stage::decay;
                break;

            case Stage::decay:
            {
                const double c = coefficient (maxOf (s.decayMs * 0.001 / 4.6, 0.0002), dt);
                level = level + (1.0 - c) * (s.sustain - level);
                if (std::abs (level - s.sustain) < 0.0001)
                {
                    level = s.sustain;
                    stage = Stage::sustain;
                }
                break;
            }

            case Stage::sustain: level = s.sustain; break;

            case Stage::release:
            {
                const double c = coefficient (maxOf (s.releaseMs * 0.001 / 4.6, 0.0002), dt);
                level = level * c;
                if (level < 0.00001)
                {
                    stage = Stage::idle;
                    level = 0.0;
                }
                break;
            }

            case Stage::idle: break;
        }
        if (! std::isfinite (level))
            level = 0.0;
        return (float) level;
    }

    // The Mod Out value; Rev Out is 1 minus it.
    float output (double sensitivityPercent) const noexcept
    {
        const double s = sensitivityPercent * 0.01;
        return (float) ((s * velocity + (1.0 - s)) * level);
    }

    // The engine keeps a released voice this long (the knob value, not modulated).
    static double releaseSeconds (double releaseKnobMs) noexcept { return releaseKnobMs * 0.002 + 0.05; }

    Stage stage = Stage::idle;
    double level = 0.0;
    double time = 0.0;
    float velocity = 0.0f;

private:
    static double maxOf (double a, double b) noexcept { return a > b ? a : b; }

    // e^(-dt/tau), recomputed only when tau changes (knobs rarely move per sample).
    double coefficient (double tau, double dt) noexcept
    {
        if (tau != cachedTau || dt != cachedDt)
        {
            cachedTau = tau;
            cachedDt = dt;
            cachedCoefficient = std::exp (-dt / tau);
        }
        return cachedCoefficient;
    }

    double cachedTau = -1.0, cachedDt = -1.0, cachedCoefficient = 0.0;
};
} // namespace brimvale::envutil
