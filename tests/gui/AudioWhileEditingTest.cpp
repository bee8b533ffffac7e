// Editing on the canvas while the audio thread plays: every edit goes through
// the processor's operations and a recompile, and the audio thread never
// waits for the message thread.

#include "CanvasTestSupport.h"
#include "ConditionWait.h"
#include "TestModules.h"

#include <thread>

using namespace brimvale::test;

namespace
{
struct AudioThread
{
    explicit AudioThread (BrimvaleZuzaderAudioProcessor& p) : processor (p)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            ++nonFinite;
                ++blocks;
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Returns once the audio thread has finished `n` more blocks; a thread
    // that waits for the message thread never does, and fails the test.
    void waitForBlocks (int n)
    {
        const int target = blocks.load() + n;
        EXPECT_TRUE (waitUntil ([&] { return blocks.load() >= target; })) << "the audio thread is waiting";
    }

    BrimvaleZuzaderAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    std::thread thread;
};
} // namespace

TEST (AudioWhileEditing, CanvasEditsNeverMakeTheAudioThreadWait)
{
    CanvasRig rig;
    rig.processor.prepareToPlay (48000.0, 128);
    const int osc = rig.add ("osc.basic", 40, 40);
    const int filter = rig.add ("filter.lowpass", 400, 40);
    const int out = rig.add ("io.audioOut", 800, 40);
    const int lfo = rig.add ("util.lfo", 40, 400);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", filter, "audioIn"));
    ASSERT_TRUE (rig.processor.addCable (filter, "audioOut", out, "audioIn"));
    rig.canvas.rebuildCards();
    rig.processor.keyboardState.noteOn (1, 57, 0.9f);
    rig.processor.keyboardState.noteOn (1, 64, 0.9f);

    AudioThread audio (rig.processor);
    audio.waitForBlocks (4);

    {
        // The message thread holds the patch lock for a whole gesture; the audio
        // thread keeps playing the last published graph meanwhile.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (rig.processor);
        rig.pointer.dragFromTo (rig.socketOnCanvas (lfo, "modOut", false),
                                rig.controlCentreOnCanvas (filter, "cutoff"));
        rig.pointer.dragFromTo (rig.socketOnCanvas (filter, "audioOut", false),
                                rig.socketOnCanvas (out, "audioIn", true));
        rig.card (filter).findControl ("cutoff")->slider.get()->setValue (300.0, juce::sendNotificationSync);
        audio.waitForBlocks (8);
    }
    const auto published = rig.graphGeneration();
    audio.waitForBlocks (2);
    EXPECT_GE (ProcessorTestAccess::ackGeneration (rig.processor), published);
    ASSERT_NE (rig.findLink (lfo, "modOut", filter, "cutoff"), nullptr);

    // Structural edits while it plays: a drop that wires a card, a deletion and
    // the graph view with its scope ring.
    const int fx = rig.add ("fx.stereowidth", 400, 420);
    rig.canvas.rebuildCards();
    auto& fxCard = rig.card (fx);
    const auto grip = rig.onCanvas (fxCard.getPosition() + juce::Point<int> (fxCard.getWidth() / 2, 30));
    const auto onOsc = rig.onCanvas (rig.card (osc).getPosition() + juce::Point<int> (125, 30));
    rig.pointer.dragFromTo (grip, onOsc, 5);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", fx, "audioIn"));
    audio.waitForBlocks (2);

    rig.card (fx).toggleGraph();
    audio.waitForBlocks (2);
    rig.canvas.selectModule (filter);
    EXPECT_TRUE (rig.canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    audio.waitForBlocks (4);
    EXPECT_EQ (rig.processor.findModule (filter), nullptr);
    EXPECT_GE (ProcessorTestAccess::ackGeneration (rig.processor), rig.graphGeneration());

    rig.processor.releaseRetiredGraphs();
    EXPECT_EQ (audio.nonFinite.load(), 0);
}
