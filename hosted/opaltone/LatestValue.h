#pragma once

// A fixed slot through which one thread hands the latest value of a record
// to another: three preallocated copies exchanged through one atomic index,
// so neither side ever waits, locks or allocates. A value not yet taken is
// replaced by a newer one (only the latest counts).
//
// Threads: exactly one writer thread (publish) and one reader thread (take).

#include <array>
#include <atomic>
#include <cstddef>

namespace brvl_opaltone
{
template <typename T>
class LatestValue
{
public:
    void publish (const T& value) noexcept
    {
        copies[(std::size_t) back] = value;
        back = shared.exchange (back | fresh, std::memory_order_acq_rel) & indexMask;
    }

    // True, with the value in `out`, when something was published since the last take.
    bool take (T& out) noexcept
    {
        if ((shared.load (std::memory_order_relaxed) & fresh) == 0)
            return false;
        front = shared.exchange (front, std::memory_order_acq_rel) & indexMask;
        out = copies[(std::size_t) front];
        return true;
    }

private:
    static constexpr int fresh = 4, indexMask = 3;
    std::array<T, 3> copies {};
    std::atomic<int> shared { 1 };
    int back = 0, front = 2;
};
} // namespace brvl_opaltone
