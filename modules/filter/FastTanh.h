#pragma once

namespace brimvale
{
// A rational soft clip: odd, slope 1 at 0, monotonic, exactly +-1 from +-3 on.
// Callers rely on its bound (it keeps saturating feedback loops finite).
inline float fastTanh (float x) noexcept
{
    if (x < -3.0f)
        return -1.0f;
    if (x > 3.0f)
        return 1.0f;
    const float x2 = x * x;
    return ((x2 + 27.0f) * x) / (x2 * 9.0f + 27.0f);
}

// The same rational curve held until +-4.5, where it stands a little above
// 1 before the rails: the voicing of saturating paths tuned to that knee.
inline float softClip (float x) noexcept
{
    if (x > 4.5f)
        return 1.0f;
    if (x < -4.5f)
        return -1.0f;
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}
} // namespace brimvale
