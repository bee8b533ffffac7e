#include "engine/UntouchedZeros.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define BRIMVALE_MAPPED_ZEROS 1
#endif

namespace brimvale
{
namespace
{
// Below this a block comes from the heap: a mapping per small block would
// cost more in page tables than its pages.
constexpr size_t kMappedFrom = 64 * 1024;
constexpr size_t kPage = 4096;
std::atomic<size_t> mappedBytes { 0 };

bool holdsOnlyZeros (const unsigned char* p, size_t n)
{
    static const unsigned char zeros[kPage] = {};
    while (n > 0)
    {
        const size_t step = n < kPage ? n : kPage;
        if (std::memcmp (p, zeros, step) != 0)
            return false;
        p += step;
        n -= step;
    }
    return true;
}

// Calls f (offset, length) for each run of `bytes` from `p` that lies in one
// page of the address space.
template <typename F>
void forEachPage (const void* p, size_t bytes, F&& f)
{
    const auto start = reinterpret_cast<uintptr_t> (p);
    size_t done = 0;
    while (done < bytes)
    {
        const size_t toBoundary = kPage - (size_t) ((start + done) % kPage);
        const size_t run = toBoundary < bytes - done ? toBoundary : bytes - done;
        f (done, run);
        done += run;
    }
}
} // namespace

void* allocateUntouchedZeros (size_t bytes)
{
    if (bytes == 0)
        return nullptr;
#if BRIMVALE_MAPPED_ZEROS
    if (bytes >= kMappedFrom)
    {
        void* block = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
        // Where the system hands out huge pages unasked, one write would take 2 MB.
        madvise (block, bytes, MADV_NOHUGEPAGE);
#endif
        mappedBytes.fetch_add (bytes, std::memory_order_relaxed);
        return block;
    }
#endif
    void* block = std::calloc (1, bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void freeUntouchedZeros (void* block, size_t bytes) noexcept
{
    if (block == nullptr)
        return;
#if BRIMVALE_MAPPED_ZEROS
    if (bytes >= kMappedFrom)
    {
        munmap (block, bytes);
        mappedBytes.fetch_sub (bytes, std::memory_order_relaxed);
        return;
    }
#endif
    std::free (block);
}

size_t mappedZerosInUse() noexcept { return mappedBytes.load (std::memory_order_relaxed); }

void copyWrittenBytes (void* dst, const void* src, size_t bytes) noexcept
{
    auto* to = static_cast<unsigned char*> (dst);
    const auto* from = static_cast<const unsigned char*> (src);
    forEachPage (src, bytes, [&] (size_t offset, size_t run) {
        if (! holdsOnlyZeros (from + offset, run))
            std::memcpy (to + offset, from + offset, run);
    });
}

void zeroWrittenBytes (void* block, size_t bytes) noexcept
{
    auto* p = static_cast<unsigned char*> (block);
    forEachPage (block, bytes, [&] (size_t offset, size_t run) {
        if (! holdsOnlyZeros (p + offset, run))
            std::memset (p + offset, 0, run);
    });
}
} // namespace brimvale
