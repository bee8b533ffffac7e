#pragma once

// What this process holds in memory now, as the system counts it (0 where it
// cannot tell): for tests that bound what a load or a block takes.

#include <cstdio>

namespace brimvale::test
{
// The address sanitizer keeps freed blocks in a quarantine and pads every
// block: what a process holds under it is no measure of what it needs.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

inline long long residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (long long) resident * 4096;
}

// The most this process has held since the last resetPeakResident (or its
// start), as the system counts it (0 where it cannot tell).
inline long long peakResidentBytes()
{
    long long kb = 0;
    if (auto* f = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof (line), f) != nullptr)
            if (std::sscanf (line, "VmHWM: %lld kB", &kb) == 1)
                break;
        std::fclose (f);
    }
    return kb * 1024;
}

// Starts the peak over from what the process holds now; false where the
// system does not allow it.
inline bool resetPeakResident()
{
    auto* f = std::fopen ("/proc/self/clear_refs", "w");
    if (f == nullptr)
        return false;
    const bool written = std::fputs ("5", f) >= 0;
    return std::fclose (f) == 0 && written;
}
} // namespace brimvale::test
