#pragma once

// Zeroed memory that the system gives page by page, the first time each page
// is written: a long ring, a delay line or a voice's frame bank that a card
// never fills costs its address range, not its memory. A page that is only
// read reads as zeros and stays untouched.
//
// Threads: construction and destruction map and unmap (message thread, off
// the audio thread). Reading, writing, copyWritten and zeroWritten allocate
// nothing and lock nothing; the first write to a page takes it from the
// system there and then.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace brimvale
{
// `bytes` of zeros; throws std::bad_alloc when the system has no room.
void* allocateUntouchedZeros (size_t bytes);
void freeUntouchedZeros (void* block, size_t bytes) noexcept;
// What the blocks of the process above the heap's own measure claim now,
// touched or not (the blocks the heap hands out it counts itself).
size_t mappedZerosInUse() noexcept;

// dst = src over `bytes`, where dst holds only zeros: the pages of src that
// hold only zeros are skipped, so they stay untouched in both.
void copyWrittenBytes (void* dst, const void* src, size_t bytes) noexcept;
// Sets `bytes` to zero, writing only the pages that hold something else.
void zeroWrittenBytes (void* block, size_t bytes) noexcept;

template <typename T>
class UntouchedZeros
{
    static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert (alignof (T) <= 16);

public:
    UntouchedZeros() = default;
    explicit UntouchedZeros (size_t count)
        : data (static_cast<T*> (allocateUntouchedZeros (count * sizeof (T)))), count (count)
    {
    }
    ~UntouchedZeros() { freeUntouchedZeros (data, count * sizeof (T)); }

    UntouchedZeros (UntouchedZeros&& other) noexcept
        : data (std::exchange (other.data, nullptr)), count (std::exchange (other.count, 0))
    {
    }
    UntouchedZeros& operator= (UntouchedZeros&& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (count, other.count);
        return *this;
    }
    UntouchedZeros (const UntouchedZeros&) = delete;
    UntouchedZeros& operator= (const UntouchedZeros&) = delete;

    // A fresh block of the same length holding what `other` holds.
    static UntouchedZeros copyOf (const UntouchedZeros& other)
    {
        UntouchedZeros copy (other.count);
        copyWrittenBytes (copy.data, other.data, other.count * sizeof (T));
        return copy;
    }

    T* get() const { return data; }
    size_t size() const { return count; }
    T& operator[] (size_t i) const { return data[i]; }
    // Every element back to zero (a value-initialised T).
    void zero() { zeroWrittenBytes (data, count * sizeof (T)); }

private:
    T* data = nullptr;
    size_t count = 0;
};

// The same for a std::vector: its storage is zero blocks, so a vector sized
// with zeros takes its pages as they are written. The zeros a new element
// would be are already there, and an element removed from the end is set
// back to zero, so every place past the end holds zero.
template <typename T>
struct UntouchedZerosAllocator
{
    using value_type = T;

    UntouchedZerosAllocator() = default;
    template <typename U>
    UntouchedZerosAllocator (const UntouchedZerosAllocator<U>&) noexcept
    {
    }

    T* allocate (size_t n) { return static_cast<T*> (allocateUntouchedZeros (n * sizeof (T))); }
    void deallocate (T* p, size_t n) noexcept { freeUntouchedZeros (p, n * sizeof (T)); }

    template <typename U, typename... Args>
    void construct (U* p, Args&&... args)
    {
        if constexpr (std::is_arithmetic_v<U> && sizeof...(Args) == 0)
            return;
        else if constexpr (std::is_arithmetic_v<U> && sizeof...(Args) == 1)
        {
            const U value (std::forward<Args> (args)...);
            if (! holdsZeroBytes (value))
                *p = value;
        }
        else
            ::new ((void*) p) U (std::forward<Args> (args)...);
    }
    template <typename U>
    void destroy (U* p) noexcept
    {
        p->~U();
        if constexpr (std::is_trivially_copyable_v<U>)
            zeroWrittenBytes (p, sizeof (U));
    }

    template <typename U>
    bool operator== (const UntouchedZerosAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const UntouchedZerosAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    template <typename U>
    static bool holdsZeroBytes (const U& value) noexcept
    {
        static const U zero {};
        return std::memcmp (&value, &zero, sizeof (U)) == 0;
    }
};

template <typename T>
using UntouchedZerosVector = std::vector<T, UntouchedZerosAllocator<T>>;

// Every element of v back to zero, writing only the pages that hold something else.
template <typename T>
void zeroWritten (UntouchedZerosVector<T>& v) noexcept
{
    static_assert (std::is_arithmetic_v<T>);
    zeroWrittenBytes (v.data(), v.size() * sizeof (T));
}

// v = `count` zeros: the same block cleared when it has that length, else a fresh one.
template <typename T>
void assignZeros (UntouchedZerosVector<T>& v, size_t count)
{
    if (v.size() == count)
        zeroWritten (v);
    else
        UntouchedZerosVector<T> (count).swap (v);
}
} // namespace brimvale
