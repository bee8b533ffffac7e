// The Opaltone card with a firmware image: it plays the native engine, takes
// our test image from a file, plays the machine once it has booted (an A4 at
// its pitch, "HELLO" on the display), keeps the image's path in its state
// (also when the file has gone), plays a crafted image's faults as silence,
// and is deleted during a boot without waiting for it; in a patch,
// its firmware path, voice and settings come back with the patch.

#include "ConditionWait.h"
#include "OpaltoneTestFirmware.h"
#include "OpaltoneTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>

using brvl_opaltone::OPLTAudioProcessor;

using opaltone_test::play;
using opaltone_test::stateOf;

namespace
{
juce::File writeImage (const juce::File& file, const std::vector<std::uint8_t>& image)
{
    EXPECT_TRUE (file.replaceWithData (image.data(), image.size()));
    return file;
}



std::unique_ptr<OPLTAudioProcessor> prepared()
{
    auto p = std::make_unique<OPLTAudioProcessor>();
    p->prepareToPlay (48000.0, 32);
    return p;
}
} // namespace

TEST (OpaltoneFirmwareCard, PlaysNativeThenTheMachineAndKeepsItsPathInTheState)
{
    const juce::TemporaryFile temp (".bin");
    const auto file = writeImage (temp.getFile(), opaltonetest::testFirmware());
    auto p = prepared();
    EXPECT_EQ (p->getStatusText(), "Native FM (no ROM)");
    const auto native = play (*p, { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }, 4800);
    EXPECT_GT (brimvale::test::rmsOf (native, 0, native.size()), 0.001);
    play (*p, { juce::MidiMessage::noteOff (1, 69) }, 48000);

    juce::String error;
    ASSERT_TRUE (p->loadRomFromFile (file.getFullPathName(), error)) << error;
    EXPECT_EQ (p->getStatusText(), "Emulator (booting...)");
    p->getEngineHost().waitForBoot();
    const auto a4 = play (*p, { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }, 24000);
    EXPECT_EQ (p->getStatusText(), "Emulator (firmware ROM)");
    const std::vector<float> tail (a4.begin() + 4800, a4.end());
    EXPECT_GT (brimvale::test::rmsOf (tail, 0, tail.size()), 0.01);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (tail, 48000.0), 440.0, 1.5);
    char line1[17], line2[17];
    p->getEngineHost().getLcdText (line1, line2);
    EXPECT_EQ (juce::String (line1).trim(), "HELLO");

    // A state saved and restored: the image comes back from its path and
    // boots; saving again gives the same bytes.
    const auto saved = stateOf (*p);
    auto q = prepared();
    q->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (q->isRomLoaded());
    EXPECT_EQ (q->getFirmwarePath(), file.getFullPathName());
    q->getEngineHost().waitForBoot();
    play (*q, {}, 64);
    EXPECT_TRUE (q->getStatusText().startsWith ("Emulator (firmware ROM)")) << q->getStatusText();
    EXPECT_EQ (stateOf (*q), saved);

    // Without the file the card plays natively and keeps the path it was given.
    const auto gone = file.getSiblingFile ("moved-away.bin");
    juce::XmlElement* xml = nullptr;
    auto tree = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (tree, nullptr);
    xml = tree.get();
    xml->setAttribute ("romPath", gone.getFullPathName());
    juce::MemoryBlock missing;
    juce::AudioProcessor::copyXmlToBinary (*xml, missing);
    auto r = prepared();
    r->setStateInformation (missing.getData(), (int) missing.getSize());
    EXPECT_FALSE (r->isRomLoaded());
    EXPECT_EQ (r->getStatusText(), "Native FM (no ROM)");
    EXPECT_EQ (r->getFirmwarePath(), gone.getFullPathName());
    EXPECT_TRUE (stateOf (*r).toString().isNotEmpty());
    auto again = juce::AudioProcessor::getXmlFromBinary (stateOf (*r).getData(), (int) stateOf (*r).getSize());
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getStringAttribute ("romPath"), gone.getFullPathName());

    // Unloading plays the native engine and drops the path.
    p->unloadRom();
    EXPECT_EQ (p->getStatusText(), "Native FM (no ROM)");
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (stateOf (*p).getData(), (int) stateOf (*p).getSize())
                      ->hasAttribute ("romPath"));
}

