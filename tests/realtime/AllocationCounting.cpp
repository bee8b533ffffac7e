/*
 * Replaces global operator new and delete, and on glibc without a sanitizer also malloc, calloc
 * and realloc, with versions that count and then forward. A per-thread flag decides whether a call
 * counts, so work on other threads does not disturb a measurement. The operators sit on top of
 * malloc, so where both layers are replaced one operator new raises both audioThreadAllocations
 * and audioThreadMallocs.
 */
#include "AllocationCounting.h"

#include <cstdlib>
#include <new>

thread_local bool countingThisThread = false;
// Constant-initialised, so the counters are valid even for allocations made before dynamic
// initialisation.
std::atomic<long> audioThreadAllocations { 0 };
std::atomic<long> audioThreadFrees { 0 };
std::atomic<long> audioThreadMallocs { 0 };

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define BRIMVALE_SANITIZED_ALLOCATOR 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRIMVALE_SANITIZED_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && ! defined(BRIMVALE_SANITIZED_ALLOCATOR)
// glibc lets the program define these and keeps its own under __libc_ names;
// a sanitizer brings its own allocator, so they are left alone there.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;

// Forwarding to the __libc_ name avoids calling itself. The memory is still glibc's own, so free
// needs no replacement.
void* malloc (std::size_t size) noexcept
{
    if (countingThisThread)
        ++audioThreadMallocs;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    if (countingThisThread)
        ++audioThreadMallocs;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    if (countingThisThread)
        ++audioThreadMallocs;
    return __libc_realloc (p, size);
}
}

bool mallocsAreCounted() noexcept { return true; }
#else
bool mallocsAreCounted() noexcept { return false; }
#endif

namespace
{
void release (void* p) noexcept
{
    // Deleting null releases nothing and is not counted.
    if (p != nullptr && countingThisThread)
        ++audioThreadFrees;
    std::free (p);
}

void* allocate (std::size_t size)
{
    if (countingThisThread)
        ++audioThreadAllocations;
    // malloc (0) may return null, which would be mistaken for exhaustion and throw.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace


void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Bypasses allocate because this form must return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countingThisThread ? (++audioThreadAllocations, std::malloc (size)) : std::malloc (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countingThisThread ? (++audioThreadAllocations, std::malloc (size)) : std::malloc (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
