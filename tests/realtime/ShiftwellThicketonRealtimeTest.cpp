// The audio paths of ShiftwellEQ and Thicketon neither allocate nor free:
// both processors running every shape while the message thread repaints
// their editors (Thicketon's display computed there) and restores states,
// and their stage modules.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"
#include "hosted/thicketon/ThicketonProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <thread>

namespace
{
// Takes the value in the parameter's own units and converts it to the 0 to 1 that the setter
// expects. The id must exist in the tree, as getParameter gives null for one that does not.
void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Blocks on an audio thread (a NaN now and then, a large block now and then)
// while the message thread paints and restores: a hundred rounds of that, and
// on until the audio thread has played more than a hundred blocks alongside.
void playWhileTheEditorRepaints (juce::AudioProcessor& processor, const std::function<void (int)>& messageRound)
{
    // Prepared for 32 samples, while every 40th block below brings 2048, or 64 times as many.
    processor.prepareToPlay (48000.0, 32);
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<long> blocks { 0 };
    // Cleared before the thread starts, so the totals at the end belong to this run alone.
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer midi;
        for (long n = 0; ! stop.load(); ++n)
        {
            const int size = n % 40 == 39 ? 2048 : 32;
            buffer.setSize (2, size, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (n * 32 + i)));
            if (n % 97 == 5)
                buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
            {
                CountingScope counting;
                processor.processBlock (buffer, midi);
            }
            // Every block is checked, even the one that carries the NaN, by the last sample of the
            // right channel.
            if (! std::isfinite (buffer.getSample (1, size - 1)))
                finite = false;
            // Stores the index of the block just played, not the count: 101 here means 102 blocks
            // are done.
            blocks = n;
        }
    });
    // Created while the audio thread is already playing, so building the editor is part of the
    // test. It is destroyed on return, before the caller's processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (int round = 0; round < 100 || blocks.load() <= 100; ++round)
    {
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        // Runs on the message thread after each repaint, so its changes reach the processor while
        // blocks are playing.
        messageRound (round);
    }
    stop = true;
    // Must come before the checks and before returning, because the thread uses this function's
    // locals by reference.
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}
} // namespace

TEST (AudioThread, ShiftwellEQMorphsEveryShapeWhileTheEditorRepaints)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_shiftwelleq::ShiftwellEQAudioProcessor p;
    for (int b = 0; b < brvl_shiftwelleq::numBands; ++b)
    {
        // Each band gets its own speed, 0.01, 0.03, 0.05 and so on, and its own waveform index, so
        // one run plays as many shapes as there are bands.
        setPlain (p.apvts, brvl_shiftwelleq::bandParamId ("speed", b), 0.01f + 0.02f * (float) b);
        setPlain (p.apvts, brvl_shiftwelleq::bandParamId ("waveform", b), (float) b);
        setPlain (p.apvts, brvl_shiftwelleq::bandParamId ("end_vol", b), 3.0f);
    }
    // Saved after the bands are set, so a restore brings the same morphing setup back instead of
    // the defaults.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    playWhileTheEditorRepaints (p, [&] (int round) {
        if (round % 5 == 0)
            p.setStateInformation (state.getData(), (int) state.getSize());
        // Seven is odd, so wet_only alternates: 0 at round 0, 1 at round 7, 0 at round 14. At
        // round 35 the restore comes first and this value stands.
        if (round % 7 == 0)
            setPlain (p.apvts, "wet_only", (float) (round % 2));
    });
}

TEST (AudioThread, ThicketonSweepsFortyEightStagesWhileItsDisplayIsComputedElsewhere)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_thicketon::ThicketonAudioProcessor p;
    setPlain (p.apvts, "stages", 48.0f);
    setPlain (p.apvts, "sweepFreq", 20.0f);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    playWhileTheEditorRepaints (p, [&] (int round) {
        // The result is dropped; the call is made for the display work it asks for on this thread,
        // which the count at the end checks.
        p.copyDisplayData();
        if (round % 5 == 0)
            p.setStateInformation (state.getData(), (int) state.getSize());
        // Steps through shapes 0 to 6. It comes after the restore, so the saved shape never stays
        // for the next round.
        setPlain (p.apvts, "lfoShape", (float) (round % 7));
    });
    EXPECT_GT (p.getDisplayComputations(), 1);
}

TEST (AudioThread, ShiftwellEQAndThicketonStageModulesNeitherAllocateNorFree)
{
    for (const char* type : { "plugin.shiftwelleq.band", "plugin.shiftwelleq.output", "plugin.thicketon.phaser" })
    {
        SCOPED_TRACE (type);
        auto module = createModule (getModuleRegistry(), type);
        ASSERT_NE (module, nullptr);
        module->prepare (48000.0);
        // Only a module with a speed parameter is given these settings; findParamIndex is negative
        // for the others, which run on their defaults.
        if (module->findParamIndex ("speed") >= 0)
        {
            module->setParameter ("speed", 0.01f);
            module->setParameter ("waveform", 6.0f);
        }
        expectNoAudioThreadAllocations ([&] {
            StereoFrame in[2] {}, out[2];
            for (int i = 0; i < 48000; ++i)
            {
                in[0] = in[1] = { std::sin (0.01f * (float) i), std::cos (0.01f * (float) i) };
                if (i == 100)
                    in[0].left = std::numeric_limits<float>::quiet_NaN();
                module->process (in, out);
                // Both outputs must stay finite even at sample 100, where the NaN goes in, and
                // through the rest of the second.
                ASSERT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right)) << i;
            }
        });
    }
}
