// Loomtine's audio path neither allocates nor frees.
#include "AllocationCounting.h"

#include "hosted/loomtine/LoomtineProcessor.h"

#include <cmath>
#include <vector>

// Both banks at 128 partials both ways on five notes, notes stolen and
// released, the high-pass cutoffs moving every block: 1,000 blocks of the
// prepared 32 samples, then one host block of 4096 rendered in pieces.
TEST (AudioThread, LoomtineBlocksNeitherAllocateNorFree)
{
    brvl_loomtine::LoomtineAudioProcessor loomtine;
    auto set = [&loomtine] (const juce::String& id, float plain) {
        auto* parameter = loomtine.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    for (const juce::String suffix : { "", "2" })
    {
        set ("amount" + suffix, 128.0f);
        set ("bidirectional" + suffix, 1.0f);
        set ("freqMode" + suffix, 2.0f);
        set ("attack" + suffix, 1.0f);
    }
    loomtine.prepareToPlay (48000.0, 32);

    std::vector<juce::MidiBuffer> notes (16);
    for (int b = 0; b < 16; ++b)
    {
        notes[(size_t) b].ensureSize (1024);
        notes[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 40 + b * 3, (juce::uint8) 100), b % 32);
        notes[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 40 + ((b + 10) % 16) * 3), 20);
    }
    auto* cutoff = loomtine.parameters.getParameter ("hpFreq");
    auto* cutoff2 = loomtine.parameters.getParameter ("hpFreq2");

    juce::AudioBuffer<float> buffer (2, 4096);
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int b = 0; b <= 1000; ++b)
    {
        const int n = b == 1000 ? 4096 : 32;
        buffer.setSize (2, n, false, false, true);
        // The message thread's part: a moving cutoff.
        cutoff->setValueNotifyingHost ((float) ((b * 7) % 100) / 100.0f);
        cutoff2->setValueNotifyingHost ((float) ((b * 13) % 100) / 100.0f);
        auto midi = notes[(size_t) (b % 16)];
        CountingScope counting;
        loomtine.processBlock (buffer, midi);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}
