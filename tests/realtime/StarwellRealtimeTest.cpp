// Starwell's audio path neither allocates nor frees.
#include "AllocationCounting.h"

#include "hosted/starwell/StarwellProcessor.h"

#include <limits>

namespace
{
void setStarwell (brvl_starwell::starwell::StarwellProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

// 128 held notes (every voice stolen over and over) with unison, the
// arpeggiator, every effect and the vocoder on, host blocks of 4096 samples
// against a prepared size of 32 (rendered in pieces), a NaN and an infinite
// tempo at the play head, and the panic controllers.
TEST (AudioThread, StarwellBlocksNeitherAllocateNorFree)
{
    brvl_starwell::starwell::StarwellProcessor starwell;
    for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "UnisonVoices", 8 }, { "ArpEnabled", 1 }, { "ArpLatch", 1 }, { "ArpSync", 1 }, { "ArpKeysync", 0 },
             { "ChorusSendLevel", 100 }, { "DelaySendLevel", 100 }, { "ReverbSendLevel", 100 },
             { "ReverbType", 9 }, { "CombFilterBoost", 80 }, { "DistortionLevel", 40 }, { "DistortionOutputLevel", 90 },
             { "VocoderBalance", 100 }, { "VocoderInputPart", 7 }, { "VocoderSibilanceLevel", 8 },
             { "NoiseMixLevel", 60 }, { "PanningDepth", 60 }, { "FM1x3", 1 }, { "Osc2Type", 4 } })
        setStarwell (starwell, id, value);
    starwell.prepareToPlay (48000.0, 32);

    std::vector<juce::MidiBuffer> blocks (4);
    for (auto& b : blocks)
        b.ensureSize (4096);
    for (int n = 0; n < 128; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 90), n * 16);
    blocks[1].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 5);
    blocks[1].addEvent (juce::MidiMessage::controllerEvent (1, 1, 100), 7);
    blocks[2].addEvent (juce::MidiMessage::allNotesOff (1), 100);
    blocks[3].addEvent (juce::MidiMessage::allSoundOff (1), 100);

    juce::AudioBuffer<float> buffer (2, 4096);
    expectNoAudioThreadAllocations ([&] {
        for (auto& midi : blocks)
        {
            buffer.clear();
            buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
            starwell.getEngine().setTempo (std::numeric_limits<double>::infinity());
            starwell.processBlock (buffer, midi);
        }
    });
}
