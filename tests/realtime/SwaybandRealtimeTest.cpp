// Swayband's audio path and the Midtine and Loomtine stage modules neither
// allocate nor free.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/swayband/SwaybandProcessor.h"
#include "hosting/StoredPlayHead.h"

#include <cmath>
#include <vector>

// The band locked to notes that change every block (so the lock list is built
// again and again), held notes from Midi In, the echo on, a playing host that
// jumps, a long system message and a NaN at the input: 1,000 blocks of 32,
// then one of 4096.
TEST (AudioThread, SwaybandBlocksNeitherAllocateNorFree)
{
    brvl_swayband::SwaybandAudioProcessor sway;
    auto set = [&sway] (const juce::String& id, float plain) {
        auto* parameter = sway.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    set ("noteLock", 1.0f);
    set ("midiLock", 1.0f);
    set ("delayVol", 0.6f);
    set ("dist", 0.4f);
    set ("skewAmt", 0.5f);
    set ("lowLimit", 30.0f);
    set ("highLimit", 19000.0f);
    sway.prepareToPlay (48000.0, 32);
    brimvale::plugins::StoredPlayHead head;
    sway.setPlayHead (&head);

    std::vector<juce::MidiBuffer> notes (16);
    for (int b = 0; b < 16; ++b)
    {
        notes[(size_t) b].ensureSize (512);
        notes[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 40 + b * 5, (juce::uint8) 100), 3);
        if (b % 4 == 3)
            notes[(size_t) b].addEvent (juce::MidiMessage::allNotesOff (1), 30);
    }
    // A long system message among the notes (one of more than eight bytes
    // would need a heap copy to become a MidiMessage).
    const juce::uint8 longMessage[24] {};
    notes[5].addEvent (juce::MidiMessage::createSysExMessage (longMessage, (int) sizeof (longMessage)), 7);
    juce::AudioBuffer<float> buffer (2, 4096);
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    audioThreadMallocs = 0;
    for (int b = 0; b <= 1000; ++b)
    {
        const int n = b == 1000 ? 4096 : 32;
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.3f * (float) std::sin (0.021 * (b * 32 + i) + c));
        if (b == 10)
            buffer.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
        set ("note" + juce::String (b % 12), (float) ((b / 12) % 2));
        head.position = brimvale::plugins::makeCountedPosition ((juce::int64) (b % 300) * 32, 48000.0, 97.0, b % 7 != 0);
        CountingScope counting;
        sway.processBlock (buffer, notes[(size_t) (b % 16)]);
    }
    sway.setPlayHead (nullptr);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (audioThreadMallocs.load(), 0);
}

// The bank module re-planning 129 sections on every tick, and a Loomtine bank
// playing, released by all-notes-off and reset.
TEST (AudioThread, MidtineAndLoomtineStagesNeitherAllocateNorFree)
{
    auto bank = createModule (getModuleRegistry(), "plugin.midtine.bank");
    auto osc = createModule (getModuleRegistry(), "plugin.loomtine.osc");
    ASSERT_TRUE (bank != nullptr && osc != nullptr);
    bank->prepare (48000.0);
    osc->prepare (48000.0);
    bank->setParameter ("amount", 64.0f);
    bank->setParameter ("smoothTime", 300.0f);
    osc->setParameter ("amount", 128.0f);
    const auto noteOn = juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90);
    StereoFrame in[1], out[1];
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    audioThreadMallocs = 0;
    for (int b = 0; b < 300; ++b)
    {
        bank->setParameter ("freq", 200.0f + 30.0f * (float) (b % 40));
        CountingScope counting;
        if (b % 50 == 0)
            osc->handleMidi (noteOn);
        if (b % 50 == 30)
            osc->allNotesOff();
        if (b == 200)
            osc->reset();
        for (int i = 0; i < 32; ++i)
        {
            in[0].left = in[0].right = b == 7 && i == 3 ? std::numeric_limits<float>::quiet_NaN()
                                                        : 0.2f * std::sin (0.05f * (float) (b * 32 + i));
            bank->process (in, out);
            osc->process (in, out);
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (audioThreadMallocs.load(), 0);
}
