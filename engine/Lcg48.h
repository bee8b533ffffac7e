#pragma once

// The 48-bit linear congruential generator of juce::Random, written out so
// that seeded tables, patterns and generated patches repeat draw for draw in
// every build. Plain value type; safe on any thread that owns it.

#include <cstdint>

namespace brimvale
{
// 48-bit linear congruential generator (multiplier 0x5DEECE66D, increment 11).
// Written out here so seeded tables repeat draw for draw in every build.
struct Lcg48
{
    std::uint64_t state = 0;

    explicit Lcg48 (std::uint64_t seed = 0) noexcept : state (seed & mask) {}

    std::uint32_t nextBits() noexcept
    {
        state = (state * 0x5DEECE66DULL + 11ULL) & mask;
        return (std::uint32_t) (state >> 16);
    }

    // bits 16..47 as float * 2^-32, capped at 0.9999999f (1 - 2^-23).
    static float toFloat (std::uint32_t bits) noexcept
    {
        const float u = (float) bits * (1.0f / 4294967296.0f);
        return u < 0.9999999f ? u : 0.9999999f;
    }

    float nextFloat() noexcept { return toFloat (nextBits()); }

    // The same draw in double precision, capped at 0.9999999.
    double nextDouble() noexcept
    {
        const double u = (double) nextBits() / 4294967296.0;
        return u < 0.9999999 ? u : 0.9999999;
    }

    // An integer in [0, n) from one draw (n > 0).
    int nextInt (int n) noexcept { return (int) (((std::uint64_t) nextBits() * (std::uint64_t) n) >> 32); }

    // Bit 30 of a draw, and the top bit of a draw.
    bool nextBool() noexcept { return (nextBits() & 0x40000000u) != 0; }
    int coin() noexcept { return (int) (nextBits() >> 31); }

    static constexpr std::uint64_t mask = (1ULL << 48) - 1;
};
} // namespace brimvale
