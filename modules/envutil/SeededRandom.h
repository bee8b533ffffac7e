#pragma once

// A 48-bit linear congruential generator that draws exactly like juce::Random
// (multiplier 0x5DEECE66D, increment 11). Shapes rebuilt from a stored seed
// depend on this sequence, so it is written out here rather than borrowed.

#include <cstdint>
#include <limits>

namespace brimvale::envutil
{
class SeededRandom
{
public:
    explicit SeededRandom (std::int64_t seedValue) noexcept : seed (seedValue) {}

    int nextInt() noexcept
    {
        seed = (std::int64_t) ((((std::uint64_t) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int) (seed >> 16);
    }

    int nextInt (int maxValue) noexcept
    {
        return (int) ((((std::uint64_t) (std::uint32_t) nextInt()) * (std::uint64_t) maxValue) >> 32);
    }

    bool nextBool() noexcept { return (nextInt() & 0x40000000) != 0; }

    float nextFloat() noexcept
    {
        const float result = (float) (std::uint32_t) nextInt() / ((float) std::numeric_limits<std::uint32_t>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

private:
    std::int64_t seed;
};
} // namespace brimvale::envutil
