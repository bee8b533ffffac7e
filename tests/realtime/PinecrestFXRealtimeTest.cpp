// PinecrestFX's audio path: a block of 5,000 notes in MIDI mode, model
// switches and one-channel blocks, with nothing allocated or freed.

#include "AllocationCounting.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"

TEST (PinecrestFXRealtime, ANoteFloodAndModelSwitchesNeitherAllocateNorFree)
{
    brvl_pinecrestfx::PinecrestFXAudioProcessor p;
    const auto set = [&p] (const char* id, float plain) {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };
    set ("env_midi", 1);
    set ("env_on", 1);
    set ("h_wet", 0.5f);
    p.prepareToPlay (48000.0, 512);

    juce::MidiBuffer flood;
    // Velocities start at 1 because a note-on with velocity 0 counts as a note-off. Positions wrap
    // at 512, so each sample of the block carries 9 or 10 events.
    for (int n = 0; n < 5000; ++n)
        flood.addEvent (n % 2 == 0 ? juce::MidiMessage::noteOn (1, 30 + n % 60, (juce::uint8) (1 + n % 127))
                                   : juce::MidiMessage::noteOff (1, 30 + n % 60),
                        n % 512);
    juce::AudioBuffer<float> stereo (2, 512), mono (1, 512);
    for (int b = 0; b < 8; ++b)
    {
        // Cycles of 2 and 5 give each of the eight blocks a different pair of settings.
        set ("mode", (float) (b % 2));
        set ("f_type", (float) (b % 5));
        // A fresh copy per block, made outside the count, since processBlock empties the buffer it
        // is given.
        juce::MidiBuffer midi (flood);
        // Refilled each time because processing overwrites the audio in place; mono takes the left
        // input before that happens.
        for (int i = 0; i < 512; ++i)
        {
            stereo.setSample (0, i, 0.4f * (float) std::sin (i * 0.03));
            stereo.setSample (1, i, 0.4f * (float) std::sin (i * 0.05));
            mono.setSample (0, i, stereo.getSample (0, i));
        }
        juce::MidiBuffer none;
        expectNoAudioThreadAllocations ([&] {
            // The same instance gets two channels and then one, with no prepareToPlay between.
            p.processBlock (stereo, midi);
            p.processBlock (mono, none);
        });
        EXPECT_TRUE (midi.isEmpty());
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (stereo.getSample (0, i)) && std::isfinite (mono.getSample (0, i)));
    }
}