// A rolled preset always plays on the native engine: the roll unloads a
// loaded firmware ROM first, also when its kind finds no voice.
TEST (OpaltoneFirmwareCard, ARollUnloadsTheRomEvenWhenItsKindFindsNoVoice)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("opaltone");
    ASSERT_NE (generator, nullptr);
    const juce::TemporaryFile temp (".bin");
    const auto file = writeImage (temp.getFile(), opaltonetest::testFirmware());
    for (const int kind : { 8, 2 })
    {
        SCOPED_TRACE (kind);
        auto p = prepared();
        juce::String error;
        ASSERT_TRUE (p->loadRomFromFile (file.getFullPathName(), error)) << error;
        p->getEngineHost().waitForBoot();
        ASSERT_TRUE (p->isRomLoaded());
        const auto name = generator->roll (*p, kind, 0, 0, 5);
        EXPECT_EQ (name.isEmpty(), kind == 8);
        EXPECT_FALSE (p->isRomLoaded());
        EXPECT_EQ (p->getStatusText(), "Native FM (no ROM)");
    }
}

// A crafted image that traps or halts plays silence, finite throughout; the
// status names the engine that plays, as for any image.
TEST (OpaltoneFirmwareCard, ACraftedImagePlaysSilenceUnderTheEmulatorsStatus)
{
    using opaltonetest::craftedFirmware;
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {
        { "trap into undefined opcodes", craftedFirmware ({ 0x00 }, { { 0xffee, 0xc000 } }) },
        { "WAI with no interrupt", craftedFirmware ({ 0x0f, 0x3e }) },
        // A store over its own first opcode lands: it then runs the 0x00 it wrote.
        { "a store over its own code", craftedFirmware ({ 0xb7, 0xc0, 0x00, 0x20, 0xfb }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = prepared();
        juce::String error;
        ASSERT_TRUE (p->loadRomFile (c.image.data(), c.image.size(), "/roms/crafted.bin", error)) << error;
        p->getEngineHost().waitForBoot();
        const auto out = play (*p, { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }, 4800);
        for (float s : out)
            ASSERT_TRUE (std::isfinite (s));
        EXPECT_LT (brimvale::test::rmsOf (out, 0, out.size()), 1e-4);
        EXPECT_EQ (p->getStatusText(), "Emulator (firmware ROM)");
    }
}

// Loading or unloading a firmware image keeps the voice that plays, with
// its edits: the bank slot's own voice read again would throw them away.
TEST (OpaltoneFirmwareCard, LoadingAndUnloadingAnImageKeepsTheEditedVoice)
{
    const auto image = opaltonetest::testFirmware();
    for (const bool fromFile : { false, true })
    {
        SCOPED_TRACE (fromFile ? "a voice from a file" : "an edited bank voice");
        auto p = prepared();
        if (fromFile)
            p->setCurrentVoice (brvl_opaltone::oplt::voiceFromBank (brvl_opaltone::oplt::starterBank(), 9));
        p->setVoiceParameter (135, (p->getEditedVced()[135] + 3) % 8);
        const auto edited = p->getEditedVced();
        juce::String error;
        ASSERT_TRUE (p->loadRomFile (image.data(), image.size(), "/roms/test.bin", error)) << error;
        EXPECT_EQ (p->getEditedVced(), edited);
        p->getEngineHost().waitForBoot();
        p->unloadRom();
        EXPECT_EQ (p->getEditedVced(), edited);
    }
}

TEST (OpaltoneFirmwareCard, DeletingTheCardDuringTheBootReturnsAtOnce)
{
    const auto image = opaltonetest::testFirmware();
    juce::String error;
    auto full = prepared();
    ASSERT_TRUE (full->loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    full->getEngineHost().waitForBoot();
    const int fullBootBlocks = full->getEngineHost().lastBootBlocks();
    EXPECT_GT (fullBootBlocks, 10);

    // The doomed card's boot is held at its tenth block until the card is
    // being deleted: deleting stops it there, with no further block.
    auto doomed = prepared();
    auto& host = doomed->getEngineHost();
    std::atomic<int> blocksRun { 0 };
    std::atomic<bool> held { false };
    host.afterBootBlockForTests = [&] (int blocks) {
        blocksRun = blocks;
        if (blocks == 10)
        {
            held = true;
            EXPECT_TRUE (brimvale::test::waitUntil ([&host] { return host.isBootBeingStopped(); }));
        }
    };
    ASSERT_TRUE (doomed->loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    EXPECT_EQ (doomed->getStatusText(), "Emulator (booting...)");
    ASSERT_TRUE (brimvale::test::waitUntil ([&held] { return held.load(); }));
    doomed.reset();
    EXPECT_EQ (blocksRun.load(), 10);
}

TEST (OpaltoneFirmwareCard, PathVoiceAndSettingsComeBackWithThePatch)
{
    const juce::TemporaryFile temp (".bin");
    const auto file = writeImage (temp.getFile(), opaltonetest::testFirmware());
    const auto opaltoneOf = [] (BrimvaleZuzaderAudioProcessor& patch) {
        auto* m = patch.findModule (patch.findModuleOfType ("plugin.opaltone"));
        auto* card = m != nullptr ? dynamic_cast<brimvale::plugins::HostedPluginModule*> (m->module.get()) : nullptr;
        return card != nullptr ? dynamic_cast<OPLTAudioProcessor*> (card->getHostedProcessor().get()) : nullptr;
    };
    BrimvaleZuzaderAudioProcessor patch;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
        patch.clearPatch();
        const int card = patch.addModule ("plugin.opaltone", 60, 60);
        ASSERT_TRUE (patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 900, 60), "audioIn"));
    }
    auto* opaltone = opaltoneOf (patch);
    ASSERT_NE (opaltone, nullptr);
    juce::String error;
    ASSERT_TRUE (opaltone->loadRomFromFile (file.getFullPathName(), error)) << error;
    opaltone->setVoiceParameter (134, 4);
    for (const auto& [id, raw] : { std::pair<const char*, float> { "fxDelayOn", 1.0f }, { "fnPbRange", 7.0f } })
    {
        auto* p = opaltone->getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    }
    juce::MemoryBlock saved;
    patch.getStateInformation (saved);

    BrimvaleZuzaderAudioProcessor loaded;
    loaded.setStateInformation (saved.getData(), (int) saved.getSize());
    auto* restored = opaltoneOf (loaded);
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->isRomLoaded());
    EXPECT_EQ (restored->getFirmwarePath(), file.getFullPathName());
    EXPECT_EQ (restored->getEditedVced()[134], 4);
    EXPECT_EQ (restored->getParameterTree().getRawParameterValue ("fnPbRange")->load(), 7.0f);
    EXPECT_EQ (restored->getParameterTree().getRawParameterValue ("fxDelayOn")->load(), 1.0f);
    EXPECT_EQ (stateOf (*restored), stateOf (*opaltone));
}

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Blocks of 32 through the processor, the first with `in`; the MIDI the
// firmware sends, message by message (the processor drops it), and the MIDI
// the processor itself sends out.
struct EchoRig
{
    EchoRig()
    {
        p->getEngineHost().firmwareSentForTests = [this] (const std::uint8_t* message, int length) {
            out.emplace_back (message, message + length);
        };
        file = writeImage (temp.getFile(), opaltonetest::echoFirmware());
        juce::String error;
        EXPECT_TRUE (p->loadRomFromFile (file.getFullPathName(), error)) << error;
        p->getEngineHost().waitForBoot();
        block ({});
        EXPECT_NE (machine(), nullptr);
    }
    brvl_opaltone::Opaltone* machine() const
    {
        auto* m = p->getEngineHost().liveMachine();
        return m != nullptr ? &m->synth.machine : nullptr;
    }
    void block (const std::vector<juce::MidiMessage>& in)
    {
        juce::MidiBuffer midi;
        for (const auto& m : in)
            midi.addEvent (m, 0);
        buffer.clear();
        p->processBlock (buffer, midi);
        for (const auto event : midi)
            processorOut.emplace_back (event.data, event.data + event.numBytes);
    }
    // Runs until the machine has taken all its input, pressed every panel
    // button it was to press and then sent nothing for `quiet` blocks in a
    // row (emulated time, the same on every run).
    bool settle (int quiet = 16)
    {
        for (int n = 0, still = 0; n < 20000; ++n)
        {
            const auto before = out.size();
            block ({});
            const bool idle = machine()->midiInputWaiting() == 0 && p->getEngineHost().pendingButtonEvents() == 0;
            still = out.size() == before && idle ? still + 1 : 0;
            if (still >= quiet)
                return true;
        }
        return false;
    }

