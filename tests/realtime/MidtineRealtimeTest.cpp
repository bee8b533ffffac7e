// Midtine's audio path and "fx.midtine" neither allocate nor free.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/midtine/MidtineProcessor.h"

#include <cmath>

// 129 tines whose centre, gain and Q move every block (so every tine is
// designed again each block), wet-only and a NaN at the input: 1,000 blocks
// of 32 samples, then one host block of 4096 rendered in pieces.
TEST (AudioThread, MidtineBlocksNeitherAllocateNorFree)
{
    brvl_midtine::MidtineAudioProcessor midtine;
    // Takes the value in the parameter's own units and maps it to the 0 to 1 range the host call
    // expects. The assertion leaves only this lambda, so the test carries on after an unknown id.
    auto set = [&midtine] (const juce::String& id, float plain) {
        auto* parameter = midtine.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    set ("amount", 64.0f);
    set ("spreadHz", 150.0f);
    set ("freqMode", 2.0f);
    set ("smoothTime", 0.0f);
    midtine.prepareToPlay (48000.0, 32);

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    int offset = 0;
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    audioThreadMallocs = 0;
    // Runs 1001 times: blocks 0 to 999 hold 32 samples, and block 1000 holds 4096, 128 times the
    // size given to prepareToPlay.
    for (int b = 0; b <= 1000; ++b)
    {
        const int n = b == 1000 ? 4096 : 32;
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.3f * (float) std::sin (0.031 * (offset + i) + c));
        // The running offset keeps the sine continuous from block to block.
        offset += n;
        // Set after the fill, which would overwrite it.
        if (b == 10)
            buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
        // The cycles of 50, 24 and 90 blocks meet only every 1800, so no combination repeats in
        // this run, and all three values differ from the block before.
        set ("freq", 200.0f + (float) (b % 50) * 40.0f);
        set ("gain", -12.0f + (float) (b % 24));
        set ("q", 10.0f + (float) (b % 90));
        set ("wetOnly", b > 500 ? 1.0f : 0.0f);
        // Opened after the parameter changes, so only processBlock is counted.
        CountingScope counting;
        midtine.processBlock (buffer, midi);
    }
    // Only the final block is checked: a NaN kept in the filters since block 10 would still show
    // here.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (audioThreadMallocs.load(), 0);
}

TEST (AudioThread, MidtineModuleNeitherAllocatesNorFrees)
{
    auto module = createModule (getModuleRegistry(), "fx.midtine");
    ASSERT_NE (module, nullptr);
    module->prepare (48000.0);
    StereoFrame in, out;
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    audioThreadMallocs = 0;
    for (int b = 0; b < 200; ++b)
    {
        // The message thread's part: new settings, so every block designs.
        module->setParameter ("freq", 300.0f + (float) b * 10.0f);
        module->setParameter ("count", (float) (b % 17));
        // The parameter calls above build strings from their names, so counting starts after them.
        CountingScope counting;
        module->beginBlock();
        for (int i = 0; i < 32; ++i)
        {
            in.left = in.right = 0.2f * std::sin (0.05f * (float) (b * 32 + i));
            module->process (&in, &out);
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (audioThreadMallocs.load(), 0);
    // Looks at the last frame alone, after 6400 have run.
    EXPECT_TRUE (std::isfinite (out.left));
}
