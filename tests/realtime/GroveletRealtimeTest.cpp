// Grovelet's audio path neither allocates nor frees: chords, steals, echoes,
// cuts and tails, a long system message, a block longer than prepared, and
// the field card's block.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/grovelet/GroveletField.h"

// Prepares samples, settings and MIDI first and then runs long stretches of audio inside one
// counted call, so setup does not show in the count. The first test drives the whole processor
// block by block; the second finds the field module in the registry and feeds it one note and then
// single frames. Neither looks at the audio that comes out.
TEST (AudioThread, GroveletBlocksNeitherAllocateNorFree)
{
    brvl_grovelet::GroveletAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto sound = std::make_shared<juce::AudioBuffer<float>> (2, 4800);
    for (int i = 0; i < 4800; ++i)
        sound->setSample (0, i, std::sin (0.05f * (float) i)), sound->setSample (1, i, 0.5f);
    // Both sounds share one buffer and differ in the rate given: 4800 samples last about 109 ms at
    // 44100 Hz and 50 ms at 96000 Hz.
    p.addSample (sound, 44100.0, {});
    p.addSample (sound, 96000.0, {});
    for (const auto& [id, value] : { std::pair { "delayProb", 1.0f }, { "time", 0.05f }, { "rateRnd", 1.0f },
                                     { "volRnd", 0.5f }, { "panRnd", 1.0f }, { "skip", 0.3f } })
        if (auto* parameter = p.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    p.setDelayTempoLockSteps (8);

    juce::AudioBuffer<float> buffer (2, 32), longer (2, 100);
    std::vector<juce::MidiBuffer> midi (200);
    for (int b = 0; b < 200; ++b)
    {
        midi[(size_t) b].ensureSize (512);
        // The offs use the same key formula ten blocks later: b = 20 strikes keys 50, 55 and so on
        // to 85, and b = 30 subtracts 10 to reach the same numbers.
        if (b % 20 == 0)
            for (int n = 0; n < 8; ++n)
                midi[(size_t) b].addEvent (juce::MidiMessage::noteOn (1 + n, 30 + (b + n * 5) % 60, (juce::uint8) 90), n);
        if (b % 20 == 10)
            for (int n = 0; n < 8; ++n)
                midi[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 30 + (b - 10 + n * 5) % 60), 0);
    }
    // A long system message among the notes (one of more than eight bytes
    // would need a heap copy to become a MidiMessage).
    const juce::uint8 longMessage[24] {};
    midi[20].addEvent (juce::MidiMessage::createSysExMessage (longMessage, (int) sizeof (longMessage)), 5);
    expectNoAudioThreadHeapUse ([&] {
        for (int round = 0; round < 10; ++round)
            for (auto& m : midi)
                p.processBlock (buffer, m);
        // An empty MidiBuffer holds no heap memory, so it can be made inside the counted call.
        juce::MidiBuffer none;
        p.processBlock (longer, none);
    });
}

TEST (AudioThread, GroveletFieldCardBlocksNeitherAllocateNorFree)
{
    auto module = createModule (getModuleRegistry(), "plugin.grovelet.field");
    auto* field = dynamic_cast<brvl_grovelet::GroveletModule*> (module.get());
    ASSERT_NE (field, nullptr);
    field->prepare (48000.0);
    field->getGrovelet()->addSample (std::make_shared<juce::AudioBuffer<float>> (1, 480), 48000.0, {});
    field->setParameter ("timeLock", 2.0f);
    std::vector<StereoFrame> in (4), out (4);
    const auto on = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    expectNoAudioThreadHeapUse ([&] {
        field->handleMidi (on);
        // One frame per call, so this is one second at 48 kHz.
        for (int i = 0; i < 48000; ++i)
            field->process (in.data(), out.data());
    });
}
