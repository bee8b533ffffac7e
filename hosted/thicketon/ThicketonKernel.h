#pragma once

// Thicketon's phaser, shared by the processor and the phaser stage module:
// the LFO shapes, the spread of up to 48 first-order allpass stages upward
// from one sweep position, the cascade with feedback around it, and the
// response the display draws.
//
// Threads: plain values and pure functions, used by whichever thread owns
// them (the audio thread for the cascade, the message thread for the
// response).

#include "modules/fx/DelayLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace brvl_thicketon
{
constexpr int maxStages = 48;
constexpr int minStages = 4;
constexpr double twoPi = brimvale::fxdsp::twoPi;

enum LfoShape
{
    manualShape = 0,
    sineShape,
    triangleShape,
    rampUpShape,
    rampDownShape,
    squareShape,
    tanhShape
};

struct PhaserChannelState
{
    float stages[maxStages] {};
    // Radians; the left state's drives both channels. Kept in double: a
    // float clock of a slow LFO drifts by a good share of a cycle.
    double phase = 0.0;
    float previousOutput = 0.0f;

    void clear() noexcept { *this = {}; }
};

// The settings one block (or one sample of the stage module) plays.
struct PhaserSettings
{
    float sweepFreq = 0.25f, minDepth = 0.0f, maxDepth = 1.0f, freqRange = 1500.0f, stereo = 0.25f;
    int stages = 20;
    float feedback = 0.9f, dryWet = 1.0f, outGain = 0.0f;
    int lfoShape = sineShape;
    float manualPos = 0.5f, detune = 0.5f, dryCancel = 0.15f;
};

// 0..1 from phase p (radians) in shape s. The ramps run twice per cycle.
inline float lfoValue (float p, int s) noexcept
{
    constexpr float pi = (float) brimvale::fxdsp::pi;
    float c;
    switch (s)
    {
        case manualShape: c = 0.0f; break;
        case triangleShape: c = std::asin (std::sin (p)) * 2.0f / pi; break;
        case rampUpShape:
            c = (p - pi) * 2.0f / pi - 1.0f;
            if (c < -1.0f)
                c += 2.0f;
            break;
        case rampDownShape:
            c = 1.0f - (p - pi) * 2.0f / pi;
            if (c > 1.0f)
                c -= 2.0f;
            break;
        case squareShape: c = std::sin (p) >= 0.0f ? 1.0f : -1.0f; break;
        case tanhShape: c = std::tanh (2.0f * std::sin (p)); break;
        default: c = std::sin (p); break;
    }
    return 0.5f * c + 0.5f;
}

inline float outputGain (float outGainDb) noexcept
{
    return outGainDb > -100.0f ? std::pow (10.0f, outGainDb / 20.0f) : 0.0f;
}

// The stage spread of one block: each stage's factor over the base
// frequency (1.35^k, detuned apart for odd and even k), and the sweep's
// range. Only the base frequency and the coefficients move per sample.
struct StageSpread
{
    std::array<double, maxStages> factors {};
    int stages = 20;
    double sampleRate = 44100.0, top = 1500.0, highest = 19845.0;

    void set (int stageCount, float detune, float freqRange, double rate) noexcept
    {
        stages = std::clamp (stageCount, minStages, maxStages);
        sampleRate = rate;
        highest = 0.45 * rate;
        top = std::max (std::min ((double) freqRange, highest), 21.0);
        double f = 1.0;
        for (int k = 0; k < stages; ++k)
        {
            double factor = f;
            if (detune > 0.0f)
                factor *= (k % 2 == 0) ? 1.0 + 0.12 * detune : 1.0 - 0.12 * detune;
            factors[(size_t) k] = factor;
            f *= 1.35;
        }
    }

    double baseFrequency (float position) const noexcept
    {
        const double pos = std::clamp ((double) position, 0.0, 1.0);
        return 20.0 * std::pow (top / 20.0, pos);
    }

    double stageFrequency (double base, int k) const noexcept
    {
        return std::clamp (base * factors[(size_t) k], 20.0, highest);
    }
};

// One sample of one channel through the cascade at sweep position `pos`,
// with feedback of the channel's previous output.
inline float processSample (float x, PhaserChannelState& state, float pos, const StageSpread& spread,
                            float feedback) noexcept
{
    const double base = spread.baseFrequency (pos);
    float u = x + feedback * state.previousOutput;
    for (int k = 0; k < spread.stages; ++k)
        u = brimvale::fxdsp::allpassStage (
            state.stages[k], u, brimvale::fxdsp::allpassCoefficient (spread.stageFrequency (base, k), spread.sampleRate));
    state.previousOutput = u;
    return u;
}

// What one sample leaves, dry mixed in and partly taken out again.
inline float mixSample (float x, float y, const PhaserSettings& s, float gain) noexcept
{
    return (x * (1.0f - s.dryWet) + y * s.dryWet - x * s.dryCancel) * gain;
}

// The left and right sweep positions of the present LFO phase, after it
// moved on by one sample.
struct SweepPositions
{
    float left, right;
};
inline SweepPositions advanceSweep (double& phase, const PhaserSettings& s, double sampleRate) noexcept
{
    if (s.lfoShape == manualShape)
        return { s.manualPos, s.manualPos };
    phase += twoPi * (double) s.sweepFreq / sampleRate;
    if (phase >= twoPi)
        phase -= twoPi;
    // A phase that is not a number, or beyond a cycle, starts again at 0.
    if (! (phase >= 0.0 && phase < twoPi))
        phase = 0.0;
    double right = phase + twoPi * (double) s.stereo;
    if (right >= twoPi)
        right -= twoPi;
    const auto at = [&] (double p) {
        return std::clamp (s.minDepth + (s.maxDepth - s.minDepth) * lfoValue ((float) p, s.lfoShape), 0.0f, 1.0f);
    };
    return { at (phase), at (right) };
}

// Where the display shows the sweep: Manual mapped through Min and Max,
// otherwise the mean of the two channels' LFO values.
inline float displayPosition (double phase, const PhaserSettings& s) noexcept
{
    const float f = s.lfoShape == manualShape
                        ? s.manualPos
                        : 0.5f * (lfoValue ((float) phase, s.lfoShape)
                                  + lfoValue ((float) (phase + twoPi * (double) s.stereo), s.lfoShape));
    return std::clamp (s.minDepth + (s.maxDepth - s.minDepth) * f, 0.0f, 1.0f);
}

// The display's level at f: |1 + H| with H the cascade closed by the
// feedback, as (dB + 18) / 24, floored at -100 dB.
inline float responseAt (double f, float pos, const StageSpread& spread, float feedback) noexcept
{
    const std::complex<double> zInv = std::polar (1.0, -twoPi * f / spread.sampleRate);
    const double base = spread.baseFrequency (pos);
    std::complex<double> p (1.0, 0.0);
    for (int k = 0; k < spread.stages; ++k)
    {
        const double a = brimvale::fxdsp::allpassCoefficient (spread.stageFrequency (base, k), spread.sampleRate);
        p *= (a + zInv) / (1.0 + a * zInv);
    }
    const auto h = p / (1.0 - (double) feedback * p);
    const double m = std::abs (1.0 + h);
    double db = m > 0.0 ? 20.0 * std::log10 (m) : -100.0;
    if (! std::isfinite (db) || db < -100.0)
        db = std::isnan (db) ? -100.0 : std::max (db, -100.0);
    return (float) ((db + 18.0) / 24.0);
}
} // namespace brvl_thicketon
