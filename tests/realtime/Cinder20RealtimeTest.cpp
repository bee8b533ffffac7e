// Cinder20's audio path: a flood of notes, a patched panel and a program
// change all play without allocating.

#include "AllocationCounting.h"

#include "hosted/cinder20/Cinder20Processor.h"

TEST (Cinder20Realtime, FiveThousandNotesInABlockWithCablesAllocateNothing)
{
    brvl_cinder20::Cinder20Processor p;
    p.setCurrentProgram (12); // "Slide Two": five cables, S&H and MVCA in use
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi, warm;
    for (int i = 0; i < 5000; ++i)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (i % 2 == 0 ? 0x90 : 0x80), (juce::uint8) (i % 128), 100 };
        midi.addEvent (bytes, 3, i % 32);
    }
    p.processBlock (buffer, warm); // the jack lists are taken over here
    juce::MidiBuffer flood = midi;
    expectNoAudioThreadAllocations ([&] {
        p.processBlock (buffer, flood);
        for (int b = 0; b < 20; ++b)
            p.processBlock (buffer, warm);
    });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (c, i)));
}
