// The counter itself: a heap copy made by the C library's allocator (a long
// MIDI system message) is seen where that allocator can be counted, and not
// counted off the audio thread.
#include "AllocationCounting.h"

#include <juce_audio_basics/juce_audio_basics.h>

TEST (AudioThread, TheCLibraryAllocatorIsCountedOnTheAudioThreadOnly)
{
    if (! mallocsAreCounted())
        GTEST_SKIP() << "this C library's allocator cannot be counted here";
    const juce::uint8 bytes[24] { 0xf0 };
    audioThreadMallocs = 0;
    {
        const juce::MidiMessage offThread (bytes, (int) sizeof (bytes));
        EXPECT_EQ (offThread.getRawDataSize(), (int) sizeof (bytes));
    }
    EXPECT_EQ (audioThreadMallocs.load(), 0);
    {
        CountingScope counting;
        const juce::MidiMessage onThread (bytes, (int) sizeof (bytes));
        EXPECT_EQ (onThread.getRawDataSize(), (int) sizeof (bytes));
    }
    EXPECT_GE (audioThreadMallocs.load(), 1);
}
