#pragma once

// Small pieces both voice renders use per voice and sample. Audio thread;
// nothing here allocates.

#include "hosted/wavelorn/engine/FilterKernels.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace brvl_wavelorn::voicerender
{

inline float signedSquare (float x) noexcept { return std::abs (x) * x; }

// A matrix destination added twice to a bipolar amount, as the renders do.
inline float amount (float destination, float value) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, destination * 2.0f + value);
}

inline float semitoneRatio (float semitones) noexcept { return std::exp2 (semitones / 12.0f); }

inline bool isClassicMode (int mode) noexcept { return mode == 0 || mode == 1; }

// The curve value of `x`, recomputed only when `x` differs from the last
// argument (a NaN argument never matches, so a NaN cache computes).
template <typename Curve>
inline float cachedCurve (float& lastArgument, float& lastValue, float x, Curve curve) noexcept
{
    if (! (x == lastArgument))
    {
        lastArgument = x;
        lastValue = curve (x);
    }
    return lastValue;
}

// The table position of an oscillator's "wave": the wave select in the
// classic modes; in the wavetable modes the index spread over `span` waves
// above `tableBase`, sharpened toward whole waves by the interpolation value.
inline float shapedWaveIndex (float index, float interpolation, float span) noexcept
{
    float e = juce::jlimit (0.0f, 1.0f, index) * span;
    if (interpolation > 0.0f)
    {
        const float f = std::floor (e);
        const float g = std::max (1.0f - interpolation, 0.02f);
        e = f + juce::jlimit (0.0f, 1.0f, (e - f - 0.5f) / g + 0.5f);
    }
    return e;
}

inline float waveIndexValue (bool wavetableMode, float waveSelect, float tableBase, float index,
                             float interpolation) noexcept
{
    if (! wavetableMode)
        return waveSelect;
    return std::min (shapedWaveIndex (index, interpolation, 7.0f) + tableBase, 63.0f);
}

// The topology-preserving one-pole low-pass step.
inline float onePoleStep (float& state, float x, float k) noexcept
{
    const float y = state + k * (x - state);
    state = y + k * (x - state);
    return y;
}

// The rate reducers' hold, shared by both channels: the left call counts and
// decides, the right one follows. The counter resets once it reaches the
// period, so a period that shrinks while counting still fires.
inline float sampleAndHold (EngineVoice& voice, int channel, float x, int period) noexcept
{
    if (channel == 0)
    {
        if (++voice.saturationCounter >= period)
        {
            voice.saturationCounter = 0;
            voice.saturationHold[0] = x;
        }
    }
    else if (voice.saturationCounter == 0)
        voice.saturationHold[1] = x;
    return voice.saturationHold[channel];
}

// A voice whose sample came out not finite starts its filters and shapers
// from silence and gives 0, so one bad sample never stays in the voice.
inline void guardVoiceOutput (EngineVoice& voice, float& left, float& right) noexcept
{
    if (std::isfinite (left) && std::isfinite (right))
        return;
    left = right = 0.0f;
    auto clear = [] (auto& array) { std::fill (std::begin (array), std::end (array), 0.0f); };
    clear (voice.noiseLowState);
    clear (voice.noiseHighState);
    for (auto& signal : voice.mixerEqState)
        for (auto& section : signal)
            clear (section);
    for (auto& stage : voice.svf1)
        clear (stage);
    clear (voice.svf2);
    for (auto& c : voice.ladder)
        clear (c);
    for (auto& c : voice.rectifierDc)
        clear (c);
    clear (voice.saturationHold);
    clear (voice.saturationFilter);
}

inline float envelopeOutput (brimvale::SynthModule& env, int v, const brimvale::StereoFrame* in) noexcept
{
    brimvale::StereoFrame out[1];
    env.processVoice (v, in, out);
    return out[0].left;
}

} // namespace brvl_wavelorn::voicerender
