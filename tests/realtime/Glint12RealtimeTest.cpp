// Glint12's audio path: a twelve-note chord with every route on, in each
// engine mode, EXP feedback and Opaltone mode, with the chorus, while a new
// user table arrives between blocks.

#include "hosted/glint12/Glint12Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounting.h"

// Plays 300 blocks of 32 samples through one processor and checks each for heap use and for finite
// output. Parameter changes, new waves and the building of MIDI stay outside the counted call, so
// only processBlock is measured. Every 50 blocks the modes move on and the chord is struck again.
TEST (Glint12Realtime, ATwelveNoteChordWithEveryRouteNeitherAllocatesNorFrees)
{
    brvl_glint12::Glint12SynthAudioProcessor p;
    const auto set = [&p] (const juce::String& id, float plain) {
        auto* parameter = p.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    for (int m = 0; m < 12; ++m)
    {
        set (brvl_glint12::makeOperatorParamId (m, "level"), 0.5f);
        set (brvl_glint12::makeOperatorParamId (m, "osc"), (float) (m % 7));
        set (brvl_glint12::makeFeedbackParamId (m), 0.2f);
        // The diagonal and the pairs whose sum divides by 3 keep their defaults; for m = 0 that
        // leaves out n = 0, 3, 6 and 9.
        for (int n = 0; n < 12; ++n)
            if (n != m && (m + n) % 3 != 0)
                set (brvl_glint12::makeRouteParamId (m, n), 1.0f);
    }
    set ("chorusAmount", 0.7f);
    set ("lfoPitch", 50.0f);
    set ("lfoAmp", 6.0f);
    p.prepareToPlay (48000.0, 32);
    std::vector<float> wave (2048);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::sin (0.003f * (float) (i * i % 2048));

    juce::AudioBuffer<float> buffer (2, 32);
    for (int b = 0; b < 300; ++b)
    {
        if (b % 50 == 0)
        {
            // Six steps in all: engine modes 0 to 4, then 0 again, with EXP feedback on at the odd
            // steps. Opaltone is on in steps 2 and 3, so it meets engine modes 2 and 3.
            set ("fmEngineMode", (float) ((b / 50) % 5));
            set ("feedbackModeExp", (b / 50) % 2 == 1 ? 1.0f : 0.0f);
            set ("opaltoneMode", (b / 100) % 2 == 1 ? 1.0f : 0.0f);
            p.setUserWave (b / 50 % 12, wave.data(), 2048);
        }
        juce::MidiBuffer midi;
        if (b % 50 == 0)
            for (int k = 0; k < 12; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * k, (juce::uint8) 100), k);
        // Letting go 10 blocks before the next step puts the releases under the count too.
        if (b % 50 == 40)
            for (int k = 0; k < 12; ++k)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 2 * k), k);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 5);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 97) % 16384), 9);
        expectNoAudioThreadHeapUse ([&] { p.processBlock (buffer, midi); });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
}
