// The channel rack card hands its keys to its workspace on the patch's audio
// thread, by split id and to the workspace it found in its own patch, and the
// workspace's block plays them, without allocating or freeing.
#include "AllocationCounting.h"

#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosted/pomerill/modules/PomerillParts.h"

TEST (AudioThread, PomerillRackCardMidiNeitherAllocatesNorFrees)
{
    auto workspace = std::make_shared<brvl_pomerill::PomerillProcessor>();
    workspace->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (workspace->loadSynth (1, "osc.basic"));
    workspace->setSplit ("0123456789abcdef0123456789abcdef", 4);
    brvl_pomerill::PomerillRackPart rack;
    rack.restoreExtraState ("0123456789abcdef0123456789abcdef");

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer none;
    float peak = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
            rack.attachWorkspace (workspace);
        for (int block = 0; block < 40; ++block)
        {
            expectNoAudioThreadAllocations ([&] {
                if (block % 10 == 0)
                    rack.handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
                if (block % 10 == 6)
                    rack.handleMidi (juce::MidiMessage::noteOff (1, 69));
                workspace->processBlock (buffer, none);
            });
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
            if (::testing::Test::HasFailure())
                return;
        }
    }
    EXPECT_GT (peak, 0.01f) << "the rack's keys sound";
}
