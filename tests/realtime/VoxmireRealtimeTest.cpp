// Voxmire's audio path neither allocates nor frees: the processor in card
// blocks and in 4096-sample blocks while the message thread draws curves and
// restores states, and the vocoder stage module.
#include "AllocationCounting.h"
#include "ConditionWait.h"

#include "engine/ModuleRegistry.h"
#include "hosted/voxmire/VoxmireModule.h"
#include "hosted/voxmire/VoxmireProcessor.h"

#include <cmath>
#include <thread>

// The test's own thread plays the message thread and a second thread plays audio. The counters are
// zeroed by hand because the counting scope is opened afresh around each block on that second
// thread.
TEST (AudioThread, VoxmireProcessorRunsWhileCurvesAndStatesChange)
{
    brvl_voxmire::VoxmireAudioProcessor vox;
    auto layout = vox.getBusesLayout();
    // A stereo second input bus puts its signal in channels 2 and 3 of the four-channel buffer.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (vox.setBusesLayout (layout));
    vox.prepareToPlay (48000.0, 32);
    juce::MemoryBlock state;
    vox.getStateInformation (state);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (4, 4096);
        juce::MidiBuffer midi;
        // At least 200 blocks run even if the other thread finishes early, which includes ten of
        // 4096 samples (n = 19, 39, up to 199).
        for (long n = 0; ! stop.load() || n < 200; ++n)
        {
            const int size = n % 20 == 19 ? 4096 : 32;
            // The last argument keeps the existing memory when the size drops to 32.
            buffer.setSize (4, size, false, false, true);
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (n * 32 + i) * (float) (c + 1)));
            // The NaN enters the second bus at n = 5, 42, 79 and so on. Block 79 is also a long
            // one (79 % 20 = 19), so both sizes meet it.
            if (n % 37 == 5)
                buffer.setSample (2, 3, std::numeric_limits<float>::quiet_NaN());
            {
                // Only processBlock is counted; filling the buffer stays outside.
                CountingScope counting;
                vox.processBlock (buffer, midi);
            }
            if (! std::isfinite (buffer.getSample (0, size - 1)) || ! std::isfinite (buffer.getSample (1, size - 1)))
                finite = false;
            blocks = n + 1;
        }
    });
    for (int round = 0; round < 400; ++round)
    {
        vox.setBandWidth (round % 256, (float) (round % 10) / 10.0f);
        // Since 7 shares no factor with 256, the first 256 rounds reach every band once, in a
        // different order from the widths.
        vox.setBandVolume ((round * 7) % 256, (float) (round % 12) / 10.0f);
        if (round % 50 == 0)
            vox.setStateInformation (state.getData(), (int) state.getSize());
        if (round % 60 == 0)
            if (auto* bands = vox.apvts.getParameter ("numBands"))
                bands->setValueNotifyingHost ((float) (round % 3) / 3.0f); // layout rebuilds
        // Each change lands between blocks the audio thread plays.
        const auto seen = blocks.load();
        // The count is read after the change, so waiting for a higher one means a block has
        // finished since then.
        if (! brimvale::test::waitUntil ([&blocks, seen] { return blocks.load() > seen; }))
        {
            ADD_FAILURE() << "the audio thread stopped";
            // Leaves the loop rather than the test: the thread must still be stopped and joined,
            // as destroying a joinable std::thread ends the program.
            break;
        }
    }
    stop = true;
    // The checks below come after the join, when no block can still be running.
    audio.join();
    EXPECT_GE (blocks.load(), 200);
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

TEST (AudioThread, VoxmireVocoderModuleNeitherAllocatesNorFrees)
{
    auto made = createModule (getModuleRegistry(), "plugin.voxmire.vocoder");
    auto* module = dynamic_cast<brvl_voxmire::VoxmireVocoderModule*> (made.get());
    ASSERT_NE (module, nullptr);
    module->setParameter ("numBands", 256.0f);
    module->setParameter ("bandOrder", 4.0f);
    module->prepare (48000.0);
    // No cable exists here, so the test itself marks the second input as connected.
    module->inputConnected[1] = true;
    // Built before counting starts, because making a juce::String from text allocates.
    const juce::String reset ("resetCurves");
    expectNoAudioThreadAllocations ([&] {
        StereoFrame in[2], out[1];
        for (int i = 0; i < 4096; ++i)
        {
            if (i == 1000)
                module->buttonPressed (reset); // the next update redesigns every band
            in[0] = { std::sin (0.01f * (float) i), std::sin (0.013f * (float) i) };
            in[1] = { std::sin (0.2f * (float) i), 0.0f };
            module->process (in, out);
            // A failed assertion leaves only the lambda, so the remaining samples and the reset
            // are skipped.
            ASSERT_TRUE (std::isfinite (out[0].left));
        }
        module->reset();
    });
}
