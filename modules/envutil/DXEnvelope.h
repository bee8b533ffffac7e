#pragma once

// The FM engine's arithmetic: operator envelopes in dB, the pitch envelope in
// semitones, the rate, level and velocity scalings, the operator frequency
// ratio and the LFO's speed, delay, depth and waves. The one copy for the DX
// envelope, pitch envelope, LFO and operator modules, their card views and
// Opaltone's native engine, so all of them give the same numbers.
// Pure arithmetic: safe on any thread, no allocation.

#include <algorithm>
#include <array>
#include <cmath>

namespace brimvale
{
inline float dxRateToDbPerSecond (float rate) noexcept
{
    rate = std::clamp (rate, 0.0f, 99.0f);
    return std::exp2 ((rate - 99.0f) / 6.25f) * 16600.0f;
}

inline int dxScaledLevel (int level) noexcept
{
    static constexpr int low[20] = { 0, 5, 9, 13, 17, 20, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 42, 43, 45, 46 };
    level = std::clamp (level, 0, 99);
    return level < 20 ? low[level] : level + 28;
}

inline float dxLevelToDb (int level) noexcept { return (float) (dxScaledLevel (level) - 127) * 0.75f; }

inline float dxKeyboardRateScaling (int sensitivity, int note) noexcept
{
    if (sensitivity < 1)
        return 0.0f;
    return (float) ((sensitivity * std::clamp (note / 3 - 7, 0, 31)) >> 3) * 1.88f;
}

// The frequency ratio of an operator in ratio mode: coarse 0 is one half.
inline float dxOperatorRatio (int coarse, int fine) noexcept
{
    coarse = std::clamp (coarse, 0, 31);
    fine = std::clamp (fine, 0, 99);
    return ((float) fine / 100.0f + 1.0f) * (coarse == 0 ? 0.5f : (float) coarse);
}

inline int dxKeyboardLevelScaling (int note, int breakPoint, int leftDepth, int rightDepth, int leftCurve, int rightCurve) noexcept
{
    static constexpr int expTable[33] = { 0,  1,  2,  3,  4,  5,  6,  7,   8,   9,   11,  14,  16,  19,  23,  27, 33,
                                          39, 47, 56, 66, 80, 94, 110, 126, 142, 158, 174, 190, 206, 222, 238, 250 };
    const int d = note - breakPoint - 17;
    const bool right = d >= 0;
    const int group = right ? (d + 1) / 3 : (1 - d) / 3;
    const int depth = right ? rightDepth : leftDepth;
    const int curve = right ? rightCurve : leftCurve;
    int offset = (curve == 0 || curve == 3) ? (group * depth * 329) >> 12
                                            : (expTable[std::min (group, 32)] * depth * 329) >> 15;
    if (curve == 0 || curve == 1)
        offset = -offset;
    return offset;
}

// 0 dB at velocity 127; the sensitivity (0..7) scales the attenuation.
inline float dxVelocityAttenuationDb (int velocity, int sensitivity) noexcept
{
    if (sensitivity <= 0)
        return 0.0f;
    static constexpr float xs[] = { 4, 16, 32, 48, 64, 80, 100, 110, 127 };
    static constexpr float ys[] = { 51.9f, 46.2f, 37.1f, 29.1f, 21.1f, 16.0f, 7.5f, 3.5f, 0.0f };
    const float x = (float) std::clamp (velocity, 4, 127);
    int segment = 0;
    while (segment < 7 && x > xs[segment + 1])
        ++segment;
    const float t = (x - xs[segment]) / (xs[segment + 1] - xs[segment]);
    const float y = ys[segment] + t * (ys[segment + 1] - ys[segment]);
    return y * -0.75f * (float) sensitivity / 7.0f;
}

struct DXEnvelope
{
    std::array<float, 4> speeds {}; // dB per second
    std::array<float, 4> levels {}; // dB
    float level = -96.0f;
    int stage = 0;
    bool released = false, finished = true;

    void restart() noexcept
    {
        level = -96.0f;
        stage = 0;
        released = false;
        finished = false;
    }

