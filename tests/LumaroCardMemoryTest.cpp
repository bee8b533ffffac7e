// What Lumaro cards hold once they have played: every voice keeps its frame
// banks, comb rings and the effects their delay lines at full length, but a
// card holds in memory only what it has written.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/SampleArchive.h"

#include "ResidentMemory.h"

#include <gtest/gtest.h>

#include <cmath>

using brimvale::test::residentBytes;
using brimvale::test::underAddressSanitizer;

TEST (LumaroCardMemory, FourPlayedCardsHoldWhatTheyPlayNotEveryVoicesFullBuffers)
{
    if (residentBytes() == 0 || TokenBudget::heapBytesInUse() == 0)
        GTEST_SKIP() << "the system cannot tell what this process holds here";

    constexpr int cards = 4;
    constexpr long long mb = 1 << 20;
    const auto residentBefore = residentBytes();
    const auto claimedBefore = TokenBudget::heapBytesInUse();
    {
        BrimvaleZuzaderAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        for (int i = 0; i < cards; ++i)
            ASSERT_GE (p.addModuleAndAutoWire ("lumaro", { 60, 60 + 700 * i }), 0);

        juce::AudioBuffer<float> audio (2, 512);
        float loudest = 0.0f;
        for (int b = 0; b < 47; ++b) // half a second of a held chord
        {
            audio.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                for (int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            p.processBlock (audio, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const float v = audio.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (v)) << "block " << b;
                    loudest = std::max (loudest, std::abs (v));
                }
        }
        EXPECT_GT (loudest, 0.01f) << "the cards play";

        // Every voice's buffers are there at full length (a card's come to
        // well over 100 MB)...
        EXPECT_GT (TokenBudget::heapBytesInUse() - claimedBefore, cards * 100 * mb);
        // ...but the four cards hold a fraction of that: one card takes about
        // 20 MB once it has played (under the address sanitizer, what the
        // process holds measures its quarantine too).
        if (! underAddressSanitizer)
            EXPECT_LT (residentBytes() - residentBefore, cards * 48 * mb);
    }
}
