// Belltrove's audio path neither allocates nor frees: 200 keys through all
// twelve voices while the editor is open and repaints, its knobs attached,
// the message thread writes Root and edits the bells; and the bank module.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/belltrove/BelltroveBank.h"
#include "hosted/belltrove/BelltroveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <thread>

// Two threads share one processor: a std::thread plays blocks and counts keys, while the test
// thread acts as the message thread, painting and changing settings until the player raises done.
// The heap counters are zeroed before the player starts and read only after it has been joined.
TEST (AudioThread, BelltrovePlaysTwoHundredKeysWithTheEditorOpen)
{
    // Declared first so that it is destroyed last: the processor, the editor and the message loop
    // below all need JUCE's GUI set up.
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_belltrove::BelltroveAudioProcessor bells;
    bells.prepareToPlay (48000.0, 32);
    // The caller owns the editor. Declared after bells, it is destroyed before the processor it
    // was made from.
    std::unique_ptr<juce::AudioProcessorEditor> editor (bells.createEditor());
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    std::vector<float> table (3 * 2048);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin (0.003f * (float) (i * i % 2048));

    // A long system message now and then, which must not become a heap copy.
    const juce::uint8 longMessage[24] {};
    std::atomic<bool> finite { true };
    std::atomic<int> keys { 0 };
    std::atomic<bool> done { false };
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    audioThreadMallocs = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        // The loop counts keys, not blocks. A key falls on every third block, so the 200th comes
        // at n = 597 and the player stops after 598 blocks.
        for (int n = 0; keys.load() < 200; ++n)
        {
            midi.clear();
            // Steps of 7 within 70 repeat after ten blocks, giving ten pitches from 30 to 93.
            // Later keys therefore strike pitches that have already been played.
            const int note = 30 + (n * 7) % 70;
            if (n % 3 == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1 + n % 16, note, (juce::uint8) 100), n % 32);
                ++keys;
            }
            if (n % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + ((n - 20) * 7) % 70), 0);
            if (n % 97 == 96)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            // With its start and end bytes the message takes 26 bytes, too many for the storage
            // inside a juce::MidiMessage. Copying it into one inside processBlock would reach the
            // heap and be counted.
            if (n % 41 == 40)
                midi.addEvent (juce::MidiMessage::createSysExMessage (longMessage, (int) sizeof (longMessage)), 3);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (n * 32 + i)));
            {
                // The scope covers processBlock alone; making the messages and the input sine
                // stays outside it.
                CountingScope counting;
                bells.processBlock (buffer, midi);
            }
            // The result goes into a flag that the test thread checks after the join. One sample
            // per block is looked at, the last of the right channel.
            if (! std::isfinite (buffer.getSample (1, 31)))
                finite = false;
        }
        done = true;
    });

    // There is no fixed number of rounds: edits go on as long as the player does, so they can land
    // at any point in a block.
    for (int round = 0; ! done.load(); ++round)
    {
        {
            // Painting into an image runs the editor's drawing code without a window on the
            // screen.
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        bells.writeFollowedRoot();
        bells.setBellVolumeMultiplier (round % 128, (float) (round % 20) / 10.0f);
        // Every fifth round flips the switch: on at rounds 0, 10 and 20, off at 5, 15 and 25.
        if (round % 5 == 0)
            bells.setSquareWave (round % 10 == 0);
        // 7 and 5 share no factor, so all five shapes take their turn: rounds 0, 7, 14, 21 and 28
        // give 0, 2, 4, 1 and 3.
        if (round % 7 == 0)
            bells.applyAcousticShape (round % 5);
        if (round % 11 == 0)
            bells.setWavetableData (table.data(), (int) table.size(), "t", {}, true);
        if (auto* p = bells.apvts.getParameter ("wavetablePosition"))
            p->setValueNotifyingHost ((float) (round % 100) / 100.0f);
        // Every thirteenth round lowers the limit for one round and the next puts it back to full,
        // so it changes while keys are sounding.
        if (auto* p = bells.apvts.getParameter ("polyphony"))
            p->setValueNotifyingHost (round % 13 == 0 ? 0.3f : 1.0f);
        // Messages posted by the edits are delivered only while this loop runs, so each round
        // gives them a millisecond.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (audioThreadMallocs.load(), 0);
}

TEST (AudioThread, BelltroveBankModuleNeitherAllocatesNorFrees)
{
    auto module = createModule (getModuleRegistry(), "plugin.belltrove.bank");
    ASSERT_NE (module, nullptr);
    module->prepare (48000.0);
    StereoFrame in[1], out[1];
    expectNoAudioThreadHeapUse ([&] {
        for (int i = 0; i < 48000; ++i)
        {
            // Twelve notes in one second, 40 to 51, each 4000 frames after the one before and with
            // no note-off between them.
            if (i % 4000 == 0)
                module->handleMidi (juce::MidiMessage::noteOn (1, 40 + i / 4000, 1.0f));
            in[0] = { std::sin (0.01f * (float) i), 0.0f };
            module->process (in, out);
            ASSERT_TRUE (std::isfinite (out[0].left));
        }
    });
}