    void release() noexcept
    {
        if (! released)
        {
            released = true;
            stage = 3;
        }
    }

    // Advances by dt seconds and returns the level in dB (-96..0).
    float advance (float dt) noexcept
    {
        if (finished)
            return -96.0f;

        const float target = levels[(size_t) stage], speed = speeds[(size_t) stage];
        bool reached = false;
        if (level < target)
        {
            level = std::max (level, -53.1f);
            level += ((1.0f - std::clamp ((level + 96.0f) / 96.0f, 0.0f, 1.0f)) * 15.0f + 2.0f) * speed * dt;
            reached = level >= target;
        }
        else if (level > target)
        {
            level -= speed * dt;
            reached = level <= target;
        }
        else
        {
            reached = true;
        }

        if (reached)
        {
            level = target;
            if (released)
            {
                if (levels[3] <= -95.0f)
                    finished = true;
            }
            else if (stage < 2)
            {
                ++stage;
            }
        }

        level = std::clamp (std::isfinite (level) ? level : -96.0f, -96.0f, 0.0f);
        if (released && level <= -95.0f)
            finished = true;
        return level;
    }
};

// Speeds and levels from the 0..99 rates and levels; the rate offset (keyboard
// scaling) is added before the rate is clamped. Position and flags stay.
inline void dxEnvelopeSetRatesLevels (DXEnvelope& e, const int rates[4], const int levels[4], float rateOffset) noexcept
{
    for (size_t i = 0; i < 4; ++i)
    {
        e.speeds[i] = dxRateToDbPerSecond (std::clamp ((float) rates[i] + rateOffset, 0.0f, 99.0f));
        e.levels[i] = (float) (dxScaledLevel (levels[i]) - 127) * 0.75f;
    }
}

struct DXPitchEnvelope
{
    std::array<float, 4> speeds {}; // semitones per second
    std::array<float, 4> levels {}; // semitones
    float value = 0.0f;
    int stage = 0;
    bool released = false, noMovement = true;

    void setRatesLevels (const int rates[4], const int levelValues[4]) noexcept
    {
        static constexpr unsigned char rateTable[100] = {
            1,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   9,   10,  10,  11,  11,
            12,  12,  13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  20,  21,  22,  23,  24,  25,  26,
            27,  28,  30,  31,  33,  34,  36,  37,  38,  39,  41,  42,  44,  46,  47,  49,  51,  53,  54,  56,
            58,  60,  62,  64,  66,  68,  70,  72,  74,  76,  79,  82,  85,  88,  91,  94,  98,  102, 106, 110,
            115, 120, 125, 130, 135, 141, 147, 153, 159, 165, 171, 178, 185, 193, 202, 211, 232, 243, 254, 255
        };
        noMovement = true;
        for (size_t i = 0; i < 4; ++i)
        {
            speeds[i] = (float) rateTable[std::clamp (rates[i], 0, 99)] * 0.5634f;
            levels[i] = (float) levelSemitoneTable (levelValues[i]) * 0.375f;
            noMovement = noMovement && std::abs (levels[i]) < 0.001f;
        }
    }

    // The table value of a 0..99 pitch level (50 is no offset).
    static int levelSemitoneTable (int level) noexcept
    {
        static constexpr signed char low[20] = { -128, -116, -104, -95, -85, -76, -68, -61, -56, -52,
                                                 -49,  -46,  -43,  -41, -39, -37, -35, -33, -32, -31 };
        static constexpr signed char high[14] = { 38, 40, 43, 46, 49, 53, 58, 65, 73, 82, 92, 103, 115, 127 };
        level = std::clamp (level, 0, 99);
        if (level < 20)
            return low[level];
        if (level <= 85)
            return level - 50;
        return high[level - 86];
    }