    const juce::TemporaryFile temp { ".bin" };
    juce::File file;
    std::unique_ptr<OPLTAudioProcessor> p = prepared();
    juce::AudioBuffer<float> buffer { 2, 32 };
    std::vector<Bytes> out, processorOut;
};
} // namespace

TEST (OpaltoneFirmwareCard, WhatTheFirmwareSendsIsTakenInWholeMessagesAndNeverLeavesTheProcessor)
{
    EchoRig rig;
    ASSERT_NE (rig.machine(), nullptr);
    EXPECT_FALSE (rig.p->producesMidi());
    ASSERT_TRUE (rig.settle());
    rig.out.clear();

    // Bytes for the firmware to send back: data bytes with no status of their
    // own, system exclusive, real-time and system common bytes.
    const Bytes sent { 0x90, 0x3c, 0x64, 0x3e, 0x50, 0xf0, 0x7d, 0x01, 0x02, 0x03, 0xf7, 0xc2, 0x05, 0xb1,
                       0x07, 0xf8, 0x64, 0x0a, 0x20, 0xfe, 0xf2, 0x01, 0x02, 0xf1, 0x03, 0xf6, 0xa0, 0x3c, 0x10 };
    rig.machine()->midiInput (sent.data(), (int) sent.size());
    ASSERT_TRUE (rig.settle());
    const std::vector<Bytes> expected {
        { 0x90, 0x3c, 0x64 }, { 0xf0, 0x7d, 0x01, 0x02, 0x03, 0xf7 }, { 0xc2, 0x05 }, { 0xb1, 0x07, 0x64 }, { 0xa0, 0x3c, 0x10 },
    };
    EXPECT_EQ (rig.out, expected);

    // A message the firmware has only half sent waits for the rest.
    rig.out.clear();
    const Bytes half { 0xf0, 0x7d, 0x11 };
    rig.machine()->midiInput (half.data(), (int) half.size());
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (rig.out.empty());
    const Bytes rest { 0x12, 0xf7 };
    rig.machine()->midiInput (rest.data(), (int) rest.size());
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.out, (std::vector<Bytes> { { 0xf0, 0x7d, 0x11, 0x12, 0xf7 } }));
    EXPECT_TRUE (rig.processorOut.empty()) << "the instrument sends no MIDI of its own";

    // Far more than the firmware's output ring holds, taken as it comes: none is lost.
    rig.out.clear();
    for (int round = 0; round < 12; ++round)
    {
        Bytes notes;
        for (int k = 0; k < 300; ++k)
            notes.insert (notes.end(), { 0x90, (std::uint8_t) (k & 0x7f), 0x40 });
        rig.machine()->midiInput (notes.data(), (int) notes.size());
        ASSERT_TRUE (rig.settle());
    }
    EXPECT_EQ (rig.out.size(), 3600u);
    EXPECT_TRUE (rig.processorOut.empty());
}

