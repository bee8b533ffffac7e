// Opaltone's audio path: the chord unit, the effect rack, mono glides and the
// SysEx the engine acts on, with voices handed over between the threads.

#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounting.h"

// Opaltone with its chord unit (and chord sustain switching), all four effect
// units, mono glides, a voice dump, a parameter change and a tuning message
// in the MIDI, and voices handed both ways between the threads.
TEST (OpaltoneRealtime, ChordsEffectsAndSysExNeitherAllocateNorFree)
{
    brvl_opaltone::OPLTAudioProcessor opaltone;
    auto& tree = opaltone.getParameterTree();
    const auto set = [&] (const char* id, float raw) {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    };
    for (const char* on : { "fxChorusOn", "fxDelayOn", "fxPhaserOn", "fxReverbOn", "fxChordOn" })
        set (on, 1.0f);
    set ("fxChorusVoices", 6.0f);
    set ("fnPortaTime", 40.0f);
    set ("fnDcBlock", 2.0f);
    opaltone.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    const auto dump = brvl_opaltone::oplt::makeSingleVoiceSysEx (brvl_opaltone::makeInitVoice());
    const juce::uint8 change[] = { 0xf0, 0x43, 0x10, 0x01, 0x06, 0x03, 0xf7 };
    const juce::uint8 tuning[] = { 0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x01, 60, 60, 0x40, 0x00, 0xf7 };
    std::vector<juce::MidiBuffer> blocks (64);
    for (int b = 0; b < 64; ++b)
    {
        auto& midi = blocks[(size_t) b];
        midi.ensureSize (4096);
        if (b % 4 == 0)
            for (int n = 0; n < 8; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1 + n % 3, 30 + (b + n * 5) % 80, (juce::uint8) 90), n);
        if (b % 4 == 2)
            for (int n = 0; n < 8; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1 + n % 3, 30 + (b - 2 + n * 5) % 80), n * 3);
        if (b == 20)
            midi.addEvent (dump.getData(), (int) dump.getSize(), 4);
        if (b == 30)
            midi.addEvent (change, 7, 4);
        if (b == 31)
            midi.addEvent (tuning, (int) sizeof (tuning), 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b * 2), 6);
    }
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int b = 0; b < 64; ++b)
    {
        if (b % 16 == 8)
        {
            set ("fxChordSustain", b % 32 == 8 ? 1.0f : 0.0f);
            set ("fnPolyMono", b % 32 == 8 ? 1.0f : 0.0f);
            set ("fxChordNote3", (float) (b % 7));
            opaltone.setCurrentVoice (brvl_opaltone::oplt::voiceFromBank (brvl_opaltone::oplt::starterBank(), b % 32));
        }
        auto midi = blocks[(size_t) b];
        CountingScope counting;
        opaltone.processBlock (buffer, midi);
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}
