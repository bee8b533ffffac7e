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

// Every value one thread publishes, handed to another in order: a ring of
// `capacity` preallocated copies with two atomic indices, so neither side
// waits, locks or allocates. It holds capacity - 1 values; a value published
// into a full ring is dropped.
//
// Threads: exactly one writer thread (publish) and one reader thread (takeAll).
template <typename T, int capacity>
class OrderedValues
{
public:
    // False when the ring was full and the value was dropped.
    bool publish (const T& value) noexcept
    {
        const int w = write.load (std::memory_order_relaxed);
        const int next = (w + 1) % capacity;
        if (next == read.load (std::memory_order_acquire))
            return false;
        slots[(std::size_t) w] = value;
        write.store (next, std::memory_order_release);
        return true;
    }

    // Hands every value published since the last call to `handle`, oldest
    // first; returns how many.
    template <typename Handler>
    int takeAll (Handler&& handle) noexcept
    {
        int taken = 0;
        for (int r = read.load (std::memory_order_relaxed); r != write.load (std::memory_order_acquire);
             r = read.load (std::memory_order_relaxed))
        {
            handle (static_cast<const T&> (slots[(std::size_t) r]));
            read.store ((r + 1) % capacity, std::memory_order_release);
            ++taken;
        }
        return taken;
    }

private:
    std::array<T, (std::size_t) capacity> slots {};
    std::atomic<int> write { 0 }, read { 0 };
};
} // namespace brvl_opaltone
