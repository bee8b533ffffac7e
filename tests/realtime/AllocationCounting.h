// The allocation counter of the realtime tests. AllocationCounting.cpp
// replaces the global allocation functions for the whole realtime binary, so
// every file of tests/realtime/ shares one count. Tests of one sub-instrument
// go into a file of their own there (<Name>RealtimeTest.cpp).
#pragma once

#include <gtest/gtest.h>

#include <atomic>

// True on a thread while it plays the audio thread: allocations and frees
// made there are counted.
extern thread_local bool countingThisThread;
extern std::atomic<long> audioThreadAllocations;
extern std::atomic<long> audioThreadFrees;

// Calls of the C library's malloc, calloc and realloc on a counting thread
// (JUCE's MidiMessage and HeapBlock, for one, allocate there and never reach
// operator new; operator new itself lands here as well). Counted where the C
// library lets the test binary take those functions over (glibc without a
// sanitizer); elsewhere it stays 0 and mallocsAreCounted() is false.
extern std::atomic<long> audioThreadMallocs;
bool mallocsAreCounted() noexcept;

struct CountingScope
{
    CountingScope() { countingThisThread = true; }
    ~CountingScope() { countingThisThread = false; }
};

// Runs `audioWork` as the audio thread would and expects it to neither
// allocate nor free.
template <typename Work>
void expectNoAudioThreadAllocations (Work&& audioWork)
{
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    {
        CountingScope counting;
        audioWork();
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// The same, and no call of the C library's allocator either (where it is
// counted): for audio paths that must not reach malloc by any way.
template <typename Work>
void expectNoAudioThreadHeapUse (Work&& audioWork)
{
    audioThreadMallocs = 0;
    expectNoAudioThreadAllocations (audioWork);
    EXPECT_EQ (audioThreadMallocs.load(), 0);
}
