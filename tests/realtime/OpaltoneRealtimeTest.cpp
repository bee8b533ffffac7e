// Opaltone's audio path: the chord unit, the effect rack, mono glides and the
// SysEx the engine acts on, with voices handed over between the threads; and
// the emulated machine playing our test firmware.

#include "OpaltoneTestFirmware.h"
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

// The emulated machine on the audio thread: a booted test image playing keys,
// controllers, serial MIDI and SysEx, with voices and function settings
// handed to it, and a second image taken over at a block boundary.
TEST (OpaltoneRealtime, TheMachineNeitherAllocatesNorFrees)
{
    brvl_opaltone::OPLTAudioProcessor opaltone;
    opaltone.prepareToPlay (48000.0, 32);
    const auto image = opaltonetest::testFirmware();
    juce::String error;
    ASSERT_TRUE (opaltone.loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    opaltone.getEngineHost().waitForBoot();
    auto* porta = opaltone.getParameterTree().getParameter ("fnPortaTime");
    juce::AudioBuffer<float> buffer (2, 32);
    const juce::uint8 change[] = { 0xf0, 0x43, 0x10, 0x01, 0x06, 0x03, 0xf7 };
    std::vector<juce::MidiBuffer> blocks (96);
    for (int b = 0; b < 96; ++b)
    {
        auto& midi = blocks[(size_t) b];
        midi.ensureSize (4096);
        if (b % 4 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1 + b % 2, 40 + b % 40, (juce::uint8) 90), 0);
        if (b % 4 == 2)
            midi.addEvent (juce::MidiMessage::noteOff (1 + b % 2, 40 + (b - 2) % 40), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + b % 12, b), 6);
        if (b == 40)
            midi.addEvent (change, 7, 4);
        if (b == 50)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 5);
        if (b == 61 || b == 71)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, 3), 2);
    }
    // Factory voices loaded and unloaded while it plays: each change reaches
    // its cartridge slot (controller 32) as a set swapped in on the audio thread.
    std::vector<juce::uint8> voices ((size_t) 8 * 4096);
    for (size_t i = 0; i < voices.size(); ++i)
        voices[i] = (juce::uint8) (i % 101);
    auto second = image;
    second[0x3000] ^= 0x01; // a different image: another machine
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int b = 0; b < 96; ++b)
    {
        if (b == 30)
        {
            ASSERT_TRUE (opaltone.loadRomFile (second.data(), second.size(), "/roms/second.bin", error));
            opaltone.getEngineHost().waitForBoot();
        }
        if (b == 60)
            ASSERT_TRUE (opaltone.loadVoicesFile (voices.data(), voices.size(), "/roms/voices.bin", error)) << error;
        if (b == 70)
            opaltone.unloadVoices();
        if (b % 16 == 8)
        {
            porta->setValueNotifyingHost ((float) (b % 32) / 32.0f);
            opaltone.setCurrentVoice (brvl_opaltone::oplt::voiceFromBank (brvl_opaltone::oplt::starterBank(), b % 32));
        }
        auto midi = blocks[(size_t) b];
        {
            CountingScope counting;
            opaltone.processBlock (buffer, midi);
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << "block " << b;
        EXPECT_EQ (audioThreadFrees.load(), 0) << "block " << b;
    }
    EXPECT_EQ (opaltone.getStatusText(), "Emulator (firmware ROM)") << "the second image's machine plays";
}

// The echo image sends back what it receives, so the firmware's MIDI output
// (taken and dropped each block) carries SysEx, running-status and controller
// messages while the host moves voice parameters (each an edit to both
// engines) and controller 99 writes the diagnostic dump into its ring.
TEST (OpaltoneRealtime, TheFirmwaresMidiOutVoiceEditsAndTheDumpNeitherAllocateNorFree)
{
    brvl_opaltone::OPLTAudioProcessor opaltone;
    opaltone.prepareToPlay (48000.0, 32);
    const auto image = opaltonetest::echoFirmware();
    juce::String error;
    ASSERT_TRUE (opaltone.loadRomFile (image.data(), image.size(), "/roms/echo.bin", error));
    opaltone.getEngineHost().waitForBoot();
    auto& tree = opaltone.getParameterTree();
    juce::AudioBuffer<float> buffer (2, 32);
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0x03, 0x04, 0xf7 };
    std::vector<juce::MidiBuffer> blocks (192);
    for (int b = 0; b < 192; ++b)
    {
        auto& midi = blocks[(size_t) b];
        if (b % 8 == 0)
            midi.addEvent (sysex, (int) sizeof (sysex), 0);
        if (b % 8 == 4)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7 + b % 5, b % 128), 1);
        if (b == 100)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 99, 0), 2);
    }
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    int sent = 0, leftTheProcessor = 0;
    opaltone.getEngineHost().firmwareSentForTests = [&sent] (const std::uint8_t*, int) { ++sent; };
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int b = 0; b < 192; ++b)
    {
        if (b % 6 == 3)
            for (const char* id : { "p125", "p134", "p20" })
            {
                auto* p = tree.getParameter (id);
                p->setValueNotifyingHost ((float) ((b / 6) % 8) / 8.0f);
            }
        midi.clear();
        midi.addEvents (blocks[(size_t) b], 0, -1, 0);
        {
            CountingScope counting;
            opaltone.processBlock (buffer, midi);
        }
        leftTheProcessor += midi.getNumEvents();
        EXPECT_EQ (audioThreadAllocations.load(), 0) << "block " << b;
        EXPECT_EQ (audioThreadFrees.load(), 0) << "block " << b;
    }
    EXPECT_GT (sent, 0) << "the firmware's MIDI came out";
    EXPECT_EQ (leftTheProcessor, 0);
    EXPECT_GT (opaltone.getVoiceEditsSent(), 0);
    EXPECT_TRUE (opaltone.getEngineHost().takeDiagnostics().contains ("MASTER_TUNE="));
}