TEST (OpaltoneFirmwareCard, AMovedVoiceParameterReachesTheMachineAsOneParameterChange)
{
    EchoRig rig;
    ASSERT_NE (rig.machine(), nullptr);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.p->getEngineHost().pendingButtonEvents(), 0);
    rig.out.clear();

    // Moving nothing sends nothing.
    ASSERT_TRUE (rig.settle (64));
    EXPECT_TRUE (rig.out.empty());

    // OP1 Detune to 14: one parameter change (group 0, parameter 125, value
    // 14), echoed back by the firmware; no panel button is pressed.
    const int edits = rig.p->getVoiceEditsSent();
    auto* detune = rig.p->getParameterTree().getParameter ("p125");
    detune->setValueNotifyingHost (detune->convertTo0to1 (14.0f));
    rig.block ({});
    EXPECT_EQ (rig.p->getVoiceEditsSent(), edits + 1);
    EXPECT_EQ (rig.p->getEngineHost().pendingButtonEvents(), 0) << "no buttons, no voice selected again";
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.out, (std::vector<Bytes> { { 0xf0, 0x43, 0x10, 0x00, 0x7d, 0x0e, 0xf7 } }));

    // A parameter above 127 goes in group 1: the algorithm (134) to 8.
    rig.out.clear();
    auto* algorithm = rig.p->getParameterTree().getParameter ("p134");
    algorithm->setValueNotifyingHost (algorithm->convertTo0to1 (8.0f));
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.out, (std::vector<Bytes> { { 0xf0, 0x43, 0x10, 0x01, 0x06, 0x08, 0xf7 } }));
    EXPECT_EQ (rig.p->getEngineHost().pendingButtonEvents(), 0);

    // Selecting a voice moves many parameters and sends it whole (into the
    // machine's voice memory, then selected on its panel): no parameter
    // change goes out for the bytes that changed with it.
    rig.out.clear();
    const int before = rig.p->getVoiceEditsSent();
    rig.p->selectBankVoice (0, 9);
    rig.block ({});
    EXPECT_GT (rig.p->getEngineHost().pendingButtonEvents(), 0) << "the whole voice is selected on the panel";
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (rig.out.empty());
    EXPECT_EQ (rig.p->getVoiceEditsSent(), before);
}

