#pragma once

// The FM engine's envelope arithmetic: operator envelopes in dB, the pitch
// envelope in semitones, and the rate, level and velocity scalings. Shared by
// the DX envelope, pitch envelope and operator modules and by their card views.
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
} // namespace brimvale
