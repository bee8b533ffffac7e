#include "AllocationCounting.h"

#include <cstdlib>
#include <new>

thread_local bool countingThisThread = false;
std::atomic<long> audioThreadAllocations { 0 };
std::atomic<long> audioThreadFrees { 0 };

namespace
{
void release (void* p) noexcept
{
    if (p != nullptr && countingThisThread)
        ++audioThreadFrees;
    std::free (p);
}

void* allocate (std::size_t size)
{
    if (countingThisThread)
        ++audioThreadAllocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace


void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countingThisThread ? (++audioThreadAllocations, std::malloc (size)) : std::malloc (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countingThisThread ? (++audioThreadAllocations, std::malloc (size)) : std::malloc (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }