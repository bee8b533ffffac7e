// Runs ahead on the audio thread: every registered type with a run entry,
// driven directly over stretches of every length, and a patch the engine
// runs ahead (on the audio input, notes on the way), neither allocating nor
// freeing.

#include "AllocationCounting.h"

#include "../TestModules.h"
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"

using Access = ProcessorTestAccess;

TEST (AudioThread, RunEntriesNeitherAllocateNorFree)
{
    int withEntry = 0;
    for (const auto& entry : getModuleRegistry())
    {
        auto module = createModule (getModuleRegistry(), entry.info.id);
        ASSERT_NE (module, nullptr);
        // Types without a run entry give null and are passed over. withEntry counts the others, so
        // the test fails if none is left to drive.
        auto* runs = brimvale::runsAheadOf (*module);
        if (runs == nullptr)
            continue;
        SCOPED_TRACE (entry.info.id.toStdString());
        ++withEntry;
        module->prepare (48000.0);
        const int numIn = module->getNumInputFrames(), numOut = module->getNumOutputFrames();
        // Sized for the longest stretch, 64 samples, and allocated before counting. Shorter
        // stretches use the front of the same buffers.
        std::vector<StereoFrame> in ((size_t) (64 * numIn)), out ((size_t) (64 * numOut));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = { 0.3f * std::sin (0.05f * (float) i), -0.2f };
        expectNoAudioThreadAllocations ([&] {
            // The module is not reset between lengths, so each stretch starts from the state the
            // last one left, 2080 samples in all.
            for (int length = 1; length <= 64; ++length)
            {
                module->beginBlock();
                runs->processRun (in.data(), numIn, out.data(), numOut, length);
            }
        });
    }
    EXPECT_GT (withEntry, 0);
}

TEST (AudioThread, APatchRunningAheadNeitherAllocatesNorFrees)
{
    BrimvaleZuzaderAudioProcessor p (true);
    p.prepareToPlay (48000.0, 512);
    const int in = Access::add (p, "io.audioIn");
    const int circ = Access::add (p, "fx.circulator");
    const int out = Access::add (p, "io.audioOut");
    Access::cable (p, in, "audioOut", circ, "audioIn");
    Access::cable (p, circ, "audioOut", out, "audioIn");
    p.findModule (circ)->module->setParameter ("mode", 2.0f);
    p.rebuildProcessGraph();
    // Without a node that runs ahead, the blocks below would pass without testing anything, so the
    // test stops here.
    ASSERT_FALSE (Access::graph (p)->aheadAloneNodes.empty());

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserves room for events in advance; otherwise the addEvent in the counted section could
    // grow the buffer and be counted.
    midi.ensureSize (4096);
    // The right channel runs at twice the left's frequency, and i + 1 keeps the first sample from
    // being zero.
    const auto fill = [&buffer] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.4f * std::sin (0.01f * (float) (i + 1) * (float) (ch + 1)));
    };
    fill();
    p.processBlock (buffer, midi); // the first graph handover
    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 8; ++b)
        {
            // processBlock writes its output over the buffer, so the input has to be filled in
            // again for each block.
            fill();
            midi.clear();
            // The note falls at a different place in each block, from sample 3 in the first to 262
            // in the last, all within the 512.
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + b, (juce::uint8) 100), 37 * b + 3);
            p.processBlock (buffer, midi);
        }
    });
}
