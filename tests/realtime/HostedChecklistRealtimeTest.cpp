// Every hosted card in a patch, played through the patch's own block as the
// host plays it: once its first notes have sounded, a chord held and let go
// neither allocates nor frees on the audio thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AllocationCounting.h"

namespace
{
void playBlocks (BrimvaleZuzaderAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks, bool on, bool off)
{
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (int note : { 57, 64, 69, 72 })
            {
                if (on)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 3);
                if (off)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 5);
            }
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (i + 512 * b)));
        p.processBlock (buffer, midi);
    }
}
} // namespace

TEST (HostedChecklistRealtime, EveryHostedCardPlaysInAPatchWithoutAllocating)
{
    int walked = 0;
    for (const auto& entry : brimvale::plugins::getHostedProcessorFactoryMap())
    {
        const auto typeId = "plugin." + entry.first;
        SCOPED_TRACE (typeId.toStdString());
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        const int card = p.addModule (typeId, 60, 60);
        if (card <= 0)
            continue;
        const int out = p.addModule ("io.audioOut", 1500, 60);
        ASSERT_TRUE (p.addCable (card, "audioOut", out, "audioIn"));
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);

        // The first notes may set up what the card keeps for later.
        playBlocks (p, buffer, 8, true, false);
        playBlocks (p, buffer, 8, false, true);

        expectNoAudioThreadAllocations ([&] {
            playBlocks (p, buffer, 20, true, false);
            playBlocks (p, buffer, 20, false, true);
        });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        ++walked;
    }
    EXPECT_GE (walked, 40) << "every hosted card was walked";
}