    float advance (float dt) noexcept
    {
        if (noMovement)
            return 0.0f;
        const float target = levels[(size_t) stage];
        const float step = speeds[(size_t) stage] * dt;
        if (value < target)
            value = std::min (value + step, target);
        else if (value > target)
            value = std::max (value - step, target);
        if (std::abs (value - target) < 0.0001f && ! released && stage < 2)
            ++stage;
        return value;
    }
};
// The LFO's rate in Hz for its speed (0..99).
inline float dxLfoSpeedHz (int speed) noexcept
{
    static constexpr float table[100] = {
        0.062541f, 0.125031f, 0.312393f, 0.43712f,  0.62461f,  0.750694f, 0.93633f,  1.125302f, 1.249609f, 1.436782f,
        1.560915f, 1.752081f, 1.875117f, 2.062494f, 2.247191f, 2.374451f, 2.560492f, 2.686728f, 2.873976f, 2.99895f,
        3.188013f, 3.36984f,  3.500175f, 3.682224f, 3.812065f, 4.0008f,   4.186202f, 4.310716f, 4.50126f,  4.623209f,
        4.814636f, 4.93048f,  5.121901f, 5.315191f, 5.434783f, 5.617346f, 5.750431f, 5.946717f, 6.062811f, 6.248438f,
        6.431695f, 6.564264f, 6.74946f,  6.868132f, 7.052186f, 7.25058f,  7.375719f, 7.556294f, 7.687577f, 7.877738f,
        7.993605f, 8.181967f, 8.372405f, 8.504848f, 8.685079f, 8.810573f, 8.986341f, 9.122423f, 9.300595f, 9.500285f,
        9.607994f, 9.798158f, 9.950249f, 10.11736f, 11.25113f, 11.38433f, 12.56281f, 13.67615f, 13.90434f, 15.09206f,
        16.36661f, 16.63894f, 17.86991f, 19.19386f, 19.42502f, 20.83333f, 21.03492f, 22.50225f, 24.00384f, 24.26007f,
        25.74665f, 27.17391f, 27.5786f,  29.05288f, 30.69368f, 31.19152f, 32.65839f, 34.31709f, 34.67406f, 36.41661f,
        38.1971f,  38.5505f,  40.38772f, 40.7498f,  42.62575f, 44.32624f, 44.8833f,  46.77269f, 48.59087f, 49.26109f,
    };
    return table[std::clamp (speed, 0, 99)];
}

// The pitch depth in semitones of the pitch modulation sensitivity (0..7).
inline float dxPitchModSensSemitones (int sensitivity) noexcept
{
    static constexpr float table[8] = { 0.0f, 0.27f, 0.55f, 0.9f, 1.5f, 2.5f, 4.2f, 7.0f };
    return table[std::clamp (sensitivity, 0, 7)];
}

// Wave 0..5 (triangle, falling saw, rising saw, square, sine, sample and hold)
// at phase x in 0..1; `sampleHold` is the held value of the last wave.
inline float dxLfoWave (int wave, float x, float sampleHold) noexcept
{
    switch (wave)
    {
        case 1: return 1.0f - 2.0f * x;
        case 2: return 2.0f * x - 1.0f;
        case 3: return x < 0.5f ? 1.0f : -1.0f;
        case 4: return std::sin (6.283185307179586f * x);
        case 5: return sampleHold;
        default: return x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x;
    }
}

// The LFO delay (0..99): silent for the hold time after the first key of a
// phrase, then faded in over the fade time; both are 0 for delay 0.
inline float dxLfoDelayHoldSeconds (int delay) noexcept
{
    const float w = (float) std::clamp (delay, 0, 99) / 99.0f;
    return delay <= 0 ? 0.0f : 6.0f * w * w;
}

inline float dxLfoDelayFadeSeconds (int delay) noexcept
{
    const float w = (float) std::clamp (delay, 0, 99) / 99.0f;
    return delay <= 0 ? 0.0f : 3.0f * w * w + 0.02f;
}

// The delay's gain (0..1) at a time since the phrase began, for a hold and a fade time.
inline float dxLfoDelayRamp (float hold, float fade, float secondsSincePhraseStart) noexcept
{
    if (secondsSincePhraseStart < hold)
        return 0.0f;
    if (fade <= 0.0f)
        return 1.0f;
    return std::min (1.0f, (secondsSincePhraseStart - hold) / fade);
}
} // namespace brimvale
