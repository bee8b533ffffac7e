// Dholari's audio path neither allocates nor frees: the processor under a
// flood of Tirakitas, wheels and pad hits, and the drum and output modules.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/dholari/DholariModules.h"
#include "hosted/dholari/DholariProcessor.h"

#include <cmath>

// The warm-up block and the building of the MIDI buffers stay outside the counted region, so only
// playing is measured. Finiteness is gathered in a plain bool and asserted afterwards, which keeps
// gtest out of the count.
TEST (AudioThread, DholariPlaysAFloodOfBolsWithoutAllocating)
{
    brvl_dholari::DholariAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer flood, wheels, none;
    // Velocity runs from 1 to 127 and starts over (n = 127 gives 1 again); it never reaches 0,
    // which MIDI treats as a note-off. The position n % 32 stays inside the 32-sample block.
    for (int n = 0; n < 200; ++n)
        flood.addEvent (juce::MidiMessage::noteOn (1, 60 + n % 12, (juce::uint8) (1 + n % 127)), n % 32);
    wheels.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 3);
    wheels.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 9);
    p.processBlock (buffer, none); // the first block primes nothing, but keep it outside the count

    bool finite = true;
    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 600; ++b)
        {
            // The flood comes at b = 0, 50, up to 550, twelve times, and the wheels in the block
            // right after it, while its strokes are fresh. The 48 blocks between carry no events.
            p.processBlock (buffer, b % 50 == 0 ? flood : (b % 50 == 1 ? wheels : none));
            finite = finite && std::isfinite (buffer.getMagnitude (0, 32));
        }
    });
    EXPECT_TRUE (finite);
    EXPECT_LE (p.getNumWaitingStrokes(), brvl_dholari::processorWaitingStrokes);

    // Pad hits queued from the message thread are taken without allocating.
    for (int i = 0; i < 200; ++i)
        p.queuePadHit (i % 2, 0.01f * (float) (i % 100), 0.8f);
    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 100; ++b)
            p.processBlock (buffer, none);
    });
}

TEST (AudioThread, DholariStageModulesPlayWithoutAllocating)
{
    auto bayan = createModule (getModuleRegistry(), "plugin.dholari.bayan");
    auto dayan = createModule (getModuleRegistry(), "plugin.dholari.dayan");
    auto output = createModule (getModuleRegistry(), "plugin.dholari.output");
    ASSERT_TRUE (bayan != nullptr && dayan != nullptr && output != nullptr);
    for (auto* m : { bayan.get(), dayan.get(), output.get() })
        m->prepare (48000.0);
    MidiControllerState controllers;
    controllers.bend = 0.5f;
    bayan->controllers = dayan->controllers = &controllers;
    const auto tirakita = juce::MidiMessage::noteOn (1, 71, (juce::uint8) 100);

    bool finite = true;
    expectNoAudioThreadAllocations ([&] {
        brvl_dholari::DholariStageChain chain { *bayan, *dayan, *output };
        for (int i = 0; i < 48000; ++i)
        {
            // Twelve bursts in the second, each handing a drum 30 notes with no sample processed
            // in between.
            if (i % 4000 == 0)
                for (int n = 0; n < 30; ++n)
                {
                    bayan->handleMidi (tirakita);
                    dayan->handleMidi (tirakita);
                }
            finite = finite && std::isfinite (chain.process().left);
        }
        // Stopping is counted too, by both routes: a full reset and allNotesOff.
        bayan->reset();
        dayan->allNotesOff();
        output->reset();
    });
    EXPECT_TRUE (finite);
}