TEST (OpaltoneFirmwareCard, ControllersNinetyEightAndNinetyNineSwitchTheCleanSoundAndWriteTheDump)
{
    EchoRig rig;
    ASSERT_NE (rig.machine(), nullptr);
    ASSERT_TRUE (rig.settle());
    rig.out.clear();
    auto& host = rig.p->getEngineHost();
    host.takeDiagnostics();

    // 98 switches the chips' clean mode and says so; it is not passed on.
    rig.block ({ juce::MidiMessage::controllerEvent (1, 98, 127) });
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (rig.out.empty());
    EXPECT_TRUE (rig.machine()->chips.isClean());
    EXPECT_EQ (host.takeDiagnostics(), "clean=1\n");
    rig.block ({ juce::MidiMessage::controllerEvent (1, 98, 0) });
    EXPECT_FALSE (rig.machine()->chips.isClean());
    EXPECT_EQ (host.takeDiagnostics(), "clean=0\n");

    // 99 writes the dump, which the message thread reads from the ring.
    rig.out.clear();
    rig.block ({ juce::MidiMessage::controllerEvent (1, 99, 1) });
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (rig.out.empty()) << "the dump's controller is not passed on";
    const auto dump = host.takeDiagnostics();
    EXPECT_TRUE (dump.startsWith ("\nV= 0 0x")) << dump;
    EXPECT_TRUE (dump.contains ("\nMASTER_TUNE=0x0100\n")) << dump;
    EXPECT_TRUE (dump.endsWith ("\n"));
    EXPECT_TRUE (host.takeDiagnostics().isEmpty()) << "read once";
}
