#pragma once

// Quillon's noise: one process-wide 32-bit state shared by every voice of
// every Quillon processor and by the Bus stage modules, 123456789 at start,
// advanced by state x 214013 + 2531011 per draw. Any audio thread may draw;
// the audio thread and an offline render draw at once without a data race
// (a draw that loses the race only repeats a value).

#include <cstdint>

namespace brvl_quillon
{
constexpr std::uint32_t quillonNoiseSeed = 123456789u;

// One step of the sequence on a state of the caller's own.
inline float nextQuillonNoise (std::uint32_t& state) noexcept
{
    state = state * 214013u + 2531011u;
    return (float) ((state >> 16) & 0x7FFFu) / 32768.0f * 2.0f - 1.0f;
}

// A value in [0, 1) from the shared state.
float drawQuillonRandom() noexcept;

// A value in [-1, 1) from the shared state.
float drawQuillonNoise() noexcept;

// Puts the shared state back to the start (tests, a fresh offline render).
void resetQuillonNoise (std::uint32_t state = quillonNoiseSeed) noexcept;
} // namespace brvl_quillon
